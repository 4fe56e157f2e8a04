// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Symbol table internal header
//
// Internal details; most calling programs do not need this header,
// unless using verilator public meta comments.

#ifndef VERILATED_VSBST_TB__SYMS_H_
#define VERILATED_VSBST_TB__SYMS_H_  // guard

#include "verilated.h"

// INCLUDE MODEL CLASS

#include "Vsbst_tb.h"

// INCLUDE MODULE CLASSES
#include "Vsbst_tb___024root.h"

// DPI TYPES for DPI Export callbacks (Internal use)

// SYMS CLASS (contains all model state)
class Vsbst_tb__Syms final : public VerilatedSyms {
  public:
    // INTERNAL STATE
    Vsbst_tb* const __Vm_modelp;
    bool __Vm_didInit = false;

    // MODULE INSTANCE STATE
    Vsbst_tb___024root             TOP;

    // CONSTRUCTORS
    Vsbst_tb__Syms(VerilatedContext* contextp, const char* namep, Vsbst_tb* modelp);
    ~Vsbst_tb__Syms();

    // METHODS
    const char* name() { return TOP.name(); }
} VL_ATTR_ALIGNED(VL_CACHE_LINE_BYTES);

#endif  // guard
