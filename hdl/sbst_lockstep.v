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
// and raises `mismatch`. A commit whose enable (valid, rd_we, mem_we), PC,
// register number, value or store address holds an x or z bit is a mismatch
// too, never dropped nor read as 0:
//   sbst_lockstep: mismatch at cycle 812 after 203 agreeing commits
//   unknown bits in the commit at pc 0xbfc00520: rd_wdata 0000000x
//   diagnosis  unknown-value: the core's commit holds x or z bits in rd_wdata ...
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

  // The first field of a commit that holds an x or z bit, "" for none. Only
  // what the commit uses counts: the register fields of a register write,
  // the store fields of a store.
  function [8*9-1:0] unknown_field;
    input unused;
    begin
      unknown_field = "";
      if (^valid === 1'bx) unknown_field = "valid";
      else if (valid) begin
        if (^pc === 1'bx) unknown_field = "pc";
        else if (^rd_we === 1'bx) unknown_field = "rd_we";
        else if (^mem_we === 1'bx) unknown_field = "mem_we";
        else if (rd_we && ^rd_addr === 1'bx) unknown_field = "rd_addr";
        else if (rd_we && rd_addr != 5'd0 && ^rd_wdata === 1'bx) unknown_field = "rd_wdata";
        else if (mem_we && ^mem_addr === 1'bx) unknown_field = "mem_addr";
        else if (mem_we && ^mem_wdata === 1'bx) unknown_field = "mem_wdata";
      end
    end
  endfunction

  reg [8*9-1:0] unknown;
  always @(posedge clk) begin
    unknown = unknown_field(1'b0);
    if (unknown != "" && !mismatch && h != 0) begin
      mismatch <= 1'b1;
      $display("sbst_lockstep: mismatch at cycle %0d after %0d agreeing commits", cycle, $sbst_cosim_agreed(h));
      $display("unknown bits in the commit at pc 0x%h: valid %b rd_we %b rd_addr %h rd_wdata %h mem_we %b mem_addr %h mem_wdata %h",
               pc, valid, rd_we, rd_addr, rd_wdata, mem_we, mem_addr, mem_wdata);
      $display("diagnosis  unknown-value: the core's commit holds x or z bits in %0s: a signal left undriven or never reset reaches the retire port",
               unknown);
    end else if (valid && !mismatch && h != 0) begin
      r = 0;
      // No MIPS-I instruction both writes a register and stores.
      if (rd_we && rd_addr != 5'd0) r = $sbst_cosim_write(h, pc, rd_addr, rd_wdata);
      else if (mem_we) r = $sbst_cosim_store(h, pc, mem_addr, mem_wdata);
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
