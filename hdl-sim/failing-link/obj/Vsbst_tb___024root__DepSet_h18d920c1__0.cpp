// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_tb.h for the primary calling header

#include "verilated.h"
#include "verilated_dpi.h"

#include "Vsbst_tb___024root.h"

// Simulates a clocked test bench for a five-stage pipelined processor core with RAM, ROM and a
// small memory-mapped board, and compares its committed results with a model reached through DPI
// calls. eval_initial starts the clock coroutine; eval then loops, letting timing_resume wake the
// clock and eval_nba run the edge logic in nba_sequent. These functions share the root object
// passed as vlSelf. Statement order in the edge logic matters: a later pipeline stage copies from
// the earlier one before that one is overwritten, and shadow locals hold back values whose old
// form is still needed.
VL_ATTR_COLD void Vsbst_tb___024root___eval_initial__TOP(Vsbst_tb___024root* vlSelf);
// Endless coroutine that drives the clock. The declaration has to come first because eval_initial
// calls it before its definition below.
VlCoroutine Vsbst_tb___024root___eval_initial__TOP__0(Vsbst_tb___024root* vlSelf);

// Runs once before the first eval. The start-up code goes first, then the clock coroutine, and the
// trigger history is recorded last, so it reflects whatever those two steps left in the clock.
void Vsbst_tb___024root___eval_initial(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_initial\n"); );
    // Body
    Vsbst_tb___024root___eval_initial__TOP(vlSelf);
    // The call comes back at the coroutine's first co_await, although its loop has no exit. From
    // then on the scheduler __VdlySched owns the wake-up and timing_resume continues the loop.
    Vsbst_tb___024root___eval_initial__TOP__0(vlSelf);
    // Seeds the previous-value copy of the clock with its current value. Without this step the
    // first trigger evaluation would compare the clock with a stale copy and could see an edge
    // that did not happen.
    vlSelf->__Vtrigrprev__TOP__sbst_tb__DOT__clk = vlSelf->sbst_tb__DOT__clk;
}

// Toggles the clock after each wait of 5 time units, so a full period takes 10. The coroutine is
// suspended between toggles and is continued through timing_resume, which means a clock change
// shows up inside the active loop of eval.
VL_INLINE_OPT VlCoroutine Vsbst_tb___024root___eval_initial__TOP__0(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_initial__TOP__0\n"); );
    // Body
    while (1U) {
        // Suspends here and hands control back to the caller. The file name and number passed
        // along identify the source position of the delay and do not affect the timing.
        co_await vlSelf->__VdlySched.delay(5U, "/work/main/hdl/core/sbst_tb.v", 
                                           92);
        // The inversion is done on a 32-bit value, so the mask is needed to keep one bit: for
        // clock 0 the inversion gives 0xffffffff and the mask leaves 1, and for clock 1 it gives
        // 0xfffffffe and leaves 0.
        vlSelf->sbst_tb__DOT__clk = (1U & (~ (IData)(vlSelf->sbst_tb__DOT__clk)));
    }
}

// Active-region step called by eval right after timing_resume. It changes no state, because this
// design does its work on the clock edge in nba_sequent, including the combinational values that
// follow from the new registers.
void Vsbst_tb___024root___eval_act(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_act\n"); );
}

// Hands one register commit to the model: program counter, register number and value. The result
// comes back through the last reference argument, and nba_sequent treats any non-zero result as a
// disagreement. Callers test the handle against zero first.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write_TOP(QData/*63:0*/ handle, IData/*31:0*/ pc, IData/*31:0*/ rd, IData/*31:0*/ value, IData/*31:0*/ &sbst_cosim_dpi_write__Vfuncrtn);
// Store counterpart of the register check: address and stored value go to the model, and a
// non-zero result again counts as a disagreement. The value passed is already cut down to the
// access size in wb_mdata.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store_TOP(QData/*63:0*/ handle, IData/*31:0*/ pc, IData/*31:0*/ addr, IData/*31:0*/ value, IData/*31:0*/ &sbst_cosim_dpi_store__Vfuncrtn);
// Returns a 64-bit count that the mismatch message prints as the number of agreeing commits.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed_TOP(QData/*63:0*/ handle, QData/*63:0*/ &sbst_cosim_dpi_agreed__Vfuncrtn);
// Fills a std::string with report text. The callers print it with the %@ format, which takes the
// address of a string object and not a character pointer.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(QData/*63:0*/ handle, std::string &sbst_cosim_dpi_report__Vfuncrtn);
// Closes the comparison at the end of a run. Zero means the model agrees that the run is complete;
// the callers report another value as a run that ended early, then fetch the report text.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish_TOP(QData/*63:0*/ handle, IData/*31:0*/ &sbst_cosim_dpi_finish__Vfuncrtn);

// Performs one clock edge for the whole design. It first acts on the values settled by the
// previous edge (RAM store capture, logging, lockstep check, end-of-run tests), then moves the
// pipeline from the write-back end towards fetch, and finally recomputes the combinational signals
// from the new registers. Shadow locals and set flags imitate nonblocking assignment: a write that
// must not be visible yet is parked and committed later. Moving a statement across such a commit
// changes which cycle's value it reads.
VL_INLINE_OPT void Vsbst_tb___024root___nba_sequent__TOP__0(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___nba_sequent__TOP__0\n"); );
    // Init
    IData/*31:0*/ __Vtask_sbst_tb__DOT__finish_run__0__pc;
    // The numbered task and function locals belong to separate inlined copies of the same routine.
    // They are cleared so that no path reads an undefined value.
    __Vtask_sbst_tb__DOT__finish_run__0__pc = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__2__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__2__Vfuncout = 0;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__3__Vfuncout;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__4__Vfuncout;
    IData/*31:0*/ __Vtask_sbst_tb__DOT__finish_run__6__pc;
    __Vtask_sbst_tb__DOT__finish_run__6__pc = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__finish__7__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__finish__7__Vfuncout = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__8__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__8__Vfuncout = 0;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__9__Vfuncout;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__10__Vfuncout;
    // Reason text for the end-of-run line, packed into four 32-bit words with the last characters
    // in word 0.
    VlWide<4>/*127:0*/ __Vtask_sbst_tb__DOT__finish_run__12__why;
    VL_ZERO_W(128, __Vtask_sbst_tb__DOT__finish_run__12__why);
    IData/*31:0*/ __Vtask_sbst_tb__DOT__finish_run__12__pc;
    __Vtask_sbst_tb__DOT__finish_run__12__pc = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__finish__13__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__finish__13__Vfuncout = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__14__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__14__Vfuncout = 0;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__15__Vfuncout;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__16__Vfuncout;
    IData/*31:0*/ __Vtask_sbst_tb__DOT__finish_run__18__pc;
    __Vtask_sbst_tb__DOT__finish_run__18__pc = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__finish__19__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__finish__19__Vfuncout = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__20__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__20__Vfuncout = 0;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__21__Vfuncout;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__22__Vfuncout;
    // Register name for the board access line, packed as 144 bits in five words. Since 144 is 4
    // times 32 plus 16, the fifth word carries 16 useful bits.
    VlWide<5>/*143:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout;
    VL_ZERO_W(144, __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout);
    SData/*11:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o;
    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__differs__36__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__differs__36__Vfuncout = 0;
    QData/*63:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed__37__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed__37__Vfuncout = 0;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__38__Vfuncout;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write__39__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write__39__Vfuncout = 0;
    IData/*31:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store__40__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store__40__Vfuncout = 0;
    // First of the shadow registers. Each one starts as a copy of its signal, takes the new value
    // during the body and is written back at a chosen point, so the code in between keeps seeing
    // the value from before the edge.
    QData/*63:0*/ __Vdly__sbst_tb__DOT__cycles;
    __Vdly__sbst_tb__DOT__cycles = 0;
    CData/*0:0*/ __Vdly__sbst_tb__DOT__rst;
    __Vdly__sbst_tb__DOT__rst = 0;
    IData/*31:0*/ __Vdly__sbst_tb__DOT__mismatch_pc;
    __Vdly__sbst_tb__DOT__mismatch_pc = 0;
    CData/*0:0*/ __Vdly__sbst_tb__DOT__exc_report;
    __Vdly__sbst_tb__DOT__exc_report = 0;
    CData/*0:0*/ __Vdly__sbst_tb__DOT__had_exception;
    __Vdly__sbst_tb__DOT__had_exception = 0;
    IData/*31:0*/ __Vdly__sbst_tb__DOT__core__DOT__pc_f;
    __Vdly__sbst_tb__DOT__core__DOT__pc_f = 0;
    // Array writes are parked as a flag plus, where needed, an index and a value, since copying a
    // whole array as a shadow would be costly. The flag with suffix v0 stands for clearing the
    // register file.
    CData/*0:0*/ __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v0;
    __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v0 = 0;
    // Index, value and flag of the single register write that write-back may perform on this edge.
    CData/*4:0*/ __Vdlyvdim0__sbst_tb__DOT__core__DOT__rf__v32;
    __Vdlyvdim0__sbst_tb__DOT__core__DOT__rf__v32 = 0;
    IData/*31:0*/ __Vdlyvval__sbst_tb__DOT__core__DOT__rf__v32;
    __Vdlyvval__sbst_tb__DOT__core__DOT__rf__v32 = 0;
    CData/*0:0*/ __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v32;
    __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v32 = 0;
    // Four parked RAM writes follow, one for each byte lane of a word. Every one holds a word
    // index, a bit offset inside the word, the byte and a flag saying whether the lane is written.
    IData/*17:0*/ __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v0;
    __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v0 = 0;
    CData/*4:0*/ __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v0;
    __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v0 = 0;
    CData/*7:0*/ __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v0;
    __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v0 = 0;
    CData/*0:0*/ __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v0;
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v0 = 0;
    IData/*17:0*/ __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v1;
    __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v1 = 0;
    CData/*4:0*/ __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v1;
    __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v1 = 0;
    CData/*7:0*/ __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v1;
    __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v1 = 0;
    CData/*0:0*/ __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v1;
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v1 = 0;
    IData/*17:0*/ __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v2;
    __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v2 = 0;
    CData/*4:0*/ __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v2;
    __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v2 = 0;
    CData/*7:0*/ __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v2;
    __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v2 = 0;
    CData/*0:0*/ __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v2;
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v2 = 0;
    IData/*17:0*/ __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v3;
    __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v3 = 0;
    CData/*4:0*/ __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v3;
    __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v3 = 0;
    CData/*7:0*/ __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v3;
    __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v3 = 0;
    CData/*0:0*/ __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v3;
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v3 = 0;
    QData/*63:0*/ __Vdly__sbst_tb__DOT__mem__DOT__board__DOT__cycle;
    __Vdly__sbst_tb__DOT__mem__DOT__board__DOT__cycle = 0;
    QData/*63:0*/ __Vdly__sbst_tb__DOT__retired;
    __Vdly__sbst_tb__DOT__retired = 0;
    CData/*0:0*/ __Vdly__sbst_tb__DOT__lockstep_mismatch;
    __Vdly__sbst_tb__DOT__lockstep_mismatch = 0;
    // Body
    __Vdly__sbst_tb__DOT__core__DOT__pc_f = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
    // Shadows are loaded before anything else, so a register that no branch below updates is
    // written back unchanged.
    __Vdly__sbst_tb__DOT__mem__DOT__board__DOT__cycle 
        = vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__cycle;
    // The set flags start at zero on each edge. A flag left over from before would replay an old
    // store at the commit step near the end.
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v0 = 0U;
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v1 = 0U;
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v2 = 0U;
    __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v3 = 0U;
    __Vdly__sbst_tb__DOT__retired = vlSelf->sbst_tb__DOT__retired;
    __Vdly__sbst_tb__DOT__lockstep_mismatch = vlSelf->sbst_tb__DOT__lockstep_mismatch;
    // Same rule for the register file: neither the clear nor the single write happens unless this
    // edge asks for it.
    __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v0 = 0U;
    __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v32 = 0U;
    __Vdly__sbst_tb__DOT__had_exception = vlSelf->sbst_tb__DOT__had_exception;
    __Vdly__sbst_tb__DOT__exc_report = vlSelf->sbst_tb__DOT__exc_report;
    __Vdly__sbst_tb__DOT__mismatch_pc = vlSelf->sbst_tb__DOT__mismatch_pc;
    __Vdly__sbst_tb__DOT__cycles = vlSelf->sbst_tb__DOT__cycles;
    __Vdly__sbst_tb__DOT__rst = vlSelf->sbst_tb__DOT__rst;
    // Captures a store to RAM from the memory stage. d_req already implies a valid instruction
    // without a pending exception, so a misaligned store does not get here. Only the capture
    // happens now; the array changes after the instruction fetch below has read its old contents.
    if ((((IData)(vlSelf->sbst_tb__DOT__d_req) & (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store)) 
         & (IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_ram))) {
        // Lane 0 holds the byte at address offset 0. The lanes are independent tests, so a word
        // store with enable 0xf uses the four of them and a byte store uses one.
        if ((1U & (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_be))) {
            __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v0 
                = (0xffU & vlSelf->sbst_tb__DOT__core__DOT__mem_wd);
            __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v0 = 1U;
            __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v0 = 0U;
            // The word index is the address without its two low bits, cut to 18 bits. This drops
            // the upper address bits: 0x80000104 and 0xa0000104 both give index 0x41. The 18 bits
            // span 0x100000 bytes, the same size the RAM decode accepts.
            __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v0 
                = (0x3ffffU & (vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                               >> 2U));
        }
        // Lane 1, bits 8 to 15. mem_wd already repeats narrow data across the word, so the lane
        // picks its own position and needs no knowledge of the access size.
        if ((2U & (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_be))) {
            __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v1 
                = (0xffU & (vlSelf->sbst_tb__DOT__core__DOT__mem_wd 
                            >> 8U));
            __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v1 = 1U;
            __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v1 = 8U;
            __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v1 
                = (0x3ffffU & (vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                               >> 2U));
        }
        // Lane 2, bits 16 to 23. A byte store to an address ending in binary 10 has enable 4 and
        // therefore lands here alone; a halfword store to that address uses this lane and the
        // next.
        if ((4U & (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_be))) {
            __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v2 
                = (0xffU & (vlSelf->sbst_tb__DOT__core__DOT__mem_wd 
                            >> 0x10U));
            __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v2 = 1U;
            __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v2 = 0x10U;
            __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v2 
                = (0x3ffffU & (vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                               >> 2U));
        }
        // Lane 3, bits 24 to 31.
        if ((8U & (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_be))) {
            // No mask is needed for the top byte, because shifting a 32-bit value right by 24
            // leaves just 8 bits.
            __Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v3 
                = (vlSelf->sbst_tb__DOT__core__DOT__mem_wd 
                   >> 0x18U);
            __Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v3 = 1U;
            __Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v3 = 0x18U;
            __Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v3 
                = (0x3ffffU & (vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                               >> 2U));
        }
    }
    // Logs and counts a committed instruction. The test reads the mismatch flag from before this
    // edge, so the commit that first disagrees is still logged and counted, while later ones are
    // not. The temporary is wb_valid without at_end, which keeps the end-marker instruction out of
    // the count.
    if (((~ (IData)(vlSelf->sbst_tb__DOT__lockstep_mismatch)) 
         & (IData)(vlSelf->sbst_tb__DOT____VdfgTmp_hd5b4bbb1__0))) {
        // Writes to register 0 leave no line in the log, since they change nothing.
        if (VL_UNLIKELY(((IData)(vlSelf->sbst_tb__DOT__ret_rd_we) 
                         & (0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_rd))))) {
            // A register line holds program counter, register number and value; the number is
            // printed in decimal, the other two as eight hexadecimal digits.
            VL_FWRITEF(vlSelf->sbst_tb__DOT__log__DOT__fd,"%08x %0# %08x\n",
                       32,vlSelf->sbst_tb__DOT__core__DOT__wb_pc,
                       5,(IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_rd),
                       32,vlSelf->sbst_tb__DOT__core__DOT__wb_data);
        }
        // Counts the instruction whether or not it had a register or memory effect, so branches
        // and writes to register 0 are included and the total can exceed the number of log lines.
        __Vdly__sbst_tb__DOT__retired = (1ULL + vlSelf->sbst_tb__DOT__retired);
        // The letter M after the program counter tells a store line apart from a register line. It
        // is followed by the full byte address and the data limited to the access size.
        if (VL_UNLIKELY(vlSelf->sbst_tb__DOT__ret_mem_we)) {
            VL_FWRITEF(vlSelf->sbst_tb__DOT__log__DOT__fd,"%08x M %08x %08x\n",
                       32,vlSelf->sbst_tb__DOT__core__DOT__wb_pc,
                       32,vlSelf->sbst_tb__DOT__core__DOT__wb_maddr,
                       32,vlSelf->sbst_tb__DOT__core__DOT__wb_mdata);
        }
    }
    // Sends the commit to the model. Four things must hold: the run has not ended, an ordinary
    // instruction committed, no mismatch was found earlier, and the handle is non-zero. A zero
    // handle therefore means the run proceeds without comparison.
    if (((((~ (IData)(vlSelf->sbst_tb__DOT__ended)) 
           & (IData)(vlSelf->sbst_tb__DOT____VdfgTmp_hd5b4bbb1__0)) 
          & (~ (IData)(vlSelf->sbst_tb__DOT__lockstep_mismatch))) 
         & (0ULL != vlSelf->sbst_tb__DOT__check__DOT__h))) {
        {
            {
                {
                    // Inlined function body in which goto stands for return. A register write is
                    // examined first, and its result ends the function, so one commit leads to at
                    // most one model call.
                    if (((IData)(vlSelf->sbst_tb__DOT__ret_rd_we) 
                         & (0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_rd)))) {
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, vlSelf->sbst_tb__DOT__core__DOT__wb_pc, (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_rd), vlSelf->sbst_tb__DOT__core__DOT__wb_data, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write__39__Vfuncout);
                        __Vfunc_sbst_tb__DOT__check__DOT__differs__36__Vfuncout 
                            = __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_write__39__Vfuncout;
                        // Leaves the inlined function with the result already stored; the labels
                        // below sit at the ends of the nested blocks and do nothing themselves.
                        goto __Vlabel3;
                    }
                    // Reached when there is no visible register write, which is the normal case
                    // for a store.
                    if (vlSelf->sbst_tb__DOT__ret_mem_we) {
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, vlSelf->sbst_tb__DOT__core__DOT__wb_pc, vlSelf->sbst_tb__DOT__core__DOT__wb_maddr, vlSelf->sbst_tb__DOT__core__DOT__wb_mdata, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store__40__Vfuncout);
                        __Vfunc_sbst_tb__DOT__check__DOT__differs__36__Vfuncout 
                            = __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_store__40__Vfuncout;
                        goto __Vlabel2;
                    }
                    // An instruction with neither a register effect nor a store counts as
                    // agreeing, and the model is not told about it.
                    __Vfunc_sbst_tb__DOT__check__DOT__differs__36__Vfuncout = 0U;
                    goto __Vlabel1;
                    __Vlabel3: ;
                }
                __Vlabel2: ;
            }
            __Vlabel1: ;
        }
        // First disagreement. The flag goes through its shadow, so the end-of-run test below does
        // not see it on this edge; the closing report follows on the next edge, after the register
        // holding the mismatch address has been updated.
        if (VL_UNLIKELY((0U != __Vfunc_sbst_tb__DOT__check__DOT__differs__36__Vfuncout))) {
            __Vdly__sbst_tb__DOT__lockstep_mismatch = 1U;
            // The count is fetched before the message is printed, because the message includes it.
            Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed__37__Vfuncout);
            VL_WRITEF("sbst_lockstep: mismatch at cycle %0# after %0d agreeing commits\n",
                      64,vlSelf->sbst_tb__DOT__cycles,
                      64,__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_agreed__37__Vfuncout);
            // The model's own text is asked for only after a disagreement, and is printed as it
            // comes without an added line end.
            Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__38__Vfuncout);
            VL_WRITEF("%@",-1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__38__Vfuncout));
        }
    }
    // Counts clock edges, in reset as well as out of it. The messages on this edge print the old
    // count, since the new one is committed further down.
    __Vdly__sbst_tb__DOT__cycles = (1ULL + vlSelf->sbst_tb__DOT__cycles);
    // Reset ends on the edge where the old count is 3, the one that moves it to 4. The new reset
    // value is committed very late in this function, so the pipeline updates on this edge still
    // behave as in reset.
    if ((3ULL == vlSelf->sbst_tb__DOT__cycles)) {
        __Vdly__sbst_tb__DOT__rst = 0U;
    }
    // Reset and write-back exclude each other, so at most one of the two register file flags is
    // set on an edge. The write needs a valid instruction, its write enable and a destination
    // other than 0, which keeps register 0 at the zero that reset put there.
    if (vlSelf->sbst_tb__DOT__rst) {
        __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v0 = 1U;
    } else if ((((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid) 
                 & (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_we)) 
                & (0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_rd)))) {
        // Value and index are saved now because wb_data and wb_rd are overwritten by the next
        // instruction before this function ends.
        __Vdlyvval__sbst_tb__DOT__core__DOT__rf__v32 
            = vlSelf->sbst_tb__DOT__core__DOT__wb_data;
        __Vdlyvset__sbst_tb__DOT__core__DOT__rf__v32 = 1U;
        __Vdlyvdim0__sbst_tb__DOT__core__DOT__rf__v32 
            = vlSelf->sbst_tb__DOT__core__DOT__wb_rd;
    }
    // Watches for the end of the run. It is idle in reset and, once ended is set, stays idle, so
    // the summary is printed one time.
    if ((1U & ((~ (IData)(vlSelf->sbst_tb__DOT__rst)) 
               & (~ (IData)(vlSelf->sbst_tb__DOT__ended))))) {
        // Tracks the address of the latest commit until a mismatch is flagged. On the edge that
        // finds the disagreement the old flag is still 0, so the address of the guilty instruction
        // is stored; on the next edge the flag blocks the update and that address survives for the
        // report.
        if (((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid) 
             & (~ (IData)(vlSelf->sbst_tb__DOT__lockstep_mismatch)))) {
            __Vdly__sbst_tb__DOT__mismatch_pc = vlSelf->sbst_tb__DOT__core__DOT__wb_pc;
        }
        // exc_report is a copy of exc_taken delayed by one edge. had_exception is set here and not
        // cleared again in this function, so the end-of-run code can ask whether any exception
        // occurred.
        if (vlSelf->sbst_tb__DOT__exc_taken) {
            __Vdly__sbst_tb__DOT__exc_report = 1U;
            __Vdly__sbst_tb__DOT__had_exception = 1U;
        } else {
            __Vdly__sbst_tb__DOT__exc_report = 0U;
        }
        // Prints one edge after the exception was taken. The cp0 registers are loaded on the edge
        // that takes it, so printing at that moment would show the values of the previous
        // exception.
        if (VL_UNLIKELY(vlSelf->sbst_tb__DOT__exc_report)) {
            // The pc shown is the faulting instruction, which differs from epc for a delay slot.
            // With epc 0xbfc01000 and bd 1 the faulting address printed is 0xbfc01004; with bd 0
            // both are equal.
            VL_WRITEF("sbst_tb: exception code %0# pc 0x%08x epc 0x%08x bd %0# badvaddr 0x%08x\n",
                      5,vlSelf->sbst_tb__DOT__core__DOT__cp0_code,
                      32,((IData)(vlSelf->sbst_tb__DOT__core__DOT__cp0_bd)
                           ? ((IData)(4U) + vlSelf->sbst_tb__DOT__core__DOT__cp0_epc)
                           : vlSelf->sbst_tb__DOT__core__DOT__cp0_epc),
                      32,vlSelf->sbst_tb__DOT__core__DOT__cp0_epc,
                      1,(IData)(vlSelf->sbst_tb__DOT__core__DOT__cp0_bd),
                      32,vlSelf->sbst_tb__DOT__core__DOT__cp0_badvaddr);
        }
        // The four ways to end a run are tested in fixed order: mismatch, end marker reached,
        // exception vector reached, cycle limit. When two hold on the same edge the earlier one
        // names the reason.
        if (VL_UNLIKELY(vlSelf->sbst_tb__DOT__lockstep_mismatch)) {
            // Uses the saved address and not wb_pc, because write-back has moved on since the
            // disagreement was found.
            __Vtask_sbst_tb__DOT__finish_run__0__pc 
                = vlSelf->sbst_tb__DOT__mismatch_pc;
            // Written directly and not through a shadow. Later edges see it and skip both the
            // model check and this block.
            vlSelf->sbst_tb__DOT__ended = 1U;
            VL_WRITEF("sbst_tb: end mismatch pc 0x%08x instructions %0# cycles %0#\n",
                      32,__Vtask_sbst_tb__DOT__finish_run__0__pc,
                      64,vlSelf->sbst_tb__DOT__retired,
                      64,vlSelf->sbst_tb__DOT__cycles);
            {
                {
                    {
                        // The mismatch flag that led into this branch also makes this test true,
                        // so the model is not asked for a final verdict and the text printed
                        // afterwards can be fixed as a disagreement.
                        if (((0ULL == vlSelf->sbst_tb__DOT__check__DOT__h) 
                             | (IData)(vlSelf->sbst_tb__DOT__lockstep_mismatch))) {
                            goto __Vlabel6;
                        }
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__2__Vfuncout);
                        if (VL_UNLIKELY((0U == __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__2__Vfuncout))) {
                            Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__3__Vfuncout);
                            VL_WRITEF("sbst_lockstep: agree: %@",
                                      -1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__3__Vfuncout));
                            goto __Vlabel5;
                        }
                        VL_WRITEF("sbst_lockstep: the run ended early\n");
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__4__Vfuncout);
                        VL_WRITEF("%@",-1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__4__Vfuncout));
                        goto __Vlabel4;
                        __Vlabel6: ;
                    }
                    __Vlabel5: ;
                }
                __Vlabel4: ;
            }
            // Summarises the board registers as they stood before this edge; a board store in the
            // memory stage is applied further down. The written field is a five-bit binary mask
            // with one bit for each writable register.
            VL_WRITEF("sbst_tb: lockstep disagrees\nsbst_tb: board mask 0x%08x a 0x%08x b 0x%08x progress 0x%08x done 0x%08x written %b skip 0x%08x\n",
                      32,vlSelf->sbst_tb__DOT__mask,
                      32,vlSelf->sbst_tb__DOT__ind_a,
                      32,vlSelf->sbst_tb__DOT__ind_b,
                      32,vlSelf->sbst_tb__DOT__progress,
                      32,vlSelf->sbst_tb__DOT__done,
                      5,(IData)(vlSelf->sbst_tb__DOT__written),
                      32,vlSelf->sbst_tb__DOT__skip);
            // Trailer of the log. It starts with a hash sign, unlike the commit lines, and gives
            // the number of counted instructions.
            VL_FWRITEF(vlSelf->sbst_tb__DOT__log__DOT__fd,"# retired %0#\n",
                       64,vlSelf->sbst_tb__DOT__retired);
            // Closes the log after the trailer is written and clears the descriptor, so that the
            // number of a closed file is not kept.
            VL_FCLOSE_I(vlSelf->sbst_tb__DOT__log__DOT__fd); vlSelf->sbst_tb__DOT__log__DOT__fd = 0;
            // Requests the end of the simulation. The rest of this function still runs for this
            // edge, so the pipeline state is brought to a consistent point.
            VL_FINISH_MT("/work/main/hdl/core/sbst_tb.v", 107, "");
        } else if (VL_UNLIKELY(((IData)(vlSelf->sbst_tb__DOT__at_end) 
                                & (0xbfc00100U == vlSelf->sbst_tb__DOT__core__DOT__wb_pc)))) {
            // Normal end: an instruction at 0xbfc00100 has reached write-back. That instruction
            // serves as a marker, and it is neither counted as retired nor sent to the model.
            __Vtask_sbst_tb__DOT__finish_run__6__pc 
                = vlSelf->sbst_tb__DOT__core__DOT__wb_pc;
            vlSelf->sbst_tb__DOT__ended = 1U;
            VL_WRITEF("sbst_tb: end finished pc 0x%08x instructions %0# cycles %0#\n",
                      32,__Vtask_sbst_tb__DOT__finish_run__6__pc,
                      64,vlSelf->sbst_tb__DOT__retired,
                      64,vlSelf->sbst_tb__DOT__cycles);
            {
                {
                    {
                        // Inlined final check. It gives 1 when there is no handle or a mismatch
                        // was seen, so a run without a model prints the disagreeing verdict below.
                        if (((0ULL == vlSelf->sbst_tb__DOT__check__DOT__h) 
                             | (IData)(vlSelf->sbst_tb__DOT__lockstep_mismatch))) {
                            __Vfunc_sbst_tb__DOT__check__DOT__finish__7__Vfuncout = 1U;
                            goto __Vlabel9;
                        }
                        // Asks the model whether it also regards the run as complete. The handle
                        // is known to be non-zero here.
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__8__Vfuncout);
                        // Zero from the model is the one path that yields a verdict of 0. The
                        // report text is fetched after the finish call, so it can reflect the
                        // completed state.
                        if (VL_UNLIKELY((0U == __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__8__Vfuncout))) {
                            Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__9__Vfuncout);
                            VL_WRITEF("sbst_lockstep: agree: %@",
                                      -1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__9__Vfuncout));
                            __Vfunc_sbst_tb__DOT__check__DOT__finish__7__Vfuncout = 0U;
                            goto __Vlabel8;
                        }
                        // The commits matched, but the model did not accept this point as the end.
                        // The verdict becomes 1 and the report text follows the message.
                        VL_WRITEF("sbst_lockstep: the run ended early\n");
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__10__Vfuncout);
                        VL_WRITEF("%@",-1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__10__Vfuncout));
                        __Vfunc_sbst_tb__DOT__check__DOT__finish__7__Vfuncout = 1U;
                        goto __Vlabel7;
                        // The three labels end the nested blocks of the inlined function. The
                        // result is in the Vfuncout variable on whichever path led here.
                        __Vlabel9: ;
                    }
                    __Vlabel8: ;
                }
                __Vlabel7: ;
            }
            // Turns the verdict into the line that states the outcome. Together with the early
            // tests above, agreement needs a non-zero handle, no mismatch and a finish result of
            // 0.
            if ((0U == __Vfunc_sbst_tb__DOT__check__DOT__finish__7__Vfuncout)) {
                VL_WRITEF("sbst_tb: lockstep agrees\n");
            } else {
                VL_WRITEF("sbst_tb: lockstep disagrees\n");
            }
            // Same board summary as in the other endings, printed after the verdict line.
            VL_WRITEF("sbst_tb: board mask 0x%08x a 0x%08x b 0x%08x progress 0x%08x done 0x%08x written %b skip 0x%08x\n",
                      32,vlSelf->sbst_tb__DOT__mask,
                      32,vlSelf->sbst_tb__DOT__ind_a,
                      32,vlSelf->sbst_tb__DOT__ind_b,
                      32,vlSelf->sbst_tb__DOT__progress,
                      32,vlSelf->sbst_tb__DOT__done,
                      5,(IData)(vlSelf->sbst_tb__DOT__written),
                      32,vlSelf->sbst_tb__DOT__skip);
            // The log gets its trailer before it is closed; the order cannot be swapped because
            // the close also clears the descriptor.
            VL_FWRITEF(vlSelf->sbst_tb__DOT__log__DOT__fd,"# retired %0#\n",
                       64,vlSelf->sbst_tb__DOT__retired);
            VL_FCLOSE_I(vlSelf->sbst_tb__DOT__log__DOT__fd); vlSelf->sbst_tb__DOT__log__DOT__fd = 0;
            VL_FINISH_MT("/work/main/hdl/core/sbst_tb.v", 107, "");
        } else if (VL_UNLIKELY(vlSelf->sbst_tb__DOT__at_end)) {
            // at_end covers two addresses and the previous branch took 0xbfc00100, so wb_pc is
            // 0xbfc00380 here, the address to which exceptions redirect the fetch.
            __Vtask_sbst_tb__DOT__finish_run__12__pc 
                = vlSelf->sbst_tb__DOT__core__DOT__wb_pc;
            // Tells apart two ways of arriving at the vector: after a real exception, or by
            // ordinary control flow without one. The flag was set on the edge that took the
            // exception, several edges before the first instruction at the vector can commit.
            if (vlSelf->sbst_tb__DOT__had_exception) {
                // Text packed from the least significant word up. The zero words at the top are
                // padding, which the %0s format leaves out when printing.
                __Vtask_sbst_tb__DOT__finish_run__12__why[0U] = 0x74696f6eU;
                __Vtask_sbst_tb__DOT__finish_run__12__why[1U] = 0x78636570U;
                __Vtask_sbst_tb__DOT__finish_run__12__why[2U] = 0x65U;
                __Vtask_sbst_tb__DOT__finish_run__12__why[3U] = 0U;
            } else {
                __Vtask_sbst_tb__DOT__finish_run__12__why[0U] = 0x63746f72U;
                __Vtask_sbst_tb__DOT__finish_run__12__why[1U] = 0x6e2d7665U;
                __Vtask_sbst_tb__DOT__finish_run__12__why[2U] = 0x7074696fU;
                __Vtask_sbst_tb__DOT__finish_run__12__why[3U] = 0x65786365U;
            }
            // Blocks a second summary on later edges, as in the other endings.
            vlSelf->sbst_tb__DOT__ended = 1U;
            VL_WRITEF("sbst_tb: end %0s pc 0x%08x instructions %0# cycles %0#\n",
                      128,__Vtask_sbst_tb__DOT__finish_run__12__why.data(),
                      32,__Vtask_sbst_tb__DOT__finish_run__12__pc,
                      64,vlSelf->sbst_tb__DOT__retired,
                      64,vlSelf->sbst_tb__DOT__cycles);
            {
                {
                    {
                        // Same final check as in the normal ending. The mismatch flag is 0 on this
                        // path because that case was handled first, so the outcome of this test
                        // rests on the handle.
                        if (((0ULL == vlSelf->sbst_tb__DOT__check__DOT__h) 
                             | (IData)(vlSelf->sbst_tb__DOT__lockstep_mismatch))) {
                            __Vfunc_sbst_tb__DOT__check__DOT__finish__13__Vfuncout = 1U;
                            goto __Vlabel12;
                        }
                        // An end at the exception vector is also put to the model, so a run that
                        // ends in an expected exception can still be reported as agreeing.
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__14__Vfuncout);
                        if (VL_UNLIKELY((0U == __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__14__Vfuncout))) {
                            Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__15__Vfuncout);
                            VL_WRITEF("sbst_lockstep: agree: %@",
                                      -1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__15__Vfuncout));
                            __Vfunc_sbst_tb__DOT__check__DOT__finish__13__Vfuncout = 0U;
                            goto __Vlabel11;
                        }
                        // Printed when the model still expected something after the last commit it
                        // received.
                        VL_WRITEF("sbst_lockstep: the run ended early\n");
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__16__Vfuncout);
                        VL_WRITEF("%@",-1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__16__Vfuncout));
                        __Vfunc_sbst_tb__DOT__check__DOT__finish__13__Vfuncout = 1U;
                        goto __Vlabel10;
                        __Vlabel12: ;
                    }
                    __Vlabel11: ;
                }
                __Vlabel10: ;
            }
            // Agreement needs the reason text to differ from one particular constant and the check
            // result to be 0. The exclusive-or and or chain is zero only when the four words
            // match. Neither reason loaded above matches in word 0, so here the check result
            // decides.
            if (((0U != ((((0x61746368U ^ __Vtask_sbst_tb__DOT__finish_run__12__why[0U]) 
                           | (0x6d69736dU ^ __Vtask_sbst_tb__DOT__finish_run__12__why[1U])) 
                          | __Vtask_sbst_tb__DOT__finish_run__12__why[2U]) 
                         | __Vtask_sbst_tb__DOT__finish_run__12__why[3U])) 
                 & (0U == __Vfunc_sbst_tb__DOT__check__DOT__finish__13__Vfuncout))) {
                VL_WRITEF("sbst_tb: lockstep agrees\n");
            } else {
                VL_WRITEF("sbst_tb: lockstep disagrees\n");
            }
            // Printed for agreeing and disagreeing runs alike, so the board state can be read from
            // the output in both cases.
            VL_WRITEF("sbst_tb: board mask 0x%08x a 0x%08x b 0x%08x progress 0x%08x done 0x%08x written %b skip 0x%08x\n",
                      32,vlSelf->sbst_tb__DOT__mask,
                      32,vlSelf->sbst_tb__DOT__ind_a,
                      32,vlSelf->sbst_tb__DOT__ind_b,
                      32,vlSelf->sbst_tb__DOT__progress,
                      32,vlSelf->sbst_tb__DOT__done,
                      5,(IData)(vlSelf->sbst_tb__DOT__written),
                      32,vlSelf->sbst_tb__DOT__skip);
            VL_FWRITEF(vlSelf->sbst_tb__DOT__log__DOT__fd,"# retired %0#\n",
                       64,vlSelf->sbst_tb__DOT__retired);
            // The descriptor is closed once, because ended keeps the other endings from running
            // afterwards.
            VL_FCLOSE_I(vlSelf->sbst_tb__DOT__log__DOT__fd); vlSelf->sbst_tb__DOT__log__DOT__fd = 0;
            VL_FINISH_MT("/work/main/hdl/core/sbst_tb.v", 107, "");
        } else if (VL_UNLIKELY((vlSelf->sbst_tb__DOT__cycles 
                                >= vlSelf->sbst_tb__DOT__max_cycles))) {
            // Reports the fetch address, since at the limit there may be no valid instruction in
            // write-back whose address would say where the program is.
            __Vtask_sbst_tb__DOT__finish_run__18__pc 
                = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
            vlSelf->sbst_tb__DOT__ended = 1U;
            VL_WRITEF("sbst_tb: end limit pc 0x%08x instructions %0# cycles %0#\n",
                      32,__Vtask_sbst_tb__DOT__finish_run__18__pc,
                      64,vlSelf->sbst_tb__DOT__retired,
                      64,vlSelf->sbst_tb__DOT__cycles);
            {
                {
                    {
                        // Final check as before. Even with matching commits, a run cut off by the
                        // limit prints agreement only if the model returns 0 for this point.
                        if (((0ULL == vlSelf->sbst_tb__DOT__check__DOT__h) 
                             | (IData)(vlSelf->sbst_tb__DOT__lockstep_mismatch))) {
                            __Vfunc_sbst_tb__DOT__check__DOT__finish__19__Vfuncout = 1U;
                            goto __Vlabel15;
                        }
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__20__Vfuncout);
                        if (VL_UNLIKELY((0U == __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_finish__20__Vfuncout))) {
                            Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__21__Vfuncout);
                            VL_WRITEF("sbst_lockstep: agree: %@",
                                      -1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__21__Vfuncout));
                            __Vfunc_sbst_tb__DOT__check__DOT__finish__19__Vfuncout = 0U;
                            goto __Vlabel14;
                        }
                        // Likely outcome of a cut-off run: the commits seen so far matched, but
                        // the model reports something other than complete.
                        VL_WRITEF("sbst_lockstep: the run ended early\n");
                        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report_TOP(vlSelf->sbst_tb__DOT__check__DOT__h, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__22__Vfuncout);
                        VL_WRITEF("%@",-1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_report__22__Vfuncout));
                        __Vfunc_sbst_tb__DOT__check__DOT__finish__19__Vfuncout = 1U;
                        goto __Vlabel13;
                        __Vlabel15: ;
                    }
                    __Vlabel14: ;
                }
                __Vlabel13: ;
            }
            // The verdict is printed independently of the reason, so a run that hits the limit may
            // carry either line.
            if ((0U == __Vfunc_sbst_tb__DOT__check__DOT__finish__19__Vfuncout)) {
                VL_WRITEF("sbst_tb: lockstep agrees\n");
            } else {
                VL_WRITEF("sbst_tb: lockstep disagrees\n");
            }
            VL_WRITEF("sbst_tb: board mask 0x%08x a 0x%08x b 0x%08x progress 0x%08x done 0x%08x written %b skip 0x%08x\n",
                      32,vlSelf->sbst_tb__DOT__mask,
                      32,vlSelf->sbst_tb__DOT__ind_a,
                      32,vlSelf->sbst_tb__DOT__ind_b,
                      32,vlSelf->sbst_tb__DOT__progress,
                      32,vlSelf->sbst_tb__DOT__done,
                      5,(IData)(vlSelf->sbst_tb__DOT__written),
                      32,vlSelf->sbst_tb__DOT__skip);
            // Records the retired count at the limit, which shows how far a cut-off run got.
            VL_FWRITEF(vlSelf->sbst_tb__DOT__log__DOT__fd,"# retired %0#\n",
                       64,vlSelf->sbst_tb__DOT__retired);
            VL_FCLOSE_I(vlSelf->sbst_tb__DOT__log__DOT__fd); vlSelf->sbst_tb__DOT__log__DOT__fd = 0;
            VL_FINISH_MT("/work/main/hdl/core/sbst_tb.v", 107, "");
        }
    }
    // Applies the parked clear: the 32 registers become 0 on each edge spent in reset.
    if (__Vdlyvset__sbst_tb__DOT__core__DOT__rf__v0) {
        vlSelf->sbst_tb__DOT__core__DOT__rf[0U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[1U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[2U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[3U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[4U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[5U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[6U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[7U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[8U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[9U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0xaU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0xbU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0xcU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0xdU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0xeU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0xfU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x10U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x11U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x12U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x13U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x14U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x15U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x16U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x17U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x18U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x19U] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x1aU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x1bU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x1cU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x1dU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x1eU] = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__rf[0x1fU] = 0U;
    }
    // Applies the parked write. It must come before rs_val and rt_val are recomputed below, so
    // that the instruction now entering decode reads the value written on this same edge.
    if (__Vdlyvset__sbst_tb__DOT__core__DOT__rf__v32) {
        vlSelf->sbst_tb__DOT__core__DOT__rf[__Vdlyvdim0__sbst_tb__DOT__core__DOT__rf__v32] 
            = __Vdlyvval__sbst_tb__DOT__core__DOT__rf__v32;
    }
    // Commits the bookkeeping shadows. Everything above has read the old values by now. The
    // shadows of pc_f and rst are held back, because the pipeline code below still needs both as
    // they were before the edge.
    vlSelf->sbst_tb__DOT__cycles = __Vdly__sbst_tb__DOT__cycles;
    vlSelf->sbst_tb__DOT__mismatch_pc = __Vdly__sbst_tb__DOT__mismatch_pc;
    vlSelf->sbst_tb__DOT__exc_report = __Vdly__sbst_tb__DOT__exc_report;
    vlSelf->sbst_tb__DOT__had_exception = __Vdly__sbst_tb__DOT__had_exception;
    vlSelf->sbst_tb__DOT__retired = __Vdly__sbst_tb__DOT__retired;
    vlSelf->sbst_tb__DOT__lockstep_mismatch = __Vdly__sbst_tb__DOT__lockstep_mismatch;
    // Pipeline registers hold their values during reset; the valid bits are what reset clears. Two
    // fields of the execute stage move here, before the instruction word they are taken from is
    // replaced by the next fetch.
    if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__rst)))) {
        // While an exception is taken the execute and memory registers keep their old contents.
        // This does no harm to later stages because the valid bits are cleared on the same edge.
        if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__exc_taken)))) {
            vlSelf->sbst_tb__DOT__core__DOT__ex_shv 
                = vlSelf->sbst_tb__DOT__core__DOT__dc_shv;
            // Shift amount from bits 6 to 10 of the instruction word that is leaving decode.
            vlSelf->sbst_tb__DOT__core__DOT__ex_shamt 
                = (0x1fU & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                            >> 6U));
        }
        // The write-back fields are copied even when an exception is taken. The faulting
        // instruction is kept from committing by wb_valid alone, so users of these fields have to
        // test that bit.
        vlSelf->sbst_tb__DOT__core__DOT__wb_store = vlSelf->sbst_tb__DOT__core__DOT__mem_store;
        // Limits the store data to the access size before it reaches the log and the model. A byte
        // store of a register holding 0x12345678 is recorded as 0x78, a halfword store as 0x5678.
        vlSelf->sbst_tb__DOT__core__DOT__wb_mdata = 
            ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))
              ? (0xffU & vlSelf->sbst_tb__DOT__core__DOT__mem_st)
              : ((1U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))
                  ? (0xffffU & vlSelf->sbst_tb__DOT__core__DOT__mem_st)
                  : vlSelf->sbst_tb__DOT__core__DOT__mem_st));
        // For loads and stores mem_res is the byte address, and it is kept with its low bits.
        vlSelf->sbst_tb__DOT__core__DOT__wb_maddr = vlSelf->sbst_tb__DOT__core__DOT__mem_res;
        vlSelf->sbst_tb__DOT__core__DOT__wb_rd = vlSelf->sbst_tb__DOT__core__DOT__mem_rd;
        vlSelf->sbst_tb__DOT__core__DOT__wb_we = vlSelf->sbst_tb__DOT__core__DOT__mem_we;
        // Chooses the value to be written to the register file: loaded data for a load, the
        // arithmetic result otherwise. ld_shift has already moved the addressed byte or halfword
        // down to bit 0.
        vlSelf->sbst_tb__DOT__core__DOT__wb_data = 
            ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_load)
              ? ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))
                  ? ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_lsu)
                      ? (0xffU & vlSelf->sbst_tb__DOT__core__DOT__ld_shift)
                      : (((- (IData)((1U & (vlSelf->sbst_tb__DOT__core__DOT__ld_shift 
                                            >> 7U)))) 
                          << 8U) | (0xffU & vlSelf->sbst_tb__DOT__core__DOT__ld_shift)))
                  : ((1U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))
                      ? ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_lsu)
                          ? (0xffffU & vlSelf->sbst_tb__DOT__core__DOT__ld_shift)
                          : (((- (IData)((1U & (vlSelf->sbst_tb__DOT__core__DOT__ld_shift 
                                                >> 0xfU)))) 
                              << 0x10U) | (0xffffU 
                                           & vlSelf->sbst_tb__DOT__core__DOT__ld_shift)))
                      : vlSelf->sbst_tb__DOT__d_rdata))
              : vlSelf->sbst_tb__DOT__core__DOT__mem_res);
        // Carries the instruction address along for the log, the model and the end-marker test.
        vlSelf->sbst_tb__DOT__core__DOT__wb_pc = vlSelf->sbst_tb__DOT__core__DOT__mem_pc;
    }
    // Records the cause and place of an exception. The values come from the memory stage as it was
    // before this edge, so this has to run before the memory registers are overwritten below.
    if (vlSelf->sbst_tb__DOT__rst) {
        vlSelf->sbst_tb__DOT__core__DOT__cp0_code = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__cp0_badvaddr = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__cp0_epc = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__cp0_bd = 0U;
    } else if (vlSelf->sbst_tb__DOT__exc_taken) {
        vlSelf->sbst_tb__DOT__core__DOT__cp0_code = vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now;
        // The bad address is updated for codes 4 and 5 only. These are the misaligned accesses,
        // fetch included; with any other code the register keeps the address of an earlier
        // exception.
        if (((4U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now)) 
             | (5U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now)))) {
            vlSelf->sbst_tb__DOT__core__DOT__cp0_badvaddr 
                = vlSelf->sbst_tb__DOT__core__DOT__mem_badva;
        }
        // For an instruction in a delay slot the saved address is that of the branch, 4 lower, and
        // the bd bit records this. Returning to the delay slot itself would lose the branch.
        if (vlSelf->sbst_tb__DOT__core__DOT__mem_bd) {
            vlSelf->sbst_tb__DOT__core__DOT__cp0_bd = 1U;
            vlSelf->sbst_tb__DOT__core__DOT__cp0_epc 
                = (vlSelf->sbst_tb__DOT__core__DOT__mem_pc 
                   - (IData)(4U));
        } else {
            vlSelf->sbst_tb__DOT__core__DOT__cp0_bd = 0U;
            vlSelf->sbst_tb__DOT__core__DOT__cp0_epc 
                = vlSelf->sbst_tb__DOT__core__DOT__mem_pc;
        }
    }
    // Board registers. They are updated in place, which works because the summaries above have
    // already read the old values and the read multiplexer below is meant to see the new ones.
    if (vlSelf->sbst_tb__DOT__rst) {
        vlSelf->sbst_tb__DOT__mask = 0U;
        vlSelf->sbst_tb__DOT__ind_a = 0U;
        vlSelf->sbst_tb__DOT__ind_b = 0U;
        vlSelf->sbst_tb__DOT__progress = 0U;
        vlSelf->sbst_tb__DOT__done = 0U;
        // Clears the mask that remembers which of the five writable registers have received a
        // store since reset.
        vlSelf->sbst_tb__DOT__written = 0U;
        __Vdly__sbst_tb__DOT__mem__DOT__board__DOT__cycle = 0ULL;
    } else {
        // Separate cycle count for the board messages. It is held at 0 in reset, so it runs behind
        // the main cycle count.
        __Vdly__sbst_tb__DOT__mem__DOT__board__DOT__cycle 
            = (1ULL + vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__cycle);
        // A rejected access, either an unknown offset or one that is not a full word, is reported
        // and changes no register. The memory stage raises exception code 7 for the same access.
        if (VL_UNLIKELY(((IData)(vlSelf->sbst_tb__DOT__mem__DOT____Vcellinp__board__sel) 
                         & (IData)(vlSelf->sbst_tb__DOT__mem__DOT__board_err)))) {
            // The first field is one of two packed texts chosen by access direction. The address
            // is rebuilt from the 12-bit offset with the upper 20 bits set, which equals the
            // original address because the board occupies that top page.
            VL_WRITEF("sbst_board: error %0s 0x%08x 0x%08x cycle %0#\n",
                      40,((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store)
                           ? 0x73746f7265ULL : 0x6c6f6164ULL),
                      32,(0xfffff000U | (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res)),
                      32,vlSelf->sbst_tb__DOT__core__DOT__mem_wd,
                      64,vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__cycle);
        } else if (VL_UNLIKELY(vlSelf->sbst_tb__DOT__mem__DOT____Vcellinp__board__sel)) {
            // Accepted access: the low 12 bits select the register, and the chain below picks its
            // printable name. Unknown offsets have gone to the error branch already.
            __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o 
                = (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res);
            if ((0U == (IData)(__Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o))) {
                // The name is stored with its end in word 0, and the unused upper words are zero
                // so that %0s skips them.
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[0U] = 0x5f726567U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[1U] = 0x6d61736bU;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[2U] = 0x746f725fU;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[3U] = 0x64696361U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[4U] = 0x696eU;
            } else if ((4U == (IData)(__Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o))) {
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[0U] = 0x5f726567U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[1U] = 0x6f725f61U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[2U] = 0x69636174U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[3U] = 0x696e64U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[4U] = 0U;
            } else if ((8U == (IData)(__Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o))) {
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[0U] = 0x5f726567U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[1U] = 0x6f725f62U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[2U] = 0x69636174U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[3U] = 0x696e64U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[4U] = 0U;
            } else if ((0x10U == (IData)(__Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o))) {
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[0U] = 0x5f726567U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[1U] = 0x72657373U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[2U] = 0x70726f67U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[3U] = 0U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[4U] = 0U;
            } else if ((0xff0U == (IData)(__Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o))) {
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[0U] = 0x5f726567U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[1U] = 0x646f6e65U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[2U] = 0U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[3U] = 0U;
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[4U] = 0U;
            } else {
                // Offset 0xff4 has a name but no store case below, so the program can read it,
                // while a store there is only printed.
                if ((0xff4U == (IData)(__Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__o))) {
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[0U] = 0x5f726567U;
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[1U] = 0x656c6179U;
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[2U] = 0x69705f64U;
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[3U] = 0x736bU;
                } else {
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[0U] = 0x3fU;
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[1U] = 0U;
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[2U] = 0U;
                    __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[3U] = 0U;
                }
                // The two last cases set words 0 to 3 themselves and share this clearing of word
                // 4. Without it the printed field could keep characters from an earlier longer
                // name.
                __Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout[4U] = 0U;
            }
            // Stores replace the whole register, because board_err has ruled out accesses with
            // fewer than four byte enables. Loads change nothing here.
            if (vlSelf->sbst_tb__DOT__core__DOT__mem_store) {
                if ((0U == (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                    vlSelf->sbst_tb__DOT__mask = vlSelf->sbst_tb__DOT__core__DOT__mem_wd;
                    // Marks the register as written, even if the value stored is 0 or the same as
                    // before. Stores to offsets 0 and 0xff0 leave the mask at 0x11, printed as
                    // 10001.
                    vlSelf->sbst_tb__DOT__written = 
                        (1U | (IData)(vlSelf->sbst_tb__DOT__written));
                } else if ((4U == (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                    vlSelf->sbst_tb__DOT__ind_a = vlSelf->sbst_tb__DOT__core__DOT__mem_wd;
                    // Bit 1 for offset 4; the old bits are kept by the or.
                    vlSelf->sbst_tb__DOT__written = 
                        (2U | (IData)(vlSelf->sbst_tb__DOT__written));
                } else if ((8U == (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                    vlSelf->sbst_tb__DOT__ind_b = vlSelf->sbst_tb__DOT__core__DOT__mem_wd;
                    // Bit 2 for offset 8.
                    vlSelf->sbst_tb__DOT__written = 
                        (4U | (IData)(vlSelf->sbst_tb__DOT__written));
                } else if ((0x10U == (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                    vlSelf->sbst_tb__DOT__progress 
                        = vlSelf->sbst_tb__DOT__core__DOT__mem_wd;
                    // Bit 3 for offset 0x10.
                    vlSelf->sbst_tb__DOT__written = 
                        (8U | (IData)(vlSelf->sbst_tb__DOT__written));
                } else if ((0xff0U == (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                    vlSelf->sbst_tb__DOT__done = vlSelf->sbst_tb__DOT__core__DOT__mem_wd;
                    // Bit 4 for offset 0xff0, the highest bit of the five that the end-of-run
                    // summary prints.
                    vlSelf->sbst_tb__DOT__written = 
                        (0x10U | (IData)(vlSelf->sbst_tb__DOT__written));
                }
            }
            // Prints the stored data for a store and the read data for a load. board_rdata is
            // still the value belonging to this access, because it is recomputed only after the
            // memory stage has moved on.
            VL_WRITEF("sbst_board: %0s %0s 0x%08x 0x%08x cycle %0#\n",
                      40,((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store)
                           ? 0x73746f7265ULL : 0x6c6f6164ULL),
                      144,__Vfunc_sbst_tb__DOT__mem__DOT__board__DOT__name__33__Vfuncout.data(),
                      32,(0xfffff000U | (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res)),
                      32,((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store)
                           ? vlSelf->sbst_tb__DOT__core__DOT__mem_wd
                           : vlSelf->sbst_tb__DOT__mem__DOT__board_rdata),
                      64,vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__cycle);
        }
    }
    // An instruction moves into write-back as valid unless reset or an exception stops it.
    // exc_taken belongs to the instruction in the memory stage, so the faulting instruction does
    // not commit. This must read mem_valid before the block below replaces it.
    vlSelf->sbst_tb__DOT__core__DOT__wb_valid = ((~ (IData)(vlSelf->sbst_tb__DOT__rst)) 
                                                 & ((~ (IData)(vlSelf->sbst_tb__DOT__exc_taken)) 
                                                    & (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_valid)));
    // Moves execute to memory and then decode to execute. The order of the two groups is
    // essential: copying decode into execute first would push one instruction through two stages
    // in a single edge.
    if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__rst)))) {
        if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__exc_taken)))) {
            vlSelf->sbst_tb__DOT__core__DOT__mem_st 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_st;
            vlSelf->sbst_tb__DOT__core__DOT__mem_rd 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_rd;
            vlSelf->sbst_tb__DOT__core__DOT__mem_we 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_we;
            vlSelf->sbst_tb__DOT__core__DOT__mem_lsu 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_lsu;
            vlSelf->sbst_tb__DOT__core__DOT__mem_size 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_size;
            // Picks the address to report for a fault. If the instruction already carries an
            // exception from fetch or decode, its fetch address is used; otherwise it is the data
            // address just computed.
            vlSelf->sbst_tb__DOT__core__DOT__mem_badva 
                = ((0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_exc))
                    ? vlSelf->sbst_tb__DOT__core__DOT__ex_badva
                    : vlSelf->sbst_tb__DOT__core__DOT__ex_sum);
            vlSelf->sbst_tb__DOT__core__DOT__mem_bd 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_bd;
            vlSelf->sbst_tb__DOT__core__DOT__mem_pc 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_pc;
            // Loads and stores carry their address in mem_res, other instructions their result.
            // Later logic relies on this double use, for example the address decode below.
            vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                = (((IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_load) 
                    | (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_store))
                    ? vlSelf->sbst_tb__DOT__core__DOT__ex_sum
                    : vlSelf->sbst_tb__DOT__core__DOT__ex_res);
            vlSelf->sbst_tb__DOT__core__DOT__mem_load 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_load;
            vlSelf->sbst_tb__DOT__core__DOT__mem_store 
                = vlSelf->sbst_tb__DOT__core__DOT__ex_store;
            // From here on the execute registers receive the instruction that was in decode.
            // rt_val was computed at the end of the previous edge and so belongs to that
            // instruction.
            vlSelf->sbst_tb__DOT__core__DOT__ex_st 
                = vlSelf->sbst_tb__DOT__core__DOT__rt_val;
            vlSelf->sbst_tb__DOT__core__DOT__ex_rd 
                = vlSelf->sbst_tb__DOT__core__DOT__dc_rd;
            // The write enable is tied to id_live, so a flushed slot or a failed fetch cannot
            // write a register.
            vlSelf->sbst_tb__DOT__core__DOT__ex_we 
                = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_live) 
                   & (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_we));
            vlSelf->sbst_tb__DOT__core__DOT__ex_lsu 
                = vlSelf->sbst_tb__DOT__core__DOT__dc_lsu;
            // Size 3 marks an instruction that does not access memory. The alignment test looks
            // for sizes 1 and 2 only, so an odd arithmetic result is not taken for a misaligned
            // address.
            vlSelf->sbst_tb__DOT__core__DOT__ex_size 
                = (((IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_load) 
                    | (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_store))
                    ? (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_size)
                    : 3U);
            // The fetch address travels along, because a misaligned fetch is reported only when
            // the instruction reaches the memory stage.
            vlSelf->sbst_tb__DOT__core__DOT__ex_badva 
                = vlSelf->sbst_tb__DOT__core__DOT__id_badva;
            vlSelf->sbst_tb__DOT__core__DOT__ex_bd 
                = vlSelf->sbst_tb__DOT__core__DOT__id_bd;
            vlSelf->sbst_tb__DOT__core__DOT__ex_pc 
                = vlSelf->sbst_tb__DOT__core__DOT__id_pc;
        }
    }
    // Chooses the next fetch address and the validity of the memory stage. Reset has priority over
    // an exception, and an exception over a branch.
    if (vlSelf->sbst_tb__DOT__rst) {
        vlSelf->sbst_tb__DOT__core__DOT__mem_valid = 0U;
        // Fetch address after reset. The ROM decode maps it to word 0 of the ROM.
        __Vdly__sbst_tb__DOT__core__DOT__pc_f = 0xbfc00000U;
    } else if (vlSelf->sbst_tb__DOT__exc_taken) {
        // An exception also invalidates the instruction behind the faulting one as it would enter
        // the memory stage, so nothing younger than the fault can store or commit.
        vlSelf->sbst_tb__DOT__core__DOT__mem_valid = 0U;
        __Vdly__sbst_tb__DOT__core__DOT__pc_f = 0xbfc00380U;
    } else {
        // Reads ex_valid from before this edge; its new value is assigned further down.
        if (vlSelf->sbst_tb__DOT__core__DOT__ex_valid) {
            vlSelf->sbst_tb__DOT__core__DOT__mem_valid = 1U;
            // Settles the exception code for the instruction entering the memory stage. A code
            // from fetch or decode wins, then signed overflow (0xc), misaligned load (4),
            // misaligned store (5), and 0 for none. The operands are still those of this
            // instruction, since they are replaced in a later block.
            vlSelf->sbst_tb__DOT__core__DOT__mem_exc 
                = ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_exc))
                    ? (((IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_ovf) 
                        & ((1U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                            ? (((vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                 >> 0x1fU) != (vlSelf->sbst_tb__DOT__core__DOT__ex_b 
                                               >> 0x1fU)) 
                               & ((vlSelf->sbst_tb__DOT__core__DOT__ex_diff 
                                   >> 0x1fU) != (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                 >> 0x1fU)))
                            : (((vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                 >> 0x1fU) == (vlSelf->sbst_tb__DOT__core__DOT__ex_b 
                                               >> 0x1fU)) 
                               & ((vlSelf->sbst_tb__DOT__core__DOT__ex_sum 
                                   >> 0x1fU) != (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                 >> 0x1fU)))))
                        ? 0xcU : (((IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_load) 
                                   & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_misaligned))
                                   ? 4U : (((IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_store) 
                                            & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_misaligned))
                                            ? 5U : 0U)))
                    : (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_exc));
        } else {
            // An empty slot carries no exception code, so it cannot raise one in the memory stage.
            vlSelf->sbst_tb__DOT__core__DOT__mem_valid = 0U;
            vlSelf->sbst_tb__DOT__core__DOT__mem_exc = 0U;
        }
        // The instruction being fetched gets its address from the old pc_f, whose new value is
        // still in the shadow.
        vlSelf->sbst_tb__DOT__core__DOT__id_pc = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
        vlSelf->sbst_tb__DOT__core__DOT__id_badva = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
        // A taken branch is decided in decode, while the word at pc_f, which follows the branch,
        // is already being fetched. That word goes on to decode and executes as the delay slot;
        // the target is fetched after it. Without a taken branch the address advances by 4.
        __Vdly__sbst_tb__DOT__core__DOT__pc_f = (((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_live) 
                                                  & (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_taken))
                                                  ? vlSelf->sbst_tb__DOT__core__DOT__dc_target
                                                  : 
                                                 ((IData)(4U) 
                                                  + vlSelf->sbst_tb__DOT__core__DOT__pc_f));
    }
    // Second half of the decode-to-execute move. These fields had to wait because the overflow and
    // alignment tests above still needed the previous instruction's operation and operands.
    if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__rst)))) {
        if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__exc_taken)))) {
            // Like the load, store and write enables, the overflow check is limited to live
            // instructions.
            vlSelf->sbst_tb__DOT__core__DOT__ex_ovf 
                = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_live) 
                   & (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_ovf));
            vlSelf->sbst_tb__DOT__core__DOT__ex_alu 
                = vlSelf->sbst_tb__DOT__core__DOT__dc_alu;
            vlSelf->sbst_tb__DOT__core__DOT__ex_load 
                = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_live) 
                   & (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_load));
            vlSelf->sbst_tb__DOT__core__DOT__ex_store 
                = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_live) 
                   & (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_store));
            vlSelf->sbst_tb__DOT__core__DOT__ex_a = vlSelf->sbst_tb__DOT__core__DOT__rs_val;
            // A fetch exception outranks one found by decoding, because the word decoded after a
            // failed fetch is a substitute 0 and says nothing about the program.
            vlSelf->sbst_tb__DOT__core__DOT__ex_exc 
                = ((0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__id_exc))
                    ? (IData)(vlSelf->sbst_tb__DOT__core__DOT__id_exc)
                    : (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_exc));
            // Second operand: the 16-bit immediate, extended with zeros or with its sign, or the
            // register value. Immediate 0x8000 becomes 0x00008000 with zero extension and
            // 0xffff8000 with sign extension.
            vlSelf->sbst_tb__DOT__core__DOT__ex_b = 
                ((IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_imm)
                  ? ((IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_zext)
                      ? (0xffffU & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                      : vlSelf->sbst_tb__DOT__core__DOT__simm)
                  : vlSelf->sbst_tb__DOT__core__DOT__rt_val);
            // The instruction entering decode sits in a delay slot when the one leaving decode is
            // a live branch. dc_branch is used and not dc_taken, so a branch that is not taken
            // also has a delay slot.
            vlSelf->sbst_tb__DOT__core__DOT__id_bd 
                = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_live) 
                   & (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_branch));
            // Keeps the fetch exception with its instruction. It is computed below from the new
            // fetch address, so at this point it still describes the word being taken in.
            vlSelf->sbst_tb__DOT__core__DOT__id_exc 
                = vlSelf->sbst_tb__DOT__core__DOT__f_exc;
            // Reads the next instruction word from RAM or ROM. A fetch with an exception yields 0,
            // and the code in id_exc keeps it from having any effect. The RAM is read before this
            // edge's stores are applied, so a store does not alter the word fetched on the same
            // edge.
            vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                = ((0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__f_exc))
                    ? 0U : ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__i_ram)
                             ? vlSelf->sbst_tb__DOT__mem__DOT__ram
                            [(0x3ffffU & (vlSelf->sbst_tb__DOT__core__DOT__pc_f 
                                          >> 2U))] : 
                            ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__i_rom)
                              ? vlSelf->sbst_tb__DOT__mem__DOT__rom
                             [(0x1ffffU & (((0x1fffffffU 
                                             & vlSelf->sbst_tb__DOT__core__DOT__pc_f) 
                                            - (IData)(0x1fc00000U)) 
                                           >> 2U))]
                              : 0U)));
        }
    }
    // Committed here because nothing below depends on the old count.
    vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__cycle 
        = __Vdly__sbst_tb__DOT__mem__DOT__board__DOT__cycle;
    // From here on the combinational signals are rebuilt from the registers just loaded. Their
    // results are what the top part of this function reads on the next edge.
    vlSelf->sbst_tb__DOT__ret_rd_we = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid) 
                                       & (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_we));
    // Tells the log and the model that a store has reached write-back.
    vlSelf->sbst_tb__DOT__ret_mem_we = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_store) 
                                        & (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid));
    // Recognises the two addresses that end a run. The match happens in write-back and not at
    // fetch, so the older instructions have committed by then and a marker that was fetched but
    // flushed does not count.
    vlSelf->sbst_tb__DOT__at_end = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid) 
                                    & ((0xbfc00100U 
                                        == vlSelf->sbst_tb__DOT__core__DOT__wb_pc) 
                                       | (0xbfc00380U 
                                          == vlSelf->sbst_tb__DOT__core__DOT__wb_pc)));
    // Shared term for an ordinary commit: valid and not an end marker. The log, the counter and
    // the model check are built on it.
    vlSelf->sbst_tb__DOT____VdfgTmp_hd5b4bbb1__0 = 
        ((~ (IData)(vlSelf->sbst_tb__DOT__at_end)) 
         & (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid));
    // Byte access. The byte is repeated in the four lanes and the enable picks one, so no shift by
    // address is needed: storing 0xab at an address ending in binary 11 gives data 0xabababab and
    // enable 8.
    if ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))) {
        vlSelf->sbst_tb__DOT__core__DOT__mem_wd = (
                                                   (vlSelf->sbst_tb__DOT__core__DOT__mem_st 
                                                    << 0x18U) 
                                                   | ((0xff0000U 
                                                       & (vlSelf->sbst_tb__DOT__core__DOT__mem_st 
                                                          << 0x10U)) 
                                                      | ((0xff00U 
                                                          & (vlSelf->sbst_tb__DOT__core__DOT__mem_st 
                                                             << 8U)) 
                                                         | (0xffU 
                                                            & vlSelf->sbst_tb__DOT__core__DOT__mem_st))));
        // One bit moved by the two low address bits. The enables are formed for loads as well, and
        // the board uses them to refuse narrow reads.
        vlSelf->sbst_tb__DOT__core__DOT__mem_be = (0xfU 
                                                   & ((IData)(1U) 
                                                      << 
                                                      (3U 
                                                       & vlSelf->sbst_tb__DOT__core__DOT__mem_res)));
    } else if ((1U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))) {
        // Halfword access: the low half is repeated, and address bit 1 selects the upper lanes
        // (0xc) or the lower lanes (3). Bit 0 has been ruled out by the alignment test for
        // accesses that go on to memory.
        vlSelf->sbst_tb__DOT__core__DOT__mem_wd = (
                                                   (vlSelf->sbst_tb__DOT__core__DOT__mem_st 
                                                    << 0x10U) 
                                                   | (0xffffU 
                                                      & vlSelf->sbst_tb__DOT__core__DOT__mem_st));
        vlSelf->sbst_tb__DOT__core__DOT__mem_be = (0xfU 
                                                   & ((2U 
                                                       & vlSelf->sbst_tb__DOT__core__DOT__mem_res)
                                                       ? 0xcU
                                                       : 3U));
    } else {
        // Word access, and also the setting for instructions without a memory access; for those
        // d_req is 0, so the enables have no effect.
        vlSelf->sbst_tb__DOT__core__DOT__mem_wd = vlSelf->sbst_tb__DOT__core__DOT__mem_st;
        vlSelf->sbst_tb__DOT__core__DOT__mem_be = (0xfU 
                                                   & 0xfU);
    }
    // Starts from known and clears the flag if the offset is none of the six the board has. It
    // looks at the low 12 bits only, whatever region the address is in, so users must combine it
    // with the board select.
    vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__known = 1U;
    if ((0U != (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
        if ((4U != (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
            if ((8U != (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                if ((0x10U != (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                    if ((0xff0U != (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                        if ((0xff4U != (0xfffU & vlSelf->sbst_tb__DOT__core__DOT__mem_res))) {
                            vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__known = 0U;
                        }
                    }
                }
            }
        }
    }
    // Read multiplexer of the board. It is built from the registers after this edge's store, so a
    // load directly behind a store to the same register returns the new value. An unknown offset
    // reads 0.
    vlSelf->sbst_tb__DOT__mem__DOT__board_rdata = (
                                                   (0U 
                                                    == 
                                                    (0xfffU 
                                                     & vlSelf->sbst_tb__DOT__core__DOT__mem_res))
                                                    ? vlSelf->sbst_tb__DOT__mask
                                                    : 
                                                   ((4U 
                                                     == 
                                                     (0xfffU 
                                                      & vlSelf->sbst_tb__DOT__core__DOT__mem_res))
                                                     ? vlSelf->sbst_tb__DOT__ind_a
                                                     : 
                                                    ((8U 
                                                      == 
                                                      (0xfffU 
                                                       & vlSelf->sbst_tb__DOT__core__DOT__mem_res))
                                                      ? vlSelf->sbst_tb__DOT__ind_b
                                                      : 
                                                     ((0x10U 
                                                       == 
                                                       (0xfffU 
                                                        & vlSelf->sbst_tb__DOT__core__DOT__mem_res))
                                                       ? vlSelf->sbst_tb__DOT__progress
                                                       : 
                                                      ((0xff0U 
                                                        == 
                                                        (0xfffU 
                                                         & vlSelf->sbst_tb__DOT__core__DOT__mem_res))
                                                        ? vlSelf->sbst_tb__DOT__done
                                                        : 
                                                       ((0xff4U 
                                                         == 
                                                         (0xfffU 
                                                          & vlSelf->sbst_tb__DOT__core__DOT__mem_res))
                                                         ? vlSelf->sbst_tb__DOT__skip
                                                         : 0U))))));
    // Address decode for the data side, written out from nested function calls whose arguments and
    // results are kept in root members.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a 
        = vlSelf->sbst_tb__DOT__core__DOT__mem_res;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a;
    // Accepts addresses whose top two bits are binary 10, from 0x80000000 to 0xbfffffff. These two
    // segments are views of the same physical memory.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__a 
                  >> 0x1eU));
    // RAM is the first 0x100000 bytes of the physical space, found by dropping the top three
    // address bits. Thus 0x80000010 and 0xa0000010 reach the same word.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__Vfuncout) 
           & (0x100000U > (0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a)));
    vlSelf->sbst_tb__DOT__mem__DOT__d_ram = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__Vfuncout;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a 
        = vlSelf->sbst_tb__DOT__core__DOT__mem_res;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__a 
                  >> 0x1eU));
    // One unsigned comparison checks both ends of the ROM range. An address below the base wraps
    // to a large number: physical 0 minus 0x1fc00000 gives 0xe0400000, which is not below 0x80000,
    // so it is rejected.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__Vfuncout) 
           & (0x80000U > ((0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a) 
                          - (IData)(0x1fc00000U))));
    vlSelf->sbst_tb__DOT__mem__DOT__d_rom = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__Vfuncout;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__a 
        = vlSelf->sbst_tb__DOT__core__DOT__mem_res;
    // The board is the top 4096 bytes of the address space, 0xfffff000 to 0xffffffff. This lies
    // outside the segments tested above, so it cannot overlap RAM or ROM.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__Vfuncout 
        = (0xfffffU == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__a 
                        >> 0xcU));
    vlSelf->sbst_tb__DOT__mem__DOT__d_board = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__Vfuncout;
    // A data request needs a valid load or store that carries no earlier exception. This is what
    // keeps a misaligned or otherwise faulted instruction away from memory and board.
    vlSelf->sbst_tb__DOT__d_req = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_valid) 
                                   & ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc)) 
                                      & ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_load) 
                                         | (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store))));
    // Must stand before id_valid is recomputed below, since it passes on the validity of the
    // instruction that was in decode before the edge.
    vlSelf->sbst_tb__DOT__core__DOT__ex_valid = ((~ (IData)(vlSelf->sbst_tb__DOT__rst)) 
                                                 & ((~ (IData)(vlSelf->sbst_tb__DOT__exc_taken)) 
                                                    & (IData)(vlSelf->sbst_tb__DOT__core__DOT__id_valid)));
    // Select for the board: an actual request that falls into its page.
    vlSelf->sbst_tb__DOT__mem__DOT____Vcellinp__board__sel 
        = ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_board) 
           & (IData)(vlSelf->sbst_tb__DOT__d_req));
    // Refuses an access to the board if the offset is unknown or the enables are not 0xf. A byte
    // load from offset 0 is refused although the register exists. The select is part of the term,
    // so other traffic cannot set it.
    vlSelf->sbst_tb__DOT__mem__DOT__board_err = ((~ 
                                                  ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__known) 
                                                   & (0xfU 
                                                      == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_be)))) 
                                                 & (IData)(vlSelf->sbst_tb__DOT__mem__DOT____Vcellinp__board__sel));
    // Shift distance from a register or from the instruction, cut to five bits in either case, so
    // a register value of 33 shifts by 1.
    vlSelf->sbst_tb__DOT__core__DOT__ex_sh = (0x1fU 
                                              & ((IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_shv)
                                                  ? vlSelf->sbst_tb__DOT__core__DOT__ex_a
                                                  : (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_shamt)));
    // A fetched word is valid in decode unless this edge was a reset or an exception flush. No
    // stall enters this term, so outside those cases an instruction moves up on every edge.
    vlSelf->sbst_tb__DOT__core__DOT__id_valid = (1U 
                                                 & ((~ (IData)(vlSelf->sbst_tb__DOT__rst)) 
                                                    & (~ (IData)(vlSelf->sbst_tb__DOT__exc_taken))));
    // Difference and sum are formed for every instruction. The sum also serves as data address,
    // and both feed the overflow test on the next edge.
    vlSelf->sbst_tb__DOT__core__DOT__ex_diff = (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                - vlSelf->sbst_tb__DOT__core__DOT__ex_b);
    vlSelf->sbst_tb__DOT__core__DOT__ex_sum = (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                               + vlSelf->sbst_tb__DOT__core__DOT__ex_b);
    // Adds faults found during the access itself, with code 7. In the board page the board
    // decides; elsewhere the address must be in RAM, or in ROM for a load. So a store to ROM and
    // an access to an unmapped address both fault. A code from an earlier stage is kept.
    vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now = 
        ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc))
          ? (((IData)(vlSelf->sbst_tb__DOT__d_req) 
              & ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_board)
                  ? (IData)(vlSelf->sbst_tb__DOT__mem__DOT__board_err)
                  : (~ ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_ram) 
                        | ((~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store)) 
                           & (IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_rom))))))
              ? 7U : 0U) : (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc));
    // A word needs the two low address bits clear and a halfword the lowest. In the second term
    // the comparison gives 0 or 1, so the bitwise and with the full sum leaves just its bit 0.
    // Sizes 0 and 3 give no fault.
    vlSelf->sbst_tb__DOT__core__DOT__ex_misaligned 
        = (((2U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_size)) 
            & (0U != (3U & vlSelf->sbst_tb__DOT__core__DOT__ex_sum))) 
           | ((1U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_size)) 
              & vlSelf->sbst_tb__DOT__core__DOT__ex_sum));
    // Arithmetic unit, selected bit by bit from the operation code. 0 add, 1 subtract, 2 and, 3
    // or, 4 exclusive or, 5 nor, 6 signed less-than, 7 unsigned less-than, 8 shift left, 9 logical
    // and 0xa arithmetic shift right, 0xb immediate to the upper half, 0xc link address; the
    // remaining codes give 0. The decoder below must use the same numbering.
    vlSelf->sbst_tb__DOT__core__DOT__ex_res = ((8U 
                                                & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                ? (
                                                   (4U 
                                                    & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                    ? 
                                                   ((2U 
                                                     & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                     ? 0U
                                                     : 
                                                    ((1U 
                                                      & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                      ? 0U
                                                      : 
                                                     ((IData)(8U) 
                                                      + vlSelf->sbst_tb__DOT__core__DOT__ex_pc)))
                                                    : 
                                                   ((2U 
                                                     & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                     ? 
                                                    ((1U 
                                                      & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                      ? 
                                                     (vlSelf->sbst_tb__DOT__core__DOT__ex_b 
                                                      << 0x10U)
                                                      : 
                                                     VL_SHIFTRS_III(32,32,5, vlSelf->sbst_tb__DOT__core__DOT__ex_b, (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_sh)))
                                                     : 
                                                    ((1U 
                                                      & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                      ? 
                                                     (vlSelf->sbst_tb__DOT__core__DOT__ex_b 
                                                      >> (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_sh))
                                                      : 
                                                     (vlSelf->sbst_tb__DOT__core__DOT__ex_b 
                                                      << (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_sh)))))
                                                : (
                                                   (4U 
                                                    & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                    ? 
                                                   ((2U 
                                                     & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                     ? 
                                                    ((1U 
                                                      & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                      ? 
                                                     (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                      < vlSelf->sbst_tb__DOT__core__DOT__ex_b)
                                                      : 
                                                     VL_LTS_III(32, vlSelf->sbst_tb__DOT__core__DOT__ex_a, vlSelf->sbst_tb__DOT__core__DOT__ex_b))
                                                     : 
                                                    ((1U 
                                                      & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                      ? 
                                                     (~ 
                                                      (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                       | vlSelf->sbst_tb__DOT__core__DOT__ex_b))
                                                      : 
                                                     (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                      ^ vlSelf->sbst_tb__DOT__core__DOT__ex_b)))
                                                    : 
                                                   ((2U 
                                                     & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                     ? 
                                                    ((1U 
                                                      & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                      ? 
                                                     (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                      | vlSelf->sbst_tb__DOT__core__DOT__ex_b)
                                                      : 
                                                     (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                      & vlSelf->sbst_tb__DOT__core__DOT__ex_b))
                                                     : 
                                                    ((1U 
                                                      & (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_alu))
                                                      ? vlSelf->sbst_tb__DOT__core__DOT__ex_diff
                                                      : vlSelf->sbst_tb__DOT__core__DOT__ex_sum))));
    // Applies the parked byte writes, after the fetch has read the old word and before load data
    // is read below. A load that follows a store directly therefore sees the stored data.
    if (__Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v0) {
        // Replaces one byte: the mask clears the lane, and the shifted byte fills it. With word
        // 0xaabbccdd, offset 0 and byte 0x11 the result is 0xaabbcc11.
        vlSelf->sbst_tb__DOT__mem__DOT__ram[__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v0] 
            = (((~ ((IData)(0xffU) << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v0))) 
                & vlSelf->sbst_tb__DOT__mem__DOT__ram
                [__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v0]) 
               | (0xffffffffULL & ((IData)(__Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v0) 
                                   << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v0))));
    }
    // Reads the word again, after lane 0 has been stored, so the lanes of one store add up.
    // Computing the lanes from one saved copy would keep only the last of them.
    if (__Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v1) {
        vlSelf->sbst_tb__DOT__mem__DOT__ram[__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v1] 
            = (((~ ((IData)(0xffU) << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v1))) 
                & vlSelf->sbst_tb__DOT__mem__DOT__ram
                [__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v1]) 
               | (0xffffffffULL & ((IData)(__Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v1) 
                                   << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v1))));
    }
    // With offset 16 the mask keeps 0xff00ffff and the byte goes into the gap.
    if (__Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v2) {
        vlSelf->sbst_tb__DOT__mem__DOT__ram[__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v2] 
            = (((~ ((IData)(0xffU) << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v2))) 
                & vlSelf->sbst_tb__DOT__mem__DOT__ram
                [__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v2]) 
               | (0xffffffffULL & ((IData)(__Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v2) 
                                   << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v2))));
    }
    // Last lane. After it a word store has replaced the full 32 bits.
    if (__Vdlyvset__sbst_tb__DOT__mem__DOT__ram__v3) {
        vlSelf->sbst_tb__DOT__mem__DOT__ram[__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v3] 
            = (((~ ((IData)(0xffU) << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v3))) 
                & vlSelf->sbst_tb__DOT__mem__DOT__ram
                [__Vdlyvdim0__sbst_tb__DOT__mem__DOT__ram__v3]) 
               | (0xffffffffULL & ((IData)(__Vdlyvval__sbst_tb__DOT__mem__DOT__ram__v3) 
                                   << (IData)(__Vdlyvlsb__sbst_tb__DOT__mem__DOT__ram__v3))));
    }
    // The fetch address is committed only now, after decode and the fetch have used the old one.
    // The instruction-side decode that follows uses the new one.
    vlSelf->sbst_tb__DOT__core__DOT__pc_f = __Vdly__sbst_tb__DOT__core__DOT__pc_f;
    // Reset is committed here for the same reason: the valid bits above had to see the old value.
    // Of the terms below, the fetch exception test already sees the new one.
    vlSelf->sbst_tb__DOT__rst = __Vdly__sbst_tb__DOT__rst;
    // An exception is acted upon in the memory stage, where older instructions have left for
    // write-back and younger ones can still be dropped. The flag takes effect on the next edge:
    // flush, new fetch address and cp0 update.
    vlSelf->sbst_tb__DOT__exc_taken = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_valid) 
                                       & (0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now)));
    // A live instruction is valid and was fetched without a fault. The decode results count only
    // together with this bit, which is why it is combined with the enables on the way to execute.
    vlSelf->sbst_tb__DOT__core__DOT__id_live = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_valid) 
                                                & (0U 
                                                   == (IData)(vlSelf->sbst_tb__DOT__core__DOT__id_exc)));
    // Load data for the instruction now in the memory stage, as a full word; picking the byte or
    // halfword is done afterwards. An address outside the three regions reads 0 and has also
    // raised code 7 if it was a real request.
    vlSelf->sbst_tb__DOT__d_rdata = ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_ram)
                                      ? vlSelf->sbst_tb__DOT__mem__DOT__ram
                                     [(0x3ffffU & (vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                                                   >> 2U))]
                                      : ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_rom)
                                          ? vlSelf->sbst_tb__DOT__mem__DOT__rom
                                         [(0x1ffffU 
                                           & (((0x1fffffffU 
                                                & vlSelf->sbst_tb__DOT__core__DOT__mem_res) 
                                               - (IData)(0x1fc00000U)) 
                                              >> 2U))]
                                          : ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_board)
                                              ? vlSelf->sbst_tb__DOT__mem__DOT__board_rdata
                                              : 0U)));
    // The same range tests as for data, now on the new fetch address. There is no board case, so a
    // fetch from the board page counts as unmapped.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a 
        = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__a 
                  >> 0x1eU));
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__Vfuncout) 
           & (0x100000U > (0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a)));
    vlSelf->sbst_tb__DOT__mem__DOT__i_ram = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__Vfuncout;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a 
        = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__a 
                  >> 0x1eU));
    // Same wrap-around comparison as on the data side: the subtraction makes an address below the
    // base fail as too large.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__Vfuncout) 
           & (0x80000U > ((0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a) 
                          - (IData)(0x1fc00000U))));
    vlSelf->sbst_tb__DOT__mem__DOT__i_rom = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__Vfuncout;
    // Defaults for the first group of decode signals. The tree below overrides them where an
    // instruction needs something else, so each signal has a value for any instruction word.
    vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_shv = 0U;
    // The default destination is the field in bits 11 to 15, used by the register-to-register
    // form. The second decode part replaces it for immediates, loads and links.
    vlSelf->sbst_tb__DOT__core__DOT__dc_rd = (0x1fU 
                                              & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                 >> 0xbU));
    // Word size is the default, and the narrow loads and stores change it.
    vlSelf->sbst_tb__DOT__core__DOT__dc_size = 2U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_zext = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_lsu = 0U;
    // Sign extension of the low 16 bits: bit 15 is negated into a mask and moved up, so 0xfffc
    // becomes 0xfffffffc and 0x0004 stays 4.
    vlSelf->sbst_tb__DOT__core__DOT__simm = (((- (IData)(
                                                         (1U 
                                                          & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                             >> 0xfU)))) 
                                              << 0x10U) 
                                             | (0xffffU 
                                                & vlSelf->sbst_tb__DOT__core__DOT__id_insn));
    // Jump target: the low 26 bits of the instruction times 4, with the top four bits taken from
    // the delay slot's address. A jump therefore stays within the 256 MB block of that address.
    vlSelf->sbst_tb__DOT__core__DOT__j_tgt = ((0xf0000000U 
                                               & ((IData)(4U) 
                                                  + vlSelf->sbst_tb__DOT__core__DOT__id_pc)) 
                                              | (0xffffffcU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    << 2U)));
    // Reads register 0 as 0 by number, without relying on the array entry.
    vlSelf->sbst_tb__DOT__core__DOT__rt_val = ((0U 
                                                == 
                                                (0x1fU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    >> 0x10U)))
                                                ? 0U
                                                : vlSelf->sbst_tb__DOT__core__DOT__rf
                                               [(0x1fU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    >> 0x10U))]);
    // Raw array read for the first operand, shared by the sign test and the value below. It is not
    // yet corrected for register 0, so those two apply that rule themselves.
    vlSelf->sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0 
        = vlSelf->sbst_tb__DOT__core__DOT__rf[(0x1fU 
                                               & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                  >> 0x15U))];
    // Moves the addressed byte or halfword to bit 0. The shift is 8 times the two low address
    // bits: offset 2 gives 16, so byte 2 of 0x11223344, which is 0x22, ends up lowest.
    vlSelf->sbst_tb__DOT__core__DOT__ld_shift = (vlSelf->sbst_tb__DOT__d_rdata 
                                                 >> 
                                                 (0x18U 
                                                  & (vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                                                     << 3U)));
    // Fetch faults: code 4 for an address that is not a multiple of 4, code 6 for one outside RAM
    // and ROM. The second is suppressed in reset; the first is tested before it and does not look
    // at reset.
    vlSelf->sbst_tb__DOT__core__DOT__f_exc = ((0U == 
                                               (3U 
                                                & vlSelf->sbst_tb__DOT__core__DOT__pc_f))
                                               ? ((1U 
                                                   & ((~ 
                                                       ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__i_ram) 
                                                        | (IData)(vlSelf->sbst_tb__DOT__mem__DOT__i_rom))) 
                                                      & (~ (IData)(vlSelf->sbst_tb__DOT__rst))))
                                                   ? 6U
                                                   : 0U)
                                               : 4U);
    // Sign of the first operand, forced to 0 for register 0. The branches that compare with zero
    // are built from this bit.
    vlSelf->sbst_tb__DOT__core__DOT__rs_neg = ((0U 
                                                != 
                                                (0x1fU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    >> 0x15U))) 
                                               & (vlSelf->sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0 
                                                  >> 0x1fU));
    vlSelf->sbst_tb__DOT__core__DOT__rs_val = ((0U 
                                                == 
                                                (0x1fU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    >> 0x15U)))
                                                ? 0U
                                                : vlSelf->sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0);
    // Branch target relative to the delay slot: address plus 4 plus four times the signed offset.
    // A branch at 0xbfc00200 with offset 0xffff targets 0xbfc00204 minus 4, which is itself.
    vlSelf->sbst_tb__DOT__core__DOT__dc_target = ((IData)(4U) 
                                                  + 
                                                  (vlSelf->sbst_tb__DOT__core__DOT__id_pc 
                                                   + 
                                                   (vlSelf->sbst_tb__DOT__core__DOT__simm 
                                                    << 2U)));
    // First part of the decoder, for operation, extension, overflow check, shift source and jump
    // target. It covers opcodes 0x00 to 0x0f by testing instruction bits from 31 down. It does not
    // judge whether an instruction exists; the second part does that.
    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                  >> 0x1fU)))) {
        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                      >> 0x1eU)))) {
            // Opcodes 0x08 to 0x0f, the arithmetic instructions with an immediate.
            if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1cU)))) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 0x1bU)))) {
                        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                      >> 0x1aU)))) {
                            // Opcode 0x08 alone among these traps on signed overflow; 0x09 does
                            // the same addition without the check.
                            vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 1U;
                        }
                    }
                }
                if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // The upper four opcodes of the group treat the immediate as a plain bit
                    // pattern, so it is extended with zeros. They map to and, or, exclusive or,
                    // and loading the upper half.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_zext = 1U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                        = ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                            ? ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                ? 0xbU : 4U) : ((0x4000000U 
                                                 & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                                 ? 3U
                                                 : 2U));
                } else {
                    // Opcodes 0x08 and 0x09 add, 0x0a compares signed and 0x0b unsigned. Their
                    // immediate stays sign-extended, for the unsigned comparison as well.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                        = ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                            ? ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                ? 7U : 6U) : 0U);
                }
            } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                 >> 0x1cU)))) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1bU)))) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 0x1aU)))) {
                        // Opcode 0 is refined by the low six bits. This branch looks for functions
                        // 0x20 and 0x22, addition and subtraction with the overflow check.
                        if ((0x20U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                          >> 4U)))) {
                                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                              >> 3U)))) {
                                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                  >> 2U)))) {
                                        if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                                            if ((1U 
                                                 & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                                                // Function 0x22. Its operation code is 1, which
                                                // selects the subtraction form of the overflow test
                                                // in the memory-stage update.
                                                vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 1U;
                                            }
                                        } else if (
                                                   (1U 
                                                    & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                                            // Function 0x20. The neighbours 0x21 and 0x23 compute
                                            // the same results without the check.
                                            vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 1U;
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Opcode 0x03, jump with link, produces the return address as its result.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0xcU;
                    }
                } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Opcode 0x01 holds the branches that compare with zero. The link address is
                    // selected for the whole group, and the forms without a link simply do not
                    // enable the register write.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0xcU;
                } else if ((0x20U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 4U)))) {
                        if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                          >> 2U)))) {
                                if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                                    // Functions 0x2a and 0x2b, signed and unsigned comparison.
                                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                                        = ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                            ? 7U : 6U);
                                }
                            }
                        } else {
                            // Functions 0x20 to 0x27: add and subtract in the lower half, with bit
                            // 0 ignored for the operation, then and, or, exclusive or and nor.
                            vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                                = ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                    ? ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                        ? ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                            ? 5U : 4U)
                                        : ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                            ? 3U : 2U))
                                    : ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                        ? 1U : 0U));
                        }
                    }
                } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                     >> 4U)))) {
                    if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                      >> 2U)))) {
                            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                          >> 1U)))) {
                                if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                                    // Function 9, a jump through a register that also writes the
                                    // return address.
                                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0xcU;
                                }
                            }
                        }
                    } else if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                            // Functions 6 and 7, right shifts by a register amount: 9 is the
                            // logical and 0xa the arithmetic one.
                            vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                                = ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                    ? 0xaU : 9U);
                        } else if ((1U & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                            vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 8U;
                        }
                    } else if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Functions 2 and 3, the same two right shifts with the distance taken
                        // from the instruction word.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                            = ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                ? 0xaU : 9U);
                    } else if ((1U & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                        // Function 0, left shift by a constant. An all-zero instruction word
                        // decodes to this with destination 0 and so changes nothing.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 8U;
                    }
                }
            }
            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                          >> 0x1dU)))) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1cU)))) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 0x1bU)))) {
                        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                      >> 0x1aU)))) {
                            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                          >> 5U)))) {
                                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                              >> 4U)))) {
                                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                  >> 3U)))) {
                                        if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                                            if ((2U 
                                                 & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                                                // Functions 6 and 7 take the shift distance from the
                                                // first operand; function 4 does so just below.
                                                vlSelf->sbst_tb__DOT__core__DOT__dc_shv = 1U;
                                            } else if (
                                                       (1U 
                                                        & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                                                vlSelf->sbst_tb__DOT__core__DOT__dc_shv = 1U;
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Opcodes 2 and 3 replace the relative branch target with the absolute
                        // jump target.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_target 
                            = vlSelf->sbst_tb__DOT__core__DOT__j_tgt;
                    } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                         >> 0x1aU)))) {
                        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                      >> 5U)))) {
                            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                          >> 4U)))) {
                                if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                  >> 2U)))) {
                                        if ((1U & (~ 
                                                   (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    >> 1U)))) {
                                            // Functions 8 and 9 jump to the address in a register.
                                            // Its alignment is not checked here; a bad address
                                            // shows up as a fetch fault once it has reached pc_f.
                                            vlSelf->sbst_tb__DOT__core__DOT__dc_target 
                                                = vlSelf->sbst_tb__DOT__core__DOT__rs_val;
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // Second part of the decoder: legality, exceptions, memory access, register write and branch
    // outcome. It assumes a legal instruction without effects, and the branches below add effects
    // or clear dc_ok.
    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 1U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_load = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_store = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 0U;
    // Opcodes 0x20 and above, the loads and stores. Destination, size and legality are worked out
    // in separate passes over the same bits.
    if ((vlSelf->sbst_tb__DOT__core__DOT__id_insn >> 0x1fU)) {
        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                      >> 0x1eU)))) {
            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                          >> 0x1dU)))) {
                if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 0x1bU)))) {
                        // Loads name their destination in bits 16 to 20, in contrast to the
                        // default field. Both arms of the choice take the same field.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_rd 
                            = (0x1fU & ((0x4000000U 
                                         & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                         ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)
                                         : (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)));
                        // Opcodes 0x24 and 0x25 are the loads that extend with zeros; write-back
                        // uses this bit to leave out the sign.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_lsu = 1U;
                    }
                } else if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_rd 
                            = (0x1fU & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                        >> 0x10U));
                    }
                } else {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_rd 
                        = (0x1fU & ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                     ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                        >> 0x10U) : 
                                    (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                     >> 0x10U)));
                }
            }
            if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1cU)))) {
                    if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                            // Opcode 0x2b, word store. The immediate is selected as second operand
                            // so that the sum becomes base plus offset.
                            vlSelf->sbst_tb__DOT__core__DOT__dc_size = 2U;
                            vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
                        }
                    } else {
                        // Opcodes 0x28 and 0x29: byte and halfword store, told apart by bit 26.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_size 
                            = ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                ? 1U : 0U);
                        vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
                    }
                }
            } else if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1bU)))) {
                    // Opcodes 0x24 and 0x25 use the same size rule as the signed forms.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_size 
                        = ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                            ? 1U : 0U);
                    vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
                }
            } else if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Opcode 0x23, word load.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_size = 2U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
                }
            } else {
                vlSelf->sbst_tb__DOT__core__DOT__dc_size 
                    = ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                        ? 1U : 0U);
                vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
            }
        }
        if ((0x40000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // Opcodes 0x30 to 0x3f are not implemented and end in exception code 0xa at the bottom
            // of the decoder.
            vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
        } else if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // Store group. Only 0x28, 0x29 and 0x2b are accepted, and the other five opcodes from
            // 0x28 to 0x2f are illegal. A store leaves the register write off.
            if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
            } else if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_store = 1U;
                } else {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                }
            } else {
                vlSelf->sbst_tb__DOT__core__DOT__dc_store = 1U;
            }
        } else if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
            } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_load = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
            } else {
                vlSelf->sbst_tb__DOT__core__DOT__dc_load = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
            }
        } else if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_load = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
            } else {
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
            }
        } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            vlSelf->sbst_tb__DOT__core__DOT__dc_load = 1U;
            vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
        } else {
            vlSelf->sbst_tb__DOT__core__DOT__dc_load = 1U;
            vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
        }
    } else {
        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                      >> 0x1eU)))) {
            if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                // For the immediate instructions the destination is bits 16 to 20 on each arm of
                // this expression, so the nested choices do not affect the result.
                vlSelf->sbst_tb__DOT__core__DOT__dc_rd 
                    = (0x1fU & ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                 ? ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                     ? ((0x4000000U 
                                         & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                         ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)
                                         : (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U))
                                     : ((0x4000000U 
                                         & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                         ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)
                                         : (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)))
                                 : ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                     ? ((0x4000000U 
                                         & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                         ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)
                                         : (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U))
                                     : ((0x4000000U 
                                         & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                         ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)
                                         : (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)))));
                vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
            } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                 >> 0x1cU)))) {
                if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Jump with link writes register 31, which is not named in the instruction
                        // word.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_rd = 0x1fU;
                    }
                } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Also 31 for the zero-compare branches. It matters just for the two linking
                    // forms, which enable the write further down.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_rd = 0x1fU;
                }
            }
        }
        if ((0x40000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // Opcodes 0x10 to 0x1f are refused, so a program cannot read the recorded exception
            // registers through such an instruction; the test bench prints them instead.
            vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
        } else if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // Opcodes 0x08 to 0x0f all write a register and need no legality test.
            vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
        } else if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Opcode 0x07, taken for values greater than zero: sign clear and not 0.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                        = ((~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg)) 
                           & (0U != vlSelf->sbst_tb__DOT__core__DOT__rs_val));
                } else {
                    // Opcode 0x06 is the exact opposite, taken for negative values and for 0.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                        = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg) 
                           | (0U == vlSelf->sbst_tb__DOT__core__DOT__rs_val));
                }
            } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                // Opcodes 0x05 and 0x04 compare two registers, for inequality here and for
                // equality in the next branch.
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                    = (vlSelf->sbst_tb__DOT__core__DOT__rs_val 
                       != vlSelf->sbst_tb__DOT__core__DOT__rt_val);
            } else {
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                    = (vlSelf->sbst_tb__DOT__core__DOT__rs_val 
                       == vlSelf->sbst_tb__DOT__core__DOT__rt_val);
            }
        } else if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                // Opcode 0x03 jumps unconditionally and writes the link; 0x02 below jumps without
                // writing.
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
            } else {
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
            }
        } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // Opcode 0x01 selects its variant through bits 16 to 20. The branch flag is set in
            // advance and taken back in the cases that turn out illegal; of the 32 values only 0,
            // 1, 0x10 and 0x11 are accepted.
            vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
            if ((0x100000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x80000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
                } else if ((0x40000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
                } else if ((0x20000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
                } else if ((0x10000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Variant 0x11, taken when the operand is not negative. The link is written
                    // whether or not the branch is taken, since the write enable does not look at
                    // the condition.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                        = (1U & (~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg)));
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
                } else {
                    // Variant 0x10, taken when the operand is negative, with the same
                    // unconditional link.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                        = vlSelf->sbst_tb__DOT__core__DOT__rs_neg;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
                }
            } else if ((0x80000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
            } else if ((0x40000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
            } else if ((0x20000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
            } else {
                // Variants 0 and 1, taken for negative and for non-negative values, without a
                // link.
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                    = (1U & ((0x10000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                              ? (~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg))
                              : (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg)));
            }
        } else {
            // Opcode 0. Most functions write a register, so the enable is set first and withdrawn
            // for the exceptions to that rule.
            vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
            if ((0x20U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x10U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Functions 0x30 to 0x3f are illegal.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                } else if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // In the range 0x28 to 0x2f only the comparisons 0x2a and 0x2b survive these
                    // tests.
                    if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                         >> 1U)))) {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    }
                }
            } else if ((0x10U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                // Functions 0x10 to 0x1f are illegal; there is no multiply or divide unit behind
                // this decoder.
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
            } else if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    } else if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Function 0x0d raises code 9 and 0x0c code 8. Both are legal
                        // instructions, so dc_ok stays set and the code is not replaced by 0xa.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 9U;
                    } else {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 8U;
                    }
                } else if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Functions 0x0a and 0x0b are refused.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                } else if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Function 9 keeps the register write for its link, with the destination taken
                    // from the instruction; function 8 below drops it.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
                } else {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
                }
            } else if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 1U)))) {
                    if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Function 5 is a gap among the shifts by register.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    }
                }
            } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                 >> 1U)))) {
                if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Function 1 is the matching gap among the shifts by constant.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                }
            }
        }
    }
    // One place turns an illegal instruction into exception code 0xa and removes its effects, so
    // that it cannot write, access memory or redirect the fetch. dc_ovf and dc_alu may keep odd
    // values, but ex_exc takes precedence over the overflow test.
    if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_ok)))) {
        vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 0xaU;
        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_load = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_store = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 0U;
    }
}

// Runs the clocked logic if its trigger was collected. eval calls this after the active loop has
// settled, so several triggers from that loop lead to one run.
void Vsbst_tb___024root___eval_nba(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_nba\n"); );
    // Body
    if (vlSelf->__VnbaTriggered.at(0U)) {
        // Bit 0 belongs to the edge logic. Bit 1, which wakes delayed coroutines, is handled in
        // timing_resume and starts nothing here.
        Vsbst_tb___024root___nba_sequent__TOP__0(vlSelf);
    }
}

// Refreshes the trigger set that eval examines immediately afterwards.
void Vsbst_tb___024root___eval_triggers__act(Vsbst_tb___024root* vlSelf);
#ifdef VL_DEBUG
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__act(Vsbst_tb___024root* vlSelf);
#endif  // VL_DEBUG
// Declared ahead of eval, which calls it between collecting the triggers and the active-region
// step.
void Vsbst_tb___024root___timing_resume(Vsbst_tb___024root* vlSelf);
#ifdef VL_DEBUG
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__nba(Vsbst_tb___024root* vlSelf);
#endif  // VL_DEBUG

// Brings the design to rest for the current simulation time. The inner loop wakes coroutines until
// no trigger fires and collects the triggers seen. The outer loop then runs the edge logic for
// that collection and starts over, as its results may cause new triggers. It ends after a round
// without any trigger.
void Vsbst_tb___024root___eval(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval\n"); );
    // Init
    VlTriggerVec<2> __VpreTriggered;
    IData/*31:0*/ __VnbaIterCount;
    CData/*0:0*/ __VnbaContinue;
    // Body
    __VnbaIterCount = 0U;
    // Set to 1 so that the loop body runs at least once.
    __VnbaContinue = 1U;
    while (__VnbaContinue) {
        // Assumes this is the last round; the flag is raised again further down if there was work
        // to do.
        __VnbaContinue = 0U;
        // The collected triggers are emptied for each round. Otherwise the same edge would run the
        // clocked logic again and the loop would not end.
        vlSelf->__VnbaTriggered.clear();
        vlSelf->__VactIterCount = 0U;
        vlSelf->__VactContinue = 1U;
        while (vlSelf->__VactContinue) {
            vlSelf->__VactContinue = 0U;
            // Triggers are recomputed on each pass because the previous pass may have toggled the
            // clock.
            Vsbst_tb___024root___eval_triggers__act(vlSelf);
            if (vlSelf->__VactTriggered.any()) {
                vlSelf->__VactContinue = 1U;
                // Guard against logic that keeps triggering itself. The count is tested before it
                // is increased, so 101 passes are accepted and the 102nd triggered pass at the
                // same time stops the simulation.
                if (VL_UNLIKELY((0x64U < vlSelf->__VactIterCount))) {
#ifdef VL_DEBUG
                    Vsbst_tb___024root___dump_triggers__act(vlSelf);
#endif
                    VL_FATAL_MT("/work/main/hdl/core/sbst_tb.v", 21, "", "Active region did not converge.");
                }
                vlSelf->__VactIterCount = ((IData)(1U) 
                                           + vlSelf->__VactIterCount);
                // Works out which triggers are new compared with those already collected. It must
                // come before the next statement, which merges the two sets.
                __VpreTriggered.andNot(vlSelf->__VactTriggered, vlSelf->__VnbaTriggered);
                // Adds to the collection and does not replace it, so an edge seen in an earlier
                // pass is still there when the inner loop ends.
                vlSelf->__VnbaTriggered.set(vlSelf->__VactTriggered);
                // May toggle the clock, and that change is seen as a trigger in the next pass. A
                // rising clock thus takes two passes: one to wake the coroutine and one to notice
                // the edge.
                Vsbst_tb___024root___timing_resume(vlSelf);
                Vsbst_tb___024root___eval_act(vlSelf);
            }
        }
        // Something fired in this round, so the edge logic is run and another round is needed to
        // see whether it caused more.
        if (vlSelf->__VnbaTriggered.any()) {
            __VnbaContinue = 1U;
            // Same limit for the outer loop, with its own counter, which is not reset between
            // rounds.
            if (VL_UNLIKELY((0x64U < __VnbaIterCount))) {
#ifdef VL_DEBUG
                Vsbst_tb___024root___dump_triggers__nba(vlSelf);
#endif
                VL_FATAL_MT("/work/main/hdl/core/sbst_tb.v", 21, "", "NBA region did not converge.");
            }
            __VnbaIterCount = ((IData)(1U) + __VnbaIterCount);
            // Runs after the inner loop is quiet, so the clocked logic sees settled inputs.
            Vsbst_tb___024root___eval_nba(vlSelf);
        }
    }
}

// Continues the coroutines that are due. Trigger bit 1 stands for the delay scheduler; without it
// the scheduler is left alone and the clock stays as it is.
void Vsbst_tb___024root___timing_resume(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___timing_resume\n"); );
    // Body
    if (vlSelf->__VactTriggered.at(1U)) {
        // Lets the waiting clock coroutine carry on after its co_await: it toggles the clock, goes
        // round its loop and suspends again for the next 5 units.
        vlSelf->__VdlySched.resume();
    }
}

#ifdef VL_DEBUG
// Exists only in builds with VL_DEBUG defined. The design has no top-level inputs to examine in
// this function, so apart from the debug message it does nothing.
void Vsbst_tb___024root___eval_debug_assertions(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_debug_assertions\n"); );
}
#endif  // VL_DEBUG
