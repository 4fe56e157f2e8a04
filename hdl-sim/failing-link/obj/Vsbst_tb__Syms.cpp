// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Symbol table implementation internals

#include "Vsbst_tb__Syms.h"
#include "Vsbst_tb.h"
#include "Vsbst_tb___024root.h"

// FUNCTIONS
Vsbst_tb__Syms::~Vsbst_tb__Syms()
{
}

Vsbst_tb__Syms::Vsbst_tb__Syms(VerilatedContext* contextp, const char* namep, Vsbst_tb* modelp)
    : VerilatedSyms{contextp}
    // Setup internal state of the Syms class
    , __Vm_modelp{modelp}
    // Setup module instances
    , TOP{this, namep}
{
    // Configure time unit / time precision
    _vm_contextp__->timeunit(-9);
    _vm_contextp__->timeprecision(-9);
    // Setup each module's pointers to their submodules
    // Setup each module's pointer back to symbol table (for public functions)
    TOP.__Vconfigure(true);
    // Setup export functions
    for (int __Vfinal = 0; __Vfinal < 2; ++__Vfinal) {
    }
}
