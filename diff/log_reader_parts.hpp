// What the layout parser's pieces share: the table of layouts, the cursor
// over a line, where a line stopped reading, and the column readers that
// each layout's parser and the streaming reader call. Internal to diff/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "diff/log_reader.hpp"

namespace sbst::cosim::log_parts {

using Lead = LogFormat::Lead;
using Shape = LogFormat::Shape;

// Detection tries them in this order: the plain layout first, the register
// number in hex (xreg) after its decimal twin; on a tie the earlier wins.
inline constexpr LogFormat kLogFormats[] = {
    {"pc-reg-value", Lead::None, false, false, Shape::Columns, "bfc0039c 4 00000000"},
    {"cycle-pc-reg-value", Lead::Cycle, false, false, Shape::Columns, "52437 bfc0039c 4 00000000"},
    {"time-pc-reg-value", Lead::Time, false, false, Shape::Columns, "   12345: bfc0039c 4 00000000"},
    {"bracket-pc-reg-value", Lead::Bracket, false, false, Shape::Columns, "[30] bfc0039c 4 00000000"},
    {"pc-we-reg-value", Lead::None, true, false, Shape::Columns, "bfc0039c 1 4 00000000"},
    {"cycle-pc-we-reg-value", Lead::Cycle, true, false, Shape::Columns, "52437 bfc0039c 1 4 00000000"},
    {"time-pc-we-reg-value", Lead::Time, true, false, Shape::Columns, "   12345: bfc0039c f 4 00000000"},
    {"pc-xreg-value", Lead::None, false, true, Shape::Columns, "BFC0039C 04 00000000"},
    {"cycle-pc-xreg-value", Lead::Cycle, false, true, Shape::Columns, "52437 BFC0039C 04 00000000"},
    {"time-pc-xreg-value", Lead::Time, false, true, Shape::Columns, "   12345: BFC0039C 04 00000000"},
    {"pc-we-xreg-value", Lead::None, true, true, Shape::Columns, "BFC0039C 1 04 00000000"},
    {"cycle-pc-we-xreg-value", Lead::Cycle, true, true, Shape::Columns, "52437 BFC0039C 1 04 00000000"},
    {"time-pc-we-xreg-value", Lead::Time, true, true, Shape::Columns, "   12345: BFC0039C f 04 00000000"},
    {"pc-insn-reg-value", Lead::None, false, false, Shape::Word, "bfc0039c 24840000 4 00000000"},
    {"cycle-pc-insn-reg-value", Lead::Cycle, false, false, Shape::Word, "52437 bfc0039c 24840000 4 00000000"},
    {"key-value", Lead::None, false, false, Shape::KeyValue, "PC=bfc0039c r4=0x00000000"},
    {"key-value-xreg", Lead::None, false, true, Shape::KeyValue, "pc=bfc0039c rd=04 data=00000000"},
    {"iss-commit", Lead::None, false, false, Shape::Commit, "core   0: 3 0xbfc0039c (0x24840000) x4  0x00000000"},
    {"two-wide", Lead::None, false, false, Shape::TwoWide, "bfc0039c 4 00000000  bfc003a0 5 00000000"},
};

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  void skip() {
    while (i < s.size() && is_space(s[i])) ++i;
  }
  // The next token, or empty at the end of the line (or a comment).
  std::string_view token(std::size_t& column) {
    skip();
    column = i + 1;
    const std::size_t b = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '#') ++i;
    return s.substr(b, i - b);
  }
};

// Where a line stood when it stopped reading: whether its PC column had been
// read, and as what (a line that fails before it is no commit of the layout).
struct Attempt {
  bool pc_read = false;
  std::uint32_t pc = 0;
};

std::string shown(std::string_view t);
int hex_digit(char c);

// A hex column. unknown, when given, takes x and z digits (as %h prints an
// unknown or undriven nibble): each sets its bit in *unknown (the k-th digit
// from the right, bit k) and reads as 0.
std::uint32_t hex_field(std::string_view t, std::uint64_t line, std::size_t col, const char* what,
                        std::uint32_t* unknown = nullptr);
std::uint64_t decimal(std::string_view t, std::uint64_t line, std::size_t col, const char* what);

// A write enable: one bit, a 4-bit byte mask in hex (%h) or in binary (%b).
// nullopt when the token is none of these; *unknown set when it held x or z
// (then it reads as enabled: a commit that may have written).
std::optional<bool> write_enable(std::string_view t, bool* unknown);

// A store's byte lanes: one hex digit (%h) or four binary digits (%b), not 0.
std::optional<std::uint8_t> byte_lanes(std::string_view t);

// Whether a REG token is a register number that nothing drove: x or z as %d
// prints it, xx, 0x or 1z as %h does. xN is a register's name, never this.
bool unknown_register(std::string_view t, bool hex);

// The REG column into r (or r marked as an unknown register).
void register_field(std::string_view t, std::uint64_t line, std::size_t col, bool hex, LogRecord& r);

// The lead column of a layout, from the line's first token t; t is left at
// the PC's token.
void lead_field(Cursor& c, std::string_view& t, std::size_t& col, std::uint64_t line, Lead lead, LogRecord& r);

// PC [WE] (REG VALUE | M ADDR VALUE | -) from t on, into r. false when the
// slot holds no commit (WE 0, $zero, -). one_slot: what follows a '-' does not
// matter; else the '-' slot's own '-' columns are taken.
bool slot(Cursor& c, std::string_view t, std::size_t col, std::uint64_t line, const LogFormat& format, LogRecord& r,
          Attempt& at, bool one_slot);

// The commits of one line in a layout (0, 1 or 2) into out; at tells how far
// a line that throws had read.
std::size_t parse_records(std::string_view text, std::uint64_t line, const LogFormat& format, std::span<LogRecord, 2> out,
                          Attempt& at);

}  // namespace sbst::cosim::log_parts
