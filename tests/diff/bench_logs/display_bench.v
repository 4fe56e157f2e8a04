// A testbench's $display of each write, with its own format string: it reads
// the writes (PC RD VALUE, hex, one a line) from +commits=FILE and prints
// each as its writeback stage would.
module display_bench;
  reg [8*1024:1] name;
  integer fd, got;
  reg [31:0] pc, value;
  reg [4:0] rd;
  initial begin
    if (!$value$plusargs("commits=%s", name)) begin
      $display("usage: +commits=FILE");
      $finish;
    end
    fd = $fopen(name, "r");
    got = $fscanf(fd, "%h %h %h\n", pc, rd, value);
    while (got == 3) begin
      #10 $display("%t: WB pc=%h rd=%d data=%h", $time, pc, rd, value);
      got = $fscanf(fd, "%h %h %h\n", pc, rd, value);
    end
    $finish;
  end
endmodule
