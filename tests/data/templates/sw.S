# The sw case template with the sample vector of
# tests/image/memory_branch_jump_template_words_test.cpp, written out from
# the template table: GNU as places the labels and gives every branch and
# jump its offset, which the builder must match word for word. w<N> is the
# case's word N, assembled at address 0; the branches to inst_error reach
# the label one word after the case.
	.set	noreorder
	.set	noat
	.text
	lui	$t1, 0x6175
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t1, $t1, 17475
	lui	$t0, 0x8002
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t0, $t0, 30624
	lui	$v1, 0x6175
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v1, $v1, 17475
	sw	$t1, 31508($t0)
	addiu	$a0, $t0, 4
	addiu	$a1, $t0, -4
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	sw	$a0, 31508($a0)
	sw	$a1, 31508($a1)
	lw	$v0, 31508($t0)
	lw	$a2, 31508($a1)
	lw	$a2, 31508($a0)
	lw	$a2, 31508($a1)
	bne	$v0, $v1, w29
	nop
	.word	0	# the word after the case
w29:
