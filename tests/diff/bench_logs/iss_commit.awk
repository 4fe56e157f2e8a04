# An instruction-set simulator's commit log: every instruction, its word in
# parentheses, the register it wrote and, for a store, the address and data;
# every 97th instruction also has the instruction log's line before it (the
# word disassembled, here as a placeholder mnemonic), as when both logs are on.
BEGIN { FS = "\t" }
{
  if (NR % 97 == 0) printf "core   0: 0x%s (0x%s) insn %s\n", $1, $2, $2
  line = sprintf("core   0: 3 0x%s (0x%s)", $1, $2)
  if ($5 == "S") line = line sprintf(" mem 0x%s 0x%s", $6, $7)
  else if ($3 != 0) {
    line = line sprintf(" x%-2d 0x%s", $3, $4)
    if ($5 == "L") line = line sprintf(" mem 0x%s", $6)
  }
  print line
}
