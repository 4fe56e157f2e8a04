# A bench that starts logging late: the first `skip` register writes are not in it.
BEGIN { FS = "\t"; if (skip == "") skip = 1000 }
$3 != 0 && ++n > skip { printf "%s %d %s\n", $1, $3, $4 }
