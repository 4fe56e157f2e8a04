# A two-wide core's writeback log: a cycle number, then the commits of the
# cycle's two slots, older first; a cycle that retires one shows an empty slot.
BEGIN { FS = "\t"; cycle = 100; held = "" }
$3 != 0 {
  slot = sprintf("%s %2d %s", $1, $3, $4)
  if (held == "") {
    held = slot
    # every fifth cycle retires one write alone
    if (++n % 5 == 0) { printf "%8d  %s | - - -\n", cycle, held; held = ""; cycle += 2 }
  } else {
    printf "%8d  %s | %s\n", cycle, held, slot
    held = ""
    cycle += 3
  }
}
END { if (held != "") printf "%8d  %s | - - -\n", cycle, held }
