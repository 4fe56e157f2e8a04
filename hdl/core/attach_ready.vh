  // A core with a valid/ready handshake on each bus, the request held until
  // ready, write strobes 0 on loads: an sbst_ready_adapter in front of each port.
`define SBST_MEM_BE  // the glue drives ret_mem_be, the lanes of a store
  wire        imem_valid, imem_ready, imem_err, dmem_valid, dmem_ready, dmem_err;
  wire [31:0] imem_addr, imem_rdata, dmem_addr, dmem_wdata, dmem_rdata;
  wire [3:0]  dmem_wstrb;
  sbst_core_ready core (
    .clk(clk), .rst(rst),
    .imem_valid(imem_valid), .imem_addr(imem_addr), .imem_rdata(imem_rdata), .imem_ready(imem_ready),
    .imem_err(imem_err), .dmem_valid(dmem_valid), .dmem_wstrb(dmem_wstrb), .dmem_addr(dmem_addr),
    .dmem_wdata(dmem_wdata), .dmem_rdata(dmem_rdata), .dmem_ready(dmem_ready), .dmem_err(dmem_err),
    .ret_valid(ret_valid), .ret_pc(ret_pc), .ret_insn(ret_insn), .ret_rd_we(ret_rd_we), .ret_rd_addr(ret_rd_addr),
    .ret_rd_wdata(ret_rd_wdata), .ret_mem_we(ret_mem_we), .ret_mem_addr(ret_mem_addr), .ret_mem_wdata(ret_mem_wdata),
    .ret_mem_be(ret_mem_be),
    .exc_taken(exc_taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr));
  wire        i_req, i_err, d_req, d_we, d_err;  // the kit's same-cycle ports
  wire [31:0] i_addr, i_rdata, d_addr, d_wdata, d_rdata;
  wire [3:0]  d_be;
  sbst_ready_adapter #(.WAIT(1)) imem (.clk(clk), .rst(rst),
    .valid(imem_valid), .we(1'b0), .be(4'b1111), .addr(imem_addr), .wdata(32'h0),
    .ready(imem_ready), .rdata(imem_rdata), .err(imem_err),
    .m_req(i_req), .m_we(), .m_be(), .m_addr(i_addr), .m_wdata(), .m_rdata(i_rdata), .m_err(i_err));
  sbst_ready_adapter #(.WAIT(1)) dmem (.clk(clk), .rst(rst),
    .valid(dmem_valid), .we(dmem_wstrb != 4'b0000), .be(dmem_wstrb), .addr(dmem_addr), .wdata(dmem_wdata),
    .ready(dmem_ready), .rdata(dmem_rdata), .err(dmem_err),
    .m_req(d_req), .m_we(d_we), .m_be(d_be), .m_addr(d_addr), .m_wdata(d_wdata), .m_rdata(d_rdata), .m_err(d_err));
  sbst_memsys mem (
    .clk(clk), .rst(rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));
