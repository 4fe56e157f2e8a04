// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_tb.h for the primary calling header

#include "verilated.h"
#include "verilated_dpi.h"

#include "Vsbst_tb__Syms.h"
#include "Vsbst_tb___024root.h"

#ifdef VL_DEBUG
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__stl(Vsbst_tb___024root* vlSelf);
#endif  // VL_DEBUG

VL_ATTR_COLD void Vsbst_tb___024root___eval_triggers__stl(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_triggers__stl\n"); );
    // Body
    vlSelf->__VstlTriggered.at(0U) = (0U == vlSelf->__VstlIterCount);
#ifdef VL_DEBUG
    if (VL_UNLIKELY(vlSymsp->_vm_contextp__->debug())) {
        Vsbst_tb___024root___dump_triggers__stl(vlSelf);
    }
#endif
}
