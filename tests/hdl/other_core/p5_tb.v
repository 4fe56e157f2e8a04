// p5_tb: runs a boot ROM on p5_cpu, attached to the HDL kit's memory system
// through one sbst_ack_adapter per bus, and writes a writeback trace of the
// register writes (no stores) in the layout +trace_style picks:
//
//   plain         bfc0039c 4 00000000            (writes to $1-$31)
//   cycle         1234 bfc0039c 4 00000000       (the cycle count first)
//   time                     12345: bfc0039c  4 00000000   ($time, %d-padded)
//   we            bfc0039c 1 4 00000000          (every instruction, write enable first, $zero too)
//   xreg          bfc0039c 04 00000000           (register in %h, $zero writes too)
//   time_we_xreg  ... 12345: bfc0039c 1 04 00000000
//   stores        plain, and a line per store: bfc0041c M fffff008 00000002
//                 (the kit's sbst_store_queue pairs the stores, made in MEM, with their retire)
//
// Built with P5_LOCKSTEP (and the kit's sbst_lockstep.v, run with
// vvp -M DIR -m sbst_cosim ... +sbst_image=boot.elf), each retire is checked
// against the reference core as it happens, stores included, and the first
// wrong commit ends the run; with P5_LOCKSTEP_REGS_ONLY too, the checker is
// given the register writes alone, as a bench without the store queue would.
//
//   time_unit          165 ns: bfc0038c  4 00000000   (%t after $timeformat)
//
// +rom=FILE (the kit's plusarg), +trace=FILE (default wb.trace),
// +max_cycles=N (default 1000000). The run ends 64 steps after the first
// retire at test_finish (0xBFC00100) or the exception vector (0xBFC00380),
// the tail logged as the core goes round its spin loop.
`timescale 1ns/1ps
module p5_tb;
  reg clk = 1'b0;
  reg reset = 1'b1;
  always #5 clk = !clk;

  wire        ibus_req, ibus_ack, ibus_fault, dbus_req, dbus_wr, dbus_ack, dbus_fault;
  wire [31:0] ibus_addr, ibus_rdata, dbus_addr, dbus_wdata, dbus_rdata;
  wire [3:0]  dbus_sel;
  wire        wb_fire, wb_wen, wb_store, trap;
  wire [31:0] wb_pc, wb_val;
  wire [4:0]  wb_dst;

  p5_cpu cpu (
    .clk(clk), .reset(reset),
    .ibus_req(ibus_req), .ibus_addr(ibus_addr), .ibus_ack(ibus_ack), .ibus_rdata(ibus_rdata), .ibus_fault(ibus_fault),
    .dbus_req(dbus_req), .dbus_wr(dbus_wr), .dbus_sel(dbus_sel), .dbus_addr(dbus_addr), .dbus_wdata(dbus_wdata),
    .dbus_ack(dbus_ack), .dbus_rdata(dbus_rdata), .dbus_fault(dbus_fault),
    .wb_fire(wb_fire), .wb_pc(wb_pc), .wb_wen(wb_wen), .wb_dst(wb_dst), .wb_val(wb_val),
    .wb_store(wb_store), .trap(trap));

  // the kit: an ack adapter in front of each of sbst_memsys's ports
  wire        i_req, i_err, d_req, d_we, d_err;
  wire [31:0] i_addr, i_rdata, d_addr, d_wdata, d_rdata;
  wire [3:0]  d_be;
  wire [31:0] mask, ind_a, ind_b, progress, done, skip;
  wire [4:0]  written;
  sbst_ack_adapter ibus (.clk(clk), .rst(reset),
    .req(ibus_req), .we(1'b0), .be(4'b1111), .addr(ibus_addr), .wdata(32'h0),
    .ack(ibus_ack), .rdata(ibus_rdata), .err(ibus_fault),
    .m_req(i_req), .m_we(), .m_be(), .m_addr(i_addr), .m_wdata(), .m_rdata(i_rdata), .m_err(i_err));
  sbst_ack_adapter dbus (.clk(clk), .rst(reset),
    .req(dbus_req), .we(dbus_wr), .be(dbus_sel), .addr(dbus_addr), .wdata(dbus_wdata),
    .ack(dbus_ack), .rdata(dbus_rdata), .err(dbus_fault),
    .m_req(d_req), .m_we(d_we), .m_be(d_be), .m_addr(d_addr), .m_wdata(d_wdata), .m_rdata(d_rdata), .m_err(d_err));
  sbst_memsys mem (
    .clk(clk), .rst(reset),
    .i_req(i_req), .i_addr(i_addr), .i_rdata(i_rdata), .i_err(i_err),
    .d_req(d_req), .d_we(d_we), .d_be(d_be), .d_addr(d_addr), .d_wdata(d_wdata), .d_rdata(d_rdata), .d_err(d_err),
    .indicator_mask(mask), .indicator_a(ind_a), .indicator_b(ind_b), .progress(progress), .done(done),
    .written(written), .skip_delay(skip));

  // the stores, taken where the memory takes them, paired with their retire
  wire        st_we;
  wire [31:0] st_addr, st_data;
  sbst_store_queue stores (.clk(clk), .rst(reset),
    .st_valid(d_req && d_we && !d_err), .st_addr(d_addr), .st_be(d_be), .st_wdata(d_wdata),
    .ret_valid(wb_fire), .ret_store(wb_store),
    .mem_we(st_we), .mem_addr(st_addr), .mem_wdata(st_data), .mem_be());

  // ---------------------------------------------------------------- the trace
  integer     fd;
  integer     style;
  reg [8*256-1:0] trace_file, style_name;
  reg [63:0]  cycle, retired, max_cycles;
  integer     tail;          // steps left after the run reached its end; -1 before
  reg         ended_at_vector;

  initial begin
    if (!$value$plusargs("trace=%s", trace_file)) trace_file = "wb.trace";
    if (!$value$plusargs("trace_style=%s", style_name)) style_name = "plain";
    if (!$value$plusargs("max_cycles=%d", max_cycles)) max_cycles = 1000000;
    style = -1;
    if (style_name == "plain") style = 0;
    if (style_name == "cycle") style = 1;
    if (style_name == "time") style = 2;
    if (style_name == "we") style = 3;
    if (style_name == "xreg") style = 4;
    if (style_name == "time_we_xreg") style = 5;
    if (style_name == "stores") style = 6;
    if (style_name == "time_unit") style = 7;
    $timeformat(-9, 0, " ns", 12);
    if (style < 0) begin
      $display("p5_tb: unknown +trace_style=%0s", style_name);
      $finish;
    end
    fd = $fopen(trace_file, "w");
    cycle = 0; retired = 0; tail = -1; ended_at_vector = 1'b0;
    repeat (3) @(posedge clk);
    @(negedge clk) reset = 1'b0;
  end

  always @(posedge clk) begin
    cycle <= cycle + 1;
    if (!reset && wb_fire) begin
      case (style)
        0: if (wb_wen && wb_dst != 5'd0) $fdisplay(fd, "%h %0d %h", wb_pc, wb_dst, wb_val);
        1: if (wb_wen && wb_dst != 5'd0) $fdisplay(fd, "%0d %h %0d %h", cycle, wb_pc, wb_dst, wb_val);
        2: if (wb_wen && wb_dst != 5'd0) $fdisplay(fd, "%d: %h %d %h", $time, wb_pc, wb_dst, wb_val);
        3: $fdisplay(fd, "%h %b %0d %h", wb_pc, wb_wen, wb_dst, wb_val);
        4: if (wb_wen) $fdisplay(fd, "%h %h %h", wb_pc, wb_dst, wb_val);
        5: $fdisplay(fd, "%d: %h %b %h %h", $time, wb_pc, wb_wen, wb_dst, wb_val);
        7: if (wb_wen && wb_dst != 5'd0) $fdisplay(fd, "%t: %h %d %h", $time, wb_pc, wb_dst, wb_val);
        6: begin
          if (wb_wen && wb_dst != 5'd0) $fdisplay(fd, "%h %0d %h", wb_pc, wb_dst, wb_val);
          if (st_we) $fdisplay(fd, "%h M %h %h", wb_pc, st_addr, st_data);
        end
        default: ;
      endcase
      if (tail < 0 && (wb_pc == 32'hBFC00100 || wb_pc == 32'hBFC00380)) begin
        tail = 64;
        ended_at_vector = wb_pc == 32'hBFC00380;
        $display("p5_tb: end %0s pc 0x%h retired %0d cycles %0d", ended_at_vector ? "vector" : "finish",
                 wb_pc, retired, cycle);
`ifdef P5_LOCKSTEP
        if (check.finish(1'b1) == 0) $display("p5_tb: lockstep agrees");
        else $display("p5_tb: lockstep disagrees");
`endif
      end
      if (tail < 0) retired <= retired + 1;
      else if (tail == 0) begin
        $display("p5_tb: board progress 0x%h done 0x%h mask 0x%h a 0x%h b 0x%h", progress, done, mask, ind_a, ind_b);
        $fclose(fd);
        $finish;
      end else tail = tail - 1;
    end
`ifdef P5_LOCKSTEP
    if (lock_mismatch) begin
      $display("p5_tb: lockstep stopped the run at cycle %0d", cycle);
      $fclose(fd);
      $finish;
    end
`endif
    if (!reset && trap) $display("p5_tb: trap at cycle %0d", cycle);
    if (cycle >= max_cycles) begin
      $display("p5_tb: cycle limit %0d, pc 0x%h", max_cycles, wb_pc);
      $fclose(fd);
      $finish;
    end
  end
`ifdef P5_LOCKSTEP
  // the run's end is not checked: the bench stops there, the reference too
  wire at_end = tail >= 0 || wb_pc == 32'hBFC00100 || wb_pc == 32'hBFC00380;
  wire lock_mismatch;
`ifdef P5_LOCKSTEP_REGS_ONLY
  wire regs_only = 1'b1;
`else
  wire regs_only = 1'b0;
`endif
  sbst_lockstep check (
    .clk(clk), .cycle(cycle), .valid(wb_fire && !at_end && !reset), .pc(wb_pc),
    .rd_we(wb_wen), .rd_addr(wb_dst), .rd_wdata(wb_val),
    .mem_we(regs_only ? 1'b0 : st_we), .mem_addr(st_addr), .mem_wdata(st_data),
    .mismatch(lock_mismatch));
`endif
endmodule
