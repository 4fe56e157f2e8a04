# A bench that prints each write as an assignment, the PC after it in brackets.
BEGIN { FS = "\t" }
$3 != 0 { printf "[%d] WB: x%d <= 0x%s (pc=0x%s)\n", NR * 10, $3, $4, $1 }
