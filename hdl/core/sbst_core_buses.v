// The reference core behind the memory interfaces other cores have, for
// proving the kit's adapters (sbst_ack_adapter, sbst_ready_adapter,
// sbst_store_queue) and showing their glue (attach_*.vh, as README shows
// it). Each is sbst_core itself, unchanged, on a clock that runs only in the
// cycles in which its outstanding fetch and data access are answered, so it
// waits as a core with that interface waits:
//
//   sbst_core_ack        answers one cycle after the request, with an ack
//                        (Wishbone classic style: ibus_*, dbus_*; stb held until ack)
//   sbst_core_ready      a valid/ready handshake, the request held until ready
//                        (imem_*, dmem_*; dmem_wstrb is 0 on loads)
//   sbst_core_mem_stores same-cycle buses, but its retire port (wb_*) carries no
//                        store: the store leaves the pipeline at MEM, on the
//                        data bus; d_be is 0 on loads
//
// The retire and exception ports are the reference core's, valid only in
// the cycles in which the core moves.

/* verilator lint_off DECLFILENAME */
// A clock that runs in the cycles en was high for at the falling edge
// before: no glitch, and the core's flops see the same edge as the rest.
module sbst_clock_gate (
  input  wire clk,
  input  wire en,
  output wire gclk,
  output reg  moves                  // the core moves at the end of this cycle
);
  initial moves = 1'b1;
  always @(negedge clk) moves <= en;
  assign gclk = clk & moves;
endmodule

module sbst_core_ack (
  input  wire        clk,
  input  wire        rst,
  output wire        ibus_stb,
  output wire [31:0] ibus_adr,
  input  wire [31:0] ibus_dat_i,
  input  wire        ibus_ack,
  input  wire        ibus_err,
  output wire        dbus_stb,
  output wire        dbus_we,
  output wire [3:0]  dbus_sel,
  output wire [31:0] dbus_adr,
  output wire [31:0] dbus_dat_o,
  input  wire [31:0] dbus_dat_i,
  input  wire        dbus_ack,
  input  wire        dbus_err,
  output wire        ret_valid,
  output wire [31:0] ret_pc, ret_insn,
  output wire        ret_rd_we,
  output wire [4:0]  ret_rd_addr,
  output wire [31:0] ret_rd_wdata,
  output wire        ret_mem_we,
  output wire [31:0] ret_mem_addr, ret_mem_wdata,
  output wire [3:0]  ret_mem_be,
  output wire        exc_taken,
  output wire [4:0]  exc_code,
  output wire [31:0] exc_epc,
  output wire        exc_bd,
  output wire [31:0] exc_badvaddr
);
  wire gclk, moves, valid, taken;
  sbst_clock_gate gate (.clk(clk), .en(rst || (ibus_ack && (!dbus_stb || dbus_ack))), .gclk(gclk), .moves(moves));
  sbst_core core (
    .clk(gclk), .rst(rst),
    .i_req(ibus_stb), .i_addr(ibus_adr), .i_rdata(ibus_dat_i), .i_err(ibus_err),
    .d_req(dbus_stb), .d_we(dbus_we), .d_be(dbus_sel), .d_addr(dbus_adr), .d_wdata(dbus_dat_o),
    .d_rdata(dbus_dat_i), .d_err(dbus_err),
    .ret_valid(valid), .ret_pc(ret_pc), .ret_insn(ret_insn), .ret_rd_we(ret_rd_we), .ret_rd_addr(ret_rd_addr),
    .ret_rd_wdata(ret_rd_wdata), .ret_mem_we(ret_mem_we), .ret_mem_addr(ret_mem_addr), .ret_mem_wdata(ret_mem_wdata),
    .ret_mem_be(ret_mem_be),
    .exc_taken(taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr));
  assign ret_valid = valid && moves && !rst;
  assign exc_taken = taken && moves && !rst;
endmodule

module sbst_core_ready (
  input  wire        clk,
  input  wire        rst,
  output wire        imem_valid,
  output wire [31:0] imem_addr,
  input  wire [31:0] imem_rdata,
  input  wire        imem_ready,
  input  wire        imem_err,
  output wire        dmem_valid,
  output wire [3:0]  dmem_wstrb,     // byte lanes written; 0: a load
  output wire [31:0] dmem_addr,
  output wire [31:0] dmem_wdata,
  input  wire [31:0] dmem_rdata,
  input  wire        dmem_ready,
  input  wire        dmem_err,
  output wire        ret_valid,
  output wire [31:0] ret_pc, ret_insn,
  output wire        ret_rd_we,
  output wire [4:0]  ret_rd_addr,
  output wire [31:0] ret_rd_wdata,
  output wire        ret_mem_we,
  output wire [31:0] ret_mem_addr, ret_mem_wdata,
  output wire [3:0]  ret_mem_be,
  output wire        exc_taken,
  output wire [4:0]  exc_code,
  output wire [31:0] exc_epc,
  output wire        exc_bd,
  output wire [31:0] exc_badvaddr
);
  wire gclk, moves, valid, taken, we;
  wire [3:0] be;
  sbst_clock_gate gate (.clk(clk), .en(rst || (imem_ready && (!dmem_valid || dmem_ready))), .gclk(gclk), .moves(moves));
  sbst_core core (
    .clk(gclk), .rst(rst),
    .i_req(imem_valid), .i_addr(imem_addr), .i_rdata(imem_rdata), .i_err(imem_err),
    .d_req(dmem_valid), .d_we(we), .d_be(be), .d_addr(dmem_addr), .d_wdata(dmem_wdata),
    .d_rdata(dmem_rdata), .d_err(dmem_err),
    .ret_valid(valid), .ret_pc(ret_pc), .ret_insn(ret_insn), .ret_rd_we(ret_rd_we), .ret_rd_addr(ret_rd_addr),
    .ret_rd_wdata(ret_rd_wdata), .ret_mem_we(ret_mem_we), .ret_mem_addr(ret_mem_addr), .ret_mem_wdata(ret_mem_wdata),
    .ret_mem_be(ret_mem_be),
    .exc_taken(taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr));
  assign dmem_wstrb = we ? be : 4'b0000;
  assign ret_valid = valid && moves && !rst;
  assign exc_taken = taken && moves && !rst;
endmodule

module sbst_core_mem_stores (
  input  wire        clk,
  input  wire        rst,
  output wire        i_req,
  output wire [31:0] i_addr,
  input  wire [31:0] i_rdata,
  input  wire        i_err,
  output wire        d_req,
  output wire        d_we,
  output wire [3:0]  d_be,           // byte lanes of a store; 0 on loads
  output wire [31:0] d_addr,
  output wire [31:0] d_wdata,
  input  wire [31:0] d_rdata,
  input  wire        d_err,
  output wire        wb_valid,
  output wire [31:0] wb_pc, wb_insn,
  output wire        wb_rd_we,
  output wire [4:0]  wb_rd,
  output wire [31:0] wb_rd_value,
  output wire        exc_taken,
  output wire [4:0]  exc_code,
  output wire [31:0] exc_epc,
  output wire        exc_bd,
  output wire [31:0] exc_badvaddr
);
  wire [3:0] be;
  /* verilator lint_off UNUSEDSIGNAL */
  wire        store_at_wb;           // what this core does not have: its stores left at MEM
  wire [31:0] store_addr_at_wb, store_value_at_wb;
  /* verilator lint_on UNUSEDSIGNAL */
  sbst_core core (
    .clk(clk), .rst(rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .ret_valid(wb_valid), .ret_pc(wb_pc), .ret_insn(wb_insn), .ret_rd_we(wb_rd_we), .ret_rd_addr(wb_rd),
    .ret_rd_wdata(wb_rd_value), .ret_mem_we(store_at_wb), .ret_mem_addr(store_addr_at_wb),
    .ret_mem_wdata(store_value_at_wb), .ret_mem_be(),
    .exc_taken(exc_taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr));
  assign d_be = d_we ? be : 4'b0000;
endmodule
/* verilator lint_on DECLFILENAME */
