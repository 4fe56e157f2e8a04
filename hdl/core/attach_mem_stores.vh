  // A core that stores in MEM and retires in WB, its retire port without the
  // store: sbst_store_queue pairs each store on the data bus with its retire.
`define SBST_MEM_BE  // the glue drives ret_mem_be, the lanes of a store
  wire        i_req, i_err, d_req, d_we, d_err, wb_valid, wb_rd_we;
  wire [31:0] i_addr, i_rdata, d_addr, d_wdata, d_rdata, wb_pc, wb_insn, wb_rd_value;
  wire [3:0]  d_be;
  wire [4:0]  wb_rd;
  sbst_core_mem_stores core (
    .clk(clk), .rst(rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .wb_valid(wb_valid), .wb_pc(wb_pc), .wb_insn(wb_insn), .wb_rd_we(wb_rd_we), .wb_rd(wb_rd), .wb_rd_value(wb_rd_value),
    .exc_taken(exc_taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr));
  sbst_memsys mem (
    .clk(clk), .rst(rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));
  sbst_store_queue stores (.clk(clk), .rst(rst),
    .st_valid(d_req && d_we && !d_err), .st_addr(d_addr), .st_be(d_be), .st_wdata(d_wdata),
    .ret_valid(wb_valid), .ret_store(wb_insn[31:29] == 3'b101),
    .mem_we(ret_mem_we), .mem_addr(ret_mem_addr), .mem_wdata(ret_mem_wdata), .mem_be(ret_mem_be));
  assign ret_valid = wb_valid;
  assign ret_pc = wb_pc;
  assign ret_insn = wb_insn;
  assign ret_rd_we = wb_rd_we;
  assign ret_rd_addr = wb_rd;
  assign ret_rd_wdata = wb_rd_value;
