/*
 * Turns mutation results into text and back, for a cache with one file per key and for the share
 * files of a campaign run in parts. A result travels as one tab-separated line: encode_result
 * escapes and joins its fields, decode_result splits them, converts them and then checks that they
 * agree with one another. shard_file puts such lines below a description of the campaign, and
 * merge reads several of these files, refuses a set that is mixed, repeated or incomplete, and
 * rebuilds one campaign. Writer and reader share tags, field order and escaping, so a change to
 * one side needs the same change on the other.
 */
#include "mutate/store.hpp"

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "rom/parse.hpp"
#include "util/file.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

namespace {

// First field of a result line. decode_result refuses a line with another tag, so it has to change
// whenever the fields or their meaning do; a stored line of the older layout is then refused
// instead of misread.
constexpr const char* kResultTag = "r3";
// The whole first line of a share file; merge compares it exactly before it reads anything else.
constexpr const char* kShardTag = "# sbst-mutate shard 2";
// The trailing space belongs to the tag: get steps over the tag by its length to reach the digest.
constexpr const char* kSumTag = "sum ";

// Makes a value fit for one field of one line. The backslash has to be escaped too, or a value
// that holds a backslash followed by t would come back as a tab. Other bytes pass unchanged.
std::string escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\\') o += "\\\\";
    else if (c == '\t') o += "\\t";
    else if (c == '\n') o += "\\n";
    else o += c;
  }
  return o;
}

// Undoes escape in one pass from the left, taking a backslash and the character after it together.
// Two backslashes and an n therefore give a backslash and an n, not a newline. An unknown pair
// gives its second character, and a lone backslash at the end is kept.
std::string unescape(const std::string& s) {
  std::string o;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      o += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else {
      o += s[i];
    }
  }
  return o;
}

// Cuts at the real tabs first and unescapes each piece afterwards; the other way round, a tab
// inside a value would split it. There is at least one field in the result, so f[0] exists even
// for an empty line, and a trailing tab gives a last empty field.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t t = line.find('\t', start);
    f.push_back(unescape(line.substr(start, t == std::string::npos ? std::string::npos : t - start)));
    if (t == std::string::npos) break;
    start = t + 1;
  }
  return f;
}

}  // namespace

std::string digest(const std::string& s) {
  return rom::parse::sha256_hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// An existing folder is fine; one that cannot be made raises filesystem_error from the
// constructor.
Store::Store(std::string dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }

// Entries are spread over subfolders named by the first two characters: key "ab12" lies at
// dir/ab/ab12. The key is used as it stands, so it has to be fit for a file name.
std::string Store::path(const std::string& key) const { return dir_ + "/" + key.substr(0, 2) + "/" + key; }

// An entry is its value, then a line with the digest of the key and the
// value: one changed by hand, cut short or put under another key reads as
// no entry, and is made again.
std::optional<std::string> Store::get(const std::string& key) const {
  std::string s;
  try {
    // A file that cannot be read counts as a missing entry, not as an error, so the caller simply
    // makes the value again.
    s = util::read_text(path(key));
  } catch (const util::InputError&) {
    return std::nullopt;
  }
  // Searches from the end because the value may hold a line that begins with the tag itself; the
  // one put wrote is the last.
  const std::size_t at = s.rfind(std::string("\n") + kSumTag);
  if (at == std::string::npos) return std::nullopt;
  std::string value = s.substr(0, at);
  // at is the position of the newline before the tag. For the value "x" it is 1, and the digest
  // starts at 1 + 1 + 4 = 6. The value excludes that newline, so a newline of its own at the end
  // survives.
  std::string sum = s.substr(at + 1 + std::strlen(kSumTag));
  while (!sum.empty() && sum.back() == '\n') sum.pop_back();
  if (sum != digest(key + "\n" + value)) return std::nullopt;
  return value;
}

// The digest covers key, newline and value in exactly the form get builds again; if the two
// differ, stored entries read as missing. The subfolder is made here, when a key first needs it.
void Store::put(const std::string& key, const std::string& value) const {
  fs::create_directories(dir_ + "/" + key.substr(0, 2));
  util::write_file_atomic(path(key), value + "\n" + kSumTag + digest(key + "\n" + value) + "\n");
}

namespace {

// Fixed at three decimals, so 1.23456 becomes "1.235" and a decoded time equals the original only
// to the millisecond.
std::string seconds_text(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

}  // namespace

// Writes 21 fields, which decode_result reads back by position. An absent cycle is written as "-",
// because 0 is a cycle number of its own. Adding or moving a field means changing the indexes and
// the count there, and the tag.
std::string encode_result(const Result& r) {
  const std::string fields[] = {kResultTag,
                                std::string(status_name(r.status)),
                                r.verdict,
                                r.verdict_reason,
                                r.end,
                                r.lockstep,
                                std::to_string(r.test),
                                std::to_string(r.case_index),
                                r.where,
                                r.diagnosis,
                                r.diagnosis_text,
                                std::to_string(r.commit),
                                r.activated_cycle ? std::to_string(*r.activated_cycle) : "-",
                                r.ports_cycle ? std::to_string(*r.ports_cycle) : "-",
                                r.told_apart_by,
                                r.programs_run,
                                r.program_ports,
                                r.proof,
                                r.proof_detail,
                                r.counterexample,
                                seconds_text(r.proof_seconds)};
  std::string o;
  // The empty test stands for "first field" only because the tag comes first and is not empty;
  // were the first field empty, the tab after it would be lost. The tabs are added outside escape,
  // so they stay separators.
  for (const std::string& f : fields) o += (o.empty() ? "" : "\t") + escape(f);
  return o;
}

// Fills r as it goes, so after a false return r may be half overwritten and must not be used. The
// id and the mutation in r are left alone; the caller sets them.
bool decode_result(const std::string& line, Result& r) {
  const auto f = split_tabs(line);
  if (f.size() != 21 || f[0] != kResultTag) return false;
  try {
    // These are the texts status_name writes. Unlike status_name, which falls back to "survived",
    // an unknown text here refuses the line.
    if (f[1] == "killed") r.status = Status::Killed;
    else if (f[1] == "survived") r.status = Status::Survived;
    else if (f[1] == "not-distinguished") r.status = Status::NotDistinguished;
    else if (f[1] == "equivalent") r.status = Status::Equivalent;
    else return false;
    r.verdict = f[2];
    r.verdict_reason = f[3];
    r.end = f[4];
    r.lockstep = f[5];
    r.test = std::stoi(f[6]);
    r.case_index = std::stoi(f[7]);
    r.where = f[8];
    r.diagnosis = f[9];
    r.diagnosis_text = f[10];
    r.commit = std::stoull(f[11]);
    if (f[12] == "-") r.activated_cycle.reset();
    else r.activated_cycle = std::stoull(f[12]);
    if (f[13] == "-") r.ports_cycle.reset();
    else r.ports_cycle = std::stoull(f[13]);
    r.told_apart_by = f[14];
    r.programs_run = f[15];
    r.program_ports = f[16];
    r.proof = f[17];
    r.proof_detail = f[18];
    r.counterexample = f[19];
    r.proof_seconds = std::stod(f[20]);
  } catch (const std::exception&) {
    // stoi, stoull and stod throw on text without a number or one out of range; such a line is
    // simply not a result.
    return false;
  }
  // What only a run that ran can have said.
  static const std::set<std::string> verdicts = {"passed", "failed", "none"};
  static const std::set<std::string> locksteps = {"agree", "mismatch", "ended-early"};
  if (!verdicts.count(r.verdict) || !locksteps.count(r.lockstep)) return false;
  // Together with the next line: a result is killed exactly when the verdict is not "passed" or
  // the lockstep is not "agree". "survived" with "failed" is refused, and so is "killed" with
  // "passed" and "agree".
  if (r.status != Status::Killed && (r.verdict != "passed" || r.lockstep != "agree")) return false;
  if (r.status == Status::Killed && r.verdict == "passed" && r.lockstep == "agree") return false;
  // The two stronger claims need their evidence: equivalent needs a proof that says "proved",
  // not-distinguished needs a record of the programs that were run.
  if (r.status == Status::Equivalent && r.proof != "proved") return false;
  if (r.status == Status::NotDistinguished && r.programs_run.empty()) return false;
  return true;
}

// ---------------------------------------------------------------- shards

std::string shard_file(const Campaign& c) {
  std::string o = std::string(kShardTag) + "\n";
  // One line of key, tab and value. The value is escaped, so it comes back as a single field
  // whatever it holds.
  auto kv = [&](const std::string& k, const std::string& v) { o += k + "\t" + escape(v) + "\n"; };
  kv("module", c.module);
  std::string rtl, bench;
  // The file lists do not go through kv: each name is escaped alone and the tabs between them stay
  // real, so merge gets one field per name.
  for (const auto& f : c.rtl) rtl += (rtl.empty() ? "" : "\t") + escape(f);
  for (const auto& f : c.bench) bench += (bench.empty() ? "" : "\t") + escape(f);
  o += "rtl\t" + rtl + "\n";
  o += "bench\t" + bench + "\n";
  kv("top", c.top);
  kv("image", c.image);
  kv("suite", c.suite);
  kv("suite_fallback", c.suite_fallback);
  kv("rtl_digest", c.rtl_digest);
  kv("image_digest", c.image_digest);
  kv("seed", std::to_string(c.seed));
  kv("mutations", c.mutations);
  kv("requested", std::to_string(c.requested));
  kv("good_cycles", std::to_string(c.good_cycles));
  kv("limit", std::to_string(c.limit));
  kv("programs", std::to_string(c.programs));
  kv("programs_text", c.programs_text);
  kv("proved", c.proved ? "1" : "0");
  kv("total", std::to_string(c.total));
  // A campaign that was not divided is written as the only share of one, so merge accepts its file
  // as well.
  kv("shard", c.shard.empty() ? "1/1" : c.shard);
  // Ten numbers parted by spaces in one field. merge reads them by position, so the order here and
  // there has to match.
  kv("timing", std::to_string(c.timing.yosys) + " " + std::to_string(c.timing.build) + " " +
                   std::to_string(c.timing.good) + " " + std::to_string(c.timing.mutants) + " " +
                   std::to_string(c.timing.equivalence) + " " + std::to_string(c.timing.total) + " " +
                   std::to_string(c.timing.runs) + " " + std::to_string(c.timing.run_seconds) + " " +
                   std::to_string(c.timing.prove) + " " + std::to_string(c.timing.batches));
  for (const Result& r : c.results)
    o += "result\t" + std::to_string(r.id) + "\t" + escape(r.mutation.command) + "\t" + encode_result(r) + "\n";
  return o;
}

// Reads each file completely and checks it alone, then against the first file, and at the end
// checks that the shares make a whole. Results gather in a map by id, so the order in which the
// files are given does not change their order. Bad content raises MutateError with
// kStatusBadInput.
Campaign merge(const std::vector<std::string>& paths) {
  if (paths.empty()) throw MutateError(kStatusBadInput, "--merge needs the shares' files");
  Campaign all;
  std::map<std::size_t, Result> by_id;
  std::set<unsigned> seen_shards;
  unsigned count = 0;
  for (std::size_t n = 0; n < paths.size(); ++n) {
    const std::string& path = paths[n];
    std::string text;
    try {
      text = util::read_text(path);
    } catch (const util::InputError& e) {
      throw MutateError(kStatusBadInput, e.what());
    }
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kShardTag)
      throw MutateError(kStatusBadInput, path + ": not a share's results (sbst mutate --shard K/N -o FILE)");
    Campaign c;
    // Zero stands for "no shard line seen"; neither K nor N can validly be 0.
    std::uint64_t k = 0, of = 0;
    bool has_total = false;
    std::vector<std::size_t> ids;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      const auto f = split_tabs(line);
      const std::string& key = f[0];
      // A key without a value reads as an empty string. For a number that makes stoull throw, and
      // the line is reported as unreadable.
      auto value = [&] { return f.size() > 1 ? f[1] : std::string(); };
      try {
        if (key == "module") c.module = value();
        else if (key == "rtl") c.rtl.assign(f.begin() + 1, f.end());
        else if (key == "bench") c.bench.assign(f.begin() + 1, f.end());
        else if (key == "top") c.top = value();
        else if (key == "image") c.image = value();
        else if (key == "suite") c.suite = value();
        else if (key == "suite_fallback") c.suite_fallback = value();
        else if (key == "rtl_digest") c.rtl_digest = value();
        else if (key == "image_digest") c.image_digest = value();
        else if (key == "seed") c.seed = std::stoull(value());
        else if (key == "mutations") c.mutations = value();
        else if (key == "requested") c.requested = std::stoull(value());
        else if (key == "good_cycles") c.good_cycles = std::stoull(value());
        else if (key == "limit") c.limit = std::stoull(value());
        else if (key == "programs") c.programs = static_cast<unsigned>(std::stoul(value()));
        else if (key == "programs_text") c.programs_text = value();
        else if (key == "proved") c.proved = value() == "1";
        else if (key == "total") {
          c.total = std::stoull(value());
          has_total = true;
          // Checked at once, since the number of results expected of the share is worked out from
          // this count below.
          if (c.total < 1 || c.total > kMaxMutants) throw MutateError(kStatusBadInput, path + ": a campaign of " + value() + " mutants (1 to " + std::to_string(kMaxMutants) + ")");
        } else if (key == "shard") {
          const std::string s = value();
          const std::size_t slash = s.find('/');
          // Gives 0 for anything but one to six digits, so a sign, a blank or an empty part falls
          // into the same refusal as a real 0. The length limit also keeps stoull within range.
          auto number = [&](const std::string& d) {
            if (d.empty() || d.size() > 6 || d.find_first_not_of("0123456789") != std::string::npos) return std::uint64_t{0};
            return static_cast<std::uint64_t>(std::stoull(d));
          };
          // Plain runtime_errors in this block become the general "cannot read the line" message
          // in the handler below.
          if (slash == std::string::npos) throw std::runtime_error("shard");
          k = number(s.substr(0, slash));
          of = number(s.substr(slash + 1));
          if (!k || !of || k > of || of > kMaxMutants)
            throw MutateError(kStatusBadInput, path + ": the share '" + util::printable(s) + "' is no K/N with 1 <= K <= N <= " + std::to_string(kMaxMutants));
        } else if (key == "timing") {
          std::istringstream t(value());
          Timing tm;
          t >> tm.yosys >> tm.build >> tm.good >> tm.mutants >> tm.equivalence >> tm.total >> tm.runs >> tm.run_seconds >>
              tm.prove >> tm.batches;
          // The shares ran side by side: the longest of each step, the runs added up.
          all.timing.yosys = std::max(all.timing.yosys, tm.yosys);
          all.timing.build = std::max(all.timing.build, tm.build);
          all.timing.good = std::max(all.timing.good, tm.good);
          all.timing.mutants = std::max(all.timing.mutants, tm.mutants);
          all.timing.equivalence = std::max(all.timing.equivalence, tm.equivalence);
          all.timing.total = std::max(all.timing.total, tm.total);
          all.timing.prove = std::max(all.timing.prove, tm.prove);
          all.timing.runs += tm.runs;
          all.timing.batches += tm.batches;
          all.timing.run_seconds += tm.run_seconds;
        } else if (key == "result") {
          // The key, the id, the mutate command and at least one field of the result itself.
          if (f.size() < 4) throw std::runtime_error("short");
          Result r;
          r.id = std::stoull(f[1]);
          r.mutation = parse_mutation(f[2]);
          std::string rest;
          // split_tabs has already unescaped the fields, while decode_result wants the line as
          // encode_result wrote it. Escaping and joining them again restores it; joined raw, a tab
          // inside a value would shift the fields after it.
          for (std::size_t i = 3; i < f.size(); ++i) rest += (i > 3 ? "\t" : "") + escape(f[i]);
          if (!decode_result(rest, r)) throw std::runtime_error("bad result");
          ids.push_back(r.id);
          // by_id spans the files read so far, so an id is caught whether it repeats within one
          // file or in two.
          if (by_id.count(r.id))
            throw MutateError(kStatusBadInput, path + ": mutant " + std::to_string(r.id) + " given twice");
          by_id[r.id] = std::move(r);
        } else {
          throw std::runtime_error("unknown");
        }
      } catch (const MutateError&) {
        // A MutateError already says what is wrong, so it passes on unchanged; other exceptions
        // get the general message with the start of the line.
        throw;
      } catch (const std::exception&) {
        throw MutateError(kStatusBadInput, path + ": cannot read the line '" + line.substr(0, 60) + "'");
      }
    }
    if (!k || !of || k > of) throw MutateError(kStatusBadInput, path + ": no shard K/N line");
    if (!has_total || c.rtl_digest.empty() || c.image_digest.empty() || c.module.empty())
      throw MutateError(kStatusBadInput, path + ": no campaign in it (its module, digests or count are missing)");
    // Every id of this share, and nothing else: K, K+N, K+2N ... up to the campaign's count.
    for (std::size_t id : ids)
      if (id < 1 || id > c.total || (id - 1) % of != k - 1)
        throw MutateError(kStatusBadInput, path + ": mutant " + std::to_string(id) + " is not one of share " +
                                               std::to_string(k) + "/" + std::to_string(of) + " of " + std::to_string(c.total));
    // The division rounds up. Of 10 mutants in 3 shares, share 1 has (10 - 0 + 2) / 3 = 4 and
    // share 3 has (10 - 2 + 2) / 3 = 3. The test before it keeps the unsigned subtraction from
    // wrapping when there are more shares than mutants: share 5/5 of 3 has none. As ids are
    // distinct and belong to the share, the right number means none is missing.
    const std::size_t want = k - 1 < c.total ? (c.total - (k - 1) + of - 1) / of : 0;
    if (ids.size() != want)
      throw MutateError(kStatusBadInput, path + ": " + std::to_string(ids.size()) + " results where share " +
                                             std::to_string(k) + "/" + std::to_string(of) + " of " +
                                             std::to_string(c.total) + " mutants has " + std::to_string(want));
    if (n == 0) {
      // The times were gathered straight into all while the lines were read, and c holds none of
      // them, so they have to outlive the assignment.
      const Timing keep = all.timing;
      all = c;
      all.timing = keep;
      count = static_cast<unsigned>(of);
    } else if (c.rtl_digest != all.rtl_digest || c.image_digest != all.image_digest || c.suite != all.suite || c.seed != all.seed ||
               c.requested != all.requested || c.total != all.total || c.limit != all.limit ||
               c.programs_text != all.programs_text || c.mutations != all.mutations || c.module != all.module || of != count) {
      throw MutateError(kStatusBadInput, path + ": a share of another campaign (its RTL, image, seed, count or shares differ from " +
                                             paths.front() + "'s)");
    }
    // A repeated share with results has already failed on its first id; this catches one that has
    // no results.
    if (!seen_shards.insert(static_cast<unsigned>(k)).second) throw MutateError(kStatusBadInput, path + ": share " + std::to_string(k) + " given twice");
  }
  // The numbers seen are distinct and lie between 1 and count, so an equal size means a complete
  // set.
  if (seen_shards.size() != count) {
    std::string missing;
    std::size_t listed = 0;
    // listed goes on counting past 20 while the text stops there: with 27 shares missing, 20 are
    // named and "and 7 more" follows.
    for (unsigned k = 1; k <= count; ++k)
      if (!seen_shards.count(k) && ++listed <= 20) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
    if (listed > 20) missing += " and " + std::to_string(listed - 20) + " more";
    throw MutateError(kStatusBadInput, "shares missing: " + missing + " of " + std::to_string(count));
  }
  // The merged campaign is no longer a share; the first file's K/N came in with the copy.
  all.shard.clear();
  // The map is walked in rising id order. The results are moved out, so by_id is of no use
  // afterwards.
  for (auto& [id, r] : by_id) all.results.push_back(std::move(r));
  all.summary = summarise(all.results);
  return all;
}

}  // namespace sbst::mutate
