// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_runtime.h for the primary calling header

#include "verilated.h"

#include "Vsbst_runtime__Syms.h"
#include "Vsbst_runtime___024root.h"

void Vsbst_runtime___024root___ctor_var_reset(Vsbst_runtime___024root* vlSelf);

Vsbst_runtime___024root::Vsbst_runtime___024root(Vsbst_runtime__Syms* symsp, const char* v__name)
    : VerilatedModule{v__name}
    , __VdlySched{*symsp->_vm_contextp__}
    , vlSymsp{symsp}
 {
    // Reset structure values
    Vsbst_runtime___024root___ctor_var_reset(this);
}

void Vsbst_runtime___024root::__Vconfigure(bool first) {
    if (false && first) {}  // Prevent unused
}

Vsbst_runtime___024root::~Vsbst_runtime___024root() {
}
