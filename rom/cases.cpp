// cases.tsv: one row per case, for people and scripts. The first line, a '#'
// comment, names the image the rows describe (seed, case count, text address,
// size and digest), so that rows are never laid over another image's words and
// a file cut short is noticed. Then the header row and the cases. Addresses are
// 0x-hex byte addresses; the vector is name=value pairs separated by ';' (names
// may hold spaces: "tag A"); under_test lists the words under test and checks
// the branches that leave for inst_error, each as address=what.
#include <cstdio>
#include <map>
#include <optional>

#include "image/include/frame.hpp"
#include "rom/parse.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"
#include "util/file.hpp"

namespace sbst::rom {

namespace {

// write_cases_tsv and read_comment share this lead. It ends without a space, so cases_comment's
// buffer begins with one, and the reader asks for that space.
constexpr std::string_view kCommentLead = "# sbst cases.tsv";

// Names and descriptions go into tab-separated fields between separators.
const std::string& field_text(const std::string& s, const image::CaseRecord& c) {
  // The reader splits rows at tabs and newlines, lists at ';' and pairs at the first '=', with no
  // escaping, so a name holding one of these stops the write. Spaces pass.
  if (s.find_first_of("\t\n\r;=") != std::string::npos)
    throw RomError("test " + std::to_string(c.test) + " case " + std::to_string(c.index) + ": '" + s +
                   "' cannot stand in cases.tsv");
  // This is the caller's own string, not a copy, so it must outlive the use of the result.
  return s;
}

}  // namespace

// The digest and word count come from the text segment alone, so they describe the image's words
// and not the rows written below them.
CasesImage cases_image(const image::Image& img) {
  CasesImage c;
  c.seed = img.seed;
  c.cases = img.cases.size();
  c.text_base = img.text_base;
  c.words = static_cast<std::uint32_t>(img.text.size());
  c.sha256 = text_sha256(img.text);
  return c;
}

std::string cases_comment(const CasesImage& c) {
  char buf[160];
  // With every number at its widest this comes to under 100 characters, so the buffer holds it.
  // The digest is appended afterwards, outside the buffer.
  std::snprintf(buf, sizeof buf, " seed=%llu cases=%zu text=0x%08X words=%u sha256=",
                static_cast<unsigned long long>(c.seed), c.cases, c.text_base, c.words);
  return std::string(kCommentLead) + buf + c.sha256;
}

std::string write_cases_tsv(const image::Image& img, const RomOptions&) {
  std::string out = cases_comment(cases_image(img)) + "\n";
  out += kCasesHeader;
  out += "\n";
  for (const auto& c : img.cases) {
    out += std::to_string(c.test) + "\t" + std::to_string(c.index) + "\t" + field_text(c.tmpl, c) + "\t" + util::hex32(c.begin) +
           "\t" + util::hex32(c.end) + "\t";
    // An empty list writes nothing between its tabs, yet the tabs are still written, so each row
    // has eight fields and the columns keep their places.
    for (std::size_t k = 0; k < c.vector.size(); ++k)
      out += (k ? ";" : "") + field_text(c.vector[k].name, c) + "=" + util::hex32(c.vector[k].value);
    out += "\t";
    for (std::size_t k = 0; k < c.iut.size(); ++k) out += (k ? ";" : "") + util::hex32(c.iut[k]);
    out += "\t";
    for (std::size_t k = 0; k < c.checks.size(); ++k)
      out += (k ? ";" : "") + util::hex32(c.checks[k].at) + "=" + field_text(c.checks[k].what, c);
    out += "\n";
  }
  return out;
}

// ---- the reader

namespace {

using parse::quoted;

// Empty pieces are kept: "a;" gives "a" and "", and an empty string gives one empty piece. Callers
// therefore test an optional list for emptiness before splitting it. The pieces are views into s
// and live only as long as its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

std::uint32_t tsv_address(std::string_view t, int line, std::string_view what) {
  parse::Number v;
  // Without a 0x prefix and at least one character after it, v stays as constructed, and the test
  // below relies on such a Number not being ok.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) v = parse::number(t.substr(2), 16, parse::kWordMax);
  if (!v.ok()) throw ParseError(line, std::string(what) + " " + quoted(t) + " is not a 0x-hex 32-bit value");
  return static_cast<std::uint32_t>(v.value);
}

std::uint64_t tsv_uint(std::string_view t, int line, std::string_view what, std::uint64_t lo, std::uint64_t hi) {
  const parse::Number v = parse::number(t, 10, hi);
  // The upper bound is enforced inside parse::number; the lower bound and the ban on '_' are
  // checked here.
  if (!v.ok() || t.find('_') != std::string_view::npos || v.value < lo)
    throw ParseError(line, std::string(what) + " " + quoted(t) + " is not a number from " + std::to_string(lo) +
                               " to " + std::to_string(hi));
  return v.value;
}

// Both bounds must be non-negative, since they are cast to unsigned. The result fits an int
// because hi is one.
int tsv_int(std::string_view t, int line, std::string_view what, int lo, int hi) {
  return static_cast<int>(tsv_uint(t, line, what, static_cast<std::uint64_t>(lo), static_cast<std::uint64_t>(hi)));
}

// "# sbst cases.tsv seed=1 cases=3647 text=0xBFC00000 words=105620 sha256=..."
CasesImage read_comment(std::string_view row) {
  // A file that starts directly with the header row gets its own message, ahead of the general one
  // below.
  if (row == kCasesHeader || row.starts_with("test\tcase"))
    throw ParseError(1, "the file begins with the header row, without the line that names the image ('" +
                            std::string(kCommentLead) + " seed=N ...'): write it again with sbst build");
  // The lead must be the whole line or be followed by a space, so "# sbst cases.tsvx" is refused.
  if (!row.starts_with(kCommentLead) || (row.size() > kCommentLead.size() && row[kCommentLead.size()] != ' '))
    throw ParseError(1, "expected the line '" + std::string(kCommentLead) +
                            " seed=N ...' that names the image, found " + quoted(row) +
                            " (a cases.tsv that sbst build writes)");
  CasesImage c;
  constexpr std::string_view kKeys[] = {"seed", "cases", "text", "words", "sha256"};
  bool given[5] = {};
  for (std::string_view field : split(row.substr(kCommentLead.size()), ' ')) {
    // The space after the lead yields an empty first piece, and doubled spaces yield more; they
    // carry nothing.
    if (field.empty()) continue;
    const std::size_t eq = field.find('=');
    std::size_t k = 0;
    while (k < 5 && (eq == std::string_view::npos || field.substr(0, eq) != kKeys[k])) ++k;
    // A field without '=' also ends up here, because the search matches no key when eq is npos.
    // Past this point eq is a real position, which the substr for the value needs.
    if (k == 5) throw ParseError(1, "unknown field " + quoted(field) + " in the image line");
    if (given[k]) throw ParseError(1, std::string(kKeys[k]) + " is given twice in the image line");
    given[k] = true;
    const std::string_view v = field.substr(eq + 1);
    switch (k) {
      case 0: c.seed = tsv_uint(v, 1, "seed", 0, UINT64_MAX); break;
      case 1: c.cases = tsv_uint(v, 1, "cases", 0, 1u << 24); break;
      case 2: c.text_base = tsv_address(v, 1, "text"); break;
      case 3: c.words = static_cast<std::uint32_t>(tsv_uint(v, 1, "words", 1, kMaxRomWords)); break;
      default:
        // Only the form is checked here; the digest is not compared with any image.
        if (v.size() != 64 || v.find_first_not_of("0123456789abcdef") != std::string_view::npos)
          throw ParseError(1, "sha256 " + quoted(v) + " is not 64 lower-case hex digits");
        c.sha256 = v;
        break;
    }
  }
  // The fields may come in any order, but all five must be there.
  for (std::size_t k = 0; k < 5; ++k)
    if (!given[k]) throw ParseError(1, "the image line has no " + std::string(kKeys[k]) + "=");
  if (c.text_base & 3) throw ParseError(1, "text " + util::hex32(c.text_base) + " is not a word address");
  // The sum is taken in 64 bits so it cannot wrap. One word at 0xFFFFFFFC ends at exactly
  // 0x100000000 and is accepted; in 32 bits that end would be 0.
  if (c.text_base + std::uint64_t{c.words} * 4 > 0x100000000ull)
    throw ParseError(1, "the text runs past the end of the address space");
  return c;
}

}  // namespace

CaseTable read_cases_tsv(std::string_view text) {
  // This comes first because a byte order mark ahead of the '#' would keep the first line from
  // matching its lead.
  parse::refuse_bom(text, "this reader");
  if (text.empty()) throw ParseError(0, "the file is empty: no image line and no header row");
  std::vector<std::string_view> rows = split(text, '\n');
  // For "a\nb\n" split gives "a", "b" and "", and the empty last piece is dropped below. If the
  // last piece has text, rows.size() is the number of the cut line.
  if (!rows.back().empty())  // what follows the last newline: a line cut in two
    throw ParseError(static_cast<int>(rows.size()),
                     "the file ends in the middle of a line: it is cut short (every line ends with a newline)");
  rows.pop_back();

  CaseTable out;
  std::map<std::pair<int, int>, int> seen;  // (test, case) -> line
  int line = 0;
  bool header = false;
  std::uint64_t text_end = 0;
  for (std::string_view row : rows) {
    // Counted before blank rows are skipped, so messages and out.lines give the line's number in
    // the file.
    ++line;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (line == 1) {
      out.image = read_comment(row);
      // Kept in 64 bits, as the end may be 0x100000000.
      text_end = out.image.text_base + std::uint64_t{out.image.words} * 4;
      continue;
    }
    if (row.empty()) continue;
    if (!header) {
      // A header that stops after the vector column is accepted too. The rows are not held to the
      // header's width: each may have 6 to 8 fields under either form.
      if (row != kCasesHeader && row != kCasesHeader.substr(0, kCasesHeader.find("\tunder_test")))
        throw ParseError(line, "expected the header row (test, case, template, begin, end, vector, under_test, checks)");
      header = true;
      continue;
    }
    // Tested before the row is parsed, so with cases=3 the fourth row is refused whatever it
    // holds.
    if (out.cases.size() == out.image.cases)
      throw ParseError(line, "more rows than the " + std::to_string(out.image.cases) + " cases the first line announces");
    const std::vector<std::string_view> f = split(row, '\t');
    if (f.size() < 6 || f.size() > 8)
      throw ParseError(line, "expected 6 to 8 tab-separated fields, found " + std::to_string(f.size()));
    image::CaseRecord c;
    c.test = tsv_int(f[0], line, "test", 1, image::kSuiteTestCount);  // the full suite's tests too
    c.index = tsv_int(f[1], line, "case", 1, 1 << 20);
    if (f[2].empty() || f[2].find(' ') != std::string_view::npos)
      throw ParseError(line, "template " + quoted(f[2]) + " is not a name");
    c.tmpl = f[2];
    c.begin = tsv_address(f[3], line, "begin");
    c.end = tsv_address(f[4], line, "end");
    // The OR has a low bit set if either address does, so one test covers both.
    if ((c.begin | c.end) & 3) throw ParseError(line, "begin and end must be word addresses");
    if (c.end <= c.begin) throw ParseError(line, "the case ends at or before its begin");
    // end is exclusive, so a case may end exactly at text_end. The message shows the last byte
    // instead, hence the minus ones.
    if (c.begin < out.image.text_base || c.end > text_end)
      throw ParseError(line, "the case " + util::hex32(c.begin) + ".." + util::hex32(c.end - 1) +
                                 " lies outside the text " + util::hex32(out.image.text_base) + ".." +
                                 util::hex32(static_cast<std::uint32_t>(text_end - 1)) + " the first line names");
    if (!f[5].empty())
      for (std::string_view pair : split(f[5], ';')) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0)
          throw ParseError(line, "vector field " + quoted(pair) + " is not name=value");
        // The file carries only the name and the value, so the third member is set to -1.
        c.vector.push_back({std::string(pair.substr(0, eq)), tsv_address(pair.substr(eq + 1), line, "vector value"), -1});
      }
    // begin belongs to the case and end does not: for 0x100..0x108 the words are 0x100 and 0x104.
    auto inside = [&](std::uint32_t a, std::string_view what) {
      if (a < c.begin || a >= c.end || (a & 3))
        throw ParseError(line, std::string(what) + " " + util::hex32(a) + " is not a word of the case");
    };
    if (f.size() > 6 && !f[6].empty())
      for (std::string_view a : split(f[6], ';')) {
        c.iut.push_back(tsv_address(a, line, "under_test address"));
        inside(c.iut.back(), "under_test address");
      }
    if (f.size() > 7 && !f[7].empty())
      for (std::string_view pair : split(f[7], ';')) {
        const std::size_t eq = pair.find('=');
        // An empty address is left for tsv_address to refuse.
        if (eq == std::string_view::npos || eq + 1 == pair.size())
          throw ParseError(line, "check " + quoted(pair) + " is not address=what");
        image::Check ch;
        ch.at = tsv_address(pair.substr(0, eq), line, "check address");
        inside(ch.at, "check address");
        ch.what = pair.substr(eq + 1);
        // The kind has no column of its own, so it is recovered from the text: exactly "failure
        // jump" gives FailureJump, anything else Compare.
        ch.kind = ch.what == "failure jump" ? image::Check::Kind::FailureJump : image::Check::Kind::Compare;
        c.checks.push_back(std::move(ch));
      }
    // emplace leaves an existing entry alone, so it->second is still the line of the first
    // appearance.
    if (auto [it, fresh] = seen.emplace(std::pair{c.test, c.index}, line); !fresh)
      throw ParseError(line, "test " + std::to_string(c.test) + " case " + std::to_string(c.index) +
                                 " appears twice (first on line " + std::to_string(it->second) + ")");
    out.cases.push_back(std::move(c));
    // lines runs parallel to cases: lines[i] is where cases[i] was read, so both must grow
    // together.
    out.lines.push_back(line);
  }
  if (!header) throw ParseError(0, "no header row");
  // A file cut exactly between two rows still ends with a newline and passes the earlier test;
  // only the announced count shows the loss. Surplus rows were refused in the loop, so the counts
  // are equal on return.
  if (out.cases.size() < out.image.cases)
    throw ParseError(0, "the file holds " + std::to_string(out.cases.size()) + " of the " +
                            std::to_string(out.image.cases) + " cases its first line announces: it is cut short");
  return out;
}

}  // namespace sbst::rom
