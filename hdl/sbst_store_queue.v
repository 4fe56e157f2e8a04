// sbst_store_queue: pairs the stores of a core that writes memory before its
// retire stage (in MEM, say) with their retire, for sbst_commit_log and
// sbst_lockstep, whose mem_* ports want a store in the cycle it retires.
//
// MEM side: st_valid high for one cycle per store the memory took (not for
// one the bus refused: that store takes an exception and never retires),
// with the address the core computed and the bus's be and wdata (the data
// in its byte lanes, as on sbst_memsys's d_wdata). The queue keeps the
// address, the lanes and the bytes stored moved down to bit 0 (the whole
// word, the low 16 or 8 bits of a halfword or byte store, the low 24 of a
// three-byte swl or swr), as the commit log wants them.
// Retire side: ret_valid with ret_store high when the retiring instruction
// is a store (a flag the core carries along, or from the instruction word:
// ret_insn[31:29] == 3'b101). mem_we, mem_addr and mem_wdata show the oldest
// queued store in that cycle, and mem_be its byte lanes; connect them to the
// logger's and the checker's mem_* ports.
//
// Stores leave in the order they were queued, so any number of stages and
// stall cycles may stand between the two sides, up to DEPTH stores in
// flight. A retiring store with nothing queued, or a store queued when the
// queue is full, prints one line "sbst_store_queue: ..." (the pairing is
// wrong; the log will show it).
module sbst_store_queue #(
  parameter DEPTH_LOG2 = 2           // up to 2**DEPTH_LOG2 stores between the two sides; 1 or more
) (
  input  wire        clk,
  input  wire        rst,            // synchronous, active high: empty
  input  wire        st_valid,
  input  wire [31:0] st_addr,
  input  wire [3:0]  st_be,
  input  wire [31:0] st_wdata,
  input  wire        ret_valid,
  input  wire        ret_store,
  output wire        mem_we,
  output wire [31:0] mem_addr,
  output wire [31:0] mem_wdata,
  output wire [3:0]  mem_be
);
  localparam DEPTH = 1 << DEPTH_LOG2;
  reg [31:0] q_addr [0:DEPTH-1];
  reg [31:0] q_data [0:DEPTH-1];
  reg [3:0]  q_be [0:DEPTH-1];
  reg [DEPTH_LOG2-1:0] head, tail;
  reg [DEPTH_LOG2:0]   count;

  // The value stored: the lanes be selects, moved down to bit 0.
  wire [31:0] lanes = {{8{st_be[3]}}, {8{st_be[2]}}, {8{st_be[1]}}, {8{st_be[0]}}} & st_wdata;
  wire [31:0] value = st_be[0] ? lanes : st_be[1] ? lanes >> 8 : st_be[2] ? lanes >> 16 : lanes >> 24;

  wire pop  = ret_valid && ret_store && count != 0;
  wire push = st_valid && (count != DEPTH || pop);
  assign mem_we    = pop;
  assign mem_addr  = q_addr[head];
  assign mem_wdata = q_data[head];
  assign mem_be    = q_be[head];

  always @(posedge clk) begin
    if (rst) begin
      head <= 0; tail <= 0; count <= 0;
    end else begin
      if (push) begin
        q_addr[tail] <= st_addr;
        q_data[tail] <= value;
        q_be[tail] <= st_be;
        tail <= tail + 1'b1;
      end
      if (pop) head <= head + 1'b1;
      count <= count + {{DEPTH_LOG2{1'b0}}, push} - {{DEPTH_LOG2{1'b0}}, pop};
      if (ret_valid && ret_store && count == 0)
        $display("sbst_store_queue: a store retires with no store queued");
      if (st_valid && !push)
        $display("sbst_store_queue: a store at 0x%08h with %0d stores queued: the queue is full", st_addr, DEPTH);
    end
  end
endmodule
