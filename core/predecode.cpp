/*
 * Decodes words in bulk and finishes instructions a fault bears on. The DecodedRom constructor
 * puts each word through decoding and then lower(), so that ops, uops and lowered keep the same
 * index as words. lower() hands an Insn marked faulty to lower_faulty, which wraps the fault's
 * micro-op.
 */
#include "core/predecode.hpp"

namespace sbst::core {

using isa::Op;

Insn decode_insn(std::uint32_t w, std::uint32_t pc) {
  Insn in;
  in.uop = decode_uop(w, pc, isa::decode(w));
  return in;
}

DecodedRom::DecodedRom(std::uint32_t b, std::vector<std::uint32_t> w) : base(b), words(std::move(w)) {
  ops.reserve(words.size());
  uops.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    ops.push_back(isa::decode(words[i]));
    uops.push_back(decode_uop(words[i], base + static_cast<std::uint32_t>(4 * i), ops.back()));
  }
  lowered.resize(words.size());
  std::vector<Uop> tmp;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Insn in;
    in.uop = uops[i];
    tmp.clear();
    Lowered& l = lowered[i];
    l.write = static_cast<std::uint8_t>(lower(in, tmp, l.reads));
    l.count = static_cast<std::uint8_t>(tmp.size());  // lower() gives at most two micro-ops
    for (std::size_t k = 0; k < tmp.size() && k < 2; ++k) l.uops[k] = tmp[k];
  }
}

Uop with_sink(Uop u) {
  if (kind_info(u.kind).writes_d && u.d == 0) u.d = kSink;
  return u;
}

unsigned lower_faulty(const Insn& insn, std::vector<Uop>& out, std::uint32_t& reads) {
  // Always a micro-op of its own, so that its firings are counted.
  Uop u = insn.effect.bad;
  // Reads and write are worked out while u still has its real kind; once it is Faulty, kind_info
  // no longer describes the operation.
  reads = uop_reads(u);
  unsigned w = uop_writes(u);
  if (insn.effect.dest == DestFault::Instead) w = insn.effect.dest2 < 32 ? insn.effect.dest2 : 0;
  if (insn.effect.dest == DestFault::Lost) w = 0;
  if (kind_info(u.kind).writes_d && u.d == 0) u.d = kSink;
  // writer_of takes the real kind back from imm2, so it is saved before kind is overwritten.
  u.imm2 = static_cast<std::uint32_t>(u.kind);
  u.kind = K::Faulty;
  u.imm = insn.effect_index;
  out.push_back(u);
  return w;
}

}  // namespace sbst::core
