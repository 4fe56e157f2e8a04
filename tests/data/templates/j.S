# The j case template with the sample vector of
# tests/image/memory_branch_jump_template_words_test.cpp, written out from
# the template table: GNU as places the labels and gives every branch and
# jump its offset, which the builder must match word for word. w<N> is the
# case's word N, assembled at address 0; the branches to inst_error reach
# the label one word after the case.
	.set	noreorder
	.set	noat
	.text
	lui	$t4, 0xfc35
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t4, $t4, -10800
	lui	$t5, 0x4710
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t5, $t5, 30290
	lui	$v0, 0x0
	lui	$v1, 0x0
	beq	$zero, $zero, w24
	nop
w14:
	lui	$v0, 0xfc35
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v0, $v0, -10800
	j	w29
	nop
	beq	$zero, $zero, w34
	nop
	nop
w24:
	j	w14
	nop
	beq	$zero, $zero, w34
	nop
	nop
w29:
	lui	$v1, 0x4710
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v1, $v1, 30290
w34:
	lui	$s5, 0xfc35
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$s5, $s5, -10800
	lui	$s6, 0x4710
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$s6, $s6, 30290
	bne	$v0, $s5, w51
	nop
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	bne	$v1, $s6, w51
	nop
	.word	0	# the word after the case
w51:
