// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_runtime.h for the primary calling header

#include "verilated.h"

#include "Vsbst_runtime__Syms.h"
#include "Vsbst_runtime___024root.h"

#ifdef VL_DEBUG
VL_ATTR_COLD void Vsbst_runtime___024root___dump_triggers__act(Vsbst_runtime___024root* vlSelf);
#endif  // VL_DEBUG

void Vsbst_runtime___024root___eval_triggers__act(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_triggers__act\n"); );
    // Body
    vlSelf->__VactTriggered.at(0U) = vlSelf->__VdlySched.awaitingCurrentTime();
#ifdef VL_DEBUG
    if (VL_UNLIKELY(vlSymsp->_vm_contextp__->debug())) {
        Vsbst_runtime___024root___dump_triggers__act(vlSelf);
    }
#endif
}
