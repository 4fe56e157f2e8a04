// sbst_ack_adapter: puts a core port that wants its answer one cycle after
// the request, marked by an acknowledge pulse, in front of one of the kit's
// same-cycle ports (sbst_memsys's instruction or data port, or sbst_board).
//
// The core raises req with we, be, addr and wdata. The kit's port does the
// access in that cycle (m_req high for it alone, a store at the clock edge
// that ends it); in the next cycle ack is high for one cycle with rdata and
// err. rdata and err then hold until the next answer.
//
// PIPELINED = 0 (a classic Wishbone master: stb = req): one access
// outstanding at a time. A core may drop req after one cycle or hold it,
// unchanged, until it sees ack: a request held through its ack cycle is the
// same request, so the access, and the board's log line, happen once. A req
// high in the cycle after an ack is the next request. A core that puts a
// different request (another addr, we, be or wdata) on the port in the ack
// cycle does not fit: the adapter says so, naming the cycle and the port,
// and stops the run with no verdict at once:
//   sbst_ack_adapter: sbst_tb.ibus: cycle 7: a new request (load 0xbfc00008) in the ack cycle of the last ...
//   sbst_ack_adapter: NO VERDICT: the core's bus does not fit this adapter
// (Verilator exits 2; Icarus 2 in a lock-step bench, whose VPI module sets
// vvp's status, and 1 otherwise).
//
// PIPELINED = 1: every cycle with req high is an access of its own, answered
// in the next cycle; a core that issues its next request in the ack cycle of
// the last (and one that keeps a request going back to back) fits, one that
// holds a request until its ack does not (it would be done twice).
//
// Loads are whole-word reads whatever be says; be matters for stores only.
module sbst_ack_adapter #(
  parameter PIPELINED = 0
) (
  input  wire        clk,
  input  wire        rst,            // synchronous, active high: no answer pending
  // the core's side
  input  wire        req,
  input  wire        we,
  input  wire [3:0]  be,
  input  wire [31:0] addr,
  input  wire [31:0] wdata,
  output reg         ack,            // the answer to the last request, for one cycle
  output reg  [31:0] rdata,
  output reg         err,            // with ack: the access was refused and did nothing
  // the kit's side: a same-cycle port
  output wire        m_req,
  output wire        m_we,
  output wire [3:0]  m_be,
  output wire [31:0] m_addr,
  output wire [31:0] m_wdata,
  input  wire [31:0] m_rdata,
  input  wire        m_err
);
  reg [68:0] last;                   // the request being answered: {we, be, addr, wdata}
  reg [63:0] cycle;
  reg        stopped;

  assign m_req   = PIPELINED != 0 ? req && !rst : req && !ack && !stopped;
  assign m_we    = we;
  assign m_be    = be;
  assign m_addr  = addr;
  assign m_wdata = wdata;

  initial stopped = 1'b0;

  always @(posedge clk) begin
    if (rst) begin
      ack <= 1'b0; err <= 1'b0; rdata <= 32'h0; cycle <= 64'd0;
    end else begin
      cycle <= cycle + 64'd1;
      ack <= m_req;
      err <= m_req && m_err;
      if (m_req) begin
        rdata <= m_rdata;
        last <= {we, be, addr, wdata};
      end
      if (PIPELINED == 0 && ack && req && !stopped && {we, be, addr, wdata} != last) begin
        stopped <= 1'b1;
        $display("sbst_ack_adapter: %m: cycle %0d: a new request (%0s 0x%08h) in the ack cycle of the last (%0s 0x%08h), while that one was still being answered; this adapter takes one access at a time: for a core that issues in the ack cycle use sbst_ack_adapter #(.PIPELINED(1))",
                 cycle, we ? "store" : "load", addr, last[68] ? "store" : "load", last[63:32]);
        $display("sbst_ack_adapter: NO VERDICT: the core's bus does not fit this adapter");
`ifdef VERILATOR
        $finish;
`elsif SBST_LOCKSTEP
        $sbst_exit(2);  // the lock-step bench's VPI module gives vvp the status
`else
        $fatal(0, "no verdict: exit status 2; vvp exits 1 for every status but 0");
`endif
      end
    end
  end

`ifdef VERILATOR
`ifndef SBST_EXIT_ZERO
  final if (stopped) $c("std::exit(2);");
`endif
`endif
endmodule
