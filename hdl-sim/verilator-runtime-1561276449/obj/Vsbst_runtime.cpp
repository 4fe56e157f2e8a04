// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Model implementation (design independent parts)

#include "Vsbst_runtime.h"
#include "Vsbst_runtime__Syms.h"

//============================================================
// Constructors

Vsbst_runtime::Vsbst_runtime(VerilatedContext* _vcontextp__, const char* _vcname__)
    : VerilatedModel{*_vcontextp__}
    , vlSymsp{new Vsbst_runtime__Syms(contextp(), _vcname__, this)}
    , rootp{&(vlSymsp->TOP)}
{
    // Register model with the context
    contextp()->addModel(this);
}

// Uses the calling thread's current context, so a caller with its own context should pick the
// other constructor.
Vsbst_runtime::Vsbst_runtime(const char* _vcname__)
    : Vsbst_runtime(Verilated::threadContextp(), _vcname__)
{
}

//============================================================
// Destructor

Vsbst_runtime::~Vsbst_runtime() {
    // The root module lives inside the symbol table, so rootp and any pointer from name() dangle
    // after this.
    delete vlSymsp;
}

//============================================================
// Evaluation function

#ifdef VL_DEBUG
void Vsbst_runtime___024root___eval_debug_assertions(Vsbst_runtime___024root* vlSelf);
#endif  // VL_DEBUG
// The first three run once, in this order, on the first evaluation; the last runs on each one.
void Vsbst_runtime___024root___eval_static(Vsbst_runtime___024root* vlSelf);
void Vsbst_runtime___024root___eval_initial(Vsbst_runtime___024root* vlSelf);
void Vsbst_runtime___024root___eval_settle(Vsbst_runtime___024root* vlSelf);
void Vsbst_runtime___024root___eval(Vsbst_runtime___024root* vlSelf);

// Evaluates the model at the current time and does not advance it. The caller moves time on
// between calls.
void Vsbst_runtime::eval_step() {
    VL_DEBUG_IF(VL_DBG_MSGF("+++++TOP Evaluate Vsbst_runtime::eval_step\n"); );
#ifdef VL_DEBUG
    // Debug assertions
    Vsbst_runtime___024root___eval_debug_assertions(&(vlSymsp->TOP));
#endif  // VL_DEBUG
    if (VL_UNLIKELY(!vlSymsp->__Vm_didInit)) {
        // Set before the startup functions run, so they are entered once in the life of this
        // symbol table.
        vlSymsp->__Vm_didInit = true;
        VL_DEBUG_IF(VL_DBG_MSGF("+ Initial\n"););
        Vsbst_runtime___024root___eval_static(&(vlSymsp->TOP));
        Vsbst_runtime___024root___eval_initial(&(vlSymsp->TOP));
        Vsbst_runtime___024root___eval_settle(&(vlSymsp->TOP));
    }
    // MTask 0 start
    VL_DEBUG_IF(VL_DBG_MSGF("MTask0 starting\n"););
    // The whole model is one task on one thread, in line with threads() returning 1.
    Verilated::mtaskId(0);
    VL_DEBUG_IF(VL_DBG_MSGF("+ Eval\n"););
    Vsbst_runtime___024root___eval(&(vlSymsp->TOP));
    // Evaluate cleanup
    Verilated::endOfThreadMTask(vlSymsp->__Vm_evalMsgQp);
    // Comes last because the line above hands this thread's pending messages to the queue that is
    // worked off here.
    Verilated::endOfEval(vlSymsp->__Vm_evalMsgQp);
}

//============================================================
// Events and timing
bool Vsbst_runtime::eventsPending() { return !vlSymsp->TOP.__VdlySched.empty(); }

// Ask only after eventsPending() has returned true, since an empty queue has no next time.
uint64_t Vsbst_runtime::nextTimeSlot() { return vlSymsp->TOP.__VdlySched.nextTimeSlot(); }

//============================================================
// Utilities

const char* Vsbst_runtime::name() const {
    return vlSymsp->name();
}

//============================================================
// Invoke final blocks

void Vsbst_runtime___024root___eval_final(Vsbst_runtime___024root* vlSelf);

// The destructor does not call this, and nothing here stops a second run. The caller should call
// it once, before deleting the model.
VL_ATTR_COLD void Vsbst_runtime::final() {
    Vsbst_runtime___024root___eval_final(&(vlSymsp->TOP));
}

//============================================================
// Implementations of abstract methods from VerilatedModel

const char* Vsbst_runtime::hierName() const { return vlSymsp->name(); }
const char* Vsbst_runtime::modelName() const { return "Vsbst_runtime"; }
unsigned Vsbst_runtime::threads() const { return 1; }
