// p5_cpu: a small MIPS-I integer pipeline, written as a test input for the
// HDL kit: a core that is not the kit's own, with its own memory port.
//
//   IF -> ID -> EX -> MEM -> WB, one instruction per step, no forwarding, no
//   interlocks. The register file is written at the end of WB's step and read
//   in ID, so a result is seen by the fourth instruction after its producer.
//   Branches and jumps are decided in ID; the word after them (the delay slot)
//   always runs.
//
// Memory port (both buses alike): the core raises *_req for one cycle with the
// address (and, for data, wr/sel/wdata); the memory answers in the next cycle
// with *_ack, *_rdata and *_fault. A step of the pipeline is two cycles: the
// request cycle and the answer cycle, at whose end every stage advances.
//
// Implemented: lui addiu addu or slt slti sltiu sll lw sw beq bne j jal jr.
// Any other word, a fetch fault or a data fault vectors to 0xBFC00380 and
// squashes everything younger.
//
// Single-bug variants (one `define each), for the tests of the debugging flow:
//   P5_BUG_SLT_UNSIGNED    slt compares as unsigned numbers
//   P5_BUG_BEQ_ALWAYS      beq branches whatever its operands
//   P5_BUG_BNE_NEVER       bne never branches
//   P5_BUG_SLOT_SQUASH     a taken branch or jump kills the word behind it (its delay slot)
//   P5_BUG_JAL_NO_LINK     jal does not write $ra
//   P5_BUG_ST_ADDR_BIT2    store addresses lose bit 2 on their way to the bus
//   P5_BUG_SLL_ROTATE      the shifter wraps around: sll rotates
//   P5_BUG_ADDIU_ZEXT      addiu zero-extends its immediate
//   P5_BUG_SLOT_STORE_LOST a store in a delay slot is dropped (the branch's flush reaches its write enable)
//   P5_BUG_LOAD_STALE      lw returns the word the previous load read (the load data register is read before it is loaded)
//   P5_BUG_BRANCH_FROM_PC  beq/bne targets are counted from the branch, not from its delay slot
//   P5_BUG_STORE_BEHIND_STORE a store right behind another is dropped (it waits for a write ack it has had)
//   P5_BUG_T3_LATE         writes to $t3 ($11) reach the register file a step late (a second write port, registered)
//   P5_BUG_SLTIU_X         sltiu decodes to no ALU operation, whose result is left unknown (x)
module p5_cpu (
  input  wire        clk,
  input  wire        reset,          // synchronous, active high
  // instruction bus
  output wire        ibus_req,
  output wire [31:0] ibus_addr,
  input  wire        ibus_ack,
  input  wire [31:0] ibus_rdata,
  input  wire        ibus_fault,
  // data bus
  output wire        dbus_req,
  output wire        dbus_wr,
  output wire [3:0]  dbus_sel,
  output wire [31:0] dbus_addr,
  output wire [31:0] dbus_wdata,
  input  wire        dbus_ack,
  input  wire [31:0] dbus_rdata,
  input  wire        dbus_fault,
  // writeback, for the testbench's trace
  output wire        wb_fire,        // an instruction leaves WB at the end of this cycle
  output wire [31:0] wb_pc,
  output wire        wb_wen,
  output wire [4:0]  wb_dst,
  output wire [31:0] wb_val,
  output wire        wb_store,       // it is a store (made in MEM, a step or more before)
  output wire        trap            // a trap redirects fetch at the end of this cycle
);
  localparam [31:0] RESET_PC = 32'hBFC00000;
  localparam [31:0] TRAP_PC  = 32'hBFC00380;

  localparam [5:0] OP_SPECIAL = 6'o00, OP_J = 6'o02, OP_JAL = 6'o03, OP_BEQ = 6'o04, OP_BNE = 6'o05,
                   OP_ADDIU = 6'o11, OP_SLTI = 6'o12, OP_SLTIU = 6'o13,
                   OP_LUI = 6'o17, OP_LW = 6'o43, OP_SW = 6'o53;
  localparam [5:0] FN_SLL = 6'o00, FN_JR = 6'o10, FN_ADDU = 6'o41, FN_OR = 6'o45, FN_SLT = 6'o52;

  // ALU operations carried from ID to EX
  localparam [2:0] ALU_ADD = 3'd0, ALU_OR = 3'd1, ALU_SLT = 3'd2, ALU_SLTU = 3'd3, ALU_SLL = 3'd4,
                   ALU_LUI = 3'd5, ALU_LINK = 3'd6;

  // ------------------------------------------------------------ step control
  // phase 0: requests go out; phase 1: the answers are in, everything advances.
  reg phase;
  wire step;

  // ------------------------------------------------------------ state
  reg  [31:0] fetch_pc;

  reg         if_id_v;   reg [31:0] if_id_pc, if_id_ir; reg if_id_bad;
  reg         if_id_slot;  // IF/ID holds the delay slot of the transfer ID held before
  reg         id_ex_v;   reg [31:0] id_ex_pc, id_ex_a, id_ex_b, id_ex_imm;
  reg  [2:0]  id_ex_alu; reg id_ex_useimm, id_ex_wen, id_ex_ld, id_ex_st, id_ex_slot; reg [4:0] id_ex_dst;
  reg         ex_mem_v;  reg [31:0] ex_mem_pc, ex_mem_res, ex_mem_sdata;
  reg         ex_mem_wen, ex_mem_ld, ex_mem_st, ex_mem_slot; reg [4:0] ex_mem_dst;
  reg         mem_wb_v;  reg [31:0] mem_wb_pc, mem_wb_val; reg mem_wb_wen, mem_wb_st; reg [4:0] mem_wb_dst;

  reg  [31:0] gpr [0:31];
  reg  [31:0] load_q;    // the last word the data bus returned for a load

  // ------------------------------------------------------------ ID: decode
  wire [5:0]  op    = if_id_ir[31:26];
  wire [4:0]  rs    = if_id_ir[25:21];
  wire [4:0]  rt    = if_id_ir[20:16];
  wire [4:0]  rd    = if_id_ir[15:11];
  wire [4:0]  sa    = if_id_ir[10:6];
  wire [5:0]  fn    = if_id_ir[5:0];
  wire [15:0] imm16 = if_id_ir[15:0];
  wire [31:0] simm  = {{16{imm16[15]}}, imm16};
  wire [31:0] zimm  = {16'h0000, imm16};

  wire [31:0] rs_val = (rs == 5'd0) ? 32'h0 : gpr[rs];
  wire [31:0] rt_val = (rt == 5'd0) ? 32'h0 : gpr[rt];

  wire is_special = op == OP_SPECIAL;
  wire d_sll   = is_special && fn == FN_SLL;
  wire d_jr    = is_special && fn == FN_JR;
  wire d_addu  = is_special && fn == FN_ADDU;
  wire d_or    = is_special && fn == FN_OR;
  wire d_slt   = is_special && fn == FN_SLT;
  wire d_j     = op == OP_J;
  wire d_jal   = op == OP_JAL;
  wire d_beq   = op == OP_BEQ;
  wire d_bne   = op == OP_BNE;
  wire d_addiu = op == OP_ADDIU;
  wire d_slti  = op == OP_SLTI;
  wire d_sltiu = op == OP_SLTIU;
  wire d_lui   = op == OP_LUI;
  wire d_lw    = op == OP_LW;
  wire d_sw    = op == OP_SW;
  wire d_known = d_sll | d_jr | d_addu | d_or | d_slt | d_j | d_jal | d_beq | d_bne |
                 d_addiu | d_slti | d_sltiu | d_lui | d_lw | d_sw;

  // branch decision
  wire same = rs_val == rt_val;
`ifdef P5_BUG_BEQ_ALWAYS
  wire beq_go = 1'b1;
`else
  wire beq_go = same;
`endif
`ifdef P5_BUG_BNE_NEVER
  wire bne_go = 1'b0;
`else
  wire bne_go = !same;
`endif
  wire [31:0] slot_pc = if_id_pc + 32'd4;
`ifdef P5_BUG_BRANCH_FROM_PC
  wire [31:0] br_base = if_id_pc;
`else
  wire [31:0] br_base = slot_pc;
`endif
  wire [31:0] br_target = br_base + {simm[29:0], 2'b00};
  wire [31:0] jmp_target = {slot_pc[31:28], if_id_ir[25:0], 2'b00};
  wire        redirect = if_id_v && !if_id_bad && ((d_beq && beq_go) || (d_bne && bne_go) || d_j || d_jal || d_jr);
  wire [31:0] redirect_pc = (d_j || d_jal) ? jmp_target : d_jr ? rs_val : br_target;
  wire        is_transfer = d_beq || d_bne || d_j || d_jal || d_jr;

  // the ID stage's exception: a word the core does not implement, or a fetch fault
  wire id_trap = if_id_v && (if_id_bad || !d_known);

  // ID -> EX control
  reg  [2:0]  c_alu;
  reg         c_useimm, c_wen;
  reg  [4:0]  c_dst;
  reg  [31:0] c_imm;
  always @(*) begin
    c_alu = ALU_ADD; c_useimm = 1'b0; c_wen = 1'b0; c_dst = rd; c_imm = simm;
    if (d_addu)  begin c_alu = ALU_ADD;  c_wen = 1'b1; end
    if (d_or)    begin c_alu = ALU_OR;   c_wen = 1'b1; end
`ifdef P5_BUG_SLT_UNSIGNED
    if (d_slt)   begin c_alu = ALU_SLTU; c_wen = 1'b1; end
`else
    if (d_slt)   begin c_alu = ALU_SLT;  c_wen = 1'b1; end
`endif
    if (d_sll)   begin c_alu = ALU_SLL;  c_wen = 1'b1; c_imm = {27'd0, sa}; c_useimm = 1'b1; end
`ifdef P5_BUG_ADDIU_ZEXT
    if (d_addiu) begin c_alu = ALU_ADD;  c_wen = 1'b1; c_dst = rt; c_useimm = 1'b1; c_imm = zimm; end
`else
    if (d_addiu) begin c_alu = ALU_ADD;  c_wen = 1'b1; c_dst = rt; c_useimm = 1'b1; end
`endif
    if (d_slti)  begin c_alu = ALU_SLT;  c_wen = 1'b1; c_dst = rt; c_useimm = 1'b1; end
`ifdef P5_BUG_SLTIU_X
    if (d_sltiu) begin c_alu = 3'd7;     c_wen = 1'b1; c_dst = rt; c_useimm = 1'b1; end
`else
    if (d_sltiu) begin c_alu = ALU_SLTU; c_wen = 1'b1; c_dst = rt; c_useimm = 1'b1; end
`endif
    if (d_lui)   begin c_alu = ALU_LUI;  c_wen = 1'b1; c_dst = rt; c_useimm = 1'b1; c_imm = zimm; end
    if (d_lw)    begin c_alu = ALU_ADD;  c_wen = 1'b1; c_dst = rt; c_useimm = 1'b1; end
    if (d_sw)    begin c_alu = ALU_ADD;  c_useimm = 1'b1; end
`ifdef P5_BUG_JAL_NO_LINK
    if (d_jal)   begin c_alu = ALU_LINK; c_dst = 5'd31; end
`else
    if (d_jal)   begin c_alu = ALU_LINK; c_wen = 1'b1; c_dst = 5'd31; end
`endif
  end

  // ------------------------------------------------------------ EX: the ALU
  wire [31:0] alu_x = id_ex_a;
  wire [31:0] alu_y = id_ex_useimm ? id_ex_imm : id_ex_b;
  reg  [31:0] alu_out;
  always @(*) begin
    case (id_ex_alu)
      ALU_ADD:  alu_out = alu_x + alu_y;
      ALU_OR:   alu_out = alu_x | alu_y;
      ALU_SLT:  alu_out = {31'd0, $signed(alu_x) < $signed(alu_y)};
      ALU_SLTU: alu_out = {31'd0, alu_x < alu_y};
`ifdef P5_BUG_SLL_ROTATE
      ALU_SLL:  alu_out = (id_ex_b << id_ex_imm[4:0]) | (id_ex_b >> (6'd32 - {1'b0, id_ex_imm[4:0]}));
`else
      ALU_SLL:  alu_out = id_ex_b << id_ex_imm[4:0];
`endif
      ALU_LUI:  alu_out = {id_ex_imm[15:0], 16'h0000};
      ALU_LINK: alu_out = id_ex_pc + 32'd8;
`ifdef P5_BUG_SLTIU_X
      default:  alu_out = 32'bx;
`else
      default:  alu_out = 32'h0;
`endif
    endcase
  end

  // ------------------------------------------------------------ MEM
  wire mem_busy = ex_mem_v && (ex_mem_ld || ex_mem_st);
  wire mem_trap = mem_busy && dbus_ack && dbus_fault;

  assign step = phase == 1'b1 && ibus_ack && (!mem_busy || dbus_ack);
  // the requests of a step go out in its first cycle
  assign ibus_req   = phase == 1'b0 && !reset;
  assign ibus_addr  = fetch_pc;
  assign dbus_req   = phase == 1'b0 && !reset && mem_busy;
`ifdef P5_BUG_SLOT_STORE_LOST
  assign dbus_wr    = ex_mem_st && !ex_mem_slot;
`elsif P5_BUG_STORE_BEHIND_STORE
  assign dbus_wr    = ex_mem_st && !(mem_wb_v && mem_wb_st);
`else
  assign dbus_wr    = ex_mem_st;
`endif
  assign dbus_sel   = ex_mem_st ? 4'b1111 : 4'b0000;
`ifdef P5_BUG_ST_ADDR_BIT2
  assign dbus_addr  = ex_mem_st ? {ex_mem_res[31:3], 1'b0, ex_mem_res[1:0]} : ex_mem_res;
`else
  assign dbus_addr  = ex_mem_res;
`endif
  assign dbus_wdata = ex_mem_sdata;
`ifdef P5_BUG_LOAD_STALE
  wire [31:0] load_word = load_q;
`else
  wire [31:0] load_word = dbus_rdata;
`endif

  // ------------------------------------------------------------ WB
  assign wb_fire = step && mem_wb_v;
  assign wb_pc   = mem_wb_pc;
  assign wb_wen  = mem_wb_wen;
  assign wb_dst  = mem_wb_dst;
  assign wb_val  = mem_wb_val;
  assign wb_store = mem_wb_st;
  assign trap    = step && (mem_trap || id_trap);

`ifdef P5_BUG_T3_LATE
  // $t3 goes through the second (registered) write port
  reg        late_v;
  reg [31:0] late_val;
`endif

  // ------------------------------------------------------------ the clocked part
  integer k;
  always @(posedge clk) begin
    if (reset) begin
      phase <= 1'b0;
      fetch_pc <= RESET_PC;
      if_id_v <= 1'b0; id_ex_v <= 1'b0; ex_mem_v <= 1'b0; mem_wb_v <= 1'b0; mem_wb_st <= 1'b0;
      if_id_bad <= 1'b0;
      if_id_slot <= 1'b0;
      load_q <= 32'h0;
      for (k = 0; k < 32; k = k + 1) gpr[k] <= 32'h0;
`ifdef P5_BUG_T3_LATE
      late_v <= 1'b0; late_val <= 32'h0;
`endif
    end else if (phase == 1'b0) begin
      phase <= 1'b1;
    end else begin
      if (step) begin
        phase <= 1'b0;
        if (mem_busy && ex_mem_ld) load_q <= dbus_rdata;
        // WB: the register file
`ifdef P5_BUG_T3_LATE
        late_v <= 1'b0;
        if (late_v) gpr[11] <= late_val;
        if (mem_wb_v && mem_wb_wen && mem_wb_dst == 5'd11) begin
          late_v <= 1'b1; late_val <= mem_wb_val;
        end else
`endif
        if (mem_wb_v && mem_wb_wen && mem_wb_dst != 5'd0) gpr[mem_wb_dst] <= mem_wb_val;

        // MEM -> WB
        mem_wb_v   <= ex_mem_v && !mem_trap;
        mem_wb_pc  <= ex_mem_pc;
        mem_wb_wen <= ex_mem_wen;
        mem_wb_st  <= ex_mem_st;
        mem_wb_dst <= ex_mem_dst;
        mem_wb_val <= ex_mem_ld ? load_word : ex_mem_res;

        // EX -> MEM
        ex_mem_v     <= id_ex_v && !mem_trap;
        ex_mem_pc    <= id_ex_pc;
        ex_mem_res   <= alu_out;
        ex_mem_sdata <= id_ex_b;
        ex_mem_wen   <= id_ex_wen;
        ex_mem_dst   <= id_ex_dst;
        ex_mem_ld    <= id_ex_ld;
        ex_mem_st    <= id_ex_st;
        ex_mem_slot  <= id_ex_slot;

        // ID -> EX
        id_ex_v      <= if_id_v && !id_trap && !mem_trap;
        id_ex_pc     <= if_id_pc;
        id_ex_a      <= rs_val;
        id_ex_b      <= rt_val;
        id_ex_imm    <= c_imm;
        id_ex_alu    <= c_alu;
        id_ex_useimm <= c_useimm;
        id_ex_wen    <= c_wen;
        id_ex_dst    <= c_dst;
        id_ex_ld     <= d_lw;
        id_ex_st     <= d_sw;
        // the word just fetched is a delay slot when ID holds a transfer
        id_ex_slot   <= if_id_slot;

        // IF -> ID, and the next fetch
        if (mem_trap || id_trap) begin
          if_id_v  <= 1'b0;
          fetch_pc <= TRAP_PC;
        end else begin
`ifdef P5_BUG_SLOT_SQUASH
          if_id_v  <= !redirect;
`else
          if_id_v  <= 1'b1;
`endif
          if_id_pc  <= fetch_pc;
          if_id_ir  <= ibus_rdata;
          if_id_bad <= ibus_fault;
          fetch_pc  <= redirect ? redirect_pc : fetch_pc + 32'd4;
        end
        if_id_slot <= if_id_v && is_transfer;
      end
    end
  end

endmodule
