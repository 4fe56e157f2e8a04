// sbst_core: a small five-stage MIPS-I integer pipeline (IF ID EX MEM WB),
// little-endian, built the way the boot image expects its target to be:
//
//   - no forwarding and no interlocks: every register is read in ID from the
//     register file, which WB writes at the end of its cycle with no write-
//     through, so a write is seen by the fourth instruction after its writer
//     and not earlier (the first three read the old value);
//   - branches and jumps are decided in ID and always execute the one
//     instruction after them (the delay slot);
//   - precise exceptions, taken when the instruction reaches MEM, to the boot
//     exception vector 0xBFC00380 (Status.BEV is never cleared).
//
// Implemented: sll srl sra sllv srlv srav jr jalr syscall break add addu sub
// subu and or xor nor slt sltu, bltz bgez bltzal bgezal, j jal beq bne blez
// bgtz, addi addiu slti sltiu andi ori xori lui, lb lh lw lbu lhu sb sh sw.
// Everything else (HI/LO and multiply/divide, lwl/lwr/swl/swr, coprocessor
// instructions) raises Reserved Instruction.
//
// Exceptions: AdEL (misaligned fetch or load), AdES (misaligned store), IBE
// and DBE (the bus answered with an error), Sys, Bp, RI, Ov. EPC, Cause and
// BadVAddr are kept and shown on the exc_* ports; nothing reads them back.
//
// Buses: one instruction port and one data port, both answered in the cycle
// of the request (see sbst_memsys.v). The retire port shows each instruction
// leaving WB, in program order, for sbst_commit_log.
//
// Compile-time faults, for proving a test bench (each one alone):
//   SBST_BUG_SLT_UNSIGNED        slt compares unsigned
//   SBST_BUG_BNE_NEVER_TAKEN     bne never branches
//   SBST_BUG_SQUASH_TAKEN_SLOT   the delay slot of a taken branch or jump is squashed
//   SBST_BUG_JAL_NO_LINK         jal does not write $ra
//   SBST_BUG_LOAD_ADDR_BIT2      loads from kseg0/kseg1 ignore address bit 2
//   SBST_BUG_LATE_WRITEBACK      one more stage before WB: a reader needs five slots
//   SBST_BUG_BEQ_ALWAYS_TAKEN    beq branches whatever its operands
//   SBST_BUG_RAM_ADDR_BIT2       loads and stores to RAM ignore address bit 2
module sbst_core (
  input  wire        clk,
  input  wire        rst,          // synchronous, active high; the first fetch follows its release

  // Instruction port: i_rdata and i_err answer i_addr in the same cycle.
  output wire        i_req,
  output wire [31:0] i_addr,
  input  wire [31:0] i_rdata,
  input  wire        i_err,

  // Data port: d_rdata and d_err answer in the same cycle; a store is done
  // at the clock edge that ends the cycle (unless d_err). d_be selects byte
  // lanes (bit 0: bits 7..0); d_addr is the byte address.
  output wire        d_req,
  output wire        d_we,
  output wire [3:0]  d_be,
  output wire [31:0] d_addr,
  output wire [31:0] d_wdata,
  input  wire [31:0] d_rdata,
  input  wire        d_err,

  // Retire: one instruction leaving WB per cycle in which ret_valid is high.
  output wire        ret_valid,
  output wire [31:0] ret_pc,
  output wire [31:0] ret_insn,
  output wire        ret_rd_we,
  output wire [4:0]  ret_rd_addr,
  output wire [31:0] ret_rd_wdata,
  output wire        ret_mem_we,
  output wire [31:0] ret_mem_addr,
  output wire [31:0] ret_mem_wdata,

  // Exceptions: exc_taken is high for the one cycle in which an exception is
  // taken; the other ports hold the CP0 state it left.
  output wire        exc_taken,
  output wire [4:0]  exc_code,
  output wire [31:0] exc_epc,
  output wire        exc_bd,
  output wire [31:0] exc_badvaddr
);
  localparam [31:0] RESET_PC = 32'hBFC00000;
  localparam [31:0] EXC_PC   = 32'hBFC00380;

  localparam [4:0] EX_NONE = 5'd0, EX_ADEL = 5'd4, EX_ADES = 5'd5, EX_IBE = 5'd6, EX_DBE = 5'd7,
                   EX_SYS = 5'd8, EX_BP = 5'd9, EX_RI = 5'd10, EX_OV = 5'd12;

  // ALU operations
  localparam [3:0] A_ADD = 4'd0, A_SUB = 4'd1, A_AND = 4'd2, A_OR = 4'd3, A_XOR = 4'd4, A_NOR = 4'd5,
                   A_SLT = 4'd6, A_SLTU = 4'd7, A_SLL = 4'd8, A_SRL = 4'd9, A_SRA = 4'd10, A_LUI = 4'd11,
                   A_LINK = 4'd12;

  // ------------------------------------------------------------------ state
  reg [31:0] rf [0:31];
  reg [31:0] pc_f;

  // CP0
  reg [31:0] cp0_epc, cp0_badvaddr;
  reg [4:0]  cp0_code;
  reg        cp0_bd;

  // IF/ID
  reg        id_valid, id_bd;
  reg [31:0] id_pc, id_insn;
  reg [4:0]  id_exc;
  reg [31:0] id_badva;

  // ID/EX
  reg        ex_valid, ex_bd;
  reg [31:0] ex_pc, ex_insn;
  reg [4:0]  ex_exc;
  reg [31:0] ex_badva;
  reg [3:0]  ex_alu;
  reg [31:0] ex_a, ex_b, ex_st;       // ALU operands, store data
  reg [4:0]  ex_shamt;
  reg        ex_shv;                  // shift amount from ex_a (variable shifts)
  reg        ex_ovf;                  // trap on signed overflow
  reg        ex_we;
  reg [4:0]  ex_rd;
  reg        ex_load, ex_store, ex_lsu; // ex_lsu: unsigned load
  reg [1:0]  ex_size;                 // 0 byte, 1 halfword, 2 word

  // EX/MEM
  reg        mem_valid, mem_bd;
  reg [31:0] mem_pc, mem_insn;
  reg [4:0]  mem_exc;
  reg [31:0] mem_badva;
  reg [31:0] mem_res, mem_st;
  reg        mem_we;
  reg [4:0]  mem_rd;
  reg        mem_load, mem_store, mem_lsu;
  reg [1:0]  mem_size;

  // MEM/WB
  reg        wb_valid;
  reg [31:0] wb_pc, wb_insn, wb_data;
  reg        wb_we;
  reg [4:0]  wb_rd;
  reg        wb_store;
  reg [31:0] wb_maddr, wb_mdata;

  integer i;

  // ------------------------------------------------------------------ IF
  assign i_req  = !rst;
  assign i_addr = pc_f;
  wire       f_misaligned = pc_f[1:0] != 2'b00;
  wire [4:0] f_exc = f_misaligned ? EX_ADEL : i_err ? EX_IBE : EX_NONE;

  // ------------------------------------------------------------------ ID
  wire [5:0]  op    = id_insn[31:26];
  wire [4:0]  rs    = id_insn[25:21];
  wire [4:0]  rt    = id_insn[20:16];
  wire [4:0]  rd    = id_insn[15:11];
  wire [4:0]  sa    = id_insn[10:6];
  wire [5:0]  fn    = id_insn[5:0];
  wire [31:0] simm  = {{16{id_insn[15]}}, id_insn[15:0]};
  wire [31:0] zimm  = {16'h0000, id_insn[15:0]};

  // No bypass: the values the register file holds now.
  wire [31:0] rs_val = (rs == 5'd0) ? 32'h0 : rf[rs];
  wire [31:0] rt_val = (rt == 5'd0) ? 32'h0 : rf[rt];

  wire [31:0] id_pc4   = id_pc + 32'd4;
  wire [31:0] br_tgt   = id_pc4 + {simm[29:0], 2'b00};
  wire [31:0] j_tgt    = {id_pc4[31:28], id_insn[25:0], 2'b00};
  wire        rs_neg   = rs_val[31];
  wire        rs_zero  = rs_val == 32'h0;

  // Decoded instruction (combinational, latched into ID/EX)
  reg        dc_ok;             // a known instruction
  reg [4:0]  dc_exc;            // Sys, Bp
  reg [3:0]  dc_alu;
  reg        dc_imm;            // second operand is the immediate
  reg        dc_zext;           // ... zero-extended
  reg        dc_shv, dc_ovf, dc_we, dc_load, dc_store, dc_lsu;
  reg [1:0]  dc_size;
  reg [4:0]  dc_rd;
  reg        dc_branch;         // a branch or jump (its successor is a delay slot)
  reg        dc_taken;
  reg [31:0] dc_target;

  always @(*) begin
    dc_ok = 1'b1; dc_exc = EX_NONE; dc_alu = A_ADD; dc_imm = 1'b0; dc_zext = 1'b0; dc_shv = 1'b0;
    dc_ovf = 1'b0; dc_we = 1'b0; dc_load = 1'b0; dc_store = 1'b0; dc_lsu = 1'b0; dc_size = 2'd2;
    dc_rd = rd; dc_branch = 1'b0; dc_taken = 1'b0; dc_target = br_tgt;
    case (op)
      6'h00: begin
        dc_we = 1'b1;
        case (fn)
          6'h00: dc_alu = A_SLL;
          6'h02: dc_alu = A_SRL;
          6'h03: dc_alu = A_SRA;
          6'h04: begin dc_alu = A_SLL; dc_shv = 1'b1; end
          6'h06: begin dc_alu = A_SRL; dc_shv = 1'b1; end
          6'h07: begin dc_alu = A_SRA; dc_shv = 1'b1; end
          6'h08: begin dc_we = 1'b0; dc_branch = 1'b1; dc_taken = 1'b1; dc_target = rs_val; end       // jr
          6'h09: begin dc_alu = A_LINK; dc_branch = 1'b1; dc_taken = 1'b1; dc_target = rs_val; end   // jalr
          6'h0C: begin dc_we = 1'b0; dc_exc = EX_SYS; end
          6'h0D: begin dc_we = 1'b0; dc_exc = EX_BP; end
          6'h20: begin dc_alu = A_ADD; dc_ovf = 1'b1; end
          6'h21: dc_alu = A_ADD;
          6'h22: begin dc_alu = A_SUB; dc_ovf = 1'b1; end
          6'h23: dc_alu = A_SUB;
          6'h24: dc_alu = A_AND;
          6'h25: dc_alu = A_OR;
          6'h26: dc_alu = A_XOR;
          6'h27: dc_alu = A_NOR;
`ifdef SBST_BUG_SLT_UNSIGNED
          6'h2A: dc_alu = A_SLTU;
`else
          6'h2A: dc_alu = A_SLT;
`endif
          6'h2B: dc_alu = A_SLTU;
          default: begin dc_ok = 1'b0; dc_we = 1'b0; end
        endcase
      end
      6'h01: begin   // REGIMM: bltz bgez bltzal bgezal
        dc_branch = 1'b1;
        dc_rd = 5'd31;
        dc_alu = A_LINK;
        case (rt)
          5'h00: dc_taken = rs_neg;
          5'h01: dc_taken = !rs_neg;
          5'h10: begin dc_taken = rs_neg; dc_we = 1'b1; end
          5'h11: begin dc_taken = !rs_neg; dc_we = 1'b1; end
          default: begin dc_ok = 1'b0; dc_branch = 1'b0; end
        endcase
      end
      6'h02: begin dc_branch = 1'b1; dc_taken = 1'b1; dc_target = j_tgt; end                     // j
      6'h03: begin                                                                            // jal
        dc_branch = 1'b1; dc_taken = 1'b1; dc_target = j_tgt; dc_alu = A_LINK; dc_rd = 5'd31;
`ifdef SBST_BUG_JAL_NO_LINK
        dc_we = 1'b0;
`else
        dc_we = 1'b1;
`endif
      end
`ifdef SBST_BUG_BEQ_ALWAYS_TAKEN
      6'h04: begin dc_branch = 1'b1; dc_taken = 1'b1; end                                       // beq
`else
      6'h04: begin dc_branch = 1'b1; dc_taken = rs_val == rt_val; end                           // beq
`endif
`ifdef SBST_BUG_BNE_NEVER_TAKEN
      6'h05: begin dc_branch = 1'b1; dc_taken = 1'b0; end                                       // bne
`else
      6'h05: begin dc_branch = 1'b1; dc_taken = rs_val != rt_val; end                           // bne
`endif
      6'h06: begin dc_branch = 1'b1; dc_taken = rs_neg || rs_zero; end                          // blez
      6'h07: begin dc_branch = 1'b1; dc_taken = !rs_neg && !rs_zero; end                        // bgtz
      6'h08: begin dc_alu = A_ADD; dc_imm = 1'b1; dc_ovf = 1'b1; dc_we = 1'b1; dc_rd = rt; end     // addi
      6'h09: begin dc_alu = A_ADD; dc_imm = 1'b1; dc_we = 1'b1; dc_rd = rt; end                   // addiu
      6'h0A: begin dc_alu = A_SLT; dc_imm = 1'b1; dc_we = 1'b1; dc_rd = rt; end                   // slti
      6'h0B: begin dc_alu = A_SLTU; dc_imm = 1'b1; dc_we = 1'b1; dc_rd = rt; end                  // sltiu
      6'h0C: begin dc_alu = A_AND; dc_imm = 1'b1; dc_zext = 1'b1; dc_we = 1'b1; dc_rd = rt; end    // andi
      6'h0D: begin dc_alu = A_OR; dc_imm = 1'b1; dc_zext = 1'b1; dc_we = 1'b1; dc_rd = rt; end     // ori
      6'h0E: begin dc_alu = A_XOR; dc_imm = 1'b1; dc_zext = 1'b1; dc_we = 1'b1; dc_rd = rt; end    // xori
      6'h0F: begin dc_alu = A_LUI; dc_imm = 1'b1; dc_zext = 1'b1; dc_we = 1'b1; dc_rd = rt; end    // lui
      6'h20: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd0; dc_we = 1'b1; dc_rd = rt; end    // lb
      6'h21: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd1; dc_we = 1'b1; dc_rd = rt; end    // lh
      6'h23: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd2; dc_we = 1'b1; dc_rd = rt; end    // lw
      6'h24: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd0; dc_lsu = 1'b1; dc_we = 1'b1; dc_rd = rt; end // lbu
      6'h25: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd1; dc_lsu = 1'b1; dc_we = 1'b1; dc_rd = rt; end // lhu
      6'h28: begin dc_imm = 1'b1; dc_store = 1'b1; dc_size = 2'd0; end                           // sb
      6'h29: begin dc_imm = 1'b1; dc_store = 1'b1; dc_size = 2'd1; end                           // sh
      6'h2B: begin dc_imm = 1'b1; dc_store = 1'b1; dc_size = 2'd2; end                           // sw
      default: dc_ok = 1'b0;
    endcase
    if (!dc_ok) begin
      dc_exc = EX_RI; dc_we = 1'b0; dc_load = 1'b0; dc_store = 1'b0; dc_branch = 1'b0; dc_taken = 1'b0;
    end
  end

  // An instruction that arrived with a fetch exception does nothing but carry it.
  wire id_live     = id_valid && id_exc == EX_NONE;
  wire id_redirect = id_live && dc_taken;
  wire id_is_br    = id_live && dc_branch;

  // ------------------------------------------------------------------ EX
  wire [4:0]  ex_sh   = ex_shv ? ex_a[4:0] : ex_shamt;
  wire [31:0] ex_sum  = ex_a + ex_b;
  wire [31:0] ex_diff = ex_a - ex_b;
  reg  [31:0] ex_res;
  always @(*) begin
    case (ex_alu)
      A_ADD:  ex_res = ex_sum;
      A_SUB:  ex_res = ex_diff;
      A_AND:  ex_res = ex_a & ex_b;
      A_OR:   ex_res = ex_a | ex_b;
      A_XOR:  ex_res = ex_a ^ ex_b;
      A_NOR:  ex_res = ~(ex_a | ex_b);
      A_SLT:  ex_res = {31'h0, $signed(ex_a) < $signed(ex_b)};
      A_SLTU: ex_res = {31'h0, ex_a < ex_b};
      A_SLL:  ex_res = ex_b << ex_sh;
      A_SRL:  ex_res = ex_b >> ex_sh;
      A_SRA:  ex_res = $unsigned($signed(ex_b) >>> ex_sh);
      A_LUI:  ex_res = {ex_b[15:0], 16'h0000};
      A_LINK: ex_res = ex_pc + 32'd8;
      default: ex_res = 32'h0;
    endcase
  end
  wire ex_ov = ex_ovf && (ex_alu == A_SUB
                          ? (ex_a[31] != ex_b[31]) && (ex_diff[31] != ex_a[31])
                          : (ex_a[31] == ex_b[31]) && (ex_sum[31] != ex_a[31]));
  wire ex_misaligned = (ex_size == 2'd2 && ex_sum[1:0] != 2'b00) || (ex_size == 2'd1 && ex_sum[0]);
  wire [4:0] ex_exc_now = ex_exc != EX_NONE ? ex_exc
                        : ex_ov ? EX_OV
                        : (ex_load && ex_misaligned) ? EX_ADEL
                        : (ex_store && ex_misaligned) ? EX_ADES
                        : EX_NONE;

  // ------------------------------------------------------------------ MEM
  wire mem_live = mem_valid && mem_exc == EX_NONE;
  wire mem_acc  = mem_live && (mem_load || mem_store);
`ifdef SBST_BUG_LOAD_ADDR_BIT2
  wire mem_in_kseg01 = mem_res[31:30] == 2'b10;
  wire [31:0] mem_addr = (mem_load && mem_in_kseg01) ? {mem_res[31:3], 1'b0, mem_res[1:0]} : mem_res;
`elsif SBST_BUG_RAM_ADDR_BIT2
  wire mem_in_ram = mem_res[31:30] == 2'b10 && mem_res[28:0] < 29'h1FC00000;
  wire [31:0] mem_addr = mem_in_ram ? {mem_res[31:3], 1'b0, mem_res[1:0]} : mem_res;
`else
  wire [31:0] mem_addr = mem_res;
`endif
  reg [3:0]  mem_be;
  reg [31:0] mem_wd;
  always @(*) begin
    case (mem_size)
      2'd0: begin mem_be = 4'b0001 << mem_addr[1:0]; mem_wd = {4{mem_st[7:0]}}; end
      2'd1: begin mem_be = mem_addr[1] ? 4'b1100 : 4'b0011; mem_wd = {2{mem_st[15:0]}}; end
      default: begin mem_be = 4'b1111; mem_wd = mem_st; end
    endcase
  end
  assign d_req   = mem_acc;
  assign d_we    = mem_store;
  assign d_be    = mem_be;
  assign d_addr  = mem_addr;
  assign d_wdata = mem_wd;

  /* verilator lint_off UNUSEDSIGNAL */
  wire [31:0] ld_shift = d_rdata >> {mem_addr[1:0], 3'b000};  // a byte or halfword load uses the low bits
  /* verilator lint_on UNUSEDSIGNAL */
  reg  [31:0] mem_ld;
  always @(*) begin
    case (mem_size)
      2'd0: mem_ld = mem_lsu ? {24'h0, ld_shift[7:0]} : {{24{ld_shift[7]}}, ld_shift[7:0]};
      2'd1: mem_ld = mem_lsu ? {16'h0, ld_shift[15:0]} : {{16{ld_shift[15]}}, ld_shift[15:0]};
      default: mem_ld = d_rdata;
    endcase
  end

  wire [4:0] mem_exc_now = mem_exc != EX_NONE ? mem_exc : (mem_acc && d_err) ? EX_DBE : EX_NONE;
  wire       take_exc    = mem_valid && mem_exc_now != EX_NONE;

  assign exc_taken    = take_exc;
  assign exc_code     = cp0_code;
  assign exc_epc      = cp0_epc;
  assign exc_bd       = cp0_bd;
  assign exc_badvaddr = cp0_badvaddr;

  // ------------------------------------------------------------------ WB
  assign ret_valid     = wb_valid;
  assign ret_pc        = wb_pc;
  assign ret_insn      = wb_insn;
  assign ret_rd_we     = wb_valid && wb_we;
  assign ret_rd_addr   = wb_rd;
  assign ret_rd_wdata  = wb_data;
  assign ret_mem_we    = wb_valid && wb_store;
  assign ret_mem_addr  = wb_maddr;
  assign ret_mem_wdata = wb_mdata;

  // What MEM hands on towards WB
  wire        m_valid = mem_valid && !take_exc;
  wire [31:0] m_data  = mem_load ? mem_ld : mem_res;
  wire [31:0] m_sdata = mem_size == 2'd0 ? {24'h0, mem_st[7:0]} : mem_size == 2'd1 ? {16'h0, mem_st[15:0]} : mem_st;

`ifdef SBST_BUG_LATE_WRITEBACK
  // One more register stage between MEM and WB: the write lands a cycle later.
  reg        m2_valid, m2_we, m2_store;
  reg [31:0] m2_pc, m2_insn, m2_data, m2_maddr, m2_mdata;
  reg [4:0]  m2_rd;
  always @(posedge clk) begin
    if (rst) m2_valid <= 1'b0;
    else begin
      m2_valid <= m_valid; m2_pc <= mem_pc; m2_insn <= mem_insn; m2_data <= m_data; m2_we <= mem_we;
      m2_rd <= mem_rd; m2_store <= mem_store; m2_maddr <= mem_addr; m2_mdata <= m_sdata;
    end
  end
  wire        w_valid = m2_valid;
  wire [31:0] w_pc = m2_pc, w_insn = m2_insn, w_data = m2_data, w_maddr = m2_maddr, w_mdata = m2_mdata;
  wire        w_we = m2_we, w_store = m2_store;
  wire [4:0]  w_rd = m2_rd;
`else
  wire        w_valid = m_valid;
  wire [31:0] w_pc = mem_pc, w_insn = mem_insn, w_data = m_data, w_maddr = mem_addr, w_mdata = m_sdata;
  wire        w_we = mem_we, w_store = mem_store;
  wire [4:0]  w_rd = mem_rd;
`endif

  // ------------------------------------------------------------------ clock
  always @(posedge clk) begin
    if (rst) begin
      pc_f <= RESET_PC;
      id_valid <= 1'b0; ex_valid <= 1'b0; mem_valid <= 1'b0; wb_valid <= 1'b0;
      cp0_epc <= 32'h0; cp0_badvaddr <= 32'h0; cp0_code <= 5'd0; cp0_bd <= 1'b0;
      for (i = 0; i < 32; i = i + 1) rf[i] <= 32'h0;
    end else begin
      // WB: the register file is written at the end of the cycle.
      if (wb_valid && wb_we && wb_rd != 5'd0) rf[wb_rd] <= wb_data;

      // MEM -> WB
      wb_valid <= w_valid;
      wb_pc <= w_pc; wb_insn <= w_insn; wb_data <= w_data; wb_we <= w_we; wb_rd <= w_rd;
      wb_store <= w_store; wb_maddr <= w_maddr; wb_mdata <= w_mdata;

      if (take_exc) begin
        // Everything younger than MEM is dropped; fetch restarts at the vector.
        cp0_code <= mem_exc_now;
        cp0_bd   <= mem_bd;
        cp0_epc  <= mem_bd ? mem_pc - 32'd4 : mem_pc;
        if (mem_exc_now == EX_ADEL || mem_exc_now == EX_ADES) cp0_badvaddr <= mem_badva;
        mem_valid <= 1'b0; ex_valid <= 1'b0; id_valid <= 1'b0;
        pc_f <= EXC_PC;
      end else begin
        // EX -> MEM
        mem_valid <= ex_valid;
        mem_bd <= ex_bd; mem_pc <= ex_pc; mem_insn <= ex_insn;
        mem_exc <= ex_valid ? ex_exc_now : EX_NONE;
        mem_badva <= ex_exc != EX_NONE ? ex_badva : ex_sum;
        mem_res <= (ex_load || ex_store) ? ex_sum : ex_res;
        mem_st <= ex_st; mem_we <= ex_we; mem_rd <= ex_rd;
        mem_load <= ex_load; mem_store <= ex_store; mem_lsu <= ex_lsu; mem_size <= ex_size;

        // ID -> EX
        ex_valid <= id_valid;
        ex_bd <= id_bd; ex_pc <= id_pc; ex_insn <= id_insn;
        ex_exc <= id_exc != EX_NONE ? id_exc : dc_exc;
        ex_badva <= id_badva;
        ex_alu <= dc_alu;
        ex_a <= rs_val;
        ex_b <= dc_imm ? (dc_zext ? zimm : simm) : rt_val;
        ex_st <= rt_val;
        ex_shamt <= sa;
        ex_shv <= dc_shv;
        ex_ovf <= id_live && dc_ovf;
        ex_we <= id_live && dc_we;
        ex_rd <= dc_rd;
        ex_load <= id_live && dc_load;
        ex_store <= id_live && dc_store;
        ex_lsu <= dc_lsu;
        ex_size <= (dc_load || dc_store) ? dc_size : 2'd3;

        // IF -> ID
`ifdef SBST_BUG_SQUASH_TAKEN_SLOT
        id_valid <= !id_redirect;
`else
        id_valid <= 1'b1;
`endif
        id_bd <= id_is_br;
        id_pc <= pc_f;
        id_insn <= f_exc != EX_NONE ? 32'h0 : i_rdata;
        id_exc <= f_exc;
        id_badva <= pc_f;
        pc_f <= id_redirect ? dc_target : pc_f + 32'd4;
      end
    end
  end
endmodule
