// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design internal header
// See Vsbst_tb.h for the primary calling header

#ifndef VERILATED_VSBST_TB___024ROOT_H_
#define VERILATED_VSBST_TB___024ROOT_H_  // guard

#include "verilated.h"
#include "verilated_timing.h"

// Holds the state of the simulated design between evaluations: signals, memories, and the
// scheduler's own triggers and counters. The evaluation code works on these members in place, and
// a caller reaches them through rootp of Vsbst_tb. The one instance lives by value as TOP in the
// symbol table, whose constructor builds it and then calls __Vconfigure(true). The table's header
// includes this one and the members here need only a pointer back, so a forward declaration breaks
// the cycle.
class Vsbst_tb__Syms;

// In member names __DOT__ stands for the dot of a hierarchical name, so
// sbst_tb__DOT__core__DOT__pc_f is sbst_tb.core.pc_f. The range in the comment beside a type is
// the signal's declared width.
class Vsbst_tb___024root final : public VerilatedModule {
  public:

    // DESIGN SPECIFIC STATE
    // Anonymous structures to workaround compiler member-count bugs
    struct {
        // CData is an 8-bit integer even for a one-bit signal. Generated code expects the bits
        // above the declared width to be zero, so code that writes a member directly must mask
        // first: a 5-bit signal takes 0 to 31.
        CData/*0:0*/ sbst_tb__DOT__clk;
        CData/*0:0*/ sbst_tb__DOT__rst;
        CData/*0:0*/ sbst_tb__DOT__had_exception;
        CData/*0:0*/ sbst_tb__DOT__exc_report;
        CData/*0:0*/ sbst_tb__DOT__ended;
        CData/*0:0*/ sbst_tb__DOT__d_req;
        CData/*0:0*/ sbst_tb__DOT__ret_rd_we;
        CData/*0:0*/ sbst_tb__DOT__ret_mem_we;
        CData/*0:0*/ sbst_tb__DOT__exc_taken;
        CData/*4:0*/ sbst_tb__DOT__written;
        CData/*0:0*/ sbst_tb__DOT__at_end;
        CData/*0:0*/ sbst_tb__DOT__lockstep_mismatch;
        // A temporary Verilator made for a shared subexpression, not a signal of the source. Its
        // name carries a hash, so outside code should not depend on it.
        CData/*0:0*/ sbst_tb__DOT____VdfgTmp_hd5b4bbb1__0;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__cp0_code;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__cp0_bd;
        // The suffix valid returns under ex_, mem_ and wb_, as does pc among the 32-bit members.
        // Each prefix has storage of its own, so the four can hold different values at the same
        // time.
        CData/*0:0*/ sbst_tb__DOT__core__DOT__id_valid;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__id_bd;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__id_exc;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_valid;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_bd;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__ex_exc;
        CData/*3:0*/ sbst_tb__DOT__core__DOT__ex_alu;
        // Five bits count from 0 to 31, which covers every shift distance within a 32-bit word.
        CData/*4:0*/ sbst_tb__DOT__core__DOT__ex_shamt;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_shv;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_ovf;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_we;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__ex_rd;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_load;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_store;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_lsu;
        CData/*1:0*/ sbst_tb__DOT__core__DOT__ex_size;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__mem_valid;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__mem_bd;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__mem_exc;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__mem_we;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__mem_rd;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__mem_load;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__mem_store;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__mem_lsu;
        CData/*1:0*/ sbst_tb__DOT__core__DOT__mem_size;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__wb_valid;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__wb_we;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__wb_rd;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__wb_store;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__f_exc;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__rs_neg;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_ok;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__dc_exc;
        CData/*3:0*/ sbst_tb__DOT__core__DOT__dc_alu;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_imm;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_zext;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_shv;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_ovf;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_we;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_load;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_store;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_lsu;
        CData/*1:0*/ sbst_tb__DOT__core__DOT__dc_size;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__dc_rd;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_branch;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__dc_taken;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__id_live;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__ex_sh;
        CData/*0:0*/ sbst_tb__DOT__core__DOT__ex_misaligned;
    };
    // The split goes by count, not by meaning: 64 members fill the struct above and 64 fill this
    // one, so signals of core stand in both. Anonymous structs add no scope, so a name must be
    // unique across all three.
    struct {
        CData/*3:0*/ sbst_tb__DOT__core__DOT__mem_be;
        CData/*4:0*/ sbst_tb__DOT__core__DOT__mem_exc_now;
        CData/*0:0*/ sbst_tb__DOT__mem__DOT__i_ram;
        CData/*0:0*/ sbst_tb__DOT__mem__DOT__i_rom;
        CData/*0:0*/ sbst_tb__DOT__mem__DOT__d_ram;
        CData/*0:0*/ sbst_tb__DOT__mem__DOT__d_rom;
        CData/*0:0*/ sbst_tb__DOT__mem__DOT__d_board;
        CData/*0:0*/ sbst_tb__DOT__mem__DOT__board_err;
        // The value on input port sel of the instance board, stored apart from the signals that
        // feed it.
        CData/*0:0*/ sbst_tb__DOT__mem__DOT____Vcellinp__board__sel;
        CData/*0:0*/ sbst_tb__DOT__mem__DOT__board__DOT__known;
        // Inlined function calls get storage per call, told apart by number. The result of is_ram
        // call 24 is here and its argument is the member ending in __24__a in the next struct;
        // calls 24 to 32 pair up the same way.
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__Vfuncout;
        CData/*0:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__Vfuncout;
        // The clock as last sampled by the trigger code. An edge is found by comparing it with the
        // current clk, so it has to be updated after each comparison or the same edge would fire
        // again.
        CData/*0:0*/ __Vtrigrprev__TOP__sbst_tb__DOT__clk;
        // Tells the loop over the active region to go round once more because a trigger fired.
        CData/*0:0*/ __VactContinue;
        // The 21 one-byte members above end at offset 21, so three bytes of padding put this first
        // 32-bit member at offset 24.
        IData/*31:0*/ sbst_tb__DOT__mismatch_pc;
        IData/*31:0*/ sbst_tb__DOT__d_rdata;
        IData/*31:0*/ sbst_tb__DOT__mask;
        IData/*31:0*/ sbst_tb__DOT__ind_a;
        IData/*31:0*/ sbst_tb__DOT__ind_b;
        IData/*31:0*/ sbst_tb__DOT__progress;
        IData/*31:0*/ sbst_tb__DOT__done;
        IData/*31:0*/ sbst_tb__DOT__skip;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__pc_f;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__cp0_epc;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__cp0_badvaddr;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__id_pc;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__id_insn;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__id_badva;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_pc;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_badva;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_a;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_b;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_st;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__mem_pc;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__mem_badva;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__mem_res;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__mem_st;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__wb_pc;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__wb_data;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__wb_maddr;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__wb_mdata;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__simm;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__rs_val;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__rt_val;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__j_tgt;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__dc_target;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_sum;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_diff;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ex_res;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__mem_wd;
        IData/*31:0*/ sbst_tb__DOT__core__DOT__ld_shift;
        IData/*31:0*/ sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0;
        // 256 words of 32 bits make 8192 bits, room for 1024 characters of 8 bits. Verilog text in
        // a packed vector is right-aligned: the last character sits in the low byte of word 0, and
        // a shorter text has zeros above it.
        VlWide<256>/*8191:0*/ sbst_tb__DOT__mem__DOT__rom_path;
        IData/*31:0*/ sbst_tb__DOT__mem__DOT__board_rdata;
        IData/*31:0*/ sbst_tb__DOT__log__DOT__fd;
        VlWide<256>/*8191:0*/ sbst_tb__DOT__log__DOT__path;
        IData/*31:0*/ sbst_tb__DOT__check__DOT__skip;
    };
    struct {
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__a;
        IData/*31:0*/ __Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__a;
        // Counts passes of the settle loop, as the next member does for the active loop, so that
        // logic that never converges ends in an error instead of a hang.
        IData/*31:0*/ __VstlIterCount;
        IData/*31:0*/ __VactIterCount;
        // At 64 bits the count runs past 4,294,967,295, where a 32-bit member would return to
        // zero.
        QData/*63:0*/ sbst_tb__DOT__cycles;
        QData/*63:0*/ sbst_tb__DOT__max_cycles;
        QData/*63:0*/ sbst_tb__DOT__retired;
        QData/*63:0*/ sbst_tb__DOT__mem__DOT__board__DOT__cycle;
        QData/*63:0*/ sbst_tb__DOT__check__DOT__h;
        // Indices run from 0 to 31, exactly the range of a 5-bit member such as wb_rd.
        VlUnpacked<IData/*31:0*/, 32> sbst_tb__DOT__core__DOT__rf;
        // 131072 words of 4 bytes are 512 KiB. The index counts words, not bytes: byte offset
        // 0x7FFFC is word 131071, the last.
        VlUnpacked<IData/*31:0*/, 131072> sbst_tb__DOT__mem__DOT__rom;
        // 262144 words, or 1 MiB. With the array above this makes the object larger than 1.5 MiB,
        // too much for many thread stacks.
        VlUnpacked<IData/*31:0*/, 262144> sbst_tb__DOT__mem__DOT__ram;
    };
    // A std::string has constructors, which compilers do not accept inside an anonymous struct, so
    // it stands as a direct member.
    std::string sbst_tb__DOT__check__DOT__image;
    // Processes suspended on a # delay wait here until simulation time reaches their wake-up time.
    VlDelayScheduler __VdlySched;
    // One bit per trigger, for the settle region that brings combinational logic to a consistent
    // state at the start.
    VlTriggerVec<1> __VstlTriggered;
    VlTriggerVec<2> __VactTriggered;
    // Gathers the triggers that fired in the active region, hence the same width as
    // __VactTriggered. It is acted on once that region has run dry, so nonblocking updates come
    // after the active work.
    VlTriggerVec<2> __VnbaTriggered;

    // INTERNAL VARIABLES
    Vsbst_tb__Syms* const vlSymsp;

    // CONSTRUCTORS
    Vsbst_tb___024root(Vsbst_tb__Syms* symsp, const char* v__name);
    ~Vsbst_tb___024root();
    // A copy would keep a vlSymsp that points at the table of the original.
    VL_UNCOPYABLE(Vsbst_tb___024root);

    // INTERNAL METHODS
    void __Vconfigure(bool first);
} VL_ATTR_ALIGNED(VL_CACHE_LINE_BYTES);


#endif  // guard
