// sbst_lockstep: checks a core's commits against the reference core as they
// retire, and stops the run at the first one that differs, with the report
// `sbst diff` would give for the same commit. For Verilator (the DPI-C
// imports in lockstep/sbst_cosim.svh; link libsbst_cosim.a); sbst_lockstep.v is
// the same checker for Icarus Verilog, over VPI.
//
// Connect it as sbst_commit_log is connected, to the stage where instructions
// leave the pipeline, in program order, squashed ones never valid. At the
// clock edge where a commit disagrees it prints
//   sbst_lockstep: mismatch at cycle 52460 after 16971 agreeing commits
//   divergence at RTL commit 16,972 ...        (the report, as sbst diff prints it)
// and raises `mismatch`: the test bench ends the run on it a cycle later, so
// the waveform ends just after the wrong commit. A commit whose enable,
// PC, register number, value or store address holds an x or z bit (under a
// four-state simulator: Verilator has none) is a mismatch too, diagnosed
// unknown-value with the report sbst diff gives on the log of that commit,
// as sbst_lockstep.v gives it. When the test bench's run
// ends otherwise, it calls the function `finish`, which prints
//   sbst_lockstep: agree: no divergence: 32,038 commits agree; the run reached test_finish ...
// and returns 0, or, when the reference goes on (the core stopped or hung
// early), prints the report of what the reference does next and returns 1.
//
// The image is the parameter IMAGE or +sbst_image=FILE (an ELF file, "" for
// the built-in image of SEED); what skip_delay_reg reads is SKIP_DELAY or
// +skip_delay=HEX, as on the board.
module sbst_lockstep #(
  parameter IMAGE = "boot.elf",
  parameter [63:0] SEED = 64'd1,
  parameter [31:0] SKIP_DELAY = 32'd1
) (
  input  wire        clk,
  input  wire [63:0] cycle,          // for the report only
  input  wire        valid,
  input  wire [31:0] pc,
  input  wire        rd_we,
  input  wire [4:0]  rd_addr,
  input  wire [31:0] rd_wdata,
  input  wire        mem_we,
  input  wire [31:0] mem_addr,
  input  wire [31:0] mem_wdata,
  input  wire [3:0]  mem_be,         // the store's byte lanes, as sbst_commit_log takes them (0: not compared)
  output reg         mismatch        // a commit differed: stop the run
);
`include "sbst_cosim.svh"

  chandle h;
  string image;
  reg [31:0] skip;

  initial begin
    mismatch = 1'b0;
    if (!$value$plusargs("sbst_image=%s", image)) image = IMAGE;
    if (!$value$plusargs("skip_delay=%h", skip)) skip = SKIP_DELAY;
    h = sbst_cosim_dpi_open(image, SEED, skip);
    if (h == null) begin
      $display("sbst_lockstep: %s", sbst_cosim_dpi_error());
      $finish;
    end
  end

  // The commit on the ports: 0 it agrees (or there is none), else it
  // differs. Every commit whose enable may be set goes to the reference with
  // its unknown bits (under a four-state simulator), so that the report is
  // sbst diff's on the log of that commit. A register write and a store in
  // one commit are the log's two lines, the write first (no MIPS-I
  // instruction makes both); a write known to be to $zero has no line.
  function automatic int differs();
    int r = 0;
    if (rd_we !== 1'b0 && rd_addr !== 5'd0)
      r = sbst_cosim_dpi_write_x(h, pc, {27'd0, rd_addr}, rd_wdata, sbst_cosim_unknown_bits(pc),
                                 sbst_cosim_unknown_bits({27'd0, rd_addr}), sbst_cosim_unknown_bits(rd_wdata),
                                 sbst_cosim_unknown_bits({31'd0, rd_we}));
    // A store with every bit known is compared with its lanes too; one with
    // an unknown bit is a mismatch on that bit alone.
    if (r == 0 && mem_we === 1'b1 && !$isunknown({pc, mem_addr, mem_wdata}))
      r = sbst_cosim_dpi_store_lanes(h, pc, mem_addr, mem_wdata, {28'd0, mem_be});
    else if (r == 0 && mem_we !== 1'b0)
      r = sbst_cosim_dpi_store_x(h, pc, mem_addr, mem_wdata, sbst_cosim_unknown_bits(pc),
                                 sbst_cosim_unknown_bits(mem_addr), sbst_cosim_unknown_bits(mem_wdata),
                                 sbst_cosim_unknown_bits({31'd0, mem_we}));
    return r;
  endfunction

  // +sbst_lockstep_result: the check's state as one line of JSON
  // (sbst_cosim_result), for a program that reads the run: at a mismatch, when
  // the bench's run ends, and at the simulation's end (the last one read counts).
  function automatic void tell();
    if (h != null && $test$plusargs("sbst_lockstep_result")) $display("sbst_lockstep: result %s", sbst_cosim_dpi_result(h));
  endfunction

  // An x or z valid has no log form: said here.
  always @(posedge clk) begin
    if ($isunknown(valid) && !mismatch && h != null) begin
      mismatch <= 1'b1;
      $display("sbst_lockstep: mismatch at cycle %0d after %0d agreeing commits", cycle, sbst_cosim_dpi_agreed(h));
      $display("unknown bits in the commit at pc 0x%h: valid %b rd_we %b rd_addr %h rd_wdata %h mem_we %b mem_addr %h mem_wdata %h",
               pc, valid, rd_we, rd_addr, rd_wdata, mem_we, mem_addr, mem_wdata);
      $display("diagnosis  unknown-value: the core's commit holds x or z bits in valid: a signal left undriven or never reset reaches the retire port");
      if ($test$plusargs("sbst_lockstep_result"))
        $display("sbst_lockstep: result {\"state\": \"mismatch\", \"agreed\": %0d, \"commit\": %0d, \"test\": 0, \"case\": 0, \"where\": \"\", \"diagnosis\": \"unknown-value\", \"text\": \"the core's commit holds x or z bits in valid\"}",
                 sbst_cosim_dpi_agreed(h), sbst_cosim_dpi_agreed(h) + 1);
    end else if (valid === 1'b1 && !mismatch && h != null) begin
      if (differs() != 0) begin
        mismatch <= 1'b1;
        $display("sbst_lockstep: mismatch at cycle %0d after %0d agreeing commits", cycle, sbst_cosim_dpi_agreed(h));
        $write("%s", sbst_cosim_dpi_report(h));
        tell();
      end
    end
  end

  // The test bench's run is over: does the reference agree that it is?
  // (unused is there for benches shared with the Icarus checker,
  // sbst_lockstep.v, whose Verilog-2001 function needs an input: finish(1).)
  /* verilator lint_off UNUSEDSIGNAL */
  function automatic int finish(input bit unused = 1'b1);
  /* verilator lint_on UNUSEDSIGNAL */
    if (h == null || mismatch) return 1;
    if (sbst_cosim_dpi_finish(h) == 0) begin
      $write("sbst_lockstep: agree: %s", sbst_cosim_dpi_report(h));
      tell();
      return 0;
    end
    $display("sbst_lockstep: the run ended early");
    $write("%s", sbst_cosim_dpi_report(h));
    tell();
    return 1;
  endfunction

  // After a mismatch its own line stands (the reference never saw an unknown value).
  final begin
    if (!mismatch) tell();
    if (h != null) sbst_cosim_dpi_close(h);
  end
endmodule
