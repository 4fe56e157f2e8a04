  // p5_cpu: request/ack buses (the request one cycle, the ack the next),
  // a writeback port with a store flag and no instruction word, a trap line
  // with no cause: no exception port.
`define SBST_NO_EXCEPTIONS
  wire        ireq, iack, ifault, dreq, dwr, dack, dfault, wb_store, trap, i_req, i_err, d_req, d_we, d_err;
  wire [31:0] iadr, irdata, dadr, dwdata, drdata, i_addr, i_rdata, d_addr, d_wdata, d_rdata;
  wire [3:0]  dsel, d_be;
  p5_cpu cpu (.clk(clk), .reset(rst), .ibus_req(ireq), .ibus_addr(iadr), .ibus_ack(iack), .ibus_rdata(irdata),
    .ibus_fault(ifault), .dbus_req(dreq), .dbus_wr(dwr), .dbus_sel(dsel), .dbus_addr(dadr), .dbus_wdata(dwdata),
    .dbus_ack(dack), .dbus_rdata(drdata), .dbus_fault(dfault), .wb_fire(ret_valid), .wb_pc(ret_pc),
    .wb_wen(ret_rd_we), .wb_dst(ret_rd_addr), .wb_val(ret_rd_wdata), .wb_store(wb_store), .trap(trap));
  sbst_ack_adapter ibus (.clk(clk), .rst(rst), .req(ireq), .we(1'b0), .be(4'b1111), .addr(iadr), .wdata(32'h0),
    .ack(iack), .rdata(irdata), .err(ifault), .m_req(i_req), .m_we(), .m_be(), .m_addr(i_addr), .m_wdata(),
    .m_rdata(i_rdata), .m_err(i_err));
  sbst_ack_adapter dbus (.clk(clk), .rst(rst), .req(dreq), .we(dwr), .be(dsel), .addr(dadr), .wdata(dwdata),
    .ack(dack), .rdata(drdata), .err(dfault), .m_req(d_req), .m_we(d_we), .m_be(d_be), .m_addr(d_addr),
    .m_wdata(d_wdata), .m_rdata(d_rdata), .m_err(d_err));
  sbst_memsys mem (.clk(clk), .rst(rst), .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));
  sbst_store_queue stores (.clk(clk), .rst(rst), .st_valid(d_req && d_we && !d_err), .st_addr(d_addr),
    .st_be(d_be), .st_wdata(d_wdata), .ret_valid(ret_valid), .ret_store(wb_store),
    .mem_we(ret_mem_we), .mem_addr(ret_mem_addr), .mem_wdata(ret_mem_wdata));
  assign ret_insn = 32'h0;  // p5 carries no word to writeback; the log and the checker need none
