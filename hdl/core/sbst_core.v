// sbst_core: a small five-stage MIPS-I integer pipeline (IF ID EX MEM WB),
// little-endian, built the way the boot image expects its target to be:
//
//   - no forwarding and no interlocks: every register is read in ID from the
//     register file, which WB writes at the end of its cycle with no write-
//     through, so a write is seen by the fourth instruction after its writer
//     and not earlier (the first three read the old value);
//   - branches and jumps are decided in ID and always execute the one
//     instruction after them (the delay slot);
//   - precise exceptions, taken when the instruction reaches MEM, to
//     0xBFC00380 while Status.BEV is set (from reset), else 0x80000080.
//
// All of MIPS-I: the ALU, shift, branch and jump instructions, lb lbu lh lhu
// lw lwl lwr sb sh sw swl swr, syscall break, mult multu div divu mfhi mflo
// mthi mtlo, mfc0 mtc0 rfe. Anything else raises Reserved Instruction.
//
// HI/LO and CP0 are read and written in MEM, where an instruction is past
// every exception of its own and of the ones before it, so their effects are
// in program order and an mfc0, mfhi or mflo sees what the instruction just
// before it left there. mult and multu are done in MEM itself. div and divu
// start in MEM a serial divider, one quotient bit a cycle, that writes HI
// and LO at the end of the 32nd cycle after: an mfhi or mflo 33 or more
// instructions after its div reads the result, an earlier one what HI and
// LO held before (there is no interlock). An mthi, mtlo, mult or another
// div meanwhile wins over the running divide (mthi keeps HI, mtlo LO, from
// it). Division by zero gives quotient -1 (1 for a negative dividend) and
// the dividend as remainder, as the divider's steps come out.
//
// CP0: Status (all 32 bits as written; KUc/IEc pushed on an exception,
// popped by rfe), Cause (BD, ExcCode; IP1..IP0 writable), EPC (writable),
// BadVAddr (AdEL, AdES); PRId and the others read 0. mfc0 and mtc0 are
// allowed in user mode (no Coprocessor Unusable).
//
// Exceptions: AdEL (misaligned fetch or load), AdES (misaligned store), IBE
// and DBE (the bus answered with an error), Sys, Bp, RI, Ov (add addi sub).
// The exc_* ports show CP0 as the last exception left it.
//
// Buses: one instruction port and one data port, both answered in the cycle
// of the request (see sbst_memsys.v). The retire port shows each instruction
// leaving WB, in program order, for sbst_commit_log.
//
// Compile-time options:
//   SBST_CORE_NO_HILO            no HI/LO: mult multu div divu mfhi mflo mthi
//                                mtlo raise Reserved Instruction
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
// and in what only the full suite runs (the default image passes these):
//   SBST_BUG_LB_ZERO_EXTENDS     lb zero-extends its byte, as lbu does
//   SBST_BUG_LH_WRONG_HALF       lh and lhu take the other halfword of the word
//   SBST_BUG_LWR_MIRRORED        lwr merges the bytes lwl would (offset 3 - b for b)
//   SBST_BUG_SUB_NO_TRAP         sub never traps on overflow (it writes the wrapped difference)
//   SBST_BUG_MFHI_READS_LO       mfhi returns LO
//   SBST_BUG_DIV_NEG_DIVIDEND    div does not negate the quotient for a negative dividend
//   SBST_BUG_RFE_NO_POP          rfe leaves Status as it is
//   SBST_BUG_EPC_IS_SLOT         an exception in a delay slot sets EPC to the slot (BD still set)
//   SBST_BUG_SH_BYTE_MASK        sh writes the byte lanes of a whole word (its data right)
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
  output wire [3:0]  ret_mem_be,   // the store's byte lanes, as d_be drove them

  // Exceptions: exc_taken is high for the one cycle in which an exception is
  // taken; the other ports hold the CP0 state it left.
  output wire        exc_taken,
  output wire [4:0]  exc_code,
  output wire [31:0] exc_epc,
  output wire        exc_bd,
  output wire [31:0] exc_badvaddr
);
  localparam [31:0] RESET_PC = 32'hBFC00000;
  localparam [31:0] EXC_PC   = 32'hBFC00380;   // Status.BEV set
  localparam [31:0] EXC_PC_RAM = 32'h80000080; // Status.BEV clear

  localparam [4:0] EX_NONE = 5'd0, EX_ADEL = 5'd4, EX_ADES = 5'd5, EX_IBE = 5'd6, EX_DBE = 5'd7,
                   EX_SYS = 5'd8, EX_BP = 5'd9, EX_RI = 5'd10, EX_OV = 5'd12;

  // ALU operations
  localparam [3:0] A_ADD = 4'd0, A_SUB = 4'd1, A_AND = 4'd2, A_OR = 4'd3, A_XOR = 4'd4, A_NOR = 4'd5,
                   A_SLT = 4'd6, A_SLTU = 4'd7, A_SLL = 4'd8, A_SRL = 4'd9, A_SRA = 4'd10, A_LUI = 4'd11,
                   A_LINK = 4'd12;

  // HI/LO operations, done in MEM
  localparam [3:0] MD_NONE = 4'd0, MD_MFHI = 4'd1, MD_MFLO = 4'd2, MD_MTHI = 4'd3, MD_MTLO = 4'd4,
                   MD_MULT = 4'd5, MD_MULTU = 4'd6, MD_DIV = 4'd7, MD_DIVU = 4'd8;
  // CP0 operations, done in MEM
  localparam [1:0] C0_NONE = 2'd0, C0_MFC0 = 2'd1, C0_MTC0 = 2'd2, C0_RFE = 2'd3;
  // Partial-word accesses: lwl/swl, lwr/swr
  localparam [1:0] P_NONE = 2'd0, P_LEFT = 2'd1, P_RIGHT = 2'd2;

  // CP0 register numbers
  localparam [4:0] C0_BADVADDR = 5'd8, C0_STATUS = 5'd12, C0_CAUSE = 5'd13, C0_EPC = 5'd14;

  // ------------------------------------------------------------------ state
  reg [31:0] rf [0:31];
  reg [31:0] pc_f;

  // CP0
  reg [31:0] cp0_status, cp0_epc, cp0_badvaddr;
  reg [4:0]  cp0_code;
  reg [1:0]  cp0_ip;                  // Cause.IP1..IP0, the software interrupt bits
  reg        cp0_bd;

  // HI/LO and the divider
  reg [31:0] hi, lo;
  reg        dv_busy;
  reg [5:0]  dv_left;                 // quotient bits still to come
  reg [31:0] dv_rem, dv_quo, dv_den;  // magnitudes: partial remainder, dividend becoming quotient, divisor
  reg        dv_qneg, dv_rneg;        // the signs the results take at the end
  reg        dv_hi, dv_lo;            // it still writes HI, LO (an mthi or mtlo since takes that one)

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
  reg [31:0] ex_a, ex_b, ex_st;       // ALU operands, store data (rt)
  reg [4:0]  ex_shamt;
  reg        ex_shv;                  // shift amount from ex_a (variable shifts)
  reg        ex_ovf;                  // trap on signed overflow
  reg        ex_we;
  reg [4:0]  ex_rd;
  reg        ex_load, ex_store, ex_lsu; // ex_lsu: unsigned load
  reg [1:0]  ex_size;                 // 0 byte, 1 halfword, 2 word
  reg [1:0]  ex_part;
  reg [3:0]  ex_md;
  reg [1:0]  ex_c0;

  // EX/MEM
  reg        mem_valid, mem_bd;
  reg [31:0] mem_pc, mem_insn;
  reg [4:0]  mem_exc;
  reg [31:0] mem_badva;
  reg [31:0] mem_res, mem_st, mem_a;
  reg        mem_we;
  reg [4:0]  mem_rd;
  reg        mem_load, mem_store, mem_lsu;
  reg [1:0]  mem_size;
  reg [1:0]  mem_part;
  reg [3:0]  mem_md;
  reg [1:0]  mem_c0;

  // MEM/WB
  reg        wb_valid;
  reg [31:0] wb_pc, wb_insn, wb_data;
  reg        wb_we;
  reg [4:0]  wb_rd;
  reg        wb_store;
  reg [31:0] wb_maddr, wb_mdata;
  reg [3:0]  wb_mbe;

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
  reg [1:0]  dc_part;
  reg [3:0]  dc_md;
  reg [1:0]  dc_c0;
  reg [4:0]  dc_rd;
  reg        dc_branch;         // a branch or jump (its successor is a delay slot)
  reg        dc_taken;
  reg [31:0] dc_target;

  always @(*) begin
    dc_ok = 1'b1; dc_exc = EX_NONE; dc_alu = A_ADD; dc_imm = 1'b0; dc_zext = 1'b0; dc_shv = 1'b0;
    dc_ovf = 1'b0; dc_we = 1'b0; dc_load = 1'b0; dc_store = 1'b0; dc_lsu = 1'b0; dc_size = 2'd2;
    dc_part = P_NONE; dc_md = MD_NONE; dc_c0 = C0_NONE;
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
`ifndef SBST_CORE_NO_HILO
          6'h10: dc_md = MD_MFHI;
          6'h11: begin dc_we = 1'b0; dc_md = MD_MTHI; end
          6'h12: dc_md = MD_MFLO;
          6'h13: begin dc_we = 1'b0; dc_md = MD_MTLO; end
          6'h18: begin dc_we = 1'b0; dc_md = MD_MULT; end
          6'h19: begin dc_we = 1'b0; dc_md = MD_MULTU; end
          6'h1A: begin dc_we = 1'b0; dc_md = MD_DIV; end
          6'h1B: begin dc_we = 1'b0; dc_md = MD_DIVU; end
`endif
          6'h20: begin dc_alu = A_ADD; dc_ovf = 1'b1; end
          6'h21: dc_alu = A_ADD;
`ifdef SBST_BUG_SUB_NO_TRAP
          6'h22: dc_alu = A_SUB;
`else
          6'h22: begin dc_alu = A_SUB; dc_ovf = 1'b1; end
`endif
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
      6'h10: begin   // COP0: mfc0 mtc0 rfe, nothing else
        if (rs == 5'h00 && id_insn[10:0] == 11'h0) begin dc_c0 = C0_MFC0; dc_we = 1'b1; dc_rd = rt; end
        else if (rs == 5'h04 && id_insn[10:0] == 11'h0) dc_c0 = C0_MTC0;
        else if (id_insn[25:0] == 26'h2000010) dc_c0 = C0_RFE;
        else dc_ok = 1'b0;
      end
      6'h20: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd0; dc_we = 1'b1; dc_rd = rt; end    // lb
      6'h21: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd1; dc_we = 1'b1; dc_rd = rt; end    // lh
      6'h22: begin dc_imm = 1'b1; dc_load = 1'b1; dc_part = P_LEFT; dc_we = 1'b1; dc_rd = rt; end  // lwl
      6'h23: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd2; dc_we = 1'b1; dc_rd = rt; end    // lw
      6'h24: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd0; dc_lsu = 1'b1; dc_we = 1'b1; dc_rd = rt; end // lbu
      6'h25: begin dc_imm = 1'b1; dc_load = 1'b1; dc_size = 2'd1; dc_lsu = 1'b1; dc_we = 1'b1; dc_rd = rt; end // lhu
      6'h26: begin dc_imm = 1'b1; dc_load = 1'b1; dc_part = P_RIGHT; dc_we = 1'b1; dc_rd = rt; end // lwr
      6'h28: begin dc_imm = 1'b1; dc_store = 1'b1; dc_size = 2'd0; end                           // sb
      6'h29: begin dc_imm = 1'b1; dc_store = 1'b1; dc_size = 2'd1; end                           // sh
      6'h2A: begin dc_imm = 1'b1; dc_store = 1'b1; dc_part = P_LEFT; end                         // swl
      6'h2B: begin dc_imm = 1'b1; dc_store = 1'b1; dc_size = 2'd2; end                           // sw
      6'h2E: begin dc_imm = 1'b1; dc_store = 1'b1; dc_part = P_RIGHT; end                        // swr
      default: dc_ok = 1'b0;
    endcase
    if (!dc_ok) begin
      dc_exc = EX_RI; dc_we = 1'b0; dc_load = 1'b0; dc_store = 1'b0; dc_branch = 1'b0; dc_taken = 1'b0;
      dc_md = MD_NONE; dc_c0 = C0_NONE; dc_part = P_NONE;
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
  // lwl lwr swl swr take any alignment.
  wire ex_misaligned = ex_part == P_NONE &&
                       ((ex_size == 2'd2 && ex_sum[1:0] != 2'b00) || (ex_size == 2'd1 && ex_sum[0]));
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
  wire [1:0] mem_b = mem_addr[1:0];   // the byte offset in the word
  reg [3:0]  mem_be;
  reg [31:0] mem_wd;
  always @(*) begin
    case (mem_part)
      // swl: rt's high 1 + b bytes into the word's bytes b..0; swr: its low 4 - b bytes into bytes 3..b.
      P_LEFT:  begin mem_be = 4'b1111 >> (2'd3 - mem_b); mem_wd = mem_st >> {2'd3 - mem_b, 3'b000}; end
      P_RIGHT: begin mem_be = 4'b1111 << mem_b; mem_wd = mem_st << {mem_b, 3'b000}; end
      default:
        case (mem_size)
          2'd0: begin mem_be = 4'b0001 << mem_b; mem_wd = {4{mem_st[7:0]}}; end
`ifdef SBST_BUG_SH_BYTE_MASK
          2'd1: begin mem_be = 4'b1111; mem_wd = {2{mem_st[15:0]}}; end
`else
          2'd1: begin mem_be = mem_b[1] ? 4'b1100 : 4'b0011; mem_wd = {2{mem_st[15:0]}}; end
`endif
          default: begin mem_be = 4'b1111; mem_wd = mem_st; end
        endcase
    endcase
  end
  assign d_req   = mem_acc;
  assign d_we    = mem_store;
  assign d_be    = mem_be;
  // The byte address for every size (a partial-word access too: its lanes
  // say which bytes of the word), as the store queue wants it.
  assign d_addr  = mem_addr;
  assign d_wdata = mem_wd;

`ifdef SBST_BUG_LH_WRONG_HALF
  wire [1:0] ld_lane = mem_size == 2'd1 ? {!mem_b[1], mem_b[0]} : mem_b;
`else
  wire [1:0] ld_lane = mem_b;
`endif
  /* verilator lint_off UNUSEDSIGNAL */
  wire [31:0] ld_shift = d_rdata >> {ld_lane, 3'b000};  // a byte or halfword load uses the low bits
  /* verilator lint_on UNUSEDSIGNAL */
`ifdef SBST_BUG_LWR_MIRRORED
  wire [1:0] lwr_b = 2'd3 - mem_b;
`else
  wire [1:0] lwr_b = mem_b;
`endif
  reg  [31:0] mem_ld;
  always @(*) begin
    case (mem_part)
      // lwl: the word's bytes b..0 into the register's high bytes; lwr: its bytes 3..b into the low ones.
      P_LEFT:  mem_ld = (mem_st & (32'hFFFFFFFF >> {mem_b, 3'b000} >> 8)) | (d_rdata << {2'd3 - mem_b, 3'b000});
      P_RIGHT: mem_ld = (mem_st & ~(32'hFFFFFFFF >> {lwr_b, 3'b000})) | (d_rdata >> {lwr_b, 3'b000});
      default:
        case (mem_size)
`ifdef SBST_BUG_LB_ZERO_EXTENDS
          2'd0: mem_ld = {24'h0, ld_shift[7:0]};
`else
          2'd0: mem_ld = mem_lsu ? {24'h0, ld_shift[7:0]} : {{24{ld_shift[7]}}, ld_shift[7:0]};
`endif
          2'd1: mem_ld = mem_lsu ? {16'h0, ld_shift[15:0]} : {{16{ld_shift[15]}}, ld_shift[15:0]};
          default: mem_ld = d_rdata;
        endcase
    endcase
  end

  wire [4:0] mem_exc_now = mem_exc != EX_NONE ? mem_exc : (mem_acc && d_err) ? EX_DBE : EX_NONE;
  wire       take_exc    = mem_valid && mem_exc_now != EX_NONE;
  wire       mem_does    = mem_live && !take_exc;   // its HI/LO and CP0 effects happen

  // CP0 as mfc0 reads it
  wire [31:0] cp0_cause = {cp0_bd, 15'h0, 6'h0, cp0_ip, 1'b0, cp0_code, 2'b00};
  wire [4:0]  c0_reg = mem_insn[15:11];
  reg  [31:0] c0_rdata;
  always @(*) begin
    case (c0_reg)
      C0_BADVADDR: c0_rdata = cp0_badvaddr;
      C0_STATUS:   c0_rdata = cp0_status;
      C0_CAUSE:    c0_rdata = cp0_cause;
      C0_EPC:      c0_rdata = cp0_epc;
      default:     c0_rdata = 32'h0;
    endcase
  end
`ifdef SBST_BUG_RFE_NO_POP
  wire [31:0] status_rfe = cp0_status;
`else
  wire [31:0] status_rfe = {cp0_status[31:4], cp0_status[5:2]};
`endif
  // KUc/IEc pushed onto the previous and old pairs: kernel mode, interrupts off.
  wire [31:0] status_exc = {cp0_status[31:6], cp0_status[3:0], 2'b00};
`ifdef SBST_BUG_EPC_IS_SLOT
  wire [31:0] epc_exc = mem_pc;
`else
  wire [31:0] epc_exc = mem_bd ? mem_pc - 32'd4 : mem_pc;
`endif

  // mult and multu in one step; div and divu start the divider.
  wire [63:0] mul_s = {{32{mem_a[31]}}, mem_a} * {{32{mem_st[31]}}, mem_st};
  wire [63:0] mul_u = {32'h0, mem_a} * {32'h0, mem_st};
  wire        dv_signed = mem_md == MD_DIV;
  wire        dv_nneg = dv_signed && mem_a[31], dv_dneg = dv_signed && mem_st[31];
  // One restoring step: the remainder shifted left by the next dividend bit, less the divisor if it fits.
  wire [32:0] dv_shifted = {dv_rem, dv_quo[31]};
  wire [32:0] dv_try     = dv_shifted - {1'b0, dv_den};
  wire        dv_fits    = !dv_try[32];
  wire [31:0] dv_rem_next = dv_fits ? dv_try[31:0] : dv_shifted[31:0];
  wire [31:0] dv_quo_next = {dv_quo[30:0], dv_fits};
  wire [31:0] dv_hi_out = dv_rneg ? 32'h0 - dv_rem_next : dv_rem_next;
  wire [31:0] dv_lo_out = dv_qneg ? 32'h0 - dv_quo_next : dv_quo_next;

`ifdef SBST_BUG_MFHI_READS_LO
  wire [31:0] hi_read = lo;
  /* verilator lint_off UNUSEDSIGNAL */
  wire        hi_unread = ^hi;
  /* verilator lint_on UNUSEDSIGNAL */
`else
  wire [31:0] hi_read = hi;
`endif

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
  assign ret_mem_be    = wb_mbe;

  // What MEM hands on towards WB
  wire        m_valid = mem_valid && !take_exc;
  wire [31:0] m_data  = mem_load ? mem_ld
                      : mem_md == MD_MFHI ? hi_read
                      : mem_md == MD_MFLO ? lo
                      : mem_c0 == C0_MFC0 ? c0_rdata
                      : mem_res;
  // A store as the commit log takes it: the bytes stored, the lowest-addressed in bits 7..0.
  wire [31:0] m_sdata = mem_part == P_LEFT ? mem_wd
                      : mem_part == P_RIGHT ? mem_st & (32'hFFFFFFFF >> {mem_b, 3'b000})
                      : mem_size == 2'd0 ? {24'h0, mem_st[7:0]} : mem_size == 2'd1 ? {16'h0, mem_st[15:0]} : mem_st;

`ifdef SBST_BUG_LATE_WRITEBACK
  // One more register stage between MEM and WB: the write lands a cycle later.
  reg        m2_valid, m2_we, m2_store;
  reg [31:0] m2_pc, m2_insn, m2_data, m2_maddr, m2_mdata;
  reg [3:0]  m2_mbe;
  reg [4:0]  m2_rd;
  always @(posedge clk) begin
    if (rst) m2_valid <= 1'b0;
    else begin
      m2_valid <= m_valid; m2_pc <= mem_pc; m2_insn <= mem_insn; m2_data <= m_data; m2_we <= mem_we;
      m2_rd <= mem_rd; m2_store <= mem_store; m2_maddr <= mem_addr; m2_mdata <= m_sdata;
      m2_mbe <= mem_be;
    end
  end
  wire        w_valid = m2_valid;
  wire [31:0] w_pc = m2_pc, w_insn = m2_insn, w_data = m2_data, w_maddr = m2_maddr, w_mdata = m2_mdata;
  wire        w_we = m2_we, w_store = m2_store;
  wire [3:0]  w_mbe = m2_mbe;
  wire [4:0]  w_rd = m2_rd;
`else
  wire        w_valid = m_valid;
  wire [31:0] w_pc = mem_pc, w_insn = mem_insn, w_data = m_data, w_maddr = mem_addr, w_mdata = m_sdata;
  wire        w_we = mem_we, w_store = mem_store;
  wire [3:0]  w_mbe = mem_be;
  wire [4:0]  w_rd = mem_rd;
`endif

  // ------------------------------------------------------------------ clock
  always @(posedge clk) begin
    if (rst) begin
      pc_f <= RESET_PC;
      id_valid <= 1'b0; ex_valid <= 1'b0; mem_valid <= 1'b0; wb_valid <= 1'b0;
      cp0_status <= 32'h00400000;   // BEV: the boot exception vector
      cp0_epc <= 32'h0; cp0_badvaddr <= 32'h0; cp0_code <= 5'd0; cp0_bd <= 1'b0; cp0_ip <= 2'b00;
      hi <= 32'h0; lo <= 32'h0; dv_busy <= 1'b0; dv_left <= 6'd0; dv_hi <= 1'b0; dv_lo <= 1'b0;
      for (i = 0; i < 32; i = i + 1) rf[i] <= 32'h0;
    end else begin
      // WB: the register file is written at the end of the cycle.
      if (wb_valid && wb_we && wb_rd != 5'd0) rf[wb_rd] <= wb_data;

      // MEM -> WB
      wb_valid <= w_valid;
      wb_pc <= w_pc; wb_insn <= w_insn; wb_data <= w_data; wb_we <= w_we; wb_rd <= w_rd;
      wb_store <= w_store; wb_maddr <= w_maddr; wb_mdata <= w_mdata; wb_mbe <= w_mbe;

      // The divider: one quotient bit a cycle, HI and LO written with the last.
      if (dv_busy) begin
        dv_rem <= dv_rem_next;
        dv_quo <= dv_quo_next;
        dv_left <= dv_left - 6'd1;
        if (dv_left == 6'd1) begin
          dv_busy <= 1'b0;
          if (dv_hi) hi <= dv_hi_out;
          if (dv_lo) lo <= dv_lo_out;
        end
      end

      // HI/LO and CP0 effects of the instruction in MEM (later in program
      // order than the divider's, so they win in the same cycle).
      if (mem_does) begin
        case (mem_md)
          MD_MTHI: begin hi <= mem_a; dv_hi <= 1'b0; end
          MD_MTLO: begin lo <= mem_a; dv_lo <= 1'b0; end
          MD_MULT: begin hi <= mul_s[63:32]; lo <= mul_s[31:0]; dv_busy <= 1'b0; end
          MD_MULTU: begin hi <= mul_u[63:32]; lo <= mul_u[31:0]; dv_busy <= 1'b0; end
          MD_DIV, MD_DIVU: begin
            dv_busy <= 1'b1; dv_left <= 6'd32; dv_hi <= 1'b1; dv_lo <= 1'b1;
            dv_rem <= 32'h0;
            dv_quo <= dv_nneg ? 32'h0 - mem_a : mem_a;
            dv_den <= dv_dneg ? 32'h0 - mem_st : mem_st;
`ifdef SBST_BUG_DIV_NEG_DIVIDEND
            dv_qneg <= dv_dneg;
`else
            dv_qneg <= dv_nneg != dv_dneg;
`endif
            dv_rneg <= dv_nneg;
          end
          default: ;
        endcase
        case (mem_c0)
          C0_MTC0:
            case (c0_reg)
              C0_STATUS: cp0_status <= mem_st;
              C0_CAUSE:  cp0_ip <= mem_st[9:8];
              C0_EPC:    cp0_epc <= mem_st;
              default: ;
            endcase
          C0_RFE: cp0_status <= status_rfe;
          default: ;
        endcase
      end

      if (take_exc) begin
        // Everything younger than MEM is dropped; fetch restarts at the vector.
        cp0_code   <= mem_exc_now;
        cp0_bd     <= mem_bd;
        cp0_epc    <= epc_exc;
        cp0_status <= status_exc;
        if (mem_exc_now == EX_ADEL || mem_exc_now == EX_ADES) cp0_badvaddr <= mem_badva;
        mem_valid <= 1'b0; ex_valid <= 1'b0; id_valid <= 1'b0;
        pc_f <= cp0_status[22] ? EXC_PC : EXC_PC_RAM;
      end else begin
        // EX -> MEM
        mem_valid <= ex_valid;
        mem_bd <= ex_bd; mem_pc <= ex_pc; mem_insn <= ex_insn;
        mem_exc <= ex_valid ? ex_exc_now : EX_NONE;
        mem_badva <= ex_exc != EX_NONE ? ex_badva : ex_sum;
        mem_res <= (ex_load || ex_store) ? ex_sum : ex_res;
        mem_st <= ex_st; mem_a <= ex_a; mem_we <= ex_we; mem_rd <= ex_rd;
        mem_load <= ex_load; mem_store <= ex_store; mem_lsu <= ex_lsu; mem_size <= ex_size;
        mem_part <= ex_part; mem_md <= ex_md; mem_c0 <= ex_c0;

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
        ex_part <= id_live ? dc_part : P_NONE;
        ex_md <= id_live ? dc_md : MD_NONE;
        ex_c0 <= id_live ? dc_c0 : C0_NONE;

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
