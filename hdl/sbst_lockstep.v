// sbst_lockstep for Icarus Verilog: the checker of sbst_lockstep.sv, with
// the same ports, parameters, plusargs, report and stop, in Verilog-2001
// over the VPI module sbst_cosim.vpi (cosim/vpi.cpp, the same C API as the
// DPI-C imports). Compile this file instead of the .sv and load the module:
//
//   iverilog -o tb.vvp ... sbst_lockstep.v
//   vvp -M DIR -m sbst_cosim tb.vvp +sbst_image=boot.elf    (DIR holds sbst_cosim.vpi)
//
// At the clock edge where a commit disagrees it prints
//   sbst_lockstep: mismatch at cycle 52460 after 16971 agreeing commits
//   divergence at RTL commit 16,972 ...        (the report, as sbst diff prints it)
// and raises `mismatch`. When the test bench's run ends otherwise it calls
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

  always @(posedge clk) begin
    if (valid && !mismatch && h != 0) begin
      r = 0;
      // No MIPS-I instruction both writes a register and stores.
      if (rd_we && rd_addr != 5'd0) r = $sbst_cosim_write(h, pc, rd_addr, rd_wdata);
      else if (mem_we) r = $sbst_cosim_store(h, pc, mem_addr, mem_wdata, mem_be);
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
