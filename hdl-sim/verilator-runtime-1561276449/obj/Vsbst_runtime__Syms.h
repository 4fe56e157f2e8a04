// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Symbol table internal header
//
// Internal details; most calling programs do not need this header,
// unless using verilator public meta comments.

#ifndef VERILATED_VSBST_RUNTIME__SYMS_H_
#define VERILATED_VSBST_RUNTIME__SYMS_H_  // guard

#include "verilated.h"

// INCLUDE MODEL CLASS

#include "Vsbst_runtime.h"

// INCLUDE MODULE CLASSES
#include "Vsbst_runtime___024root.h"

// SYMS CLASS (contains all model state)
class Vsbst_runtime__Syms final : public VerilatedSyms {
  public:
    // INTERNAL STATE
    Vsbst_runtime* const __Vm_modelp;
    bool __Vm_didInit = false;

    // MODULE INSTANCE STATE
    Vsbst_runtime___024root        TOP;

    // CONSTRUCTORS
    Vsbst_runtime__Syms(VerilatedContext* contextp, const char* namep, Vsbst_runtime* modelp);
    ~Vsbst_runtime__Syms();

    // METHODS
    const char* name() { return TOP.name(); }
} VL_ATTR_ALIGNED(VL_CACHE_LINE_BYTES);

#endif  // guard
