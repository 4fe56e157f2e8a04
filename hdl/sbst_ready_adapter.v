// sbst_ready_adapter: puts a core port with a valid/ready handshake in front
// of one of the kit's same-cycle ports (sbst_memsys's instruction or data
// port, or sbst_board).
//
// The core raises valid with we, be, addr and wdata and holds them,
// unchanged, until it sees ready. ready comes WAIT cycles after valid rose
// (0: in the same cycle), with rdata and err in that cycle: the handshake.
// The kit's port does the access in the handshake cycle only (m_req), so
// the board acts and logs once per request however long it was held. A
// valid high in the cycle after a handshake is the next request.
//
// rdata and err answer in the handshake cycle and hold, unchanged, until the
// next handshake: a core that takes its data in the ready cycle and one that
// registers ready and takes the data in the cycle after it (with valid
// dropped or a new request already on the port) both read the answer to
// their request. err is high in the handshake cycle alone when the access
// was refused (a core that takes its data a cycle late registers err with
// ready).
//
// Loads are whole-word reads whatever be says (a core that puts its write
// strobes on be, 0 on loads, is answered); be matters for stores only.
module sbst_ready_adapter #(
  parameter WAIT = 1                 // cycles of valid before ready, 0..255
) (
  input  wire        clk,
  input  wire        rst,            // synchronous, active high
  // the core's side
  input  wire        valid,
  input  wire        we,
  input  wire [3:0]  be,
  input  wire [31:0] addr,
  input  wire [31:0] wdata,
  output wire        ready,          // the handshake: rdata and err answer this cycle
  output wire [31:0] rdata,          // the last handshake's answer, from its cycle on
  output wire        err,            // with ready: the access was refused and did nothing
  // the kit's side: a same-cycle port
  output wire        m_req,
  output wire        m_we,
  output wire [3:0]  m_be,
  output wire [31:0] m_addr,
  output wire [31:0] m_wdata,
  input  wire [31:0] m_rdata,
  input  wire        m_err
);
  reg [7:0] waited;                  // cycles the current request has been held
  reg [31:0] held;                   // the last handshake's data

  assign ready   = valid && waited == WAIT[7:0];
  assign m_req   = ready;
  assign m_we    = we;
  assign m_be    = be;
  assign m_addr  = addr;
  assign m_wdata = wdata;
  assign rdata   = ready ? m_rdata : held;
  assign err     = ready && m_err;

  always @(posedge clk) begin
    if (rst || !valid || ready) waited <= 8'd0;
    else waited <= waited + 8'd1;
    if (rst) held <= 32'h0;
    else if (ready) held <= m_rdata;
  end
endmodule
