# A plain log with what a simulation prints around it: the simulator's and the
# bench's own messages, before, among and after the commits.
BEGIN {
  FS = "\t"
  print "VCD info: dumpfile tb.vcd opened for output."
  print "WARNING: tb.v:88: $readmemh(boot.hex): Not enough words in the file for the requested range [0:131071]."
  print "INFO: reset released"
}
$3 != 0 {
  printf "%s %d %s\n", $1, $3, $4
  if (++n % 5000 == 0) printf "[tb] %d commits\n", n
}
END { print "tb.v:120: $finish called at 967890 (1ps)" }
