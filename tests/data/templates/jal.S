# The jal case template with the sample vector of
# tests/image/memory_branch_jump_template_words_test.cpp, written out from
# the template table: GNU as places the labels and gives every branch and
# jump its offset, which the builder must match word for word. w<N> is the
# case's word N, assembled at address 0; the branches to inst_error reach
# the label one word after the case.
	.set	noreorder
	.set	noat
	.text
	addu	$s7, $zero, $ra
	lui	$t4, 0x8c3e
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t4, $t4, 7930
	lui	$t5, 0xeb2c
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t5, $t5, -10884
	lui	$v0, 0x0
	lui	$v1, 0x0
	jal	w28
	nop
w15:
	nop
	nop
	addu	$a1, $ra, $zero
	lui	$v0, 0x8c3e
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v0, $v0, 7930
	jal	w36
	nop
	beq	$zero, $zero, w44
	nop
	nop
w28:
	nop
	nop
	addu	$a0, $ra, $zero
	jal	w15
	nop
	beq	$zero, $zero, w44
	nop
	nop
w36:
	nop
	nop
	addu	$a2, $ra, $zero
	lui	$v1, 0xeb2c
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v1, $v1, -10884
w44:
	addu	$ra, $zero, $s7
	lui	$t5, 0x8c3e
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t5, $t5, 7930
	lui	$t4, 0xeb2c
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t4, $t4, -10884
	bne	$v0, $t5, w65
	nop
	addiu	$a2, $a2, 32
	bne	$v1, $t4, w65
	nop
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	bne	$a2, $a1, w65
	nop
	.word	0	# the word after the case
w65:
