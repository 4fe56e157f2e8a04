// m4_cpu: a multi-cycle MIPS-I integer core, written as a test input for the
// HDL kit in a style unlike its reference core's: one instruction at a time
// (fetch, execute, memory, writeback), valid/ready buses whose answer it
// takes in the cycle after ready (the address already moved on), reset
// active low, its own time scale, no retire port, and exceptions it does not
// report: a word it does not implement sends it to 0xBFC00380, and that is
// all.
//
// Implemented: lui addiu addu or slt slti sltiu sll lw sw beq bne j jal jr,
// each branch and jump followed by its delay slot.
//
// Single-bug variants (one `define each):
//   M4_BUG_SLT_UNSIGNED   slt compares as unsigned numbers
//   M4_BUG_JR_TRAPS       jr is not implemented: it sends the core to the vector
`timescale 1ns/1ps
module m4_cpu (
  input  wire        clk,
  input  wire        rst_n,
  output reg         imem_valid,
  output reg  [31:0] imem_addr,
  input  wire        imem_ready,
  input  wire [31:0] imem_rdata,
  output reg         dmem_valid,
  output reg         dmem_we,
  output reg  [3:0]  dmem_wstrb,
  output reg  [31:0] dmem_addr,
  output reg  [31:0] dmem_wdata,
  input  wire        dmem_ready,
  input  wire [31:0] dmem_rdata
);
  localparam [2:0] S_FETCH = 3'd0, S_FETCHED = 3'd1, S_EXEC = 3'd2, S_MEM = 3'd3, S_MEMDONE = 3'd4,
                   S_WB = 3'd5;
  reg [2:0]  state;
  reg [31:0] pc, npc, ir, result, target;
  reg        taken;
  reg [31:0] regs [1:31];

  wire [5:0]  op = ir[31:26], fn = ir[5:0];
  wire [4:0]  rs = ir[25:21], rt = ir[20:16], rd = ir[15:11], sa = ir[10:6];
  wire [31:0] simm = {{16{ir[15]}}, ir[15:0]};
  wire [31:0] a = rs == 5'd0 ? 32'd0 : regs[rs];
  wire [31:0] b = rt == 5'd0 ? 32'd0 : regs[rt];
  wire        special = op == 6'o00;
  wire        is_lw = op == 6'o43, is_sw = op == 6'o53;
`ifdef M4_BUG_SLT_UNSIGNED
  wire        lt = a < b;
`else
  wire        lt = $signed(a) < $signed(b);
`endif
`ifdef M4_BUG_JR_TRAPS
  wire        jr_ok = 1'b0;
`else
  wire        jr_ok = 1'b1;
`endif
  wire known = special ? (fn == 6'o00 || (fn == 6'o10 && jr_ok) || fn == 6'o41 || fn == 6'o45 || fn == 6'o52)
                       : (op == 6'o02 || op == 6'o03 || op == 6'o04 || op == 6'o05 || op == 6'o11 ||
                          op == 6'o12 || op == 6'o13 || op == 6'o17 || is_lw || is_sw);
  wire trap = state == S_EXEC && !known;

  // The register written at writeback and its value (none: 0).
  reg [4:0] dest;
  always @(*) begin
    dest = 5'd0;
    if (special && (fn == 6'o00 || fn == 6'o41 || fn == 6'o45 || fn == 6'o52)) dest = rd;
    else if (op == 6'o03) dest = 5'd31;
    else if (op == 6'o11 || op == 6'o12 || op == 6'o13 || op == 6'o17 || is_lw) dest = rt;
  end
  wire        rf_we = state == S_WB && dest != 5'd0;
  wire [31:0] rf_wd = result;

  always @(posedge clk) begin
    if (!rst_n) begin
      state <= S_FETCH; pc <= 32'hBFC00000; npc <= 32'hBFC00004;
      imem_valid <= 1'b0; dmem_valid <= 1'b0;
    end else begin
      case (state)
        S_FETCH: begin
          imem_valid <= !(imem_valid && imem_ready);
          imem_addr <= pc;
          if (imem_valid && imem_ready) state <= S_FETCHED;
        end
        S_FETCHED: begin
          // The answer is taken here, a cycle after ready, the bus already
          // on the next address.
          ir <= imem_rdata;
          imem_addr <= npc;
          state <= S_EXEC;
        end
        S_EXEC: begin
          taken <= 1'b0;
          target <= 32'h0;
          case (1'b1)
            trap: ;
            special && fn == 6'o00: result <= b << sa;
            special && fn == 6'o10: begin taken <= 1'b1; target <= a; end
            special && fn == 6'o41: result <= a + b;
            special && fn == 6'o45: result <= a | b;
            special && fn == 6'o52: result <= {31'd0, lt};
            op == 6'o02: begin taken <= 1'b1; target <= {npc[31:28], ir[25:0], 2'b00}; end
            op == 6'o03: begin taken <= 1'b1; target <= {npc[31:28], ir[25:0], 2'b00}; result <= pc + 32'd8; end
            op == 6'o04: begin taken <= a == b; target <= npc + {simm[29:0], 2'b00}; end
            op == 6'o05: begin taken <= a != b; target <= npc + {simm[29:0], 2'b00}; end
            op == 6'o11: result <= a + simm;
            op == 6'o12: result <= {31'd0, $signed(a) < $signed(simm)};
            op == 6'o13: result <= {31'd0, a < simm};
            op == 6'o17: result <= {ir[15:0], 16'h0};
            default: ;
          endcase
          if (trap) begin
            pc <= 32'hBFC00380; npc <= 32'hBFC00384; state <= S_FETCH;
          end else if (is_lw || is_sw) begin
            dmem_valid <= 1'b1; dmem_we <= is_sw; dmem_wstrb <= is_sw ? 4'b1111 : 4'b0000;
            dmem_addr <= a + simm; dmem_wdata <= b;
            state <= S_MEM;
          end else state <= S_WB;
        end
        S_MEM: if (dmem_ready) begin dmem_valid <= 1'b0; state <= S_MEMDONE; end
        S_MEMDONE: begin
          if (is_lw) result <= dmem_rdata;
          state <= S_WB;
        end
        default: begin  // S_WB
          if (rf_we) regs[dest] <= rf_wd;
          pc <= npc;
          npc <= taken ? target : npc + 32'd4;
          state <= S_FETCH;
        end
      endcase
    end
  end
endmodule
