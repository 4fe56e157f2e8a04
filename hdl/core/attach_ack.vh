  // A core whose buses answer one cycle after the request with an ack, the
  // request (stb) held until then: an sbst_ack_adapter in front of each port.
`define SBST_MEM_BE  // the glue drives ret_mem_be, the lanes of a store
  wire        ibus_stb, ibus_ack, ibus_err, dbus_stb, dbus_we, dbus_ack, dbus_err;
  wire [31:0] ibus_adr, ibus_dat_i, dbus_adr, dbus_dat_o, dbus_dat_i;
  wire [3:0]  dbus_sel;
  sbst_core_ack core (
    .clk(clk), .rst(rst),
    .ibus_stb(ibus_stb), .ibus_adr(ibus_adr), .ibus_dat_i(ibus_dat_i), .ibus_ack(ibus_ack), .ibus_err(ibus_err),
    .dbus_stb(dbus_stb), .dbus_we(dbus_we), .dbus_sel(dbus_sel), .dbus_adr(dbus_adr), .dbus_dat_o(dbus_dat_o),
    .dbus_dat_i(dbus_dat_i), .dbus_ack(dbus_ack), .dbus_err(dbus_err),
    .ret_valid(ret_valid), .ret_pc(ret_pc), .ret_insn(ret_insn), .ret_rd_we(ret_rd_we), .ret_rd_addr(ret_rd_addr),
    .ret_rd_wdata(ret_rd_wdata), .ret_mem_we(ret_mem_we), .ret_mem_addr(ret_mem_addr), .ret_mem_wdata(ret_mem_wdata),
    .ret_mem_be(ret_mem_be),
    .exc_taken(exc_taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr));
  wire        i_req, i_err, d_req, d_we, d_err;  // the kit's same-cycle ports
  wire [31:0] i_addr, i_rdata, d_addr, d_wdata, d_rdata;
  wire [3:0]  d_be;
  sbst_ack_adapter ibus (.clk(clk), .rst(rst),
    .req(ibus_stb), .we(1'b0), .be(4'b1111), .addr(ibus_adr), .wdata(32'h0),
    .ack(ibus_ack), .rdata(ibus_dat_i), .err(ibus_err),
    .m_req(i_req), .m_we(), .m_be(), .m_addr(i_addr), .m_wdata(), .m_rdata(i_rdata), .m_err(i_err));
  sbst_ack_adapter dbus (.clk(clk), .rst(rst),
    .req(dbus_stb), .we(dbus_we), .be(dbus_sel), .addr(dbus_adr), .wdata(dbus_dat_o),
    .ack(dbus_ack), .rdata(dbus_dat_i), .err(dbus_err),
    .m_req(d_req), .m_we(d_we), .m_be(d_be), .m_addr(d_addr), .m_wdata(d_wdata), .m_rdata(d_rdata), .m_err(d_err));
  sbst_memsys mem (
    .clk(clk), .rst(rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));
