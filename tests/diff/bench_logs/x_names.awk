# Registers named as an x-numbered register file names them: x8, x31.
BEGIN { FS = "\t" }
$3 != 0 { printf "0x%s x%-2d 0x%s\n", $1, $3, $4 }
