// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_runtime.h for the primary calling header

#include "verilated.h"

#include "Vsbst_runtime___024root.h"

// Holds the rarely run parts of the model: startup, settling, final and reset hooks, and the
// trigger dumps for debug builds. The hooks do no work beyond a debug trace, but the model class
// and the root constructor still call them. The dumps only read the trigger vectors filled in by
// the evaluation loop.
VL_ATTR_COLD void Vsbst_runtime___024root___eval_static(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_static\n"); );
}

// Reached through the model's final(), which the caller must invoke itself.
VL_ATTR_COLD void Vsbst_runtime___024root___eval_final(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_final\n"); );
}

// Third of the startup steps, after the initial process has been started.
VL_ATTR_COLD void Vsbst_runtime___024root___eval_settle(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_settle\n"); );
}

#ifdef VL_DEBUG
// Called after each trigger computation when debugging is on, and again just before the fatal stop
// for an active region that does not converge.
VL_ATTR_COLD void Vsbst_runtime___024root___dump_triggers__act(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___dump_triggers__act\n"); );
    // Body
    if ((1U & (~ (IData)(vlSelf->__VactTriggered.any())))) {
        // Masking with 1 turns the bitwise NOT into a logical one: any() of 0 gives 1, while 1
        // gives 0xFFFFFFFE and then 0.
        VL_DBG_MSGF("         No triggers active\n");
    }
    if (vlSelf->__VactTriggered.at(0U)) {
        VL_DBG_MSGF("         'act' region trigger index 0 is active: @([true] __VdlySched.awaitingCurrentTime())\n");
    }
}
#endif  // VL_DEBUG

#ifdef VL_DEBUG
// Reads the triggers collected over a whole round, not those of a single pass, and is called only
// when the NBA region fails to converge.
VL_ATTR_COLD void Vsbst_runtime___024root___dump_triggers__nba(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___dump_triggers__nba\n"); );
    // Body
    if ((1U & (~ (IData)(vlSelf->__VnbaTriggered.any())))) {
        VL_DBG_MSGF("         No triggers active\n");
    }
    if (vlSelf->__VnbaTriggered.at(0U)) {
        VL_DBG_MSGF("         'nba' region trigger index 0 is active: @([true] __VdlySched.awaitingCurrentTime())\n");
    }
}
#endif  // VL_DEBUG

// Runs at the end of the root constructor and assigns nothing. The loop flag and counter of the
// active region get their first values in the evaluation function, before they are read there.
VL_ATTR_COLD void Vsbst_runtime___024root___ctor_var_reset(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___ctor_var_reset\n"); );
    // Body
    }
