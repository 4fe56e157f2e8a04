  // m4_cpu: multi-cycle, valid/ready buses read a cycle after ready, reset
  // active low; no retire port (a shadow stage and taps), no exception port.
`define SBST_NO_EXCEPTIONS
  wire        iv, irdy, dv, dwe, drdy, i_req, i_err, d_req, d_we, d_err, st_flag;
  wire [31:0] ia, ird, da, dwd, drd, i_addr, i_rdata, d_addr, d_wdata, d_rdata;
  wire [3:0]  dstrb, d_be;
  m4_cpu core (.clk(clk), .rst_n(!rst), .imem_valid(iv), .imem_addr(ia), .imem_ready(irdy), .imem_rdata(ird),
    .dmem_valid(dv), .dmem_we(dwe), .dmem_wstrb(dstrb), .dmem_addr(da), .dmem_wdata(dwd), .dmem_ready(drdy),
    .dmem_rdata(drd));
  sbst_ready_adapter imem (.clk(clk), .rst(rst), .valid(iv), .we(1'b0), .be(4'b1111), .addr(ia), .wdata(32'h0),
    .ready(irdy), .rdata(ird), .err(), .m_req(i_req), .m_we(), .m_be(), .m_addr(i_addr), .m_wdata(),
    .m_rdata(i_rdata), .m_err(i_err));
  sbst_ready_adapter dmem (.clk(clk), .rst(rst), .valid(dv), .we(dwe), .be(dstrb), .addr(da), .wdata(dwd),
    .ready(drdy), .rdata(drd), .err(), .m_req(d_req), .m_we(d_we), .m_be(d_be), .m_addr(d_addr), .m_wdata(d_wdata),
    .m_rdata(d_rdata), .m_err(d_err));
  sbst_memsys mem (.clk(clk), .rst(rst), .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));
  // The core knows pc and its word until writeback, but brings neither out.
  sbst_retire_shadow #(.DEPTH(1)) shadow (.clk(clk), .rst(rst), .issue(core.state == 3'd1), .in_pc(core.pc),
    .in_insn(ird), .retire(core.state == 3'd5), .flush(core.trap), .out_valid(ret_valid), .out_pc(ret_pc),
    .out_insn(ret_insn), .out_store(st_flag));
  sbst_store_queue stores (.clk(clk), .rst(rst), .st_valid(d_req && d_we && !d_err), .st_addr(d_addr),
    .st_be(d_be), .st_wdata(d_wdata), .ret_valid(ret_valid), .ret_store(st_flag),
    .mem_we(ret_mem_we), .mem_addr(ret_mem_addr), .mem_wdata(ret_mem_wdata));
  assign ret_rd_we = core.rf_we;
  assign ret_rd_addr = core.dest;
  assign ret_rd_wdata = core.rf_wd;
