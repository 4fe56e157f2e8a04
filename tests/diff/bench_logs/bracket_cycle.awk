# A cycle count in brackets before each write, padded.
BEGIN { FS = "\t" }
$3 != 0 { printf "[%6d] %s %2d %s\n", NR * 2 + 40, $1, $3, $4 }
