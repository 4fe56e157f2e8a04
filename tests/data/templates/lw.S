# The lw case template with the sample vector of
# tests/image/memory_branch_jump_template_words_test.cpp, written out from
# the template table: GNU as places the labels and gives every branch and
# jump its offset, which the builder must match word for word. w<N> is the
# case's word N, assembled at address 0; the branches to inst_error reach
# the label one word after the case.
	.set	noreorder
	.set	noat
	.text
	lui	$t1, 0xc823
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t1, $t1, -14360
	lui	$t0, 0x8002
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t0, $t0, 13504
	lui	$v1, 0xc823
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v1, $v1, -14360
	sw	$t1, 26280($t0)
	addiu	$a0, $t0, 4
	addiu	$a1, $t0, -8
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	sw	$a0, 26280($a0)
	sw	$a1, 26280($a1)
	lw	$v0, 26280($t0)
	lw	$a3, 26280($a0)
	lw	$a0, 26280($a1)
	lw	$a2, 26280($a1)
	bne	$v0, $v1, w29
	nop
	.word	0	# the word after the case
w29:
