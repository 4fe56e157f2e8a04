// sbst_store_queue: pairs the stores of a core that writes memory before its
// retire stage (in MEM, say) with their retire, for sbst_commit_log and
// sbst_lockstep, whose mem_* ports want a store in the cycle it retires.
//
// MEM side: st_valid high for one cycle per store the memory took (not for
// one the bus refused: that store takes an exception and never retires),
// with the address the core computed and the bus's be and wdata (the data
// in its byte lanes, as on sbst_memsys's d_wdata). The queue keeps the
// address and the value stored (the whole word, or the low 16 or 8 bits of
// a halfword or byte store, as the commit log wants them).
// Retire side: ret_valid with ret_store high when the retiring instruction
// is a store (a flag the core carries along, or from the instruction word:
// ret_insn[31:29] == 3'b101). mem_we, mem_addr and mem_wdata show the oldest
// queued store in that cycle; connect them to the logger's mem_* ports.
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
  output wire [31:0] mem_wdata
);
  localparam DEPTH = 1 << DEPTH_LOG2;
  reg [31:0] q_addr [0:DEPTH-1];
  reg [31:0] q_data [0:DEPTH-1];
  reg [DEPTH_LOG2-1:0] head, tail;
  reg [DEPTH_LOG2:0]   count;

  // The value stored: the lanes be selects, moved down to bit 0.
  reg [31:0] value;
  always @(*) begin
    case (st_be)
      4'b0001: value = {24'h0, st_wdata[7:0]};
      4'b0010: value = {24'h0, st_wdata[15:8]};
      4'b0100: value = {24'h0, st_wdata[23:16]};
      4'b1000: value = {24'h0, st_wdata[31:24]};
      4'b0011: value = {16'h0, st_wdata[15:0]};
      4'b1100: value = {16'h0, st_wdata[31:16]};
      default: value = st_wdata;
    endcase
  end

  wire pop  = ret_valid && ret_store && count != 0;
  wire push = st_valid && (count != DEPTH || pop);
  assign mem_we    = pop;
  assign mem_addr  = q_addr[head];
  assign mem_wdata = q_data[head];

  always @(posedge clk) begin
    if (rst) begin
      head <= 0; tail <= 0; count <= 0;
    end else begin
      if (push) begin
        q_addr[tail] <= st_addr;
        q_data[tail] <= value;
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
