# An instruction-set simulator's commit log: every instruction, its word in
# parentheses, the register it wrote and, for a store, the address and data.
BEGIN { FS = "\t" }
{
  line = sprintf("core   0: 3 0x%s (0x%s)", $1, $2)
  if ($5 == "S") line = line sprintf(" mem 0x%s 0x%s", $6, $7)
  else if ($3 != 0) {
    line = line sprintf(" x%-2d 0x%s", $3, $4)
    if ($5 == "L") line = line sprintf(" mem 0x%s", $6)
  }
  print line
}
