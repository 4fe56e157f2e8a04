// sbst_retire_shadow: rebuilds a retire port for a core that does not carry
// what the commit log and the lock-step checker need (valid, PC, the
// instruction word) as far as its writeback: a shadow of its pipeline, a
// queue of the instructions between the stage where the core still has them
// and the one where they retire, in program order.
//
//   issue   an instruction enters the shadowed part of the pipeline this
//           cycle, with in_pc and in_insn (the stage that still has them:
//           decode, say, or the fetch answer of a multi-cycle core)
//   retire  the oldest instruction in the shadow leaves the pipeline this
//           cycle (the core's writeback; its register write, if any, is on
//           the core's write port in the same cycle)
//   flush   every instruction in the shadow is squashed this cycle (an
//           exception, a mispredict): none of them retires; an issue in
//           the same cycle is kept, being younger than the flush
//
// out_valid is retire with an instruction in the shadow; out_pc, out_insn
// and out_store (a store: sb, sh, sw, swl, swr) are that instruction's. DEPTH
// is the most instructions the shadowed stages hold at once (a five-stage
// pipeline shadowed from decode: 4; a multi-cycle core: 1), up to 16.
// Issuing into a full shadow, or retiring from an empty one, is the core not
// being what DEPTH and the hook-up say: the module says so once.
module sbst_retire_shadow #(
  parameter DEPTH = 4
) (
  input  wire        clk,
  input  wire        rst,            // synchronous, active high: the shadow empty
  input  wire        issue,
  input  wire [31:0] in_pc,
  input  wire [31:0] in_insn,
  input  wire        retire,
  input  wire        flush,
  output wire        out_valid,
  output wire [31:0] out_pc,
  output wire [31:0] out_insn,
  output wire        out_store
);
  reg [31:0] pcs [0:15];
  reg [31:0] insns [0:15];
  reg [4:0]  count;
  reg [3:0]  head, tail;
  reg        told = 1'b0;

  wire pop = retire && count != 5'd0 && !flush;
  assign out_valid = pop;
  assign out_pc    = pcs[head];
  assign out_insn  = insns[head];
  assign out_store = out_insn[31:29] == 3'b101;

  always @(posedge clk) begin
    if (rst) begin
      count <= 5'd0; head <= 4'd0; tail <= 4'd0;
    end else begin
      if (!told && ((issue && !flush && !pop && count == DEPTH) || (retire && !flush && count == 5'd0))) begin
        told <= 1'b1;
        $display("sbst_retire_shadow: %m: %0s with %0d of DEPTH %0d instructions in the shadow: check DEPTH and what drives issue, retire and flush",
                 issue && count == DEPTH ? "an issue" : "a retire", count, DEPTH);
      end
      if (issue) begin
        pcs[tail] <= in_pc; insns[tail] <= in_insn;
        tail <= tail + 4'd1;
      end
      if (flush) begin
        head <= tail;
        count <= {4'd0, issue};
      end else begin
        if (pop) head <= head + 4'd1;
        count <= count + {4'd0, issue} - {4'd0, pop};
      end
    end
  end
endmodule
