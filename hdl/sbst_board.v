// sbst_board: the six board control registers of the boot image, as a bus
// slave on the 4 KiB page at 0xFFFFF000.
//
//   offset  register            access
//   0x000   indicator_mask_reg  output: 0x0000FFFF running/passed, 0 failed
//   0x004   indicator_a_reg     output: 1 running/passed, 2 failed
//   0x008   indicator_b_reg     output: 2 running, 1 passed, 2 failed
//   0x010   progress_reg        output: (test number << 24) | tests passed so far
//   0xFF0   done_reg            output: 0xFF when the run is over
//   0xFF4   skip_delay_reg      input: 0 pauses between tests, anything else skips
//
// Outputs hold the last word stored and read back as such; a store to
// skip_delay_reg is accepted and changes nothing. A load from one of these
// six offsets is a whole-word read whatever be says (cores drive 4'b1111,
// 4'b0000 or their write strobes on loads); a store must be a whole word
// (be == 4'b1111). Anything else in the page gets err and changes nothing.
//
// What skip_delay_reg reads: the parameter SKIP_DELAY, or +skip_delay=HEX
// on the simulator's command line.
//
// Every answered access prints one line (LOG = 1), in the order they happen:
//   sbst_board: store progress_reg 0xfffff010 0x01000001 cycle 2063
//   sbst_board: load skip_delay_reg 0xfffffff4 0x00000001 cycle 2078
// and a refused one:
//   sbst_board: error store 0xfffff00c 0x00000000 cycle 99
//
// Timing: the slave answers (rdata, err) in the cycle of the request and
// does a store at the clock edge that ends that cycle. Each cycle with sel
// high is one access.
module sbst_board #(
  parameter [31:0] SKIP_DELAY = 32'h00000001,
  parameter        LOG = 1
) (
  input  wire        clk,
  input  wire        rst,            // synchronous, active high: outputs to 0
  input  wire        sel,            // an access to the board page this cycle
  input  wire        we,             // 1 store, 0 load
  input  wire [3:0]  be,             // byte lanes of a store: only 4'b1111 is answered
  input  wire [11:0] offset,         // byte offset in the page
  input  wire [31:0] wdata,
  output reg  [31:0] rdata,
  output wire        err,

  output reg  [31:0] indicator_mask,
  output reg  [31:0] indicator_a,
  output reg  [31:0] indicator_b,
  output reg  [31:0] progress,
  output reg  [31:0] done,
  output reg  [4:0]  written,        // ever stored: {done, progress, b, a, mask}
  output reg  [31:0] skip_delay      // what skip_delay_reg reads
);
  localparam [11:0] O_MASK = 12'h000, O_A = 12'h004, O_B = 12'h008, O_PROGRESS = 12'h010,
                    O_DONE = 12'hFF0, O_SKIP = 12'hFF4;

  reg [63:0] cycle;
  reg        known;

  initial begin
    skip_delay = SKIP_DELAY;
    if ($value$plusargs("skip_delay=%h", skip_delay)) begin end
  end

  always @(*) begin
    known = 1'b1;
    case (offset)
      O_MASK:     rdata = indicator_mask;
      O_A:        rdata = indicator_a;
      O_B:        rdata = indicator_b;
      O_PROGRESS: rdata = progress;
      O_DONE:     rdata = done;
      O_SKIP:     rdata = skip_delay;
      default:    begin rdata = 32'h0; known = 1'b0; end
    endcase
  end
  assign err = sel && (!known || (we && be != 4'b1111));

  // Name of the register at the access's offset, for the log.
  function [8*18-1:0] name;
    input [11:0] o;
    case (o)
      O_MASK:     name = "indicator_mask_reg";
      O_A:        name = "indicator_a_reg";
      O_B:        name = "indicator_b_reg";
      O_PROGRESS: name = "progress_reg";
      O_DONE:     name = "done_reg";
      O_SKIP:     name = "skip_delay_reg";
      default:    name = "?";
    endcase
  endfunction

  always @(posedge clk) begin
    if (rst) begin
      indicator_mask <= 32'h0; indicator_a <= 32'h0; indicator_b <= 32'h0;
      progress <= 32'h0; done <= 32'h0; written <= 5'b0;
      cycle <= 64'd0;
    end else begin
      cycle <= cycle + 64'd1;
      if (sel && err) begin
        if (LOG) $display("sbst_board: error %0s 0x%08h 0x%08h cycle %0d", we ? "store" : "load",
                          {20'hFFFFF, offset}, wdata, cycle);
      end else if (sel) begin
        if (we) begin
          case (offset)
            O_MASK:     begin indicator_mask <= wdata; written[0] <= 1'b1; end
            O_A:        begin indicator_a <= wdata; written[1] <= 1'b1; end
            O_B:        begin indicator_b <= wdata; written[2] <= 1'b1; end
            O_PROGRESS: begin progress <= wdata; written[3] <= 1'b1; end
            O_DONE:     begin done <= wdata; written[4] <= 1'b1; end
            default:    begin end   // skip_delay_reg is an input
          endcase
        end
        if (LOG) $display("sbst_board: %0s %0s 0x%08h 0x%08h cycle %0d", we ? "store" : "load", name(offset),
                          {20'hFFFFF, offset}, we ? wdata : rdata, cycle);
      end
    end
  end
endmodule
