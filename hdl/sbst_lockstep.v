// sbst_lockstep for Icarus Verilog: the checker of sbst_lockstep.sv, with
// the same ports, parameters, plusargs, report and stop, in Verilog-2001
// over the VPI module sbst_cosim.vpi (lockstep/vpi.cpp, the same C API as the
// DPI-C imports). Compile this file instead of the .sv and load the module:
//
//   iverilog -o tb.vvp ... sbst_lockstep.v
//   vvp -M DIR -m sbst_cosim tb.vvp +sbst_image=boot.elf    (DIR holds sbst_cosim.vpi)
//
// At the clock edge where a commit disagrees it prints
//   sbst_lockstep: mismatch at cycle 52460 after 16971 agreeing commits
//   divergence at RTL commit 16,972 ...        (the report, as sbst diff prints it)
// and raises `mismatch`. A commit whose write enable may be set (1, x or z)
// goes to the VPI module with its bits as they are: an x or z bit in its
// enable, PC, register number, value or store address is a mismatch too,
// never dropped nor read as 0, with the report sbst diff gives on the log of
// that commit (a 4-state %h of it, with a write-enable column for an x
// enable). An x or z `valid` has no log form; it is reported here:
//   sbst_lockstep: mismatch at cycle 812 after 203 agreeing commits
//   unknown bits in the commit at pc 0xbfc00520: valid x rd_we 1 ...
//   diagnosis  unknown-value: the core's commit holds x or z bits in valid ...
// When the test bench's run ends otherwise it calls
// the function finish (its one input is unused; Verilog-2001 functions need
// one), which prints "sbst_lockstep: agree: ..." and returns 0, or the
// report of what the reference does next and returns 1.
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
  integer h;                         // the checker's handle, 0 for none
  integer r;
  reg [8*1024-1:0] image;
  reg [31:0] skip;

  initial begin
    mismatch = 1'b0;
    if (!$value$plusargs("sbst_image=%s", image)) image = IMAGE;
    if (!$value$plusargs("skip_delay=%h", skip)) skip = SKIP_DELAY;
    h = $sbst_cosim_open(image, SEED, skip);
    if (h == 0) begin
      $write("sbst_lockstep: ");
      $sbst_cosim_error;
      $write("\n");
      $finish;
    end
  end

  // A register write and a store in one commit are two lines of the log,
  // the write first, and so two commits here (no MIPS-I instruction makes
  // both: a core that does is wrong, as its log shows). A write to a
  // register known to be $zero keeps nothing, as it has no line.
  always @(posedge clk) begin
    if (^valid === 1'bx && !mismatch && h != 0) begin
      mismatch <= 1'b1;
      $display("sbst_lockstep: mismatch at cycle %0d after %0d agreeing commits", cycle, $sbst_cosim_agreed(h));
      $display("unknown bits in the commit at pc 0x%h: valid %b rd_we %b rd_addr %h rd_wdata %h mem_we %b mem_addr %h mem_wdata %h",
               pc, valid, rd_we, rd_addr, rd_wdata, mem_we, mem_addr, mem_wdata);
      $display("diagnosis  unknown-value: the core's commit holds x or z bits in valid: a signal left undriven or never reset reaches the retire port");
    end else if (valid === 1'b1 && !mismatch && h != 0) begin
      r = 0;
      if (rd_we !== 1'b0 && rd_addr !== 5'd0) r = $sbst_cosim_write(h, pc, rd_addr, rd_wdata, rd_we);
      if (r == 0 && mem_we !== 1'b0) r = $sbst_cosim_store(h, pc, mem_addr, mem_wdata, mem_we, mem_be);
      if (r != 0) begin
        mismatch <= 1'b1;
        $display("sbst_lockstep: mismatch at cycle %0d after %0d agreeing commits", cycle, $sbst_cosim_agreed(h));
        $sbst_cosim_report(h);
      end
    end
  end

  // The test bench's run is over: does the reference agree that it is?
  function integer finish;
    input unused;
    begin
      if (h == 0 || mismatch) finish = 1;
      else if ($sbst_cosim_finish(h) == 0) begin
        $write("sbst_lockstep: agree: ");
        $sbst_cosim_report(h);
        finish = 0;
      end else begin
        $display("sbst_lockstep: the run ended early");
        $sbst_cosim_report(h);
        finish = 1;
      end
    end
  endfunction
endmodule
