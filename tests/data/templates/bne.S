# The bne case template with the sample vector of
# tests/image/memory_branch_jump_template_words_test.cpp, written out from
# the template table: GNU as places the labels and gives every branch and
# jump its offset, which the builder must match word for word. w<N> is the
# case's word N, assembled at address 0; the branches to inst_error reach
# the label one word after the case.
	.set	noreorder
	.set	noat
	.text
	lui	$t4, 0x2360
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t4, $t4, -8704
	lui	$t5, 0xdd59
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t5, $t5, 32222
	lui	$v0, 0x0
	lui	$v1, 0x0
	beq	$zero, $zero, w24
	nop
w14:
	lui	$v0, 0x2360
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v0, $v0, -8704
	bne	$t1, $t0, w42
	nop
	beq	$zero, $zero, w47
	nop
	nop
w24:
	lui	$t0, 0xbcab
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t0, $t0, -17113
	lui	$t1, 0x82a7
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$t1, $t1, 31389
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	bne	$t0, $t1, w14
	nop
	beq	$zero, $zero, w47
	nop
	nop
w42:
	lui	$v1, 0xdd59
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$v1, $v1, 32222
w47:
	lui	$s5, 0x2360
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$s5, $s5, -8704
	lui	$s6, 0xdd59
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	addiu	$s6, $s6, 32222
	bne	$v0, $s5, w64
	nop
	addu	$zero, $zero, $zero	# spacer
	addu	$zero, $zero, $zero	# spacer
	bne	$v1, $s6, w64
	nop
	.word	0	# the word after the case
w64:
