#include "rom/listing.hpp"
#include "rom/rom.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace sbst::rom {

namespace {

// Eight lower-case hex digits.
void hex8(std::string& out, std::uint32_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // No terminating zero, hence the explicit length in append(). The digits are filled from the
  // right, lowest first.
  char b[8];
  for (int i = 7; i >= 0; --i, v >>= 4) b[i] = kDigits[v & 0xF];
  out.append(b, sizeof b);
}

// The address a branch or jump with a target in its word goes to.
std::optional<std::uint32_t> direct_target(std::uint32_t w, std::uint32_t pc) {
  const isa::Op op = isa::decode(w);
  if (op == isa::Op::INVALID) return std::nullopt;
  switch (isa::info(op).syntax) {
    case isa::Syntax::STB:
    case isa::Syntax::SB: return isa::branch_target(pc, w);
    case isa::Syntax::J: return isa::jump_target(pc, w);
    default: return std::nullopt;
  }
}

// " <name>" or " <name+0xoff>" after a target, as objdump prints it: the
// nearest symbol at or below the target (of several at one address, the
// last given); nothing when no symbol lies below it.
std::string symbol_for(const std::multimap<std::uint32_t, std::string>& labels, std::uint32_t target) {
  auto it = labels.upper_bound(target);
  if (it == labels.begin()) return {};
  --it;
  char off[16] = "";
  if (it->first != target) std::snprintf(off, sizeof off, "+0x%x", target - it->first);
  // equal_range keeps insertion order: the last of the address is the one
  // just below upper_bound.
  return " <" + it->second + off + ">";
}

}  // namespace

// words and cases are spans into img, so img must outlive the result; the labels are copied.
ListingInput listing_input(const image::Image& img) {
  ListingInput in;
  in.base = img.text_base;
  in.words = img.text;
  for (const auto& s : img.symbols)
    if (s.section == image::Symbol::Section::Text) in.labels.emplace_back(s.addr, s.name);
  in.cases = img.cases;
  in.seed = img.seed;
  return in;
}

std::string listing(const ListingInput& in) {
  std::multimap<std::uint32_t, std::string> labels(in.labels.begin(), in.labels.end());
  std::map<std::uint32_t, const image::CaseRecord*> case_begin;
  std::map<std::uint32_t, std::string> notes;  // per-address annotation
  for (const auto& c : in.cases) {
    case_begin[c.begin] = &c;
    for (std::uint32_t a : c.iut) notes[a] = "<- under test";
    for (const auto& ch : c.checks) notes[ch.at] = "<- " + ch.what;
  }
  std::string out;
  out.reserve(in.words.size() * 64);
  char buf[256];
  std::snprintf(buf, sizeof buf, "; sbst listing: %zu words from 0x%08X", in.words.size(), in.base);
  out += buf;
  if (in.seed) out += ", seed " + std::to_string(*in.seed);
  out += "\n";
  for (std::size_t i = 0; i < in.words.size(); ++i) {
    const std::uint32_t a = in.base + static_cast<std::uint32_t>(i * 4);
    if (auto it = case_begin.find(a); it != case_begin.end()) {
      const image::CaseRecord& c = *it->second;
      std::string v;
      for (const auto& f : c.vector) {
        std::snprintf(buf, sizeof buf, " %s=0x%08X", f.name.c_str(), f.value);
        v += buf;
      }
      std::snprintf(buf, sizeof buf, "\n; ---- test %d case %d (%s)", c.test, c.index, c.tmpl.c_str());
      out += buf + v + "\n";
    }
    for (auto [lo, hi] = labels.equal_range(a); lo != hi; ++lo) {
      std::snprintf(buf, sizeof buf, "\n%08x <%s>:\n", a, lo->second.c_str());
      out += buf;
    }
    // "%08x:\t%08x\t%-32s", spelt out: a listing has a hundred thousand lines.
    const std::uint32_t w = in.words[i];
    hex8(out, a);
    out += ":\t";
    hex8(out, w);
    out += '\t';
    std::string text = isa::disassemble(w, a, in.style);
    if (const auto target = direct_target(w, a)) text += symbol_for(labels, *target);
    out += text;
    if (text.size() < 32) out.append(32 - text.size(), ' ');
    if (auto it = notes.find(a); it != notes.end()) {
      out += "  ";
      out += it->second;
    }
    // Trailing blanks are noise in a listing.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\n";
  }
  return out;
}

}  // namespace sbst::rom

namespace sbst::rom {

// The temporary input refers to img, which lives until the call returns.
std::string write_lst(const image::Image& img, const RomOptions&) { return listing(listing_input(img)); }

}  // namespace sbst::rom
