// Little-endian fields; strings through one table so that template names,
// vector field names and check names are stored once.
#include "image/include/records.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <unordered_map>
#include <string>

namespace sbst::image {

namespace {

// Written by finish and compared byte for byte by decode. A change to the field layout needs a new
// value here, or old bytes would be read under the new layout.
constexpr char kMagic[8] = {'S', 'B', 'S', 'T', 'R', 'E', 'C', '1'};

// Fields collect in b_ while the string table grows beside them. The table must precede the fields
// in the output but is complete only after the last one, so finish joins the two.
class Out {
 public:
  // Only the low eight bits are stored, so a value must lie in 0 to 255 to read back unchanged.
  void u8(std::uint32_t v) { b_.push_back(static_cast<std::uint8_t>(v)); }
  void u32(std::uint32_t v) {
    const std::size_t n = b_.size();
    b_.resize(n + 4);
    // Shifts fix the byte order whatever the host: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) b_[n + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void str(const std::string& s) {
    // Looked up first: most names repeat, and a lookup copies nothing.
    if (const auto it = ids_.find(s); it != ids_.end()) return u32(it->second);
    // The id is the table size before the push, so it equals the string's index in strings_: the
    // first string gets 0, the next new one 1.
    const auto id = static_cast<std::uint32_t>(strings_.size());
    ids_.emplace(s, id);
    strings_.push_back(s);
    u32(id);
  }
  std::vector<std::uint8_t> finish() {
    std::vector<std::uint8_t> all(kMagic, kMagic + 8);
    Out t;
    t.u32(static_cast<std::uint32_t>(strings_.size()));
    for (const auto& s : strings_) {
      t.u32(static_cast<std::uint32_t>(s.size()));
      // The length goes ahead and no terminator follows, so a string may be empty or hold zero
      // bytes.
      t.b_.insert(t.b_.end(), s.begin(), s.end());
    }
    all.insert(all.end(), t.b_.begin(), t.b_.end());
    all.insert(all.end(), b_.begin(), b_.end());
    return all;
  }

 private:
  std::vector<std::uint8_t> b_;
  std::unordered_map<std::string, std::uint32_t> ids_;  // ids in order of first use
  std::vector<std::string> strings_;
};

// A cursor over bytes it does not own, which must outlive it. Reads check the remaining length
// first and throw BuildError. The strings table has to be filled before the first call of str.
class In {
 public:
  explicit In(std::span<const std::uint8_t> b) : b_(b) {}
  std::uint32_t u8() {
    need(1);
    return b_[pos_++];
  }
  std::uint32_t u32() {
    need(4);
    const std::uint8_t* const p = b_.data() + pos_;
    pos_ += 4;
    if constexpr (std::endian::native == std::endian::little) {
      std::uint32_t v;
      // The position can fall on any byte, since one-byte fields and strings shift it, so the word
      // is copied rather than read through a cast pointer.
      std::memcpy(&v, p, 4);
      return v;
    } else {
      return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    }
  }
  std::uint64_t u64() {
    // The low word is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    const std::uint64_t lo = u32();
    return lo | (static_cast<std::uint64_t>(u32()) << 32);
  }
  // Reads a count and rejects it if that many smallest possible entries could not fit in the rest.
  // With 100 bytes left and 13 each, 7 passes and 8 throws. Dividing avoids the overflow a product
  // could have.
  std::uint32_t count(std::size_t min_bytes_each) {
    const std::uint32_t n = u32();
    if (min_bytes_each && n > (b_.size() - pos_) / min_bytes_each) throw BuildError("case records: a count runs past the end");
    return n;
  }
  std::string raw(std::uint32_t n) {
    need(n);
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  // The reference points into strings, so it holds only while the table does not grow.
  const std::string& str() {
    const std::uint32_t i = u32();
    if (i >= strings.size()) throw BuildError("case records: a string index outside the table");
    return strings[i];
  }
  bool done() const { return pos_ == b_.size(); }
  std::vector<std::string> strings;

 private:
  void need(std::size_t n) const {
    // pos_ never passes the size, so the subtraction cannot wrap, whereas pos_ + n could for a
    // large n.
    if (n > b_.size() - pos_) throw BuildError("case records: truncated");
  }
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

}  // namespace

// The order and width of the fields here must match decode exactly, as nothing in the bytes marks
// a field. Text, data and their bases are not written.
std::vector<std::uint8_t> encode_records(const Image& img) {
  Out o;
  o.u64(img.seed);
  o.u32(static_cast<std::uint32_t>(img.symbols.size()));
  for (const auto& s : img.symbols) {
    o.str(s.name);
    o.u32(s.addr);
    o.u32(s.size);
    // Flags sit in bits 0 to 2 and the section starts at bit 4: a global function in section 1
    // gives 1 + 2 + 16 = 0x13.
    o.u8((s.global ? 1u : 0u) | (s.function ? 2u : 0u) | (s.object ? 4u : 0u) | (static_cast<unsigned>(s.section) << 4));
  }
  o.u32(static_cast<std::uint32_t>(img.units.size()));
  for (const auto& u : img.units) {
    o.str(u.name);
    o.u32(static_cast<std::uint32_t>(u.test));
    o.u32(u.begin);
    o.u32(u.end);
    o.u32(u.padded_end);
    o.u32(u.inst_error);
    o.u32(static_cast<std::uint32_t>(u.ram.size()));
    for (const auto& [lo, hi] : u.ram) {
      o.u32(lo);
      o.u32(hi);
    }
  }
  o.u32(static_cast<std::uint32_t>(img.tests.size()));
  for (const auto& t : img.tests) {
    o.u32(static_cast<std::uint32_t>(t.number));
    o.str(t.mnemonic);
    o.str(t.unit);
    o.str(t.procedure);
    o.u8(t.frame_only ? 1 : 0);
  }
  o.u32(static_cast<std::uint32_t>(img.cases.size()));
  for (const auto& c : img.cases) {
    o.u32(static_cast<std::uint32_t>(c.test));
    o.u32(static_cast<std::uint32_t>(c.index));
    o.str(c.tmpl);
    o.u32(c.begin);
    o.u32(c.end);
    o.u8(static_cast<std::uint32_t>(c.vector.size()));
    for (const auto& f : c.vector) {
      o.str(f.name);
      o.u32(f.value);
      o.u8(static_cast<std::uint32_t>(f.reg + 1));  // -1 (none) is 0
    }
    o.u8(static_cast<std::uint32_t>(c.iut.size()));
    for (std::uint32_t a : c.iut) o.u32(a);
    o.u8(static_cast<std::uint32_t>(c.checks.size()));
    for (const auto& ch : c.checks) {
      o.u8(static_cast<std::uint32_t>(ch.kind));
      o.u32(ch.at);
      o.u8(ch.got);
      o.u8(ch.want);
      o.str(ch.what);
    }
  }
  return o.finish();
}

namespace {

// keep_cases false: the cases are read and checked as closely, but not kept.
void decode(std::span<const std::uint8_t> bytes, Image& img, bool keep_cases) {
  // The size is tested first, so the comparison cannot read past a short input.
  if (bytes.size() < 8 || !std::equal(kMagic, kMagic + 8, bytes.begin()))
    throw BuildError("case records: not a record section of this version");
  In in(bytes.subspan(8));
  // Each count is checked against the bytes left before room is made for it.
  const std::uint32_t ns = in.count(4);
  in.strings.reserve(ns);
  for (std::uint32_t i = 0; i < ns; ++i) in.strings.push_back(in.raw(in.u32()));
  // Everything is built apart from img, so that an error thrown on the way leaves the caller's
  // image as it was.
  Image out;
  out.seed = in.u64();
  // 13 bytes: name index, address and size at four each, and the flag byte. The minimum must
  // follow any change to the fields.
  const std::uint32_t n_symbols = in.count(13);
  out.symbols.reserve(n_symbols);
  for (std::uint32_t i = 0; i < n_symbols; ++i) {
    Symbol s;
    s.name = in.str();
    s.addr = in.u32();
    s.size = in.u32();
    const std::uint32_t f = in.u8();
    s.global = f & 1;
    s.function = f & 2;
    s.object = f & 4;
    // Checked before the cast, so that no value above 2 becomes a Section: 0x13 gives 1 and
    // passes, 0x30 gives 3 and throws.
    if ((f >> 4) > 2) throw BuildError("case records: a symbol of an unknown section");
    s.section = static_cast<Symbol::Section>(f >> 4);
    out.symbols.push_back(std::move(s));
  }
  // 28 bytes are seven words, the last being the count of RAM ranges, which may be zero.
  for (std::uint32_t n = in.count(28), i = 0; i < n; ++i) {
    PlacedUnit u;
    u.name = in.str();
    u.test = static_cast<int>(in.u32());
    u.begin = in.u32();
    u.end = in.u32();
    u.padded_end = in.u32();
    u.inst_error = in.u32();
    for (std::uint32_t m = in.count(8), k = 0; k < m; ++k) {
      const std::uint32_t lo = in.u32();
      u.ram.push_back({lo, in.u32()});
    }
    out.units.push_back(std::move(u));
  }
  // 17 bytes: the number, three string indices and the flag byte.
  for (std::uint32_t n = in.count(17), i = 0; i < n; ++i) {
    ImageTest t;
    t.number = static_cast<int>(in.u32());
    t.mnemonic = in.str();
    t.unit = in.str();
    t.procedure = in.str();
    t.frame_only = in.u8() != 0;
    out.tests.push_back(std::move(t));
  }
  // 23 bytes: five words and the three one-byte counts of a case whose lists are all empty.
  const std::uint32_t n_cases = in.count(23);
  if (keep_cases) out.cases.reserve(n_cases);
  CaseRecord scratch;  // one case after another when they are not kept: no allocation after the first few
  std::uint32_t last_end = 0;
  for (std::uint32_t i = 0; i < n_cases; ++i) {
    // A kept case is read in place (room for every case was made above).
    CaseRecord& c = keep_cases ? out.cases.emplace_back() : scratch;
    // The scratch record still holds the previous case; clearing empties its lists but keeps their
    // capacity.
    c.vector.clear();
    c.iut.clear();
    c.checks.clear();
    c.test = static_cast<int>(in.u32());
    c.index = static_cast<int>(in.u32());
    // Names are looked up either way (an index outside the table is an
    // error), copied only into cases that are kept.
    if (const std::string& t = in.str(); keep_cases) c.tmpl = t;
    c.begin = in.u32();
    c.end = in.u32();
    const std::uint32_t n_fields = in.u8();
    c.vector.reserve(n_fields);
    for (std::uint32_t k = 0; k < n_fields; ++k) {
      VectorField f;
      if (const std::string& n = in.str(); keep_cases) f.name = n;
      f.value = in.u32();
      // Undoes the encoder's shift by one: 0 becomes -1, 9 becomes register 8.
      f.reg = static_cast<int>(in.u8()) - 1;
      c.vector.push_back(std::move(f));
    }
    const std::uint32_t n_iut = in.u8();
    c.iut.reserve(n_iut);
    for (std::uint32_t k = 0; k < n_iut; ++k) c.iut.push_back(in.u32());
    const std::uint32_t n_checks = in.u8();
    c.checks.reserve(n_checks);
    for (std::uint32_t k = 0; k < n_checks; ++k) {
      Check ch;
      const std::uint32_t kind = in.u8();
      if (kind > 1) throw BuildError("case records: a check of an unknown kind");
      ch.kind = static_cast<Check::Kind>(kind);
      ch.at = in.u32();
      ch.got = in.u8();
      ch.want = in.u8();
      if (const std::string& w = in.str(); keep_cases) ch.what = w;
      c.checks.push_back(std::move(ch));
    }
    // Cases may touch but not overlap or go back: after one ending at 0x140, a begin of 0x140
    // passes and 0x13C throws.
    if (i > 0 && c.begin < last_end) throw BuildError("case records: cases out of address order");
    last_end = c.end;
  }
  if (!in.done()) throw BuildError("case records: bytes after the last case");
  // The records carry no text or data, so these move over from img. This must stay after the last
  // check that can throw, or a failed decode would leave img without them.
  out.text_base = img.text_base;
  out.text = std::move(img.text);
  out.data_base = img.data_base;
  out.data = std::move(img.data);
  img = std::move(out);
}

}  // namespace

void decode_records(std::span<const std::uint8_t> bytes, Image& img) { decode(bytes, img, true); }

// Leaves img.cases empty, dropping those it held, yet throws on the same malformed input as the
// full decode.
void decode_records_but_cases(std::span<const std::uint8_t> bytes, Image& img) { decode(bytes, img, false); }

}  // namespace sbst::image
