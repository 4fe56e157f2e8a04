// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_tb.h for the primary calling header

#include "verilated.h"
#include "verilated_dpi.h"

#include "Vsbst_tb__Syms.h"
#include "Vsbst_tb___024root.h"

// Connects the simulated testbench to a set of C functions and works out which triggers fire in a
// pass of the active region. Each wrapper turns Verilator's unsigned argument types into the C
// types, makes one call and writes the result to a reference parameter. The open wrapper yields a
// pointer that the model carries as a 64-bit number, and the write, store, finish, agreed, report
// and close wrappers turn that number back into a pointer. The trigger function at the end makes
// none of these calls and works only on the model's clock, delay queue and trigger bits.
extern "C" void* sbst_cosim_dpi_open(const char* image, long long seed, int skip_delay);

// The by-value string owns the characters that the C side sees, so the pointer passed to it is
// valid only during the call. A callee that needs the image name later has to copy it.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open_TOP(std::string image, QData/*63:0*/ seed, IData/*31:0*/ skip_delay, QData/*63:0*/ &sbst_cosim_dpi_open__Vfuncrtn) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open_TOP\n"); );
    // Body
    const char* image__Vcvt;
    // The index takes only the value 0, so this loop, like the other conversion loops here, makes
    // exactly one assignment. It borrows the string's buffer and copies nothing.
    for (size_t image__Vidx = 0; image__Vidx < 1; ++image__Vidx) image__Vcvt = image.c_str();
    long long seed__Vcvt;
    // The 64 bits are kept but become signed: a seed of 0xFFFFFFFFFFFFFFFF reaches the C side as
    // -1.
    for (size_t seed__Vidx = 0; seed__Vidx < 1; ++seed__Vidx) seed__Vcvt = seed;
    int skip_delay__Vcvt;
    for (size_t skip_delay__Vidx = 0; skip_delay__Vidx < 1; ++skip_delay__Vidx) skip_delay__Vcvt = skip_delay;
    void* sbst_cosim_dpi_open__Vfuncrtn__Vcvt;
    sbst_cosim_dpi_open__Vfuncrtn__Vcvt = sbst_cosim_dpi_open(image__Vcvt, seed__Vcvt, skip_delay__Vcvt);
    // The pointer has to fit an integer variable of the model, so its bits are stored in a QData.
    // The handle wrappers undo this with VL_CVT_Q_VP, which works only if the model keeps the
    // value unchanged.
    sbst_cosim_dpi_open__Vfuncrtn = VL_CVT_VP_Q(sbst_cosim_dpi_open__Vfuncrtn__Vcvt);
}

extern "C" const char* sbst_cosim_dpi_error();

// Needs no handle, unlike the report wrapper, so the call does not depend on what open returned.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_error_TOP(std::string &sbst_cosim_dpi_error__Vfuncrtn) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_error_TOP\n"); );
    // Body
    const char* sbst_cosim_dpi_error__Vfuncrtn__Vcvt;
    sbst_cosim_dpi_error__Vfuncrtn__Vcvt = sbst_cosim_dpi_error();
    // Assigning to std::string copies the text up to its terminating zero, so the model no longer
    // depends on the C side's buffer. The returned pointer must not be null.
    sbst_cosim_dpi_error__Vfuncrtn = sbst_cosim_dpi_error__Vfuncrtn__Vcvt;
}

extern "C" void sbst_cosim_dpi_close(void* handle);

// The handle arrives by value, so the caller's variable still holds the old number after the
// close. The model itself must stop using it.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_close_TOP(QData/*63:0*/ handle) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_close_TOP\n"); );
    // Body
    void* handle__Vcvt;
    for (size_t handle__Vidx = 0; handle__Vidx < 1; ++handle__Vidx) handle__Vcvt = VL_CVT_Q_VP(handle);
    sbst_cosim_dpi_close(handle__Vcvt);
}

extern "C" int sbst_cosim_dpi_write(void* handle, int pc, int rd, int value);

// Hands the C function's int result back without interpreting it; what to do about a given value
// is left to the caller.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write_TOP(QData/*63:0*/ handle, IData/*31:0*/ pc, IData/*31:0*/ rd, IData/*31:0*/ value, IData/*31:0*/ &sbst_cosim_dpi_write__Vfuncrtn) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write_TOP\n"); );
    // Body
    void* handle__Vcvt;
    for (size_t handle__Vidx = 0; handle__Vidx < 1; ++handle__Vidx) handle__Vcvt = VL_CVT_Q_VP(handle);
    int pc__Vcvt;
    // Program counters from 0x80000000 up become negative ints with the same 32 bits. The C side
    // must go back to unsigned before it compares or widens them.
    for (size_t pc__Vidx = 0; pc__Vidx < 1; ++pc__Vidx) pc__Vcvt = pc;
    int rd__Vcvt;
    for (size_t rd__Vidx = 0; rd__Vidx < 1; ++rd__Vidx) rd__Vcvt = rd;
    int value__Vcvt;
    for (size_t value__Vidx = 0; value__Vidx < 1; ++value__Vidx) value__Vcvt = value;
    int sbst_cosim_dpi_write__Vfuncrtn__Vcvt;
    sbst_cosim_dpi_write__Vfuncrtn__Vcvt = sbst_cosim_dpi_write(handle__Vcvt, pc__Vcvt, rd__Vcvt, value__Vcvt);
    // The result goes the other way, from signed to unsigned: a return of -1 is seen by the model
    // as 0xFFFFFFFF.
    sbst_cosim_dpi_write__Vfuncrtn = sbst_cosim_dpi_write__Vfuncrtn__Vcvt;
}

extern "C" int sbst_cosim_dpi_store(void* handle, int pc, int addr, int value);

// Differs from the write wrapper in passing an address where that one passes rd.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store_TOP(QData/*63:0*/ handle, IData/*31:0*/ pc, IData/*31:0*/ addr, IData/*31:0*/ value, IData/*31:0*/ &sbst_cosim_dpi_store__Vfuncrtn) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store_TOP\n"); );
    // Body
    void* handle__Vcvt;
    for (size_t handle__Vidx = 0; handle__Vidx < 1; ++handle__Vidx) handle__Vcvt = VL_CVT_Q_VP(handle);
    int pc__Vcvt;
    for (size_t pc__Vidx = 0; pc__Vidx < 1; ++pc__Vidx) pc__Vcvt = pc;
    int addr__Vcvt;
    for (size_t addr__Vidx = 0; addr__Vidx < 1; ++addr__Vidx) addr__Vcvt = addr;
    int value__Vcvt;
    for (size_t value__Vidx = 0; value__Vidx < 1; ++value__Vidx) value__Vcvt = value;
    int sbst_cosim_dpi_store__Vfuncrtn__Vcvt;
    // The last three arguments are all plain ints, so the compiler would not notice if two of them
    // were swapped. Their order must match the extern declaration.
    sbst_cosim_dpi_store__Vfuncrtn__Vcvt = sbst_cosim_dpi_store(handle__Vcvt, pc__Vcvt, addr__Vcvt, value__Vcvt);
    sbst_cosim_dpi_store__Vfuncrtn = sbst_cosim_dpi_store__Vfuncrtn__Vcvt;
}

extern "C" int sbst_cosim_dpi_finish(void* handle);

// Makes no close call of its own; closing the handle is a separate step through the close wrapper.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish_TOP(QData/*63:0*/ handle, IData/*31:0*/ &sbst_cosim_dpi_finish__Vfuncrtn) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish_TOP\n"); );
    // Body
    void* handle__Vcvt;
    for (size_t handle__Vidx = 0; handle__Vidx < 1; ++handle__Vidx) handle__Vcvt = VL_CVT_Q_VP(handle);
    int sbst_cosim_dpi_finish__Vfuncrtn__Vcvt;
    sbst_cosim_dpi_finish__Vfuncrtn__Vcvt = sbst_cosim_dpi_finish(handle__Vcvt);
    sbst_cosim_dpi_finish__Vfuncrtn = sbst_cosim_dpi_finish__Vfuncrtn__Vcvt;
}

extern "C" long long sbst_cosim_dpi_agreed(void* handle);

// The count is 64 bits wide on both sides, so nothing is cut off on the way back.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed_TOP(QData/*63:0*/ handle, QData/*63:0*/ &sbst_cosim_dpi_agreed__Vfuncrtn) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed_TOP\n"); );
    // Body
    void* handle__Vcvt;
    for (size_t handle__Vidx = 0; handle__Vidx < 1; ++handle__Vidx) handle__Vcvt = VL_CVT_Q_VP(handle);
    long long sbst_cosim_dpi_agreed__Vfuncrtn__Vcvt;
    sbst_cosim_dpi_agreed__Vfuncrtn__Vcvt = sbst_cosim_dpi_agreed(handle__Vcvt);
    sbst_cosim_dpi_agreed__Vfuncrtn = sbst_cosim_dpi_agreed__Vfuncrtn__Vcvt;
}

extern "C" const char* sbst_cosim_dpi_report(void* handle);

// Copies the returned text into the model's string as the error wrapper does, with the same need
// for a non-null pointer.
VL_INLINE_OPT void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(QData/*63:0*/ handle, std::string &sbst_cosim_dpi_report__Vfuncrtn) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP\n"); );
    // Body
    void* handle__Vcvt;
    for (size_t handle__Vidx = 0; handle__Vidx < 1; ++handle__Vidx) handle__Vcvt = VL_CVT_Q_VP(handle);
    const char* sbst_cosim_dpi_report__Vfuncrtn__Vcvt;
    sbst_cosim_dpi_report__Vfuncrtn__Vcvt = sbst_cosim_dpi_report(handle__Vcvt);
    sbst_cosim_dpi_report__Vfuncrtn = sbst_cosim_dpi_report__Vfuncrtn__Vcvt;
}

#ifdef VL_DEBUG
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__act(Vsbst_tb___024root* vlSelf);
#endif  // VL_DEBUG

// Recomputes both trigger bits on each call. Bit 0 is a rising clock edge: with clk 1 and the
// saved value 0 it gives 1, and on the next call with clk still 1 it gives 0.
void Vsbst_tb___024root___eval_triggers__act(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_triggers__act\n"); );
    // Body
    vlSelf->__VactTriggered.at(0U) = ((IData)(vlSelf->sbst_tb__DOT__clk) 
                                      & (~ (IData)(vlSelf->__Vtrigrprev__TOP__sbst_tb__DOT__clk)));
    // Bit 1 is set while the delay queue holds a process due at the current time.
    vlSelf->__VactTriggered.at(1U) = vlSelf->__VdlySched.awaitingCurrentTime();
    // Must follow the edge test. Saving the clock first would make both values equal, and no edge
    // would ever be seen.
    vlSelf->__Vtrigrprev__TOP__sbst_tb__DOT__clk = vlSelf->sbst_tb__DOT__clk;
#ifdef VL_DEBUG
    // Dumps after both bits are set, so the trace shows this pass's values.
    if (VL_UNLIKELY(vlSymsp->_vm_contextp__->debug())) {
        Vsbst_tb___024root___dump_triggers__act(vlSelf);
    }
#endif
}
