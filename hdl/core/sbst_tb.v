// sbst_tb: the reference RTL core on the example memory system, with the
// commit log on its retire port. It runs from reset until the core retires
// the first instruction at test_finish (0xBFC00100) or at the exception
// vector (0xBFC00380), or until the cycle limit, and then prints
//   sbst_tb: end finished pc 0xbfc00100 instructions 96789 cycles 96801
//   sbst_tb: board mask 0x0000ffff a 0x00000001 b 0x00000001 progress 0x14000014 done 0x000000ff written 11111 skip 0x00000001
// "instructions" counts the instructions retired before that one, as
// `sbst run` counts them. The end is "finished", "exception" (the vector was
// reached after an exception, which was printed as it was taken),
// "exception-vector" (reached with no exception) or "limit".
//
// Plusargs: +rom=FILE (boot.hex), +skip_delay=HEX (1), +commit_log=FILE
// (commit.log), +max_cycles=N (2000000).
//
// Built with SBST_LOCKSTEP (Verilator only: hdl/sbst_lockstep.sv and
// libsbst_cosim.a, +sbst_image=ELF), every commit is also checked against the
// reference core as it retires; the first that differs ends the run
// ("end mismatch", a cycle after it, with the checker's report printed), and
// at the end of the run the checker says whether the reference agrees. The
// Icarus build has no checker and no DPI.
module sbst_tb;
  localparam [31:0] TEST_FINISH = 32'hBFC00100;
  localparam [31:0] EXC_VECTOR  = 32'hBFC00380;

  reg clk = 1'b0;
  reg rst = 1'b1;
  reg [63:0] cycles = 64'd0;
  reg [63:0] max_cycles;
  reg        had_exception = 1'b0;
  reg        exc_report = 1'b0;
  reg        ended = 1'b0;
  reg [31:0] mismatch_pc = 32'd0;    // the commit the lock-step checker stopped at

  wire        i_req, i_err, d_req, d_we, d_err;
  wire [31:0] i_addr, i_rdata, d_addr, d_wdata, d_rdata;
  wire [3:0]  d_be;
  wire        ret_valid, ret_rd_we, ret_mem_we;
  wire [31:0] ret_pc, ret_insn, ret_rd_wdata, ret_mem_addr, ret_mem_wdata;
  wire [4:0]  ret_rd_addr;
  wire        exc_taken, exc_bd;
  wire [4:0]  exc_code;
  wire [31:0] exc_epc, exc_badvaddr;
  wire [31:0] mask, ind_a, ind_b, progress, done, skip;
  wire [4:0]  written;
  wire [63:0] retired;

  sbst_core core (
    .clk(clk), .rst(rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .ret_valid(ret_valid), .ret_pc(ret_pc), .ret_insn(ret_insn), .ret_rd_we(ret_rd_we), .ret_rd_addr(ret_rd_addr),
    .ret_rd_wdata(ret_rd_wdata), .ret_mem_we(ret_mem_we), .ret_mem_addr(ret_mem_addr), .ret_mem_wdata(ret_mem_wdata),
    .exc_taken(exc_taken), .exc_code(exc_code), .exc_epc(exc_epc), .exc_bd(exc_bd), .exc_badvaddr(exc_badvaddr)
  );

  sbst_memsys mem (
    .clk(clk), .rst(rst),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip)
  );

  // The run ends before the instruction at test_finish or the vector retires,
  // so it is neither logged nor counted.
  wire at_end = ret_valid && (ret_pc == TEST_FINISH || ret_pc == EXC_VECTOR);

  wire lockstep_mismatch;

  sbst_commit_log log (
    .clk(clk), .valid(ret_valid && !at_end && !lockstep_mismatch), .pc(ret_pc), .insn(ret_insn),
    .rd_we(ret_rd_we), .rd_addr(ret_rd_addr), .rd_wdata(ret_rd_wdata),
    .mem_we(ret_mem_we), .mem_addr(ret_mem_addr), .mem_wdata(ret_mem_wdata),
    .retired(retired)
  );

`ifdef SBST_LOCKSTEP
  sbst_lockstep check (
    .clk(clk), .cycle(cycles), .valid(ret_valid && !at_end && !ended), .pc(ret_pc),
    .rd_we(ret_rd_we), .rd_addr(ret_rd_addr), .rd_wdata(ret_rd_wdata),
    .mem_we(ret_mem_we), .mem_addr(ret_mem_addr), .mem_wdata(ret_mem_wdata),
    .mismatch(lockstep_mismatch)
  );
`else
  assign lockstep_mismatch = 1'b0;
`endif

  initial begin
    if (!$value$plusargs("max_cycles=%d", max_cycles)) max_cycles = 64'd2000000;
  end

  initial forever #5 clk = !clk;

  task finish_run;
    input [8*16-1:0] why;
    input [31:0] pc;
    begin
      ended <= 1'b1;
      $display("sbst_tb: end %0s pc 0x%08h instructions %0d cycles %0d", why, pc, retired, cycles);
`ifdef SBST_LOCKSTEP
      if (why != "mismatch" && check.finish() == 0) $display("sbst_tb: lockstep agrees");
      else $display("sbst_tb: lockstep disagrees");
`endif
      $display("sbst_tb: board mask 0x%08h a 0x%08h b 0x%08h progress 0x%08h done 0x%08h written %b skip 0x%08h",
               mask, ind_a, ind_b, progress, done, written, skip);
      log.close;
      $finish;
    end
  endtask

  always @(posedge clk) begin
    cycles <= cycles + 64'd1;
    if (cycles == 64'd3) rst <= 1'b0;
    if (!rst && !ended) begin
      if (ret_valid && !lockstep_mismatch) mismatch_pc <= ret_pc;
      // CP0 is written at the edge that takes the exception: report it a cycle later.
      exc_report <= exc_taken;
      if (exc_taken) had_exception <= 1'b1;
      if (exc_report)
        $display("sbst_tb: exception code %0d pc 0x%08h epc 0x%08h bd %0d badvaddr 0x%08h", exc_code,
                 exc_bd ? exc_epc + 32'd4 : exc_epc, exc_epc, exc_bd, exc_badvaddr);
      if (lockstep_mismatch) finish_run("mismatch", mismatch_pc);
      else if (at_end && ret_pc == TEST_FINISH) finish_run("finished", ret_pc);
      else if (at_end) finish_run(had_exception ? "exception" : "exception-vector", ret_pc);
      else if (cycles >= max_cycles) finish_run("limit", i_addr);
    end
  end
endmodule
