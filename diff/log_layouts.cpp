// The table of layouts and the parser of one line in each of them.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diff/log_reader.hpp"
#include "diff/log_reader_parts.hpp"

namespace sbst::cosim {

using namespace log_parts;

std::span<const LogFormat> log_formats() { return kLogFormats; }

// The name must match exactly, case included. The pointer leads into the table itself, so the
// caller has nothing to free; nullptr means no such layout.
const LogFormat* find_log_format(std::string_view name) {
  for (const LogFormat& f : kLogFormats)
    if (f.name == name) return &f;
  return nullptr;
}

std::string log_format_names() {
  std::string s;
  for (const LogFormat& f : kLogFormats) s += (s.empty() ? "" : ", ") + std::string(f.name);
  return s;
}

namespace {

std::string lower(std::string_view t) {
  std::string s(t);
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

bool one_of(std::string_view k, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (k == n) return true;
  return false;
}

// KEY=VALUE words ("pc=bfc0039c rd= 4 data=00000000", "PC=bfc0039c r4=0"):
// words before the first KEY= are a label ("WB:", "[120]", "commit"), keys
// that name nothing compared (insn=, op=) are passed over.
std::size_t key_value(Cursor& c, std::uint64_t line, const LogFormat& format, LogRecord& r, Attempt& at) {
  // The key is a lower-case copy so that it compares without regard to case; the value is a view
  // of the line as written, with its column for error messages.
  struct Pair {
    std::string key;
    std::string_view value;
    std::size_t col;
  };
  std::vector<Pair> pairs;
  // The words of the line, without the brackets and separators around them ("(pc=bfc0039c)").
  struct Word {
    std::string_view t;
    std::size_t col;
  };
  std::vector<Word> words;
  std::size_t col = 0;
  for (std::string_view t = c.token(col); !t.empty(); t = c.token(col)) {
    while (t.size() > 1 && t.front() == '(') {
      t.remove_prefix(1);
      // The column moves along with each bracket taken off, so errors point at the word itself. A
      // bracket standing alone is kept as a word.
      ++col;
    }
    while (t.size() > 1 && (t.back() == ')' || t.back() == ';')) t.remove_suffix(1);
    words.push_back({t, col});
  }
  // KEY=VALUE, KEY<=VALUE, KEY:=VALUE, and each with spaces around the sign
  // ("x8 <= 0x12340000", "rd= 4" as %d pads it).
  const auto sign = [](std::string_view t, std::size_t& len) {
    // Finds the sign in a word and its length; npos when there is none. The two-character signs
    // are tried before "=": otherwise "x8<=0x1" would split at the "=" and give the key "x8<".
    for (std::string_view op : {"<=", ":=", "=>", "->", "="}) {
      const std::size_t at = t.find(op);
      if (at != std::string_view::npos) {
        len = op.size();
        return at;
      }
    }
    len = 0;
    return std::string_view::npos;
  };
  std::vector<Word> labels;  // the words before the first pair
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    std::size_t len = 0;
    const std::size_t at = sign(w.t, len);
    if (at == std::string_view::npos) {
      // A key whose sign stands apart: "x8 <= 0x1", "x8 = 0x1".
      std::size_t nlen = 0;
      // The next word has to be a sign and nothing more, with a value after it. This is asked
      // before the word can be filed as a label, or "x8 <= 0x1" would lose its register. Skipping
      // two here and one in the loop moves past all three words.
      if (i + 2 < words.size() && sign(words[i + 1].t, nlen) == 0 && nlen == words[i + 1].t.size()) {
        pairs.push_back({lower(w.t), words[i + 2].t, words[i + 2].col});
        i += 2;
        continue;
      }
      if (pairs.empty()) {
        labels.push_back(w);
        continue;
      }
      // Once a pair has been seen, a word without a sign is an error: it could be a broken pair,
      // and passing over it might hide a write.
      throw LogError(line, w.col, "unexpected " + shown(w.t) + " (expected KEY=VALUE; a comment starts with #)");
    }
    if (at == 0) {
      if (pairs.empty()) {
        labels.push_back(w);
        continue;
      }
      throw LogError(line, w.col, "unexpected " + shown(w.t) + " (expected KEY=VALUE)");
    }
    Pair p{lower(w.t.substr(0, at)), w.t.substr(at + len), w.col + at + len};
    if (p.value.empty()) {
      // The value of "rd= 4" is the next word. If that word holds a sign itself, as in "rd=
      // data=0", it is a pair of its own and the value of rd is missing.
      if (i + 1 >= words.size() || sign(words[i + 1].t, len) != std::string_view::npos)
        throw LogError(line, p.col, "expected a value after " + shown(w.t));
      p.value = words[i + 1].t;
      p.col = words[i + 1].col;
      ++i;
    }
    pairs.push_back(std::move(p));
  }
  // A PC written as a label, when no key names one: "bfc0039c: x4 = 0x00000000".
  bool pc_key = false;
  // Labels are searched for a PC when no key names one. An explicit key thus wins, and a label
  // that looks like an address cannot turn into a second PC.
  for (const Pair& p : pairs) pc_key = pc_key || p.key == "pc" || p.key.ends_with("_pc") || p.key.starts_with("pc_");
  for (const Word& w : pc_key ? std::vector<Word>{} : labels) {
    std::string_view d = w.t;
    if (d.size() < 2 || d.back() != ':') continue;
    d.remove_suffix(1);
    if (d.size() > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) d.remove_prefix(2);
    // Exactly eight hex digits are asked for, so that a time or cycle label such as "120:" is not
    // read as a PC.
    if (d.size() == 8 && d.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
      pairs.push_back({"pc", d, w.col});
      break;
    }
  }
  const auto is_pc = [](const std::string& k) {
    return k == "pc" || (k.size() > 3 && (k.ends_with("_pc") || k.starts_with("pc_")));
  };
  // Points into pairs, so nothing may be added to the vector from here on. The loop below also
  // uses the address to recognise the PC's own pair and skip it.
  const Pair* pc = nullptr;
  for (const Pair& p : pairs)
    if (is_pc(p.key)) {
      if (pc) throw LogError(line, p.col, "a second PC (" + shown(p.key) + ") on the line");
      pc = &p;
    }
  if (!pc) throw LogError(line, 1, pairs.empty() ? "expected KEY=VALUE words, PC= among them" : "expected a PC= among the KEY=VALUE words");
  std::uint32_t unknown = 0;
  r.pc = hex_field(pc->value, line, pc->col, "the PC", &unknown);
  if (unknown) r.unknown |= kUnknownPc;
  at.pc_read = true;
  at.pc = r.pc;
  // What the pairs have supplied so far, as they may come in any order; whether register and value
  // belong together is checked after the loop. Without an enable key the write counts as enabled.
  bool enabled = true, has_reg = false, has_value = false;
  for (const Pair& p : pairs) {
    const std::string& k = p.key;
    if (&p == pc) continue;
    if (one_of(k, {"t", "time", "cycle", "cyc", "cycles", "clk", "tick", "ts"})) continue;
    if (one_of(k, {"we", "wen", "rf_we", "reg_we", "wr_en", "wb_en", "regwrite", "rf_wen"})) {
      bool we_unknown = false;
      const auto we = write_enable(p.value, &we_unknown);
      if (we_unknown) r.unknown |= kUnknownEnable;
      if (!we) throw LogError(line, p.col, "expected the write enable (0 or 1, or a 4-bit byte mask), got " + shown(p.value));
      enabled = *we;
    } else if (one_of(k, {"rd", "reg", "rdst", "dst", "dest", "waddr", "wreg", "rf_waddr", "wb_rd", "rd_addr", "regno",
                          "wr_reg", "wb_reg"})) {
      if (has_reg) throw LogError(line, p.col, "a second register on the line");
      register_field(p.value, line, p.col, format.hex_register, r);
      has_reg = true;
    } else if (one_of(k, {"data", "value", "val", "wdata", "result", "res", "rd_val", "rd_data", "wb_data", "rf_wdata",
                          "wr_data", "wval"})) {
      if (has_value) throw LogError(line, p.col, "a second value on the line");
      r.value = hex_field(p.value, line, p.col, "the value", &r.unknown_digits);
      has_value = true;
    } else if ((k.starts_with("m[") || k.starts_with("mem[")) && k.back() == ']') {
      // A store carries its address inside the key, so one pair supplies both address and value,
      // and it cannot share the line with a register already read.
      if (has_reg || r.store) throw LogError(line, p.col, "a store and another write on one line");
      // The text between the brackets: for "m[fffff010]", 11 characters with '[' at 1, that is 8
      // characters from position 2.
      const std::string_view a = std::string_view(k).substr(k.find('[') + 1, k.size() - k.find('[') - 2);
      r.store = true;
      r.addr = hex_field(a, line, p.col, "the store address", &unknown);
      if (unknown) r.unknown |= kUnknownAddr;
      r.value = hex_field(p.value, line, p.col, "the stored value", &r.unknown_digits);
      has_value = true;
    } else if (const auto reg = log_register(k)) {
      // The key is itself a register, as in "r4=0", so this one pair gives both number and value.
      // A separate register or value key before it would make the line ambiguous.
      if (has_reg || r.store) throw LogError(line, p.col, "a second register on the line");
      r.reg = *reg;
      has_reg = true;
      if (has_value) throw LogError(line, p.col, "a value and a register holding a value on one line");
      r.value = hex_field(p.value, line, p.col, "the value", &r.unknown_digits);
      has_value = true;
    }
  }
  if (r.unknown_digits) r.unknown |= kUnknownValue;
  if (has_reg != has_value && !r.store)
    throw LogError(line, 1, has_reg ? "a register with no value (data=)" : "a value with no register (rd=)");
  // Disabled writes and lines with a PC but no write are well formed and yield no record; they are
  // told apart from errors by returning 0 instead of throwing.
  if (!enabled || (!has_reg && !r.store)) return 0;
  if (!r.store && r.reg == 0 && !(r.unknown & kUnknownReg)) return 0;
  return 1;
}

// An instruction-set simulator's commit line:
//   core   0: 3 0xbfc0039c (0x24840000) x4  0x00000000
//   core   0: 3 0xbfc000a0 (0xac850000) mem 0xfffff010 0x01000001
// A load's "mem ADDR" after its register write, a CSR (c768_...) or float
// register (f4) write, are passed over.
// A 64-bit simulator prints a 32-bit core's words sign-extended
// (0xffffffffbfc0039c): the low half is the word.
std::string_view low_word(std::string_view t) {
  std::string_view d = t;
  if (d.size() >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) d.remove_prefix(2);
  // The upper half must be all f and bit 31 of the lower half set, as sign extension makes it.
  // "0xffffffff12345678" is not such a word: it is returned whole and hex_field refuses it as too
  // wide. Upper halves of zeros need no handling here, since hex_field ignores leading zeros.
  if (d.size() == 16 && d.substr(0, 8).find_first_not_of("fF") == std::string_view::npos && hex_digit(d[8]) >= 8)
    return d.substr(8);
  return t;
}

std::size_t commit_line(Cursor& c, std::uint64_t line, LogRecord& r, Attempt& at) {
  std::size_t col = 0;
  std::string_view t = c.token(col);
  if (lower(t) != "core") throw LogError(line, col, "expected 'core' and the hart's number, got " + shown(t));
  t = c.token(col);
  bool colon = !t.empty() && t.back() == ':';
  // Read for its form alone; the number is not kept. The colon may be attached, as in "0:", or be
  // a word of its own.
  decimal(colon ? t.substr(0, t.size() - 1) : t, line, col, "the hart's number");
  if (!colon) {
    t = c.token(col);
    if (t != ":") throw LogError(line, col, "expected ':' after the hart's number");
  }
  t = c.token(col);
  // The privilege level, when the next word is not already the PC: "3 0xbfc0039c (".
  {
    // One word of lookahead settles it. In "3 0xbfc0039c (0x24840000)" the word after "3" does not
    // open a parenthesis, so "3" is the level and the next word the PC. In "0xbfc0039c
    // (0x24840000)" it does, and the cursor goes back.
    const std::size_t back = c.i;
    std::size_t ncol = 0;
    const std::string_view next = c.token(ncol);
    if (!next.empty() && next.front() != '(' && t.size() <= 2 && t.find_first_not_of("0123456789") == std::string_view::npos) {
      t = next;
      col = ncol;
    } else {
      c.i = back;
    }
  }
  if (t.empty()) throw LogError(line, col, "expected the PC (hex) after the hart's number");
  std::uint32_t unknown = 0;
  r.pc = hex_field(low_word(t), line, col, "the PC", &unknown);
  if (unknown) r.unknown |= kUnknownPc;
  at.pc_read = true;
  at.pc = r.pc;
  t = c.token(col);
  if (t.size() < 3 || t.front() != '(' || t.back() != ')')
    throw LogError(line, col, "expected the instruction word in parentheses, (0x24840000), got " + (t.empty() ? "the line's end" : shown(t)));
  // Checks the digits and drops the value. The column is one further on because of the
  // parenthesis, and as no mask is passed, unknown digits are refused.
  hex_field(t.substr(1, t.size() - 2), line, col + 1, "the instruction word");
  bool wrote = false;
  {
    // The simulator's instruction log line (the word disassembled: "lui t0,
    // 0x1234"), printed beside the commit line: no commit of its own.
    const std::size_t back = c.i;
    std::size_t ncol = 0;
    const std::string k = lower(c.token(ncol));
    c.i = back;
    const bool other = k.size() >= 2 && (k[0] == 'f' || k[0] == 'c') && k[1] >= '0' && k[1] <= '9';
    // A commit line goes on with mem, a register, a float register or CSR, or ends here; any other
    // word is taken for a mnemonic. An empty rest falls through to the loop, which then finds no
    // write.
    if (!k.empty() && k != "mem" && !other && !log_register(k) && !unknown_register(k, false)) return 0;
  }
  for (t = c.token(col); !t.empty(); t = c.token(col)) {
    if (lower(t) == "mem") {
      std::size_t acol = col;
      const std::string_view a = c.token(acol);
      if (a.empty()) throw LogError(line, acol, "expected the address (hex) after mem");
      const std::uint32_t addr = hex_field(low_word(a), line, acol, "the memory address", &unknown);
      std::size_t vcol = acol;
      const std::size_t back = c.i;
      const std::string_view v = c.token(vcol);
      // An address with a value after it is a store; one followed by the end of the line, another
      // mem or a register belongs to a load. The word looked at is put back, as it may start the
      // next write, and r is left without address or store mark.
      if (v.empty() || lower(v) == "mem" || log_register(v)) {  // a load's address
        c.i = back;
        continue;
      }
      if (wrote) throw LogError(line, vcol, "a store and a register write on one line");
      r.store = true;
      r.addr = addr;
      if (unknown) r.unknown |= kUnknownAddr;
      r.value = hex_field(low_word(v), line, vcol, "the stored value", &r.unknown_digits);
      wrote = true;
      continue;
    }
    const std::string k = lower(t);
    std::size_t vcol = col;
    const std::string_view v = c.token(vcol);
    if (v.empty()) throw LogError(line, vcol, "expected the value (hex) after " + shown(t));
    const bool other = (k.size() >= 2 && (k[0] == 'f' || k[0] == 'c') && k[1] >= '0' && k[1] <= '9');
    // Its value has been consumed with it, so the pair is skipped whole. It does not count as a
    // write, so an integer register's write may still stand on the same line.
    if (other) continue;  // a float register or a CSR: nothing the reference logs
    if (wrote) throw LogError(line, col, "a second write on the line");
    register_field(t, line, col, false, r);
    r.value = hex_field(low_word(v), line, vcol, "the value", &r.unknown_digits);
    wrote = true;
  }
  if (r.unknown_digits) r.unknown |= kUnknownValue;
  if (!wrote) return 0;
  if (!r.store && r.reg == 0 && !(r.unknown & kUnknownReg)) return 0;
  return 1;
}

}  // namespace

// Returns how many records were put in out, 0 to 2; 0 also for well-formed lines that write
// nothing. A line that does not fit the layout throws LogError, with at telling whether a PC had
// been read by then.
std::size_t log_parts::parse_records(std::string_view text, std::uint64_t line, const LogFormat& format, std::span<LogRecord, 2> out,
                          Attempt& at) {
  Cursor c{text};
  std::size_t col = 0;
  const std::size_t start = c.i;
  std::string_view t = c.token(col);
  if (t.empty()) return 0;  // blank or a comment
  LogRecord r;
  r.line = line;
  switch (format.shape) {
    case Shape::KeyValue: {
      // The first word was read just to detect a blank line. This layout reads its words from the
      // beginning, so the cursor goes back.
      c.i = start;
      if (!key_value(c, line, format, r, at)) return 0;
      out[0] = r;
      return 1;
    }
    case Shape::Commit: {
      c.i = start;
      if (!commit_line(c, line, r, at)) return 0;
      out[0] = r;
      return 1;
    }
    case Shape::TwoWide: {
      // One or two slots, the first perhaps after a cycle number; '|' or ';'
      // may stand between them.
      const auto two = [&](Cursor cur, bool cycle) {
        std::size_t n = 0;
        std::size_t tcol = 0;
        std::string_view tok = cur.token(tcol);
        // Each slot starts from a copy of this record, which holds the line number and cycle;
        // flags set by the first commit therefore do not leak into the second.
        LogRecord base = r;
        if (cycle) {
          base.has_cycle = true;
          base.cycle = decimal(tok, line, tcol, "the cycle number");
          tok = cur.token(tcol);
        }
        for (int k = 0; k < 2; ++k) {
          while (tok == "|" || tok == ";") tok = cur.token(tcol);
          if (tok.empty()) {
            if (k == 0) throw LogError(line, tcol, "expected the PC (hex)");
            break;
          }
          LogRecord s = base;
          if (tok == "-") {  // an empty slot: "- - -"
            for (int d = 0; d < 2; ++d) {
              const std::size_t back = cur.i;
              if (cur.token(tcol) != "-") cur.i = back;
            }
          } else if (slot(cur, tok, tcol, line, format, s, at, false)) {
            // n counts commits and not slots: when the first slot is empty or writes nothing, the
            // second one's commit lands in out[0].
            out[n++] = s;
          }
          tok = cur.token(tcol);
        }
        if (!tok.empty()) throw LogError(line, tcol, "unexpected " + shown(tok) + " after the second commit");
        return n;
      };
      try {
        // The cursor is passed by value, so each reading starts afresh. "120 bfc0039c 4 00000000"
        // is first tried with 120 as a hex PC, fails at "bfc0039c" as a register, and is then read
        // with 120 as the cycle.
        return two(Cursor{text, start}, false);
      } catch (const LogError& first) {
        if (t.find_first_not_of("0123456789") != std::string_view::npos) throw;
        const Attempt plain = at;
        at = Attempt{};
        try {
          return two(Cursor{text, start}, true);
        } catch (const LogError&) {
          // When both readings fail, the error and the progress of the one without a cycle are
          // reported together, so the two describe the same attempt.
          at = plain;
          throw first;
        }
      }
    }
    case Shape::Columns:
    case Shape::Word:
      break;
  }
  lead_field(c, t, col, line, format.lead, r);
  // The answer is held back until the rest of the line has been checked, so stray text is an error
  // even after a write that is not compared.
  const bool commit = slot(c, t, col, line, format, r, at, true);
  t = c.token(col);
  if (r.store && !t.empty()) {
    // The lanes are optional and belong to stores; after a register write the same extra word is
    // reported below as unexpected.
    const auto lanes = byte_lanes(t);
    if (!lanes) throw LogError(line, col, "expected the store's byte lanes (1-f, or 4 binary digits such as 0011) after the value, got " + shown(t));
    r.lanes = *lanes;
    t = c.token(col);
  }
  if (!t.empty()) throw LogError(line, col, "unexpected " + shown(t) + " after the value (a comment starts with #)");
  if (!commit) return 0;
  out[0] = r;
  return 1;
}

std::size_t parse_log_records(std::string_view text, std::uint64_t line, const LogFormat& format,
                              std::span<LogRecord, 2> out) {
  Attempt at;
  return parse_records(text, line, format, out, at);
}

// For callers that want one commit: of a line with two, the second is dropped. out is left
// untouched when the result is false.
bool parse_log_line(std::string_view text, std::uint64_t line, const LogFormat& format, LogRecord& out) {
  LogRecord two[2];
  const std::size_t n = parse_log_records(text, line, format, two);
  if (n) out = two[0];
  return n > 0;
}

bool parse_log_line(std::string_view text, std::uint64_t line, bool cycle_column, LogRecord& out) {
  // Picks the layout by its position, so the first two entries of the table have to stay the ones
  // without and with the cycle column.
  return parse_log_line(text, line, kLogFormats[cycle_column ? 1 : 0], out);
}

}  // namespace sbst::cosim
