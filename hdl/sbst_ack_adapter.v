// sbst_ack_adapter: puts a core port that wants its answer one cycle after
// the request, marked by an acknowledge pulse, in front of one of the kit's
// same-cycle ports (sbst_memsys's instruction or data port, or sbst_board).
//
// The core raises req with we, be, addr and wdata. The kit's port does the
// access in that cycle (m_req high for it alone, a store at the clock edge
// that ends it); in the next cycle ack is high for one cycle with rdata and
// err. A core may drop req after one cycle or hold it, unchanged, until it
// sees ack: a request held through its ack cycle is the same request, so
// the access, and the board's log line, happen once. A req high in the
// cycle after an ack is the next request. So a core that keeps one access
// outstanding at a time fits (a classic Wishbone master: stb = req); one that
// issues a new request in the cycle of the previous one's ack does not.
//
// Loads are whole-word reads whatever be says; be matters for stores only.
module sbst_ack_adapter (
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
  assign m_req   = req && !ack;
  assign m_we    = we;
  assign m_be    = be;
  assign m_addr  = addr;
  assign m_wdata = wdata;

  always @(posedge clk) begin
    if (rst) begin
      ack <= 1'b0; err <= 1'b0; rdata <= 32'h0;
    end else begin
      ack <= m_req;
      err <= m_req && m_err;
      if (m_req) rdata <= m_rdata;
    end
  end
endmodule
