// The named faults: each is another name for one member of the catalogue,
// with a description in its own words and the scope it applies to unless
// told otherwise (the words under test where the fault would break the image
// before its test at core scope).
#include "faults/catalogue.hpp"

namespace sbst::faults {

namespace {

using SK = Scope::Kind;

// The last string is the catalogue member an entry stands for. In the "as:" forms the first
// mnemonic is the instruction changed and the second the behaviour it takes on, so order matters:
// as:slt:sltu makes slt unsigned, as:sltu:slt makes sltu signed. Only jal-link-off sets the flag
// and a number, 4; its last string stops at the colon, leaving N to be supplied. Scope matters
// most for instructions the image needs itself: a test procedure's prologue uses lui, and with
// lui-low-half an immediate of 0xBFC0 gives 0x0000BFC0 instead of 0xBFC00000, hence SK::Iut there.
const std::vector<Alias> kAliases = {
    // The start-up sequence and the frame.
    {"reset-jump-not-taken", "the jump at the reset address 0xBFC00000 falls through to the next word", SK::Core, false, 0, {}, "start:reset-jump-not-taken"},
    {"s2-corrupted", "an instruction that writes the error flag $s2 leaves bit 0 set, so the pass epilogue sees an error",
     SK::Core, false, 0, {}, "reg-bit:s2:0:1"},
    {"board-store-exception", "a store to a board control register raises a Bus Error exception", SK::Core,
     false, 0, {}, "board:store-exception"},
    // Arithmetic and logic.
    {"lui-low-half", "lui puts its immediate into the low half of the register (rt = immediate)", SK::Iut,
     false, 0, {}, "as:lui:ori"},
    {"slt-unsigned", "slt compares its operands as unsigned numbers", SK::Core, false, 0, {}, "as:slt:sltu"},
    {"imm-zero-extend", "addiu, slti and sltiu zero-extend their immediate instead of sign-extending it", SK::Iut, false, 0, {}, "imm-zext:alu"},
    {"sll-rotate", "sll rotates left: the bits shifted out of bit 31 come back in at bit 0", SK::Core,
     false, 0, {}, "shifter:sll:rotate"},
    {"addu-overflow-trap", "addu raises an Overflow exception on signed overflow, as add does", SK::Core,
     false, 0, {}, "as:addu:add"},
    {"sll-zero-is-nop", "sll by 0 into a register (such as 0x00081000, sll $v0, $t0, 0) is decoded as a nop and writes nothing",
     SK::Core, false, 0, {}, "decode:sll-zero-nop"},
    {"or-as-xor", "or computes the exclusive or of its operands", SK::Core, false, 0, {}, "as:or:xor"},
    {"sltiu-signed", "sltiu compares signed, as slti does", SK::Core, false, 0, {}, "as:sltiu:slti"},
    {"addiu-no-carry", "addiu drops the carry out of bit 15: the upper half is A's upper half plus that of the immediate",
     SK::Iut, false, 0, {}, "adder:addiu:no-carry"},
    // Memory.
    {"store-lost", "sw to data RAM never reaches the memory", SK::Core, false, 0, {}, "mem-store:lost"},
    {"load-zero", "lw from data RAM always returns 0", SK::Core, false, 0, {}, "mem-load:zero"},
    {"addr-bit2-ignored", "data RAM ignores address bit 2: the word at an address with bit 2 set is the one below it",
     SK::Core, false, 0, {}, "mem-addr-bit:2:ignored"},
    {"addr-bit3-ignored", "data RAM ignores address bit 3: the words at addresses with bit 3 set are the ones 8 below",
     SK::Core, false, 0, {}, "mem-addr-bit:3:ignored"},
    {"sw-low-half", "sw to data RAM writes only the low halfword of the register (a byte-enable fault)", SK::Core, false, 0, {}, "mem-store:low-half"},
    // Branches and jumps.
    {"beq-equal-not-taken", "beq is not taken on equal registers (beq $zero, $zero still branches)", SK::Core,
     false, 0, {}, "cond:beq:not-taken"},
    {"beq-unequal-taken", "beq is taken whatever its operands, on unequal registers too", SK::Core, false, 0,
     {}, "cond:beq:taken"},
    {"bne-never-taken", "bne is never taken, not even on unequal registers", SK::Core, false, 0,
     "bne-unequal-not-taken", "cond:bne:not-taken"},
    {"bne-always-taken", "bne is taken whatever its operands, on equal registers too", SK::Iut, false, 0, {},
     "cond:bne:taken"},
    {"branch-target-early", "conditional branches count their offset from their own address, not the delay slot's, and land one word early",
     SK::Core, false, 0, {}, "branch-target:any:from-branch"},
    {"j-not-taken", "j falls through to the word after its delay slot", SK::Iut, false, 0, {}, "cond:j:not-taken"},
    {"jal-no-jump", "jal writes its link into $ra but does not jump", SK::Iut, false, 0, {}, "cond:jal:not-taken"},
    {"jal-no-link", "jal jumps without writing its link into $ra", SK::Iut, false, 0, {}, "link:jal:none"},
    {"jal-link-off", "jal links PC + N instead of PC + 8 (N defaults to 4: the address of its own delay slot)", SK::Core, true, 4, {}, "link:jal:"},
    // Delay slots.
    {"no-delay-slot-taken", "the delay slot of a taken branch or jump is squashed: it has no effect (its slot passes as a bubble)", SK::Core,
     false, 0, {}, "ds-squash:taken"},
    {"no-delay-slot-not-taken", "the delay slot of a branch that is not taken is squashed: it has no effect (its slot passes as a bubble)", SK::Core, false, 0, {}, "ds-squash:not-taken"},
    {"delay-slot-store-lost", "a store in a delay slot does not reach data RAM", SK::Core, false, 0, {},
     "mem-store:lost-in-delay-slot"},
    // What only the full suite runs: the other logic and shift operations.
    {"and-as-or", "and computes the inclusive or of its operands", SK::Core, false, 0, {}, "as:and:or"},
    {"and-as-xor", "and computes the exclusive or of its operands", SK::Core, false, 0, {}, "as:and:xor"},
    {"xor-as-or", "xor computes the inclusive or of its operands", SK::Core, false, 0, {}, "as:xor:or"},
    {"nor-as-or", "nor computes the or of its operands without inverting it", SK::Core, false, 0, {}, "as:nor:or"},
    {"sltu-signed", "sltu compares signed, as slt does", SK::Core, false, 0, {}, "as:sltu:slt"},
    {"subu-adds", "subu adds its operands", SK::Core, false, 0, {}, "as:subu:addu"},
    {"sra-logical", "sra shifts zeros in from the left, as srl does", SK::Core, false, 0, {}, "as:sra:srl"},
    {"srl-arithmetic", "srl copies the sign bit in from the left, as sra does", SK::Core, false, 0, {}, "as:srl:sra"},
    {"srav-logical", "srav shifts zeros in from the left, as srlv does", SK::Core, false, 0, {}, "as:srav:srlv"},
    {"andi-sign-extends", "andi sign-extends its immediate instead of zero-extending it", SK::Core, false, 0, {}, "imm-sext:andi"},
    {"ori-sign-extends", "ori sign-extends its immediate instead of zero-extending it", SK::Core, false, 0, {}, "imm-sext:ori"},
    {"xori-sign-extends", "xori sign-extends its immediate instead of zero-extending it", SK::Core, false, 0, {}, "imm-sext:xori"},
    {"add-no-trap", "add wraps on signed overflow instead of raising the Overflow exception", SK::Core, false, 0, {}, "as:add:addu"},
    {"addi-no-trap", "addi wraps on signed overflow instead of raising the Overflow exception", SK::Core, false, 0, {}, "as:addi:addiu"},
    {"sub-no-trap", "sub wraps on signed overflow instead of raising the Overflow exception", SK::Core, false, 0, {}, "as:sub:subu"},
    // Sub-word and unaligned memory access.
    {"lb-zero-extends", "lb zero-extends the byte it loads, as lbu does", SK::Core, false, 0, {}, "as:lb:lbu"},
    {"lbu-sign-extends", "lbu sign-extends the byte it loads, as lb does", SK::Core, false, 0, {}, "as:lbu:lb"},
    {"lh-zero-extends", "lh zero-extends the halfword it loads, as lhu does", SK::Core, false, 0, {}, "as:lh:lhu"},
    {"lhu-sign-extends", "lhu sign-extends the halfword it loads, as lh does", SK::Core, false, 0, {}, "as:lhu:lh"},
    {"lwl-as-lwr", "lwl merges the bytes lwr would", SK::Core, false, 0, {}, "as:lwl:lwr"},
    {"swr-as-swl", "swr stores the bytes swl would", SK::Core, false, 0, {}, "as:swr:swl"},
    {"sb-writes-half", "sb writes a halfword, as sh does", SK::Core, false, 0, {}, "as:sb:sh"},
    // HI and LO.
    {"mult-unsigned", "mult multiplies its operands as unsigned numbers", SK::Core, false, 0, {}, "as:mult:multu"},
    {"multu-signed", "multu multiplies its operands as signed numbers", SK::Core, false, 0, {}, "as:multu:mult"},
    {"div-unsigned", "div divides its operands as unsigned numbers", SK::Core, false, 0, {}, "as:div:divu"},
    {"mfhi-reads-lo", "mfhi returns LO (HI and LO swapped on the read side)", SK::Core, false, 0, {}, "as:mfhi:mflo"},
    {"mflo-reads-hi", "mflo returns HI (HI and LO swapped on the read side)", SK::Core, false, 0, {}, "as:mflo:mfhi"},
    {"mthi-writes-lo", "mthi writes LO (HI and LO swapped on the write side)", SK::Core, false, 0, {}, "as:mthi:mtlo"},
    {"div-swapped", "div puts the quotient into HI and the remainder into LO", SK::Core, false, 0, {}, "divider:div:swapped"},
    {"divu-swapped", "divu puts the quotient into HI and the remainder into LO", SK::Core, false, 0, {}, "divider:divu:swapped"},
    // Branches and register jumps.
    {"bltz-inverted", "bltz is taken exactly when it should not be", SK::Core, false, 0, {}, "cond:bltz:inverted"},
    {"blez-never-taken", "blez is never taken", SK::Core, false, 0, {}, "cond:blez:not-taken"},
    {"bgezal-link-off", "bgezal links PC + 4 instead of PC + 8", SK::Core, false, 0, {}, "link:bgezal:+4"},
    {"jalr-link-off", "jalr links PC + 4 instead of PC + 8", SK::Core, false, 0, {}, "link:jalr:+4"},
    {"jalr-no-delay-slot", "the delay slot of jalr is squashed: it has no effect", SK::Core, false, 0, {}, "ds-squash:jalr"},
    // Exceptions and coprocessor 0.
    {"epc-off-by-4", "EPC holds the address after the one that raised the exception", SK::Core, false, 0, {}, "exception:epc-plus-4"},
    {"bd-not-set", "Cause.BD stays clear when the exception is taken in a delay slot", SK::Core, false, 0, {}, "exception:no-bd"},
    {"rfe-no-pop", "rfe does not pop the KU/IE stack of Status", SK::Core, false, 0, {}, "rfe:no-pop"},
};

}  // namespace

// Hands out the one shared list without copying it, in the order written above. The list is built
// while this file's statics are initialised, so it must not be asked for from the static
// initialisers of another file, whose order relative to this one is not fixed.
const std::vector<Alias>& standard_aliases() { return kAliases; }

}  // namespace sbst::faults
