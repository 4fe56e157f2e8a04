# A bench that prints every instruction at writeback with its word, the
# register 0 when it writes none.
BEGIN { FS = "\t" }
{ printf "0x%s 0x%s %2d 0x%s\n", $1, $2, $3, ($3 != 0 ? $4 : "00000000") }
