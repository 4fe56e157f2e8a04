// Commits with x and z bits, through the DPI-C adapter (sbst_cosim.svh),
// one checker per row of a file: each line is a row's start
//   row N
// or a commit in hex, with the bits that were x or z given beside each field
// (a 2-state simulator holds none of its own)
//   K PC PC_X RD_OR_ADDR ITS_X VALUE VALUE_X ENABLE_X    K: 0 a register write, 1 a store
// Per row it prints "row N mismatch at C" or "row N no mismatch", the report
// after a mismatch and "row N end".
module tb_dpi;
`include "sbst_cosim.svh"
  chandle h;
  int fd, r, n, row, commits;
  int kind, pc, pc_x, target, target_x, value, value_x, enable_x;
  string file, line;
  bit stopped;

  task automatic end_row;
    if (row >= 0) begin
      if (!stopped) $display("row %0d no mismatch", row);
      $display("row %0d end", row);
      sbst_cosim_dpi_close(h);
    end
  endtask

  initial begin
    if (!$value$plusargs("commits=%s", file)) $fatal(1, "tb_dpi: no +commits=FILE");
    fd = $fopen(file, "r");
    row = -1;
    while ($fgets(line, fd) > 0) begin
      n = $sscanf(line, "row %d", kind) == 1 ? 1
          : $sscanf(line, "%h %h %h %h %h %h %h %h", kind, pc, pc_x, target, target_x, value, value_x, enable_x);
      if (n == 1) begin
        end_row();
        row = kind;
        commits = 0;
        stopped = 0;
        h = sbst_cosim_dpi_open("", 1, 1);
      end else if (n == 8 && !stopped) begin
        commits++;
        if (kind == 1) r = sbst_cosim_dpi_store_x(h, pc, target, value, pc_x, target_x, value_x, enable_x);
        else r = sbst_cosim_dpi_write_x(h, pc, target, value, pc_x, target_x, value_x, enable_x);
        if (r != 0) begin
          stopped = 1;
          $display("row %0d mismatch at %0d", row, commits);
          $write("%s", sbst_cosim_dpi_report(h));
        end
      end else if (n != 8) $fatal(1, "tb_dpi: unreadable line");
    end
    end_row();
    // The helper a 4-state checker gives these imports: nothing is unknown here.
    if (sbst_cosim_unknown_bits(32'h1234) != 0) $fatal(1, "tb_dpi: a 2-state word with unknown bits");
    $finish;
  end
endmodule
