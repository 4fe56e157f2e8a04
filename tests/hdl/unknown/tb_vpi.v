// Commits with x and z bits, through the VPI module (sbst_cosim.vpi), one
// checker per row of a file: each line is a row's start
//   row N
// or a commit, its fields in binary as a 4-state simulator holds them
//   K PC RD_OR_ADDR VALUE WE        K: 0 a register write, 1 a store
// Per row it prints "row N mismatch at C" or "row N no mismatch", the report
// after a mismatch and "row N end".
module tb_vpi;
  integer fd, h, r, n, row, commits;
  reg [31:0] kind, pc, target, value;
  reg we;
  reg [8*256-1:0] line;
  reg [8*1024-1:0] file;
  reg stopped;

  task end_row;
    begin
      if (row >= 0) begin
        if (!stopped) $display("row %0d no mismatch", row);
        $display("row %0d end", row);
        $sbst_cosim_close(h);
      end
    end
  endtask

  initial begin
    if (!$value$plusargs("commits=%s", file)) begin
      $display("tb_vpi: no +commits=FILE");
      $finish;
    end
    fd = $fopen(file, "r");
    row = -1;
    stopped = 0;
    while ($fgets(line, fd) > 0) begin
      n = $sscanf(line, "row %d", kind) == 1 ? 1 : $sscanf(line, "%b %b %b %b %b", kind, pc, target, value, we);
      if (n == 1) begin
        end_row;
        row = kind;
        commits = 0;
        stopped = 0;
        h = $sbst_cosim_open("", 1, 1);
      end else if (n == 5 && !stopped) begin
        commits = commits + 1;
        if (kind === 32'd1) r = $sbst_cosim_store(h, pc, target, value, we);
        else r = $sbst_cosim_write(h, pc, target[4:0], value, we);
        if (r != 0) begin
          stopped = 1;
          $display("row %0d mismatch at %0d", row, commits);
          $sbst_cosim_report(h);
        end
      end else if (n != 5) begin
        $display("tb_vpi: unreadable line");
        $finish;
      end
    end
    end_row;
    $finish;
  end
endmodule
