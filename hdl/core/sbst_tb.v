// sbst_tb: the reference RTL core on the example memory system, with the
// commit log on its retire port. It runs from reset until the core retires
// the first instruction at test_finish (0xBFC00100) or at the exception
// vector (0xBFC00380), or until the cycle limit, and then prints
//   sbst_tb: end finished pc 0xbfc00100 instructions 96789 cycles 96801
//   sbst_tb: board mask 0x0000ffff a 0x00000001 b 0x00000001 progress 0x14000014 done 0x000000ff written 11111 skip 0x00000001
//   sbst_tb: PASSED: 20 of 20 tests
// "instructions" counts the instructions retired before that one, as
// `sbst run` counts them. The end is "finished", "exception" (the vector was
// reached after an exception, which was printed as it was taken),
// "exception-vector" (reached with no exception), "limit" (pc: the last
// retired instruction), "no-retire" (nothing retired in the first
// +first_retire_cycles) or "mismatch".
//
// The last line is the verdict, from the board as the bench saw it: the
// progress words stored during the run name the tests that failed.
//   sbst_tb: PASSED: 20 of 20 tests
//   sbst_tb: FAILED: test 8 (slt): 19 of 20 tests passed
//   sbst_tb: NO VERDICT: exception code 7 at pc 0xbfc006ac before the first test
//   sbst_tb: NO VERDICT: cycle limit 400000 after test 1 (1 passed)
// A lock-step disagreement makes it FAILED whatever the board says.
//
// The simulator's exit status is the verdict: 0 PASSED, 1 FAILED (a lock-step
// mismatch too), 2 NO VERDICT. Verilator exits with it from the bench's final
// block; vvp by itself exits 0 after $finish and 1 after $fatal, so under
// Icarus a lock-step run (SBST_LOCKSTEP: the VPI module is loaded) ends with
// the module's $sbst_exit, which gives vvp the status, and any other run with
// no verdict exits 1, as a failed one does, the verdict line telling them
// apart.
//
// Plusargs: +rom=FILE (boot.hex), +skip_delay=HEX (1), +commit_log=FILE
// (commit.log), +max_cycles=N (2000000), +first_retire_cycles=N (2000: a run
// that has retired nothing by then stops with no verdict, naming the likely
// causes), +test_names=FILE (the tests' names for the verdict: the build's
// hdl/sbst_test_names.hex, installed as core/sbst_test_names.hex beside this
// file; without it the tests are numbered alone).
//
// The core and its glue to the kit come from an attach file: with
// SBST_ATTACH defined as a quoted file name, found on the include path (for
// iverilog -DSBST_ATTACH=\"my.vh\", for verilator +define+SBST_ATTACH=\"my.vh\"),
// a core of one's own (README, "Attaching your core"); otherwise the reference
// core on the kit's ports (attach_direct.vh), or, with one of the defines
// SBST_TB_BUS_ACK, SBST_TB_BUS_READY, SBST_TB_STORES_AT_MEM, the same core
// behind another interface (sbst_core_buses.v) and its adapters. An attach
// file that defines SBST_NO_EXCEPTIONS before its first line of glue drives
// none of the exc_* signals: the bench ties them off.
//
// Built with SBST_LOCKSTEP (hdl/sbst_lockstep.sv and libsbst_cosim.a for
// the Verilator build, hdl/sbst_lockstep.v and the VPI module sbst_cosim.vpi
// for Icarus; +sbst_image=ELF), every commit is also checked against the
// reference core as it retires; the first that differs ends the run
// ("end mismatch", a cycle after it, with the checker's report printed), and
// at the end of the run the checker says whether the reference agrees.
module sbst_tb;
  localparam [31:0] TEST_FINISH = 32'hBFC00100;
  localparam [31:0] EXC_VECTOR  = 32'hBFC00380;

  reg clk = 1'b0;
  reg rst = 1'b1;
  reg [63:0] cycles = 64'd0;
  reg [63:0] max_cycles;
  reg        had_exception = 1'b0;
  reg        exc_report = 1'b0;
  reg        ended = 1'b0;
  reg [31:0] mismatch_pc = 32'd0;    // the commit the lock-step checker stopped at

  // What the glue below gives the bench: the retire stream, the exception
  // state, the board.
  wire        ret_valid, ret_rd_we, ret_mem_we;
  wire [31:0] ret_pc, ret_insn, ret_rd_wdata, ret_mem_addr, ret_mem_wdata;
  wire [3:0]  ret_mem_be;
  wire [4:0]  ret_rd_addr;
  wire        exc_taken, exc_bd;
  wire [4:0]  exc_code;
  wire [31:0] exc_epc, exc_badvaddr;
  wire [31:0] mask, ind_a, ind_b, progress, done, skip;
  wire [4:0]  written;
  wire [63:0] retired;

`ifdef SBST_ATTACH
`include `SBST_ATTACH
`elsif SBST_TB_BUS_ACK
`include "attach_ack.vh"
`elsif SBST_TB_BUS_READY
`include "attach_ready.vh"
`elsif SBST_TB_STORES_AT_MEM
`include "attach_mem_stores.vh"
`else
`include "attach_direct.vh"
`endif
`ifdef SBST_NO_EXCEPTIONS
  assign exc_taken = 1'b0;
  assign exc_bd = 1'b0;
  assign exc_code = 5'd0;
  assign exc_epc = 32'h0;
  assign exc_badvaddr = 32'h0;
`endif
`ifndef SBST_MEM_BE
  // Glue that gives no byte lanes (it defines no SBST_MEM_BE): stores are
  // logged and checked on their address and bytes alone.
  assign ret_mem_be = 4'b0000;
`endif

  // The run ends before the instruction at test_finish or the vector retires,
  // so it is neither logged nor counted. With SBST_TB_EXC_HANDLER the image
  // has a handler at the vector that resumes the program: only test_finish
  // (or the cycle limit) ends the run.
`ifdef SBST_TB_EXC_HANDLER
  wire at_end = ret_valid && ret_pc == TEST_FINISH;
  wire unused_vector = ^EXC_VECTOR;
`else
  wire at_end = ret_valid && (ret_pc == TEST_FINISH || ret_pc == EXC_VECTOR);
`endif

  wire lockstep_mismatch;

  sbst_commit_log log (
    .clk(clk), .valid(ret_valid && !at_end && !lockstep_mismatch), .pc(ret_pc), .insn(ret_insn),
    .rd_we(ret_rd_we), .rd_addr(ret_rd_addr), .rd_wdata(ret_rd_wdata),
    .mem_we(ret_mem_we), .mem_addr(ret_mem_addr), .mem_wdata(ret_mem_wdata), .mem_be(ret_mem_be),
    .retired(retired)
  );

`ifdef SBST_LOCKSTEP
  sbst_lockstep check (
    .clk(clk), .cycle(cycles), .valid(!rst && ret_valid && !at_end && !ended), .pc(ret_pc),
    .rd_we(ret_rd_we), .rd_addr(ret_rd_addr), .rd_wdata(ret_rd_wdata),
    .mem_we(ret_mem_we), .mem_addr(ret_mem_addr), .mem_wdata(ret_mem_wdata), .mem_be(ret_mem_be),
    .mismatch(lockstep_mismatch)
  );
`else
  assign lockstep_mismatch = 1'b0;
`endif

  reg [63:0] first_retire_cycles;
  reg        retired_any = 1'b0;
  integer    exit_status = 2;
  initial begin
    if (!$value$plusargs("max_cycles=%d", max_cycles)) max_cycles = 64'd2000000;
    if (!$value$plusargs("first_retire_cycles=%d", first_retire_cycles)) first_retire_cycles = 64'd2000;
  end

  initial forever #5 clk = !clk;

  // ---- the verdict: which tests failed, from the progress words
  // (test number << 24 | tests passed so far, one word per test run).
  reg [31:0] last_progress = 32'd0;
  reg [255:0] failed = 256'd0;       // bit n: test n failed
  reg [31:0] exc_pc = 32'd0;         // the first exception's instruction and code
  reg [4:0]  exc_first = 5'd0;
  reg        exc_noted = 1'b0;
  always @(posedge clk) begin
    if (!rst && progress != last_progress) begin
      last_progress <= progress;
      if (progress[23:0] == last_progress[23:0]) failed[progress[31:24]] <= 1'b1;
    end
  end

  // The tests' names, from the file +test_names=FILE gives ($readmemh: at
  // word N test N's name, its ASCII right-aligned; hdl/sim.sh gives the one
  // the build writes from the image's test table). Without it, or for a
  // test it does not name, the verdict gives the number alone.
  reg [127:0] test_names [0:255];
  reg [8*1024-1:0] test_names_file;
  integer name_k;
  initial begin
    for (name_k = 0; name_k < 256; name_k = name_k + 1) test_names[name_k] = 128'd0;
    if ($value$plusargs("test_names=%s", test_names_file)) $readmemh(test_names_file, test_names);
  end

  // "after test 3 (2 passed)", or "before the first test".
  task tell_progress;
    begin
      if (progress[31:24] == 8'd0) $write(" before the first test");
      else $write(" after test %0d (%0d passed)", progress[31:24], progress[23:0]);
    end
  endtask

  // The verdict's status is set where the verdict is told and read at once
  // by the stop that follows: a blocking assignment on purpose.
  /* verilator lint_off BLKSEQ */
  task tell_verdict;
    input [8*16-1:0] why;
    input lockstep_agrees;
    integer n, shown;
    begin
      if (why == "mismatch") begin
        $write("sbst_tb: FAILED: the lock-step checker stopped the run at its first wrong commit, pc 0x%08h,",
               mismatch_pc);
        tell_progress;
        $write("\n");
        exit_status = 1;
      end else if (written[4] && done == 32'h000000FF) begin
        if (ind_a == 32'd1 && ind_b == 32'd1 && mask == 32'h0000FFFF && failed == 256'd0 && lockstep_agrees) begin
          $display("sbst_tb: PASSED: %0d of %0d tests", progress[23:0], progress[31:24]);
          exit_status = 0;
        end else begin
          exit_status = 1;
          $write("sbst_tb: FAILED:");
          shown = 0;
          for (n = 1; n < 256; n = n + 1)
            if (failed[n]) begin
              // Two $writes, not a "," : "" operand: Verilator prints an
              // empty string operand as a space.
              if (shown != 0 && shown <= 8) $write(",");
              if (shown < 8 && test_names[n] != 128'd0) $write(" test %0d (%0s)", n, test_names[n]);
              else if (shown < 8) $write(" test %0d", n);
              else if (shown == 8) $write(" ...");
              shown = shown + 1;
            end
          if (shown == 0 && !lockstep_agrees) $write(" the board passed, but the lock-step checker disagrees");
          else if (shown == 0) $write(" the lamps say failed");
          $display(": %0d of %0d tests passed", progress[23:0], progress[31:24]);
        end
      end else begin
        if (why == "limit") $write("sbst_tb: NO VERDICT: cycle limit %0d", max_cycles);
        else if (why == "exception") $write("sbst_tb: NO VERDICT: exception code %0d at pc 0x%08h", exc_first, exc_pc);
        else if (why == "finished") $write("sbst_tb: NO VERDICT: test_finish reached with no done_reg store");
        else if (why == "no-retire")
          $write("sbst_tb: NO VERDICT: nothing retired in the first %0d cycles (reset held: its polarity? no fetch on the instruction bus? a bus that never answers? ret_valid not driven?)",
                 first_retire_cycles);
`ifdef SBST_NO_EXCEPTIONS
        else $write("sbst_tb: NO VERDICT: the exception vector reached (the core reports no exceptions)");
`else
        else $write("sbst_tb: NO VERDICT: the exception vector reached with no exception");
`endif
        tell_progress;
        $write("\n");
      end
    end
  endtask

  /* verilator lint_on BLKSEQ */

  task finish_run;
    input [8*16-1:0] why;
    input [31:0] pc;
    reg agrees;
    begin
      ended <= 1'b1;
      agrees = 1'b1;
      $display("sbst_tb: end %0s pc 0x%08h instructions %0d cycles %0d", why, pc, retired, cycles);
`ifdef SBST_LOCKSTEP
      if (why != "mismatch" && check.finish(1'b1) == 0) $display("sbst_tb: lockstep agrees");
      else begin
        $display("sbst_tb: lockstep disagrees");
        agrees = 1'b0;
      end
`endif
      $display("sbst_tb: board mask 0x%08h a 0x%08h b 0x%08h progress 0x%08h done 0x%08h written %b skip 0x%08h",
               mask, ind_a, ind_b, progress, done, written, skip);
      tell_verdict(why, agrees);
      log.close;
      stop_with_status;
    end
  endtask

  task stop_with_status;
    begin
`ifdef VERILATOR
      $finish;
`elsif SBST_LOCKSTEP
      $sbst_exit(exit_status);
`else
      if (exit_status == 0) $finish;
      else $fatal(0, "the verdict's exit status is %0d; vvp exits 1 for every status but 0", exit_status);
`endif
    end
  endtask

`ifdef VERILATOR
  // A $finish ends the run with status 0; the verdict's status is set here.
  // A run ended by something else ($finish of a module of the core's, say)
  // never reached a verdict: 2.
  // SBST_EXIT_ZERO keeps the status 0 whatever the verdict, for a flow that
  // reads the verdict's lines and runs final blocks of its own after these
  // (sbst mutate's wrapper prints its end line from one).
`ifndef SBST_EXIT_ZERO
  final if (exit_status != 0) $c("std::exit(", exit_status, ");");
`endif
`endif

  always @(posedge clk) begin
    cycles <= cycles + 64'd1;
    if (cycles == 64'd3) rst <= 1'b0;
    if (!rst && !ended) begin
      if (ret_valid && !lockstep_mismatch) mismatch_pc <= ret_pc;
      if (ret_valid) retired_any <= 1'b1;
      // CP0 is written at the edge that takes the exception: report it a cycle later.
      exc_report <= exc_taken;
      if (exc_taken) had_exception <= 1'b1;
      if (exc_report) begin
        if (!exc_noted) begin
          exc_noted <= 1'b1;
          exc_pc <= exc_bd ? exc_epc + 32'd4 : exc_epc;
          exc_first <= exc_code;
        end
        $display("sbst_tb: exception code %0d pc 0x%08h epc 0x%08h bd %0d badvaddr 0x%08h", exc_code,
                 exc_bd ? exc_epc + 32'd4 : exc_epc, exc_epc, exc_bd, exc_badvaddr);
      end
      if (lockstep_mismatch) finish_run("mismatch", mismatch_pc);
      else if (at_end && ret_pc == TEST_FINISH) finish_run("finished", ret_pc);
      else if (at_end) finish_run(had_exception ? "exception" : "exception-vector", ret_pc);
      else if (cycles >= max_cycles) finish_run("limit", ret_pc);
      else if (!retired_any && !ret_valid && cycles >= first_retire_cycles) finish_run("no-retire", 32'h0);
    end
  end
endmodule
