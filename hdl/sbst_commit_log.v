// sbst_commit_log: writes the commit log that `sbst diff` reads, from a
// core's retire (writeback) stage.
//
// Connect it where instructions leave the pipeline, in program order, one
// per cycle at most; squashed instructions (a killed delay slot, anything
// flushed by an exception) must not show valid. Per cycle with valid high:
//   rd_we && rd_addr != 0   one line "PC REG VALUE"   bfc00398 4 00000000
//   mem_we                  one line "PC M ADDR VALUE" bfc0041c M fffff008 00000002
// PC, ADDR and VALUE are 8 hex digits, REG is decimal 1-31. Writes to $zero
// are not logged; an instruction that does neither (a branch, a nop) adds no
// line but is counted. mem_addr is the address the core computed (base plus
// offset, the virtual address), before any memory decode or translation;
// for a byte or halfword store give that byte address and the value stored
// (the low 8 or 16 bits). A core that stores before its retire stage pairs
// each store with its retire through sbst_store_queue. Lines starting with '#' are
// comments, written by close (the test bench calls it when the run ends): the
// layout and the count of retired instructions. None comes first, so line N
// of the file is the core's commit N, as the lock-step checker counts them.
//   # sbst commit log: PC REG VALUE | PC M ADDR VALUE
//   # retired 96789
//
// The file is the parameter FILE, or +commit_log=PATH.
module sbst_commit_log #(
  parameter FILE = "commit.log"
) (
  input  wire        clk,
  input  wire        valid,
  input  wire [31:0] pc,
  input  wire [31:0] insn,
  input  wire        rd_we,
  input  wire [4:0]  rd_addr,
  input  wire [31:0] rd_wdata,
  input  wire        mem_we,
  input  wire [31:0] mem_addr,
  input  wire [31:0] mem_wdata,
  output reg  [63:0] retired         // instructions retired so far
);
  integer fd;
  reg [8*1024-1:0] path;

  initial begin
    retired = 64'd0;
    if ($value$plusargs("commit_log=%s", path)) fd = $fopen(path, "w");
    else fd = $fopen(FILE, "w");
    if (fd == 0) begin
      $display("sbst_commit_log: cannot open the commit log for writing");
      $finish;
    end
  end

  always @(posedge clk) begin
    if (valid) begin
      retired <= retired + 64'd1;
      if (rd_we && rd_addr != 5'd0) $fdisplay(fd, "%08h %0d %08h", pc, rd_addr, rd_wdata);
      if (mem_we) $fdisplay(fd, "%08h M %08h %08h", pc, mem_addr, mem_wdata);
    end
  end

  // Ends the log with the retired count and closes the file.
  task close;
    begin
      $fdisplay(fd, "# sbst commit log: PC REG VALUE | PC M ADDR VALUE");
      $fdisplay(fd, "# retired %0d", retired);
      $fclose(fd);
    end
  endtask

  // insn is part of the interface for tools that read the retire stream; the
  // log itself does not need it.
  wire unused_insn = ^insn;
endmodule
