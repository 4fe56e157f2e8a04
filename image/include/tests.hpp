// The twenty test units. Each lives in image/inst/nN_<mnemonic>.cpp and makes
// its unit from the image seed; its vector table is drawn from its own engine,
// so changing one test's table never shifts another's.
#pragma once

#include <cstdint>

#include "image/include/unit.hpp"

namespace sbst::image {

Unit make_start_unit();

Unit make_n1_lui(std::uint64_t seed);
Unit make_n2_addu(std::uint64_t seed);
Unit make_n3_addiu(std::uint64_t seed);
Unit make_n4_beq(std::uint64_t seed);
Unit make_n5_bne(std::uint64_t seed);
Unit make_n6_lw(std::uint64_t seed);
Unit make_n7_or(std::uint64_t seed);
Unit make_n8_slt(std::uint64_t seed);
Unit make_n9_slti(std::uint64_t seed);
Unit make_n10_sltiu(std::uint64_t seed);
Unit make_n11_sll(std::uint64_t seed);
Unit make_n12_sw(std::uint64_t seed);
Unit make_n13_j(std::uint64_t seed);
Unit make_n14_jal(std::uint64_t seed);
Unit make_n15_jr(std::uint64_t seed);
Unit make_n16_beq_ds(std::uint64_t seed);
Unit make_n17_bne_ds(std::uint64_t seed);
Unit make_n18_j_ds(std::uint64_t seed);
Unit make_n19_jal_ds(std::uint64_t seed);
Unit make_n20_jr_ds(std::uint64_t seed);

// make_nN_... by test number.
Unit make_test_unit(int test, std::uint64_t seed);

}  // namespace sbst::image
