// Verilated -*- C++ -*-
// DESCRIPTION: Verilator output: Design implementation internals
// See Vsbst_tb.h for the primary calling header

#include "verilated.h"
#include "verilated_dpi.h"

#include "Vsbst_tb___024root.h"

// Brings up, settles and shuts down the simulated state of a test bench built around a pipelined
// MIPS core with ROM, RAM, board registers, a commit log and a lockstep checker behind DPI calls.
// The functions share one root object, passed as vlSelf, and talk to each other through its
// fields. ctor_var_reset must zero that object first, then eval_static gives clock and reset their
// starting values, and eval_initial__TOP reads the plusargs, fills ROM, and opens the log and the
// checker. eval_settle then derives the combinational signals from the registers, looping until no
// trigger is left. eval_final closes the checker handle at the end, and the dump functions print
// trigger state in debug builds.
VL_ATTR_COLD void Vsbst_tb___024root___eval_static__TOP(Vsbst_tb___024root* vlSelf);

// Wrapper that hands over to the TOP-scope function below. It has to run after ctor_var_reset,
// which would otherwise put rst back to 0, and before the first settle pass, which reads rst.
VL_ATTR_COLD void Vsbst_tb___024root___eval_static(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_static\n"); );
    // Body
    Vsbst_tb___024root___eval_static__TOP(vlSelf);
}

// Holds the starting values that the design's variables have before its initial code runs. It
// reads no plusargs and opens nothing, so its result is the same in each run.
VL_ATTR_COLD void Vsbst_tb___024root___eval_static__TOP(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_static__TOP\n"); );
    // Body
    vlSelf->sbst_tb__DOT__clk = 0U;
    // Reset starts asserted while the clock is low. The settle pass depends on this: with rst at
    // 1, f_exc reports no fetch error for an aligned pc_f that lies outside RAM and ROM, such as
    // the 0 left by ctor_var_reset.
    vlSelf->sbst_tb__DOT__rst = 1U;
    vlSelf->sbst_tb__DOT__cycles = 0ULL;
    vlSelf->sbst_tb__DOT__had_exception = 0U;
    vlSelf->sbst_tb__DOT__exc_report = 0U;
    vlSelf->sbst_tb__DOT__ended = 0U;
    vlSelf->sbst_tb__DOT__mismatch_pc = 0U;
}

// DPI wrapper that yields a 64-bit handle through its last, by-reference argument. The caller in
// eval_initial__TOP treats 0 as failure and keeps other values in h for later use and for the
// close call.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open_TOP(std::string image, QData/*63:0*/ seed, IData/*31:0*/ skip_delay, QData/*63:0*/ &sbst_cosim_dpi_open__Vfuncrtn);
// Fills the caller's string with the checker's error text. It is called here just after an open
// that gave handle 0, and takes no handle because none exists at that point.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_error_TOP(std::string &sbst_cosim_dpi_error__Vfuncrtn);

// Runs the start-up code of the bench in a fixed order: cycle limit, memories, skip value, commit
// log, then checker. Settings come from plusargs, and each has a default for when its plusarg is
// absent. Failure to open the log or the checker prints a message and asks the simulation to
// finish.
VL_ATTR_COLD void Vsbst_tb___024root___eval_initial__TOP(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_initial__TOP\n"); );
    // Init
    IData/*31:0*/ sbst_tb__DOT__mem__DOT__k;
    sbst_tb__DOT__mem__DOT__k = 0;
    QData/*63:0*/ __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open__34__Vfuncout;
    __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open__34__Vfuncout = 0;
    std::string __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_error__35__Vfuncout;
    // Scratch words for plusarg patterns and a file name. Text is packed as in a Verilog vector:
    // the first character sits in the highest used byte of the highest word, so index 0 holds the
    // end of the text and the top word may be partly filled.
    VlWide<4>/*127:0*/ __Vtemp_he14ac76a__0;
    VlWide<4>/*127:0*/ __Vtemp_h16cde024__0;
    VlWide<4>/*127:0*/ __Vtemp_ha596b030__0;
    VlWide<3>/*95:0*/ __Vtemp_h35715142__0;
    VlWide<4>/*127:0*/ __Vtemp_h1e8116a1__0;
    VlWide<4>/*127:0*/ __Vtemp_h16cde024__1;
    // Body
    __Vtemp_he14ac76a__0[0U] = 0x733d2564U;
    __Vtemp_he14ac76a__0[1U] = 0x79636c65U;
    __Vtemp_he14ac76a__0[2U] = 0x61785f63U;
    __Vtemp_he14ac76a__0[3U] = 0x6dU;
    // The plusarg call returns nonzero on a match and writes the value straight into max_cycles.
    // The negated test therefore covers the case with no match, where the default has to be
    // stored.
    if ((! VL_VALUEPLUSARGS_INQ(64, VL_CVT_PACK_STR_NW(4, __Vtemp_he14ac76a__0), 
                                vlSelf->sbst_tb__DOT__max_cycles))) {
        // The default limit is 0x1e8480, which is 2,000,000 in decimal.
        vlSelf->sbst_tb__DOT__max_cycles = 0x1e8480ULL;
    }
    // ROM is cleared before the hex file is read, because the reader changes just the words that
    // the file names. Without this step a short image would leave the rest of the array to
    // whatever it held before.
    sbst_tb__DOT__mem__DOT__k = 0U;
    // The comparison is signed and reads as 0x20000 > k, so k runs from 0 to 131071. That is
    // 131,072 words of 4 bytes, or 512 KiB, the same span that the is_rom test accepts.
    while (VL_GTS_III(32, 0x20000U, sbst_tb__DOT__mem__DOT__k)) {
        // The mask keeps the index inside the array. It changes nothing for the values k takes in
        // this loop, since 0x1ffff is the last index.
        vlSelf->sbst_tb__DOT__mem__DOT__rom[(0x1ffffU 
                                             & sbst_tb__DOT__mem__DOT__k)] = 0U;
        sbst_tb__DOT__mem__DOT__k = ((IData)(1U) + sbst_tb__DOT__mem__DOT__k);
    }
    sbst_tb__DOT__mem__DOT__k = 0U;
    // RAM has 0x40000 words, 262,144 in decimal, which makes 1 MiB and matches the 0x100000-byte
    // limit in the is_ram test. RAM gets no file load here, so it starts as zeros.
    while (VL_GTS_III(32, 0x40000U, sbst_tb__DOT__mem__DOT__k)) {
        vlSelf->sbst_tb__DOT__mem__DOT__ram[(0x3ffffU 
                                             & sbst_tb__DOT__mem__DOT__k)] = 0U;
        sbst_tb__DOT__mem__DOT__k = ((IData)(1U) + sbst_tb__DOT__mem__DOT__k);
    }
    // On a match the path is stored as an 8192-bit packed vector, room for 1024 characters, and is
    // turned back into a string of 256 words for the file reader.
    if (VL_VALUEPLUSARGS_INW(8192, std::string{"rom=%s"}, 
                             vlSelf->sbst_tb__DOT__mem__DOT__rom_path)) {
        // Loads hexadecimal text into 32-bit words starting at index 0. The end address of all
        // ones means that no explicit end was given, so the file's own length decides how much is
        // loaded.
        VL_READMEM_N(true, 32, 131072, 0, VL_CVT_PACK_STR_NW(256, vlSelf->sbst_tb__DOT__mem__DOT__rom_path)
                     ,  &(vlSelf->sbst_tb__DOT__mem__DOT__rom)
                     , 0, ~0ULL);
    } else {
        // With no rom plusarg the image comes from boot.hex in the working directory. The lockstep
        // checker has its own default, boot.elf, so the two files need to describe the same
        // program for a comparison to make sense.
        VL_READMEM_N(true, 32, 131072, 0, std::string{"boot.hex"}
                     ,  &(vlSelf->sbst_tb__DOT__mem__DOT__rom)
                     , 0, ~0ULL);
    }
    // The default is stored before the plusarg is looked up. A match overwrites it and a miss
    // leaves the 1 in place, which is why the branch below has an empty body. The program can read
    // this value at board offset 0xff4.
    vlSelf->sbst_tb__DOT__skip = 1U;
    __Vtemp_h16cde024__0[0U] = 0x793d2568U;
    __Vtemp_h16cde024__0[1U] = 0x64656c61U;
    __Vtemp_h16cde024__0[2U] = 0x6b69705fU;
    __Vtemp_h16cde024__0[3U] = 0x73U;
    if (VL_VALUEPLUSARGS_INI(32, VL_CVT_PACK_STR_NW(4, __Vtemp_h16cde024__0), 
                             vlSelf->sbst_tb__DOT__skip)) {
    }
    // The count of retired instructions starts at zero here rather than in eval_static, so it is
    // set once the memories have been loaded.
    vlSelf->sbst_tb__DOT__retired = 0ULL;
    __Vtemp_ha596b030__0[0U] = 0x673d2573U;
    __Vtemp_ha596b030__0[1U] = 0x745f6c6fU;
    __Vtemp_ha596b030__0[2U] = 0x6f6d6d69U;
    __Vtemp_ha596b030__0[3U] = 0x63U;
    // Looks for a log path on the command line. The path has the same 1024-character capacity as
    // rom_path, and the two branches differ in the file name they open, not in the mode.
    if (VL_VALUEPLUSARGS_INW(8192, VL_CVT_PACK_STR_NW(4, __Vtemp_ha596b030__0), 
                             vlSelf->sbst_tb__DOT__log__DOT__path)) {
        // Mode "w" truncates an existing file, so a log from an earlier run at the same path is
        // lost.
        vlSelf->sbst_tb__DOT__log__DOT__fd = VL_FOPEN_NN(
                                                         VL_CVT_PACK_STR_NW(256, vlSelf->sbst_tb__DOT__log__DOT__path)
                                                         , 
                                                         std::string{"w"});
    } else {
        // Default log name, packed into three words with the last characters at index 0. The top
        // word carries just two characters.
        __Vtemp_h35715142__0[0U] = 0x2e6c6f67U;
        __Vtemp_h35715142__0[1U] = 0x6d6d6974U;
        __Vtemp_h35715142__0[2U] = 0x636fU;
        vlSelf->sbst_tb__DOT__log__DOT__fd = VL_FOPEN_NN(
                                                         VL_CVT_PACK_STR_NW(3, __Vtemp_h35715142__0)
                                                         , 
                                                         std::string{"w"});
    }
    // A descriptor of 0 means that the file could not be opened. The check comes before the header
    // is written, since the log is the first thing that uses fd.
    if (VL_UNLIKELY((0U == vlSelf->sbst_tb__DOT__log__DOT__fd))) {
        VL_WRITEF("sbst_commit_log: cannot open the commit log for writing\n");
        VL_FINISH_MT("/work/main/hdl/sbst_commit_log.v", 42, "");
    }
    // Writes one header line naming the two record shapes: a register write with PC, register and
    // value, and a memory write with PC, the letter M, address and value.
    VL_FWRITEF(vlSelf->sbst_tb__DOT__log__DOT__fd,"# sbst commit log: PC REG VALUE | PC M ADDR VALUE\n");
    // The mismatch flag is cleared before the checker is opened, so a run begins with no
    // disagreement recorded.
    vlSelf->sbst_tb__DOT__lockstep_mismatch = 0U;
    __Vtemp_h1e8116a1__0[0U] = 0x653d2573U;
    __Vtemp_h1e8116a1__0[1U] = 0x696d6167U;
    __Vtemp_h1e8116a1__0[2U] = 0x6273745fU;
    __Vtemp_h1e8116a1__0[3U] = 0x73U;
    // This form of the plusarg call stores into a std::string rather than a packed vector, so the
    // image path needs no conversion before it goes to the DPI function.
    if ((! VL_VALUEPLUSARGS_INN(64, VL_CVT_PACK_STR_NW(4, __Vtemp_h1e8116a1__0), 
                                vlSelf->sbst_tb__DOT__check__DOT__image))) {
        // The checker takes an ELF file while ROM takes hex text, so the image path is separate
        // from rom_path and each has to be given when the default name does not fit.
        vlSelf->sbst_tb__DOT__check__DOT__image = std::string{"boot.elf"};
    }
    // These four words are the same as those used for the bench's own skip value, so both lookups
    // read one plusarg. The checker keeps its copy in a field of its own.
    __Vtemp_h16cde024__1[0U] = 0x793d2568U;
    __Vtemp_h16cde024__1[1U] = 0x64656c61U;
    __Vtemp_h16cde024__1[2U] = 0x6b69705fU;
    __Vtemp_h16cde024__1[3U] = 0x73U;
    if ((! VL_VALUEPLUSARGS_INI(32, VL_CVT_PACK_STR_NW(4, __Vtemp_h16cde024__1), 
                                vlSelf->sbst_tb__DOT__check__DOT__skip))) {
        // This default must equal the 1 given to the bench's skip above. If one were changed
        // alone, a run without the plusarg would show the program one value at board offset 0xff4
        // and pass another to the checker.
        vlSelf->sbst_tb__DOT__check__DOT__skip = 1U;
    }
    // Opens the checker with the image path, a fixed seed of 1 and the skip value. The handle
    // comes back through the local and is then copied into h, where eval_final__TOP finds it.
    Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open_TOP(vlSelf->sbst_tb__DOT__check__DOT__image, 1ULL, vlSelf->sbst_tb__DOT__check__DOT__skip, __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open__34__Vfuncout);
    vlSelf->sbst_tb__DOT__check__DOT__h = __Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_open__34__Vfuncout;
    // Handle 0 means that the open failed. The error text is fetched, printed and followed by a
    // request to finish, and h keeps the 0 so that the final step makes no close call.
    if (VL_UNLIKELY((0ULL == vlSelf->sbst_tb__DOT__check__DOT__h))) {
        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_error_TOP(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_error__35__Vfuncout);
        // The %@ format takes a pointer to a std::string, hence the address of the local here.
        VL_WRITEF("sbst_lockstep: %@\n",-1,&(__Vfunc_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_error__35__Vfuncout));
        VL_FINISH_MT("/work/main/hdl/sbst_lockstep.sv", 51, "");
    }
}

VL_ATTR_COLD void Vsbst_tb___024root___eval_final__TOP(Vsbst_tb___024root* vlSelf);

// End-of-simulation wrapper for the TOP-scope function. The only final action here is to release
// the checker handle.
VL_ATTR_COLD void Vsbst_tb___024root___eval_final(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_final\n"); );
    // Body
    Vsbst_tb___024root___eval_final__TOP(vlSelf);
}

// Takes the handle by value, so closing leaves the caller's h unchanged.
void Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_close_TOP(QData/*63:0*/ handle);

// Releases what eval_initial__TOP opened in the checker. Since h keeps its value after the close,
// this has to run once per opened handle.
VL_ATTR_COLD void Vsbst_tb___024root___eval_final__TOP(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_final__TOP\n"); );
    // Body
    if ((0ULL != vlSelf->sbst_tb__DOT__check__DOT__h)) {
        Vsbst_tb___024root____Vdpiimwrap_sbst_tb__DOT__check__DOT__sbst_cosim_dpi_close_TOP(vlSelf->sbst_tb__DOT__check__DOT__h);
    }
}

// Decides which settle triggers are active and leaves the answer in __VstlTriggered, which the
// loop in eval_settle then tests.
VL_ATTR_COLD void Vsbst_tb___024root___eval_triggers__stl(Vsbst_tb___024root* vlSelf);
#ifdef VL_DEBUG
// Declared under the same VL_DEBUG guard as its definition and its call, so the three must stay
// guarded alike for both kinds of build to compile and link.
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__stl(Vsbst_tb___024root* vlSelf);
#endif  // VL_DEBUG
// Declared ahead because eval_settle calls it before its definition further down.
VL_ATTR_COLD void Vsbst_tb___024root___eval_stl(Vsbst_tb___024root* vlSelf);

// Makes the combinational signals agree with the registers before normal evaluation starts. It
// repeats a round of working out triggers and running the settle logic until a round finds no
// trigger active. A counter bounds the number of rounds, so logic that keeps retriggering ends in
// a fatal error rather than an endless loop.
VL_ATTR_COLD void Vsbst_tb___024root___eval_settle(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_settle\n"); );
    // Init
    CData/*0:0*/ __VstlContinue;
    // Body
    vlSelf->__VstlIterCount = 0U;
    // Set to 1 so that the first round runs. Inside the loop the flag is cleared first and set
    // again when a trigger is active, so a quiet round ends the loop.
    __VstlContinue = 1U;
    while (__VstlContinue) {
        __VstlContinue = 0U;
        // The triggers are worked out afresh in each round, before the test, so that the decision
        // to go on rests on the state left by the previous eval_stl call.
        Vsbst_tb___024root___eval_triggers__stl(vlSelf);
        if (vlSelf->__VstlTriggered.any()) {
            __VstlContinue = 1U;
            // The counter is tested before it is raised. It is 0 in round 1 and 100 in round 101,
            // which still runs, while an active trigger in round 102 meets a count of 101 and is
            // fatal.
            if (VL_UNLIKELY((0x64U < vlSelf->__VstlIterCount))) {
#ifdef VL_DEBUG
                // Debug builds list the triggers that are still active before the fatal message.
                Vsbst_tb___024root___dump_triggers__stl(vlSelf);
#endif
                VL_FATAL_MT("/work/main/hdl/core/sbst_tb.v", 21, "", "Settle region did not converge.");
            }
            // Counts the rounds that had an active trigger. The final, quiet round is not counted,
            // so after a settle with one active round the field holds 1.
            vlSelf->__VstlIterCount = ((IData)(1U) 
                                       + vlSelf->__VstlIterCount);
            Vsbst_tb___024root___eval_stl(vlSelf);
        }
    }
}

#ifdef VL_DEBUG
// Prints the settle triggers without changing them. The first test masks with 1 because ~ works on
// a full integer: for a true any() it gives 0xfffffffe, which would count as true without the
// mask.
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__stl(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___dump_triggers__stl\n"); );
    // Body
    if ((1U & (~ (IData)(vlSelf->__VstlTriggered.any())))) {
        VL_DBG_MSGF("         No triggers active\n");
    }
    // Index 0 stands for the first settle round, and it is the same bit that eval_stl tests before
    // it runs the logic.
    if (vlSelf->__VstlTriggered.at(0U)) {
        VL_DBG_MSGF("         'stl' region trigger index 0 is active: Internal 'stl' trigger - first iteration\n");
    }
}
#endif  // VL_DEBUG

// Computes the combinational signals of the bench from the pipeline registers, memories and board
// registers. Statements are ordered by dependency: address tests come before the data mux, the rs
// value before the branch decision, and byte enables before the board error. Moving one ahead of
// its inputs would use a stale value. Decode sets defaults first and then overrides them in nested
// tests on instruction bits, so that no dc_ signal keeps a value from the previous instruction.
VL_ATTR_COLD void Vsbst_tb___024root___stl_sequent__TOP__0(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___stl_sequent__TOP__0\n"); );
    // Body
    vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 0U;
    // The decode defaults have to come before the nested tests below, because those assign just in
    // the branches that need a different value. Without them a shift decoded earlier could leave
    // dc_shv set for an unrelated instruction.
    vlSelf->sbst_tb__DOT__core__DOT__dc_shv = 0U;
    // The default destination is bits 15 to 11, the rd field of register-format instructions. For
    // 0x00851020, an add into register 2, the field gives 2. Formats that use another destination
    // replace it later.
    vlSelf->sbst_tb__DOT__core__DOT__dc_rd = (0x1fU 
                                              & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                 >> 0xbU));
    // Size codes are 0 for a byte, 1 for a halfword and 2 for a word. The default is a word.
    vlSelf->sbst_tb__DOT__core__DOT__dc_size = 2U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_zext = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_lsu = 0U;
    // Builds the data and byte enables of a store in the MEM stage. Narrow data is copied into
    // each lane it could go to, so the enables alone pick the place and no shift by address is
    // needed.
    if ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))) {
        // Copies the low byte into the four lanes: mem_st 0x123456ab becomes 0xabababab. The top
        // term needs no mask because the shift by 24 drops the upper bits.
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
        // One enable bit is shifted by the low two address bits. An address ending in 2 gives
        // 0b0100, so byte address 0 of a word is the lowest lane and the layout is little-endian.
        vlSelf->sbst_tb__DOT__core__DOT__mem_be = (0xfU 
                                                   & ((IData)(1U) 
                                                      << 
                                                      (3U 
                                                       & vlSelf->sbst_tb__DOT__core__DOT__mem_res)));
    } else if ((1U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_size))) {
        // Copies the low halfword into both halves: 0x1234abcd becomes 0xabcdabcd.
        vlSelf->sbst_tb__DOT__core__DOT__mem_wd = (
                                                   (vlSelf->sbst_tb__DOT__core__DOT__mem_st 
                                                    << 0x10U) 
                                                   | (0xffffU 
                                                      & vlSelf->sbst_tb__DOT__core__DOT__mem_st));
        // Address bit 1 picks the upper lanes, 0xc, or the lower ones, 3. Bit 0 plays no part
        // here, since alignment is tested separately by ex_misaligned.
        vlSelf->sbst_tb__DOT__core__DOT__mem_be = (0xfU 
                                                   & ((2U 
                                                       & vlSelf->sbst_tb__DOT__core__DOT__mem_res)
                                                       ? 0xcU
                                                       : 3U));
    } else {
        // Sizes other than 0 and 1 are stored as a full word with the four lanes enabled.
        vlSelf->sbst_tb__DOT__core__DOT__mem_wd = vlSelf->sbst_tb__DOT__core__DOT__mem_st;
        vlSelf->sbst_tb__DOT__core__DOT__mem_be = (0xfU 
                                                   & 0xfU);
    }
    // A register write counts as retired just when the write-back stage holds a valid instruction,
    // so the write-enable bit of an empty slot is ignored.
    vlSelf->sbst_tb__DOT__ret_rd_we = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid) 
                                       & (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_we));
    // The same gating for stores, so an empty write-back slot reports no memory write.
    vlSelf->sbst_tb__DOT__ret_mem_we = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_store) 
                                        & (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid));
    // The decode stage is live when it holds an instruction that was fetched without an exception
    // code. An instruction with a fetch exception is still valid but not live.
    vlSelf->sbst_tb__DOT__core__DOT__id_live = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__id_valid) 
                                                & (0U 
                                                   == (IData)(vlSelf->sbst_tb__DOT__core__DOT__id_exc)));
    // True while a valid instruction in write-back comes from 0xbfc00100 or 0xbfc00380, the two
    // addresses at which the bench regards the program as ended. Testing wb_valid as well keeps a
    // leftover wb_pc in an empty slot from matching.
    vlSelf->sbst_tb__DOT__at_end = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid) 
                                    & ((0xbfc00100U 
                                        == vlSelf->sbst_tb__DOT__core__DOT__wb_pc) 
                                       | (0xbfc00380U 
                                          == vlSelf->sbst_tb__DOT__core__DOT__wb_pc)));
    // Sign-extends the 16-bit immediate. Negating bit 15 gives 0 or all ones, which is moved into
    // the upper half: 0xfffc becomes 0xfffffffc, while 0x0004 stays 0x00000004.
    vlSelf->sbst_tb__DOT__core__DOT__simm = (((- (IData)(
                                                         (1U 
                                                          & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                             >> 0xfU)))) 
                                              << 0x10U) 
                                             | (0xffffU 
                                                & vlSelf->sbst_tb__DOT__core__DOT__id_insn));
    // The jump target joins the top four bits of id_pc + 4 to the 26-bit field shifted left by 2.
    // With id_pc 0xbfc00000 and instruction 0x0bf00040 it gives 0xb0000000 | 0x0fc00100, or
    // 0xbfc00100. The address after the jump is used, so a jump in the last word of a 256 MiB
    // region lands in the next one.
    vlSelf->sbst_tb__DOT__core__DOT__j_tgt = ((0xf0000000U 
                                               & ((IData)(4U) 
                                                  + vlSelf->sbst_tb__DOT__core__DOT__id_pc)) 
                                              | (0xffffffcU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    << 2U)));
    // The difference wraps modulo 2^32, so 3 - 5 gives 0xfffffffe. It is computed for each value
    // of ex_alu and used for code 1.
    vlSelf->sbst_tb__DOT__core__DOT__ex_diff = (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                                - vlSelf->sbst_tb__DOT__core__DOT__ex_b);
    // The shift amount comes from register operand ex_a for variable shifts and from the
    // instruction's own field otherwise. The mask keeps it in 0 to 31, so a register value of 33
    // shifts by 1 and the C++ shifts below stay in their defined range.
    vlSelf->sbst_tb__DOT__core__DOT__ex_sh = (0x1fU 
                                              & ((IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_shv)
                                                  ? vlSelf->sbst_tb__DOT__core__DOT__ex_a
                                                  : (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_shamt)));
    // Tests the fetch address against RAM. Arguments and results of the small address functions
    // are kept as fields, so the copies from here to i_ram stand for a call of is_ram that in turn
    // calls is_kseg01.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a 
        = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a;
    // Top two address bits equal to binary 10 select 0x80000000 to 0xbfffffff, the two MIPS
    // unmapped segments kseg0 and kseg1.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__a 
                  >> 0x1eU));
    // Dropping the top three bits makes both segments name the same physical memory. 0x80000100
    // and 0xa0000100 both reduce to 0x100, which is under the 1 MiB limit and so lies in RAM.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__Vfuncout) 
           & (0x100000U > (0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a)));
    vlSelf->sbst_tb__DOT__mem__DOT__i_ram = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__Vfuncout;
    // The same fetch address is tested against ROM, with the same segment rule but a different
    // base and size.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a 
        = vlSelf->sbst_tb__DOT__core__DOT__pc_f;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__a 
                  >> 0x1eU));
    // Unsigned subtraction turns the range test into one comparison. 0xbfc00100 gives offset 0x100
    // and passes, while 0x80000000 wraps to 0xe0400000 and fails, so addresses below the base need
    // no test of their own.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__Vfuncout) 
           & (0x80000U > ((0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a) 
                          - (IData)(0x1fc00000U))));
    vlSelf->sbst_tb__DOT__mem__DOT__i_rom = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__Vfuncout;
    // One adder result serves two purposes: it is the result for ALU code 0 and the address that
    // ex_misaligned checks for loads and stores.
    vlSelf->sbst_tb__DOT__core__DOT__ex_sum = (vlSelf->sbst_tb__DOT__core__DOT__ex_a 
                                               + vlSelf->sbst_tb__DOT__core__DOT__ex_b);
    // Assumes a known register and clears that for an offset outside the list below. The offset is
    // the low 12 bits of mem_res, whether or not the address belongs to the board, so users of
    // this flag have to combine it with the board select.
    vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__known = 1U;
    // The accepted offsets are 0, 4, 8, 0x10, 0xff0 and 0xff4. Offset 0xc, for example, fails the
    // six tests and is marked unknown.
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
    // Read mux for the board registers, with the same six offsets as the known test above. The two
    // lists have to be changed together: an offset added just here would return data and still be
    // reported as an error. Other offsets read as 0.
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
    // Reads the register named by bits 20 to 16. Register 0 is forced to 0 at the read, so the
    // result does not depend on what rf[0] holds.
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
    // Repeats the RAM test for the data address in the MEM stage. It runs on whatever mem_res
    // holds, even a plain ALU result, and d_req later says whether the access is real.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a 
        = vlSelf->sbst_tb__DOT__core__DOT__mem_res;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__a 
                  >> 0x1eU));
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__Vfuncout) 
           & (0x100000U > (0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a)));
    vlSelf->sbst_tb__DOT__mem__DOT__d_ram = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__Vfuncout;
    // ROM test for the data address. It covers loads and stores alike; the ban on stores to ROM is
    // applied in mem_exc_now.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a 
        = vlSelf->sbst_tb__DOT__core__DOT__mem_res;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__a 
        = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__Vfuncout 
        = (2U == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__a 
                  >> 0x1eU));
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__Vfuncout 
        = ((IData)(vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__Vfuncout) 
           & (0x80000U > ((0x1fffffffU & vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a) 
                          - (IData)(0x1fc00000U))));
    vlSelf->sbst_tb__DOT__mem__DOT__d_rom = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__Vfuncout;
    // A data request needs a valid instruction, no exception from an earlier stage, and a load or
    // store. The exception test keeps a misaligned or otherwise failed access from reaching the
    // board or raising a second code.
    vlSelf->sbst_tb__DOT__d_req = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_valid) 
                                   & ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc)) 
                                      & ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_load) 
                                         | (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store))));
    // The board takes the last 4 KiB of the address space, where the upper 20 bits are all ones:
    // 0xfffff000 to 0xffffffff. Its top two bits are 11, so it cannot overlap the RAM or ROM
    // ranges, which need 10.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__a 
        = vlSelf->sbst_tb__DOT__core__DOT__mem_res;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__Vfuncout 
        = (0xfffffU == (vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__a 
                        >> 0xcU));
    vlSelf->sbst_tb__DOT__mem__DOT__d_board = vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__Vfuncout;
    // Raw read of the register named by bits 25 to 21, shared by rs_neg and rs_val. It does not
    // apply the register 0 rule, so both of those have to do so themselves.
    vlSelf->sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0 
        = vlSelf->sbst_tb__DOT__core__DOT__rf[(0x1fU 
                                               & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                  >> 0x15U))];
    // True for a valid instruction in write-back that is not at one of the two end addresses. It
    // needs at_end, which is set earlier in this pass.
    vlSelf->sbst_tb__DOT____VdfgTmp_hd5b4bbb1__0 = 
        ((~ (IData)(vlSelf->sbst_tb__DOT__at_end)) 
         & (IData)(vlSelf->sbst_tb__DOT__core__DOT__wb_valid));
    // Exception code for the current fetch. A misaligned pc_f gives 4, the MIPS address error,
    // before the memory map is looked at. An aligned one outside RAM and ROM gives 6, the
    // instruction bus error, unless reset is active. Otherwise the code is 0, meaning none.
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
    // A word address needs its low two bits clear and a halfword address its lowest bit clear; a
    // byte is aligned anywhere. ex_sum 0x80000002 is misaligned for size 2 and fine for size 1. In
    // the halfword term the 0-or-1 comparison acts as a mask that keeps bit 0 of the sum.
    vlSelf->sbst_tb__DOT__core__DOT__ex_misaligned 
        = (((2U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_size)) 
            & (0U != (3U & vlSelf->sbst_tb__DOT__core__DOT__ex_sum))) 
           | ((1U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__ex_size)) 
              & vlSelf->sbst_tb__DOT__core__DOT__ex_sum));
    // ALU result mux, selected by the bits of ex_alu from high to low. Codes 0 to 7 are add,
    // subtract, AND, OR, XOR, NOR, signed less-than and unsigned less-than. Codes 8 to 11 are
    // shift left, logical right, arithmetic right and ex_b moved up by 16. Code 12 is ex_pc + 8,
    // the link address past the delay slot, and 13 to 15 give 0. With a = 0xffffffff and b = 1,
    // code 6 gives 1 and code 7 gives 0.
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
    // Picks the whole data word from RAM, ROM or the board, and 0 for an unmapped address. RAM can
    // index by plain address bits, but ROM has to subtract its base first: 0xbfc00104 becomes
    // offset 0x104 and word 0x41. The value is computed even without a request, so mem_exc_now,
    // not this mux, tells whether the access succeeded.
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
    // The board is selected by address and a real request together. This keeps an ALU result that
    // happens to fall in the board's range from counting as an access.
    vlSelf->sbst_tb__DOT__mem__DOT____Vcellinp__board__sel 
        = ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_board) 
           & (IData)(vlSelf->sbst_tb__DOT__d_req));
    // Sign bit of the rs value, forced to 0 for register 0 so that it agrees with rs_val. The
    // branch tests below that compare with zero use it instead of a signed comparison.
    vlSelf->sbst_tb__DOT__core__DOT__rs_neg = ((0U 
                                                != 
                                                (0x1fU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    >> 0x15U))) 
                                               & (vlSelf->sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0 
                                                  >> 0x1fU));
    // Value of rs with register 0 read as 0. It must be ready before the decode tests below, which
    // use it as a jump target and in branch conditions.
    vlSelf->sbst_tb__DOT__core__DOT__rs_val = ((0U 
                                                == 
                                                (0x1fU 
                                                 & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                                    >> 0x15U)))
                                                ? 0U
                                                : vlSelf->sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0);
    // Moves the addressed byte or halfword down to bit 0. The shift is 8 times the low two address
    // bits: for data 0x11223344 and an address ending in 2 it is 16, giving 0x00001122. Bits above
    // the wanted size are still present here, and no sign extension is done.
    vlSelf->sbst_tb__DOT__core__DOT__ld_shift = (vlSelf->sbst_tb__DOT__d_rdata 
                                                 >> 
                                                 (0x18U 
                                                  & (vlSelf->sbst_tb__DOT__core__DOT__mem_res 
                                                     << 3U)));
    // A selected board access fails if its offset is unknown or if it does not use the four byte
    // lanes. A byte load from offset 4 is therefore an error although the register exists. Without
    // a select the result is 0.
    vlSelf->sbst_tb__DOT__mem__DOT__board_err = ((~ 
                                                  ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__known) 
                                                   & (0xfU 
                                                      == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_be)))) 
                                                 & (IData)(vlSelf->sbst_tb__DOT__mem__DOT____Vcellinp__board__sel));
    // The default target is relative to the delay slot: id_pc + 4 plus the signed word offset.
    // With id_pc 0x80000010 and an immediate of 0xffff, the sum is 0x80000010 + 4 - 4, a branch to
    // itself. Jumps replace this value below.
    vlSelf->sbst_tb__DOT__core__DOT__dc_target = ((IData)(4U) 
                                                  + 
                                                  (vlSelf->sbst_tb__DOT__core__DOT__id_pc 
                                                   + 
                                                   (vlSelf->sbst_tb__DOT__core__DOT__simm 
                                                    << 2U)));
    // First decode pass, for instructions whose bits 31 and 30 are clear, that is opcodes 0x00 to
    // 0x0f. It sets the ALU code and the overflow, zero-extend, variable-shift and target signals.
    // Loads and stores skip it and keep ALU code 0, which adds base and offset.
    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                  >> 0x1fU)))) {
        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                      >> 0x1eU)))) {
            // Bit 29 set means opcodes 0x08 to 0x0f, the MIPS arithmetic and logic instructions
            // with an immediate.
            if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1cU)))) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 0x1bU)))) {
                        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                      >> 0x1aU)))) {
                            // Reached for opcode 0x08, addi, which traps on signed overflow.
                            // addiu, opcode 0x09, computes the same sum but leaves the flag at 0.
                            vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 1U;
                        }
                    }
                }
                if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Opcodes 0x0c to 0x0f treat the immediate as unsigned. An ori with 0x8000
                    // must not set the upper half of the result, as sign extension would.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_zext = 1U;
                    // Bits 27 and 26 choose the code: 0x0c andi gives 2, 0x0d ori gives 3, 0x0e
                    // xori gives 4 and 0x0f lui gives 0xb, the move into the upper half.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                        = ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                            ? ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                ? 0xbU : 4U) : ((0x4000000U 
                                                 & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                                 ? 3U
                                                 : 2U));
                } else {
                    // Opcode 0x0a, slti, gives the signed comparison 6 and 0x0b, sltiu, the
                    // unsigned comparison 7. The two add forms share code 0 and differ just in
                    // dc_ovf.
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
                        // For opcode 0 the function field in bits 5 to 0 names the operation. The
                        // nested tests single out functions 0x20 and 0x22.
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
                                                // Function 0x22, sub, traps on signed overflow.
                                                // Function 0x23, subu, fails the bit 0 test and
                                                // keeps the flag clear.
                                                vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 1U;
                                            }
                                        } else if (
                                                   (1U 
                                                    & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                                            // Function 0x20, add. Its unsigned partner 0x21 again
                                            // differs in bit 0.
                                            vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 1U;
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                // Opcodes 2 and 3 are the jumps. Opcode 3, jal, needs the link address as its
                // result, while opcode 2 writes no register and keeps the default code.
                if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0xcU;
                    }
                } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Opcode 1 gets the link code for its whole group. The forms that do not link
                    // leave dc_we at 0, so for them the value goes unused.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0xcU;
                } else if ((0x20U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 4U)))) {
                        if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                          >> 2U)))) {
                                if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                                    // Functions 0x2a, slt, and 0x2b, sltu. Functions 0x28 and 0x29
                                    // get no code here and are rejected in the second pass.
                                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                                        = ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                            ? 7U : 6U);
                                }
                            }
                        } else {
                            // Functions 0x20 to 0x27 in order: both add forms give 0, both
                            // subtract forms 1, then AND 2, OR 3, XOR 4 and NOR 5.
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
                                    // Function 9, jalr, writes the link address. Function 8, jr,
                                    // jumps as well but writes nothing, so it keeps the default.
                                    vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0xcU;
                                }
                            }
                        }
                    } else if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                            // Variable right shifts: function 7, srav, gives the arithmetic code
                            // 0xa and function 6, srlv, the logical code 9. They share their codes
                            // with the fixed shifts, and dc_shv tells the two kinds apart.
                            vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                                = ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                    ? 0xaU : 9U);
                        } else if ((1U & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                            // Function 4, sllv, shifts left by a register amount.
                            vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 8U;
                        }
                    } else if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Fixed right shifts: function 3, sra, and function 2, srl.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_alu 
                            = ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                ? 0xaU : 9U);
                    } else if ((1U & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                        // Function 0, sll. The all-zero instruction word ends up here as a shift
                        // of register 0 by 0 into register 0, which is the MIPS nop.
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
                                                // Functions 6 and 7 take their shift amount from a
                                                // register. When the instruction reaches the execute
                                                // stage, that choice decides how ex_sh is formed.
                                                vlSelf->sbst_tb__DOT__core__DOT__dc_shv = 1U;
                                            } else if (
                                                       (1U 
                                                        & (~ vlSelf->sbst_tb__DOT__core__DOT__id_insn))) {
                                                // Function 4 is the third variable shift. Function 5
                                                // fails the bit 0 test, keeps the flag clear and is
                                                // rejected later.
                                                vlSelf->sbst_tb__DOT__core__DOT__dc_shv = 1U;
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Opcodes 2 and 3 replace the relative target with the absolute one
                        // computed above.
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
                                            // Functions 8 and 9, jr and jalr, jump to the register
                                            // value as it stands. No alignment test is made here;
                                            // an odd target shows up as code 4 in f_exc once it
                                            // becomes pc_f.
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
    // Second decode pass, which decides validity, register write, memory access and branch
    // outcome. It starts from an accepted instruction and marks the encodings it does not support,
    // so a newly supported opcode needs its dc_ok = 0 removed here as well as its signals set
    // above.
    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 1U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_load = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_store = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
    vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 0U;
    // Bit 31 set means opcodes 0x20 to 0x3f. Those from 0x20 to 0x2f are loads and stores, and the
    // ones with bit 30 set are refused below.
    if ((vlSelf->sbst_tb__DOT__core__DOT__id_insn >> 0x1fU)) {
        if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                      >> 0x1eU)))) {
            if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                          >> 0x1dU)))) {
                if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                  >> 0x1bU)))) {
                        // Loads name their destination in bits 20 to 16, not in the default rd
                        // field. Both arms of the choice read that same field.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_rd 
                            = (0x1fU & ((0x4000000U 
                                         & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                         ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)
                                         : (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                            >> 0x10U)));
                        // Set for opcodes 0x24 and 0x25, lbu and lhu, the loads whose result is
                        // zero-extended. lb and lh leave it at 0.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_lsu = 1U;
                    }
                } else if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_rd 
                            = (0x1fU & (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                        >> 0x10U));
                    }
                } else {
                    // Opcodes 0x20 and 0x21, lb and lh, take the same destination field as the
                    // other loads.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_rd 
                        = (0x1fU & ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                     ? (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                        >> 0x10U) : 
                                    (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                     >> 0x10U)));
                }
            }
            // Size and immediate use for stores. dc_rd is not changed for them because a store
            // writes no register.
            if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1cU)))) {
                    if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                            vlSelf->sbst_tb__DOT__core__DOT__dc_size = 2U;
                            vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
                        }
                    } else {
                        // Bit 26 separates halfword from byte: opcode 0x29, sh, gives 1 and 0x28,
                        // sb, gives 0.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_size 
                            = ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                                ? 1U : 0U);
                        // The second ALU operand is the immediate, so that the execute stage adds
                        // the base register and the offset. dc_zext stays 0, which lets offsets be
                        // negative.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
                    }
                }
            } else if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 0x1bU)))) {
                    // The unsigned loads use the same size codes as their signed forms.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_size 
                        = ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                            ? 1U : 0U);
                    vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 1U;
                }
            } else if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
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
        // Opcodes 0x30 to 0x3f are not supported and fall through to the reserved-instruction
        // handling at the end of decode.
        if ((0x40000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
        } else if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // Among opcodes 0x28 to 0x2f, just 0x28, 0x29 and 0x2b are accepted as stores. 0x2a,
            // the MIPS swl, and 0x2c to 0x2f are refused.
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
            // Opcodes 0x26 and 0x27 are refused. The two below them, 0x24 and 0x25, are loads that
            // write a register.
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
                // Opcode 0x22, the MIPS lwl, is refused, so unaligned words cannot be loaded with
                // the left and right load pair.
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
                // Immediate instructions write the register in bits 20 to 16. For 0x24020005,
                // addiu of 5 into register 2, the default field would give 0, so this override is
                // needed. The eight arms of the choice read the same field.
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
                        // jal has no destination field, so the link address goes to register 31.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_rd = 0x1fU;
                    }
                } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Opcode 1 also names register 31. Its forms without a link set the number
                    // too, but dc_we stays 0 for them and no write follows.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_rd = 0x1fU;
                }
            }
        }
        // Opcodes 0x10 to 0x1f are refused. This takes in the coprocessor group, so the program
        // cannot read or write the cp0 fields through instructions decoded here.
        if ((0x40000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
        } else if ((0x20000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // The eight immediate opcodes write a register, and none of them is refused.
            vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
        } else if ((0x10000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            if ((0x8000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    // Opcode 7, bgtz, is taken for a value that is neither negative nor zero.
                    // 0x80000000 has its sign bit set, so it is not taken.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                        = ((~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg)) 
                           & (0U != vlSelf->sbst_tb__DOT__core__DOT__rs_val));
                } else {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    // Opcode 6, blez, is the exact opposite: taken for a set sign bit or a zero
                    // value.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                        = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg) 
                           | (0U == vlSelf->sbst_tb__DOT__core__DOT__rs_val));
                }
            } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                // Opcodes 5 and 4, bne and beq, compare the two register values. The comparison
                // happens in decode, from values read straight out of rf.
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
                // Jumps are handled as branches that are taken without a condition, so later logic
                // needs one path for both. jal also writes its link register, which j does not.
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
            } else {
                vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
            }
        } else if ((0x4000000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
            // Opcode 1 puts its operation in bits 20 to 16. The branch flag is set first and
            // withdrawn for the values that are refused.
            vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
            // Bit 20 marks the forms that link. With bits 19 to 17 clear, 0x11 is bgezal and 0x10
            // is bltzal.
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
                    // Inverting a 0-or-1 value in a full integer leaves the upper bits set, so the
                    // mask brings the result back to one bit.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                        = (1U & (~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg)));
                    // The link register is written whether or not the branch is taken, as MIPS
                    // defines it, so dc_we does not depend on dc_taken.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
                } else {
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
                // Value 1, bgez, is taken when the sign bit is clear and value 0, bltz, when it is
                // set. Register 0 has rs_neg at 0, so bgez on it is an unconditional branch.
                vlSelf->sbst_tb__DOT__core__DOT__dc_taken 
                    = (1U & ((0x10000U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)
                              ? (~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg))
                              : (IData)(vlSelf->sbst_tb__DOT__core__DOT__rs_neg)));
            }
        } else {
            // Opcode 0 assumes a register write and then takes it back for refused functions, jr,
            // syscall and break. A function added here gets a register write unless it clears the
            // flag.
            vlSelf->sbst_tb__DOT__core__DOT__dc_we = 1U;
            if ((0x20U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((0x10U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Functions 0x30 to 0x3f are refused.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                } else if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Functions 0x2c to 0x2f are refused. Of 0x28 to 0x2b, just the two
                        // comparisons 0x2a and 0x2b remain.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                         >> 1U)))) {
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    }
                }
            } else if ((0x10U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                // Functions 0x10 to 0x1f are refused. In MIPS these hold the multiply and divide
                // instructions and the HI and LO moves, so a program for this core must do without
                // them.
                vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
            } else if ((8U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Functions 0x0e and 0x0f are refused.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    } else if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Function 0x0d, break, is a valid instruction that raises code 9. dc_ok
                        // stays 1, so the reserved-instruction step below does not overwrite the
                        // code.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 9U;
                    } else {
                        // Function 0x0c, syscall, raises code 8 in the same way.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 8U;
                    }
                } else if ((2U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                } else if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // jalr keeps the register write from the default. Its destination is the rd
                    // field, not a fixed register 31 as for jal.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
                } else {
                    // jr is the same jump without a link, so the write has to be withdrawn.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 1U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 1U;
                }
            } else if ((4U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                              >> 1U)))) {
                    if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                        // Function 5 is refused, which leaves the variable shifts 4, 6 and 7.
                        vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                    }
                }
            } else if ((1U & (~ (vlSelf->sbst_tb__DOT__core__DOT__id_insn 
                                 >> 1U)))) {
                if ((1U & vlSelf->sbst_tb__DOT__core__DOT__id_insn)) {
                    // Function 1 is refused, which leaves the fixed shifts 0, 2 and 3.
                    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0U;
                    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
                }
            }
        }
    }
    // Common end for refused encodings. They raise code 0xa, the MIPS reserved-instruction
    // exception, and lose their side effects: register write, memory access and branch. dc_alu,
    // dc_rd and dc_target keep their decoded values, which do nothing without those enables.
    if ((1U & (~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__dc_ok)))) {
        vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 0xaU;
        vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_load = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_store = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0U;
        vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 0U;
    }
    // Final exception code for the MEM stage. A code from an earlier stage wins. Otherwise a real
    // request gives 7, the MIPS data bus error, if the board reports an error or, off the board,
    // the address is neither RAM nor a load from ROM. A store to 0xbfc00000 gives 7, while a load
    // from there gives 0.
    vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now = 
        ((0U == (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc))
          ? (((IData)(vlSelf->sbst_tb__DOT__d_req) 
              & ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_board)
                  ? (IData)(vlSelf->sbst_tb__DOT__mem__DOT__board_err)
                  : (~ ((IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_ram) 
                        | ((~ (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_store)) 
                           & (IData)(vlSelf->sbst_tb__DOT__mem__DOT__d_rom))))))
              ? 7U : 0U) : (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc));
    // An exception is taken in the MEM stage once a valid instruction has a nonzero code. Codes
    // found in fetch, decode or execute are thus acted on at one point, in program order.
    vlSelf->sbst_tb__DOT__exc_taken = ((IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_valid) 
                                       & (0U != (IData)(vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now)));
}

// Runs the settle logic when trigger 0 is active. The caller has already seen that some trigger is
// set; this test picks the logic that belongs to this particular one.
VL_ATTR_COLD void Vsbst_tb___024root___eval_stl(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___eval_stl\n"); );
    // Body
    if (vlSelf->__VstlTriggered.at(0U)) {
        Vsbst_tb___024root___stl_sequent__TOP__0(vlSelf);
    }
}

#ifdef VL_DEBUG
// Debug print of the active region's triggers. The masked test works as in the settle dump, and
// the function changes no state.
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__act(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___dump_triggers__act\n"); );
    // Body
    if ((1U & (~ (IData)(vlSelf->__VactTriggered.any())))) {
        VL_DBG_MSGF("         No triggers active\n");
    }
    // Index 0 reports a rising clock edge.
    if (vlSelf->__VactTriggered.at(0U)) {
        VL_DBG_MSGF("         'act' region trigger index 0 is active: @(posedge sbst_tb.clk)\n");
    }
    // Index 1 belongs to the delay scheduler: it reports that a process waiting for the current
    // simulation time can go on.
    if (vlSelf->__VactTriggered.at(1U)) {
        VL_DBG_MSGF("         'act' region trigger index 1 is active: @([true] __VdlySched.awaitingCurrentTime())\n");
    }
}
#endif  // VL_DEBUG

#ifdef VL_DEBUG
// Same print for the region in which nonblocking assignments take effect. Its indexes have the
// same meaning as in the active region, so the two listings can be compared side by side.
VL_ATTR_COLD void Vsbst_tb___024root___dump_triggers__nba(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___dump_triggers__nba\n"); );
    // Body
    if ((1U & (~ (IData)(vlSelf->__VnbaTriggered.any())))) {
        VL_DBG_MSGF("         No triggers active\n");
    }
    if (vlSelf->__VnbaTriggered.at(0U)) {
        VL_DBG_MSGF("         'nba' region trigger index 0 is active: @(posedge sbst_tb.clk)\n");
    }
    if (vlSelf->__VnbaTriggered.at(1U)) {
        VL_DBG_MSGF("         'nba' region trigger index 1 is active: @([true] __VdlySched.awaitingCurrentTime())\n");
    }
}
#endif  // VL_DEBUG

// Puts the fields of a new root object into a known zero state. It has to be the first step: run
// after start-up it would clear h without closing the checker, and eval_final__TOP would then skip
// the close. Several zeros are temporary, since eval_static and eval_initial__TOP replace them.
VL_ATTR_COLD void Vsbst_tb___024root___ctor_var_reset(Vsbst_tb___024root* vlSelf) {
    if (false && vlSelf) {}  // Prevent unused
    Vsbst_tb__Syms* const __restrict vlSymsp VL_ATTR_UNUSED = vlSelf->vlSymsp;
    VL_DEBUG_IF(VL_DBG_MSGF("+    Vsbst_tb___024root___ctor_var_reset\n"); );
    // Body
    vlSelf->sbst_tb__DOT__clk = 0;
    // Zero here means that reset is inactive. eval_static sets it to 1 before the design is
    // settled.
    vlSelf->sbst_tb__DOT__rst = 0;
    vlSelf->sbst_tb__DOT__cycles = 0;
    // Holds 0 until eval_initial__TOP stores the plusarg value or the default of 2,000,000.
    vlSelf->sbst_tb__DOT__max_cycles = 0;
    vlSelf->sbst_tb__DOT__had_exception = 0;
    vlSelf->sbst_tb__DOT__exc_report = 0;
    vlSelf->sbst_tb__DOT__ended = 0;
    vlSelf->sbst_tb__DOT__mismatch_pc = 0;
    vlSelf->sbst_tb__DOT__d_req = 0;
    vlSelf->sbst_tb__DOT__d_rdata = 0;
    vlSelf->sbst_tb__DOT__ret_rd_we = 0;
    vlSelf->sbst_tb__DOT__ret_mem_we = 0;
    vlSelf->sbst_tb__DOT__exc_taken = 0;
    // From here to skip are the six fields that the board read mux can return. They start at 0,
    // and skip alone gets another value during start-up.
    vlSelf->sbst_tb__DOT__mask = 0;
    vlSelf->sbst_tb__DOT__ind_a = 0;
    vlSelf->sbst_tb__DOT__ind_b = 0;
    vlSelf->sbst_tb__DOT__progress = 0;
    vlSelf->sbst_tb__DOT__done = 0;
    vlSelf->sbst_tb__DOT__skip = 0;
    vlSelf->sbst_tb__DOT__written = 0;
    vlSelf->sbst_tb__DOT__retired = 0;
    vlSelf->sbst_tb__DOT__at_end = 0;
    vlSelf->sbst_tb__DOT__lockstep_mismatch = 0;
    vlSelf->sbst_tb__DOT____VdfgTmp_hd5b4bbb1__0 = 0;
    // Clears the 32 general registers. Entry 0 is included although reads of register 0 in decode
    // do not use it.
    for (int __Vi0 = 0; __Vi0 < 32; ++__Vi0) {
        vlSelf->sbst_tb__DOT__core__DOT__rf[__Vi0] = 0;
    }
    // The fetch address starts at 0, which is outside both memories. While reset is active this
    // gives no fetch exception.
    vlSelf->sbst_tb__DOT__core__DOT__pc_f = 0;
    vlSelf->sbst_tb__DOT__core__DOT__cp0_epc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__cp0_badvaddr = 0;
    vlSelf->sbst_tb__DOT__core__DOT__cp0_code = 0;
    vlSelf->sbst_tb__DOT__core__DOT__cp0_bd = 0;
    // With valid bits at 0 the pipeline stages start empty. The settle pass then yields id_live,
    // d_req, exc_taken and ret_rd_we as 0, whatever the other fields of the stages hold.
    vlSelf->sbst_tb__DOT__core__DOT__id_valid = 0;
    vlSelf->sbst_tb__DOT__core__DOT__id_bd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__id_pc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__id_insn = 0;
    vlSelf->sbst_tb__DOT__core__DOT__id_exc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__id_badva = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_valid = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_bd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_pc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_exc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_badva = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_alu = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_a = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_b = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_st = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_shamt = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_shv = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_ovf = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_we = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_rd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_load = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_store = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_lsu = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_size = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_valid = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_bd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_pc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_exc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_badva = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_res = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_st = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_we = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_rd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_load = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_store = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_lsu = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_size = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_valid = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_pc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_data = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_we = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_rd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_store = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_maddr = 0;
    vlSelf->sbst_tb__DOT__core__DOT__wb_mdata = 0;
    // From f_exc on, these core fields are combinational. The settle pass recomputes them, so the
    // zeros here matter just until then.
    vlSelf->sbst_tb__DOT__core__DOT__f_exc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__simm = 0;
    vlSelf->sbst_tb__DOT__core__DOT__rs_val = 0;
    vlSelf->sbst_tb__DOT__core__DOT__rt_val = 0;
    vlSelf->sbst_tb__DOT__core__DOT__j_tgt = 0;
    vlSelf->sbst_tb__DOT__core__DOT__rs_neg = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_ok = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_exc = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_alu = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_imm = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_zext = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_shv = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_ovf = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_we = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_load = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_store = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_lsu = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_size = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_rd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_branch = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_taken = 0;
    vlSelf->sbst_tb__DOT__core__DOT__dc_target = 0;
    vlSelf->sbst_tb__DOT__core__DOT__id_live = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_sh = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_sum = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_diff = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_res = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ex_misaligned = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_be = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_wd = 0;
    vlSelf->sbst_tb__DOT__core__DOT__ld_shift = 0;
    vlSelf->sbst_tb__DOT__core__DOT__mem_exc_now = 0;
    vlSelf->sbst_tb__DOT__core__DOT____VdfgTmp_hef7e359d__0 = 0;
    // 131,072 words, the depth passed to the hex reader and the bound of the clearing loop in
    // eval_initial__TOP. A change in ROM size has to reach those places and the 0x80000 limit in
    // is_rom.
    for (int __Vi0 = 0; __Vi0 < 131072; ++__Vi0) {
        vlSelf->sbst_tb__DOT__mem__DOT__rom[__Vi0] = 0;
    }
    // 262,144 words. The size is tied to the 0x3ffff index mask and the 0x100000 limit in is_ram.
    for (int __Vi0 = 0; __Vi0 < 262144; ++__Vi0) {
        vlSelf->sbst_tb__DOT__mem__DOT__ram[__Vi0] = 0;
    }
    // Wide vectors are arrays of words, so they are cleared by a macro that is given the width in
    // bits rather than by plain assignment.
    VL_ZERO_RESET_W(8192, vlSelf->sbst_tb__DOT__mem__DOT__rom_path);
    vlSelf->sbst_tb__DOT__mem__DOT__i_ram = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__i_rom = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__d_ram = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__d_rom = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__d_board = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__board_rdata = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__board_err = 0;
    vlSelf->sbst_tb__DOT__mem__DOT____Vcellinp__board__sel = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__cycle = 0;
    vlSelf->sbst_tb__DOT__mem__DOT__board__DOT__known = 0;
    // Descriptor 0 stands for no open file, the same value that eval_initial__TOP tests after
    // opening the log.
    vlSelf->sbst_tb__DOT__log__DOT__fd = 0;
    VL_ZERO_RESET_W(8192, vlSelf->sbst_tb__DOT__log__DOT__path);
    // Handle 0 stands for no open checker. This keeps eval_final__TOP from closing something when
    // the open was not reached.
    vlSelf->sbst_tb__DOT__check__DOT__h = 0;
    vlSelf->sbst_tb__DOT__check__DOT__skip = 0;
    // Argument and result slots of the address functions. The settle pass writes each slot before
    // it reads it, so no value is carried from one pass to the next there.
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__24__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__25__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__26__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__27__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_ram__28__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__29__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_rom__30__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_kseg01__31__a = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__Vfuncout = 0;
    vlSelf->__Vfunc_sbst_tb__DOT__mem__DOT__is_board__32__a = 0;
    // Starts at the same level that eval_static gives the clock, so the stored and the actual
    // clock value agree when the simulation begins.
    vlSelf->__Vtrigrprev__TOP__sbst_tb__DOT__clk = 0;
}
