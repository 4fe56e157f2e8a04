// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_tb.h for the primary calling header

#include "verilated.h"
#include "verilated_dpi.h"

#include "Vsbst_tb__Syms.h"
#include "Vsbst_tb___024root.h"

void Vsbst_tb___024root___ctor_var_reset(Vsbst_tb___024root* vlSelf);

Vsbst_tb___024root::Vsbst_tb___024root(Vsbst_tb__Syms* symsp, const char* v__name)
    : VerilatedModule{v__name}
    , __VdlySched{*symsp->_vm_contextp__}
    , vlSymsp{symsp}
 {
    // Reset structure values
    Vsbst_tb___024root___ctor_var_reset(this);
}

void Vsbst_tb___024root::__Vconfigure(bool first) {
    if (false && first) {}  // Prevent unused
}

Vsbst_tb___024root::~Vsbst_tb___024root() {
}
