// The diff log reader and the diff engine behind sbst diff: any bytes as an
// RTL commit log, read in the layout detected from its first lines (or one
// the first byte picks) and fed to the engine against the built image. A
// malformed log is a LogError; otherwise the engine reports, once it
// mismatches it stays mismatched, and its JSON report is JSON (plain ASCII:
// nothing of the log's bytes reaches it but numbers).
#include <cctype>
#include <cstring>
#include <string>

#include "diff/engine.hpp"
#include "diff/log_reader.hpp"
#include "fuzz/common.hpp"
#include "run/program.hpp"

namespace {

using namespace sbst;

const run::Program& program() {
  static const run::Program p = run::Program::from_image(fuzz::built_image());
  return p;
}

// A JSON value at s[i], as RFC 8259 has it; false at the first thing that is not.
struct Json {
  const std::string& s;
  std::size_t i = 0;
  int depth = 0;
  void ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  }
  bool lit(const char* w) {
    const std::size_t n = std::strlen(w);
    if (s.compare(i, n, w) != 0) return false;
    i += n;
    return true;
  }
  bool string() {
    if (i >= s.size() || s[i] != '"') return false;
    for (++i; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"') {
        ++i;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++i >= s.size()) return false;
        const char e = s[i];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k)
            if (++i >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        } else if (!std::strchr("\"\\/bfnrt", e)) {
          return false;
        }
      }
    }
    return false;
  }
  bool number() {
    const std::size_t b = i;
    if (i < s.size() && s[i] == '-') ++i;
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    if (s[i] == '0') ++i;
    else
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    return i > b;
  }
  bool value() {
    if (++depth > 64) return false;
    ws();
    bool ok = false;
    if (i >= s.size()) return false;
    if (s[i] == '{') {
      ++i;
      ws();
      ok = true;
      if (i < s.size() && s[i] == '}') {
        ++i;
      } else {
        for (;;) {
          ws();
          if (!string()) return false;
          ws();
          if (i >= s.size() || s[i++] != ':') return false;
          if (!value()) return false;
          ws();
          if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
          }
          if (i < s.size() && s[i] == '}') {
            ++i;
            break;
          }
          return false;
        }
      }
    } else if (s[i] == '[') {
      ++i;
      ws();
      ok = true;
      if (i < s.size() && s[i] == ']') {
        ++i;
      } else {
        for (;;) {
          if (!value()) return false;
          ws();
          if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
          }
          if (i < s.size() && s[i] == ']') {
            ++i;
            break;
          }
          return false;
        }
      }
    } else if (s[i] == '"') {
      ok = string();
    } else if (s[i] == 't') {
      ok = lit("true");
    } else if (s[i] == 'f') {
      ok = lit("false");
    } else if (s[i] == 'n') {
      ok = lit("null");
    } else {
      ok = number();
    }
    --depth;
    return ok;
  }
  bool document() {
    if (!value()) return false;
    ws();
    return i == s.size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: the store rule (bits 0-1) and a layout to force (bits 2-7; past the table: detect).
  const std::uint8_t pick = data[0];
  ++data;
  --size;
  const auto formats = cosim::log_formats();
  const std::size_t fi = pick >> 2;
  const cosim::LogFormat* format = fi < formats.size() ? &formats[fi] : nullptr;
  cosim::DiffOptions opt;
  opt.stores = (pick & 3) == 1 ? cosim::StoreRule::Yes : (pick & 3) == 2 ? cosim::StoreRule::No : cosim::StoreRule::Auto;
  opt.context = 4;
  opt.max_instructions = 200'000;

  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  const run::Program& prog = program();
  cosim::DiffEngine engine(prog, opt);
  bool mismatched = false;
  try {
    cosim::LogReader reader(f, format, [&prog](std::uint32_t pc) { return prog.word_at(pc).has_value(); });
    cosim::LogRecord r;
    std::uint64_t fed = 0;
    while (reader.next(r)) {
      if (!format && !reader.detected()) fuzz::broken("a detected layout that says it was given");
      // A register column of x digits reads as register 0 and is marked unknown.
      if (!r.store && ((r.reg == 0 && !(r.unknown & cosim::kUnknownReg)) || r.reg > 31))
        fuzz::broken("a register write to no register");
      if (fed++ == 0) engine.set_log_format(std::string(reader.format().name), reader.detected());
      const bool m = engine.feed(r) == cosim::DiffEngine::Verdict::Mismatch;
      if (mismatched && !m) fuzz::broken("a match after a mismatch");
      mismatched = mismatched || m;
      if (mismatched && !engine.divergence()) fuzz::broken("a mismatch without a divergence");
      if (fed > 4096) break;  // the rest of a long log adds nothing but time
    }
  } catch (const cosim::LogError& e) {
    std::fclose(f);
    if (!*e.what()) fuzz::broken("a log error without words");
    return 0;
  }
  std::fclose(f);
  const bool finished = engine.finish() == cosim::DiffEngine::Verdict::Match;
  if (mismatched && finished) fuzz::broken("finish agrees after a mismatch");
  if (!finished && !engine.divergence()) fuzz::broken("finish disagrees without a divergence");
  const std::string text = engine.report_text();
  if (text.empty() || text.back() != '\n') fuzz::broken("a text report that does not end its line");
  const std::string json = engine.report_json();
  for (char c : json)
    if (static_cast<unsigned char>(c) >= 0x80) fuzz::broken("a byte above ASCII in the JSON report");
  Json j{json};
  if (!j.document()) fuzz::broken("the JSON report is not JSON");
  if (json.find("\"schema\": \"sbst-diff/1\"") == std::string::npos) fuzz::broken("the JSON report has no schema");
  return 0;
}
