/*
 * Interprets one linked test procedure word by word and afterwards names the recorded check
 * through which it failed. walk fetches from the image, checks each register read against the slot
 * of its last write, applies the instruction to its own registers and stored words, then picks the
 * next pc. A transfer normally takes effect one step late, its destination held while the delay
 * slot runs. exit_reason needs the finished Walk and the same image, because it looks up the
 * branch address among that image's cases.
 */
#include "tests/image/delay_slot_walker.hpp"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>

#include "image/include/frame.hpp"
#include "image/include/procedure.hpp"
#include "isa/isa.hpp"

namespace delay_slot_walk {

using sbst::isa::Op;
namespace isa = sbst::isa;

namespace {

// Must be tested for before subtracting: a slot number minus this minimum overflows a signed
// 64-bit value.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();

std::string hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

}  // namespace

Walk walk(const sbst::image::Image& img, int test, std::uint32_t pass_count, Misbehaviour m,
          std::size_t max_steps) {
  Walk w;
  const std::uint32_t inst_error = img.unit_for_test(test)->inst_error;
  std::uint32_t* r = w.regs;
  // $zero is left out and keeps the 0 that Walk gives it.
  for (unsigned k = 1; k < 32; ++k) r[k] = kDebris | k;
  r[isa::s1] = sbst::image::board::kProgress;
  r[isa::s3] = pass_count;
  r[isa::ra] = kReturnAddress;

  std::int64_t last_write[32];
  for (auto& x : last_write) x = kNever;
  last_write[isa::s1] = last_write[isa::s3] = -100;  // long before the call
  // The first word runs at slot 0, so a read of $ra at slot 1 is 3 slots away and gets recorded,
  // while one at slot 2 passes.
  last_write[isa::ra] = -2;                          // the calling jal, then its delay slot

  std::uint32_t pc = img.symbol(sbst::image::procedure_name(test));
  bool in_slot = false;  // pc is a delay slot
  std::uint32_t after_slot = 0;
  bool returning = false;  // the pending transfer is the procedure's jr

  for (std::int64_t slot = 0; static_cast<std::size_t>(slot) < max_steps; ++slot) {
    const std::uint32_t word = img.word_at(pc);
    w.path.push_back(pc);

    // Reads are checked before this word's own writes are noted, so addiu $s3, $s3, 1 is measured
    // against the previous write of $s3, not against itself.
    for (unsigned k = 1; k < 32; ++k) {
      if (!(isa::reads_mask(word) & (1u << k))) continue;
      if (last_write[k] == kNever)
        w.spacing.push_back(hex(pc) + " reads $" + std::string(isa::reg_name(k)) + ", never written");
      else if (slot - last_write[k] < 4)
        w.spacing.push_back(hex(pc) + " reads $" + std::string(isa::reg_name(k)) + " " +
                            std::to_string(slot - last_write[k]) + " slots after its write");
    }
    for (unsigned k = 1; k < 32; ++k)
      if (isa::writes_mask(word) & (1u << k)) last_write[k] = slot;

    const unsigned s = isa::rs(word), t = isa::rt(word), d = isa::rd(word);
    const std::uint32_t imm = isa::imm16_sext(word);
    bool control = false, taken = false;
    std::uint32_t target = 0;
    auto set = [&](unsigned reg, std::uint32_t v) {
      if (reg != 0) r[reg] = v;
    };
    switch (isa::decode(word)) {
      case Op::LUI: set(t, isa::imm16(word) << 16); break;
      case Op::ADDIU: set(t, r[s] + imm); break;
      case Op::ADDU: set(d, r[s] + r[t]); break;
      case Op::OR: set(d, r[s] | r[t]); break;
      case Op::SLT: set(d, static_cast<std::int32_t>(r[s]) < static_cast<std::int32_t>(r[t])); break;
      case Op::SLTI: set(t, static_cast<std::int32_t>(r[s]) < static_cast<std::int32_t>(imm)); break;
      // The immediate is sign-extended first and then compared unsigned: -0x7FEF becomes
      // 0xFFFF8011, so a register holding 0 gives 1.
      case Op::SLTIU: set(t, r[s] < imm); break;
      case Op::SLL: set(d, r[t] << isa::sa(word)); break;
      case Op::LW: {
        // Loads see only what this walk has stored; an address not yet written yields a fixed
        // value, not the image's contents.
        auto it = w.ram.find(r[s] + imm);
        set(t, it == w.ram.end() ? 0xDEAD0000u : it->second);
        break;
      }
      case Op::SW:
        // Leaves before both the progress word and the RAM are touched.
        if (in_slot && m.lose_slot_stores) break;
        if (r[s] + imm == sbst::image::board::kProgress) w.progress = r[t];
        w.ram[r[s] + imm] = r[t];
        break;
      case Op::BEQ:
        control = true;
        taken = r[s] == r[t] || m.beq_always_taken;
        target = isa::branch_target(pc, word);
        break;
      case Op::BNE:
        control = true;
        taken = r[s] != r[t] && !m.bne_never_taken;
        target = isa::branch_target(pc, word);
        break;
      case Op::J:
      case Op::JAL:
        control = true;
        taken = !m.jumps_fall_through;
        target = isa::jump_target(pc, word);
        // The link skips the delay slot and is written even when the jump falls through.
        if (isa::decode(word) == Op::JAL) set(isa::ra, pc + 8);
        break;
      case Op::JR:
        control = true;
        taken = true;
        target = r[s];
        break;
      default:
        throw std::runtime_error("walker: unexpected word " + hex(word) + " at " + hex(pc));
    }

    if (control) {
      if (in_slot) throw std::runtime_error("walker: a branch in a delay slot at " + hex(pc));
      // An untaken branch goes on at pc + 8 too, since pc + 4 is its delay slot.
      const std::uint32_t dest = taken ? target : pc + 8;
      // Falling into inst_error from the epilogue is no taken branch and leaves this field alone.
      if (taken && target == inst_error) w.left_from = pc;
      const bool is_return = isa::decode(word) == Op::JR;
      if (taken ? m.skip_taken_slot : m.skip_not_taken_slot) {
        if (is_return) {
          w.returned = true;
          w.return_to = dest;
          break;
        }
        pc = dest;
      } else {
        // The next step runs the slot, and only then does pc move to after_slot.
        in_slot = true;
        after_slot = dest;
        returning = is_return;
        pc += 4;
      }
    } else if (in_slot) {
      in_slot = false;
      if (returning) {
        w.returned = true;
        w.return_to = after_slot;
        break;
      }
      pc = after_slot;
    } else {
      pc += 4;
    }
  }
  // Also reached when the step limit runs out; returned is still false then.
  w.pass_count = r[isa::s3];
  return w;
}

std::string exit_reason(const sbst::image::Image& img, const Walk& w) {
  if (w.left_from == 0) return "no branch to inst_error";
  const sbst::image::CaseRecord* c = img.case_at(w.left_from);
  if (c == nullptr) return "outside the cases at " + hex(w.left_from);
  for (const auto& ch : c->checks)
    if (ch.at == w.left_from) return "case " + std::to_string(c->index) + ", " + ch.what;
  return "case " + std::to_string(c->index) + ", no recorded check at " + hex(w.left_from);
}

}  // namespace delay_slot_walk
