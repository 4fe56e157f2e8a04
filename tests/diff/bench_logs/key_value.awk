# A bench that prints its writes as key=value pairs, the register as the key.
BEGIN { FS = "\t" }
$3 != 0 { printf "PC=%s r%d=0x%s\n", $1, $3, $4 }
