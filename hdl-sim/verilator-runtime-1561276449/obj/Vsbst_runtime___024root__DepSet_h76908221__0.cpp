// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_runtime.h for the primary calling header

#include "verilated.h"

#include "Vsbst_runtime___024root.h"

// Starts the model's one timed process and runs the scheduling loop that wakes it. The initial
// step launches a coroutine that parks itself in the delay scheduler. Later evaluations compare
// the queue with the current time, resume what is due and repeat until no trigger is left. State
// passes between the steps through the trigger vectors and the scheduler in the root object, so
// the initial step must come before the first evaluation that expects a wake-up.
VlCoroutine Vsbst_runtime___024root___eval_initial__TOP__0(Vsbst_runtime___024root* vlSelf);

// The coroutine runs up to its first co_await and then returns here. Its return object is dropped,
// because the scheduler holds what is needed to resume it.
void Vsbst_runtime___024root___eval_initial(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_initial\n"); );
    // Body
    Vsbst_runtime___024root___eval_initial__TOP__0(vlSelf);
}

// With time starting at 0, the delay of 1 parks the process until time 1, which is 1 ns under the
// units set in the symbol table.
VL_INLINE_OPT VlCoroutine Vsbst_runtime___024root___eval_initial__TOP__0(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_initial__TOP__0\n"); );
    // Body
    co_await vlSelf->__VdlySched.delay(1U, "/work/main/hdl-sim/verilator-runtime-1561276449/sbst_runtime.v", 
                                       2);
    // Requests the end of the simulation; a calling loop notices it through gotFinish().
    VL_FINISH_MT("/work/main/hdl-sim/verilator-runtime-1561276449/sbst_runtime.v", 2, "");
}

// No logic hangs on the active region in this design, so only the debug trace is left.
void Vsbst_runtime___024root___eval_act(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_act\n"); );
}

void Vsbst_runtime___024root___eval_nba(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_nba\n"); );
}

void Vsbst_runtime___024root___eval_triggers__act(Vsbst_runtime___024root* vlSelf);
#ifdef VL_DEBUG
VL_ATTR_COLD void Vsbst_runtime___024root___dump_triggers__act(Vsbst_runtime___024root* vlSelf);
#endif  // VL_DEBUG
void Vsbst_runtime___024root___timing_resume(Vsbst_runtime___024root* vlSelf);
#ifdef VL_DEBUG
VL_ATTR_COLD void Vsbst_runtime___024root___dump_triggers__nba(Vsbst_runtime___024root* vlSelf);
#endif  // VL_DEBUG

// Runs two nested loops: the inner one repeats the active region until nothing triggers, then the
// outer one runs the NBA region and starts over if there was work. At time 1 the first inner pass
// resumes the process, the second finds nothing, the NBA region runs once, and a second outer pass
// ends the loop.
void Vsbst_runtime___024root___eval(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval\n"); );
    // Init
    VlTriggerVec<1> __VpreTriggered;
    IData/*31:0*/ __VnbaIterCount;
    CData/*0:0*/ __VnbaContinue;
    // Body
    __VnbaIterCount = 0U;
    __VnbaContinue = 1U;
    while (__VnbaContinue) {
        // Assume this is the last round; the flag is raised again only if a trigger was collected.
        __VnbaContinue = 0U;
        vlSelf->__VnbaTriggered.clear();
        vlSelf->__VactIterCount = 0U;
        vlSelf->__VactContinue = 1U;
        while (vlSelf->__VactContinue) {
            vlSelf->__VactContinue = 0U;
            // Has to be recomputed in each pass, since resuming a process can change what is due.
            Vsbst_runtime___024root___eval_triggers__act(vlSelf);
            if (vlSelf->__VactTriggered.any()) {
                vlSelf->__VactContinue = 1U;
                // The counter is tested before it is raised, so 101 triggered passes (counter 0 to
                // 100) are accepted and the next one is fatal.
                if (VL_UNLIKELY((0x64U < vlSelf->__VactIterCount))) {
#ifdef VL_DEBUG
                    Vsbst_runtime___024root___dump_triggers__act(vlSelf);
#endif
                    VL_FATAL_MT("/work/main/hdl-sim/verilator-runtime-1561276449/sbst_runtime.v", 1, "", "Active region did not converge.");
                }
                vlSelf->__VactIterCount = ((IData)(1U) 
                                           + vlSelf->__VactIterCount);
                __VpreTriggered.andNot(vlSelf->__VactTriggered, vlSelf->__VnbaTriggered);
                // Adds this pass's triggers to those of earlier passes, so the NBA region sees
                // each one that fired in the round.
                vlSelf->__VnbaTriggered.set(vlSelf->__VactTriggered);
                // Takes the due processes off the queue. Without this the trigger would stay set
                // and the loop would run into its limit.
                Vsbst_runtime___024root___timing_resume(vlSelf);
                Vsbst_runtime___024root___eval_act(vlSelf);
            }
        }
        if (vlSelf->__VnbaTriggered.any()) {
            __VnbaContinue = 1U;
            if (VL_UNLIKELY((0x64U < __VnbaIterCount))) {
#ifdef VL_DEBUG
                Vsbst_runtime___024root___dump_triggers__nba(vlSelf);
#endif
                VL_FATAL_MT("/work/main/hdl-sim/verilator-runtime-1561276449/sbst_runtime.v", 1, "", "NBA region did not converge.");
            }
            // Counts outer rounds under the same limit as the active region, but in a local
            // variable, so it starts at 0 in each evaluation.
            __VnbaIterCount = ((IData)(1U) + __VnbaIterCount);
            Vsbst_runtime___024root___eval_nba(vlSelf);
        }
    }
}

// Touches the scheduler only when trigger bit 0 says that something is due now.
void Vsbst_runtime___024root___timing_resume(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___timing_resume\n"); );
    // Body
    if (vlSelf->__VactTriggered.at(0U)) {
        vlSelf->__VdlySched.resume();
    }
}

#ifdef VL_DEBUG
// Called at the start of each eval_step in debug builds; this design has nothing to check.
void Vsbst_runtime___024root___eval_debug_assertions(Vsbst_runtime___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_runtime__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_runtime___024root___eval_debug_assertions\n"); );
}
#endif  // VL_DEBUG
