// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design internal header
// See Vsbst_runtime.h for the primary calling header

#ifndef VERILATED_VSBST_RUNTIME___024ROOT_H_
#define VERILATED_VSBST_RUNTIME___024ROOT_H_  // guard

#include "verilated.h"
#include "verilated_timing.h"

class Vsbst_runtime__Syms;

class Vsbst_runtime___024root final : public VerilatedModule {
  public:

    // DESIGN SPECIFIC STATE
    CData/*0:0*/ __VactContinue;
    IData/*31:0*/ __VactIterCount;
    VlDelayScheduler __VdlySched;
    VlTriggerVec<1> __VactTriggered;
    VlTriggerVec<1> __VnbaTriggered;

    // INTERNAL VARIABLES
    Vsbst_runtime__Syms* const vlSymsp;

    // CONSTRUCTORS
    Vsbst_runtime___024root(Vsbst_runtime__Syms* symsp, const char* v__name);
    ~Vsbst_runtime___024root();
    VL_UNCOPYABLE(Vsbst_runtime___024root);

    // INTERNAL METHODS
    void __Vconfigure(bool first);
} VL_ATTR_ALIGNED(VL_CACHE_LINE_BYTES);


#endif  // guard
