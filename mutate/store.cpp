#include "mutate/store.hpp"

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "util/file.hpp"

namespace sbst::mutate {

namespace fs = std::filesystem;

namespace {

constexpr const char* kResultTag = "r2";
constexpr const char* kShardTag = "# sbst-mutate shard 1";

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

std::string read_share(const std::string& path) {
  const auto b = util::read_file(path);
  return std::string(b.begin(), b.end());
}

}  // namespace

Store::Store(std::string dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }

std::string Store::path(const std::string& key) const { return dir_ + "/" + key.substr(0, 2) + "/" + key; }

std::optional<std::string> Store::get(const std::string& key) const {
  try {
    std::string s = read_share(path(key));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  } catch (const util::InputError&) {
    return std::nullopt;
  }
}

void Store::put(const std::string& key, const std::string& value) const {
  fs::create_directories(dir_ + "/" + key.substr(0, 2));
  util::write_file_atomic(path(key), value + "\n");
}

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
                                r.equivalence,
                                r.ports_cycle ? std::to_string(*r.ports_cycle) : "-"};
  std::string o;
  for (const std::string& f : fields) o += (o.empty() ? "" : "\t") + escape(f);
  return o;
}

bool decode_result(const std::string& line, Result& r) {
  const auto f = split_tabs(line);
  if (f.size() != 15 || f[0] != kResultTag) return false;
  try {
    if (f[1] == "killed") r.status = Status::Killed;
    else if (f[1] == "survived") r.status = Status::Survived;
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
    r.equivalence = f[13];
    if (f[14] == "-") r.ports_cycle.reset();
    else r.ports_cycle = std::stoull(f[14]);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- shards

std::string shard_file(const Campaign& c) {
  std::string o = std::string(kShardTag) + "\n";
  auto kv = [&](const std::string& k, const std::string& v) { o += k + "\t" + escape(v) + "\n"; };
  kv("module", c.module);
  std::string rtl, bench;
  for (const auto& f : c.rtl) rtl += (rtl.empty() ? "" : "\t") + escape(f);
  for (const auto& f : c.bench) bench += (bench.empty() ? "" : "\t") + escape(f);
  o += "rtl\t" + rtl + "\n";
  o += "bench\t" + bench + "\n";
  kv("top", c.top);
  kv("image", c.image);
  kv("rtl_digest", c.rtl_digest);
  kv("image_digest", c.image_digest);
  kv("seed", std::to_string(c.seed));
  kv("mutations", c.mutations);
  kv("requested", std::to_string(c.requested));
  kv("good_cycles", std::to_string(c.good_cycles));
  kv("limit", std::to_string(c.limit));
  kv("programs", std::to_string(c.programs));
  kv("shard", c.shard.empty() ? "1/1" : c.shard);
  kv("timing", std::to_string(c.timing.yosys) + " " + std::to_string(c.timing.build) + " " +
                   std::to_string(c.timing.good) + " " + std::to_string(c.timing.mutants) + " " +
                   std::to_string(c.timing.equivalence) + " " + std::to_string(c.timing.total) + " " +
                   std::to_string(c.timing.runs) + " " + std::to_string(c.timing.run_seconds));
  for (const Result& r : c.results)
    o += "result\t" + std::to_string(r.id) + "\t" + escape(r.mutation.command) + "\t" + encode_result(r) + "\n";
  return o;
}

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
      text = read_share(path);
    } catch (const util::InputError& e) {
      throw MutateError(kStatusBadInput, e.what());
    }
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kShardTag)
      throw MutateError(kStatusBadInput, path + ": not a share's results (sbst mutate --shard K/N -o FILE)");
    Campaign c;
    unsigned k = 0, of = 0;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      const auto f = split_tabs(line);
      const std::string& key = f[0];
      auto value = [&] { return f.size() > 1 ? f[1] : std::string(); };
      try {
        if (key == "module") c.module = value();
        else if (key == "rtl") c.rtl.assign(f.begin() + 1, f.end());
        else if (key == "bench") c.bench.assign(f.begin() + 1, f.end());
        else if (key == "top") c.top = value();
        else if (key == "image") c.image = value();
        else if (key == "rtl_digest") c.rtl_digest = value();
        else if (key == "image_digest") c.image_digest = value();
        else if (key == "seed") c.seed = std::stoull(value());
        else if (key == "mutations") c.mutations = value();
        else if (key == "requested") c.requested = std::stoull(value());
        else if (key == "good_cycles") c.good_cycles = std::stoull(value());
        else if (key == "limit") c.limit = std::stoull(value());
        else if (key == "programs") c.programs = static_cast<unsigned>(std::stoul(value()));
        else if (key == "shard") {
          const std::string s = value();
          k = static_cast<unsigned>(std::stoul(s.substr(0, s.find('/'))));
          of = static_cast<unsigned>(std::stoul(s.substr(s.find('/') + 1)));
        } else if (key == "timing") {
          std::istringstream t(value());
          Timing tm;
          t >> tm.yosys >> tm.build >> tm.good >> tm.mutants >> tm.equivalence >> tm.total >> tm.runs >> tm.run_seconds;
          // The shares ran side by side: the longest of each step, the runs added up.
          all.timing.yosys = std::max(all.timing.yosys, tm.yosys);
          all.timing.build = std::max(all.timing.build, tm.build);
          all.timing.good = std::max(all.timing.good, tm.good);
          all.timing.mutants = std::max(all.timing.mutants, tm.mutants);
          all.timing.equivalence = std::max(all.timing.equivalence, tm.equivalence);
          all.timing.total = std::max(all.timing.total, tm.total);
          all.timing.runs += tm.runs;
          all.timing.run_seconds += tm.run_seconds;
        } else if (key == "result") {
          if (f.size() < 4) throw std::runtime_error("short");
          Result r;
          r.id = std::stoull(f[1]);
          r.mutation = parse_mutation(f[2]);
          std::string rest;
          for (std::size_t i = 3; i < f.size(); ++i) rest += (i > 3 ? "\t" : "") + escape(f[i]);
          if (!decode_result(rest, r)) throw std::runtime_error("bad result");
          by_id[r.id] = std::move(r);
        } else {
          throw std::runtime_error("unknown");
        }
      } catch (const MutateError&) {
        throw;
      } catch (const std::exception&) {
        throw MutateError(kStatusBadInput, path + ": cannot read the line '" + line.substr(0, 60) + "'");
      }
    }
    if (!k || !of || k > of) throw MutateError(kStatusBadInput, path + ": no shard K/N line");
    if (n == 0) {
      const Timing keep = all.timing;
      all = c;
      all.timing = keep;
      count = of;
    } else if (c.rtl_digest != all.rtl_digest || c.image_digest != all.image_digest || c.seed != all.seed ||
               c.requested != all.requested || of != count) {
      throw MutateError(kStatusBadInput, path + ": a share of another campaign (its RTL, image, seed, count or shares differ from " +
                                             paths.front() + "'s)");
    }
    if (!seen_shards.insert(k).second) throw MutateError(kStatusBadInput, path + ": share " + std::to_string(k) + " given twice");
  }
  if (seen_shards.size() != count) {
    std::string missing;
    for (unsigned k = 1; k <= count; ++k)
      if (!seen_shards.count(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
    throw MutateError(kStatusBadInput, "shares missing: " + missing + " of " + std::to_string(count));
  }
  all.shard.clear();
  for (auto& [id, r] : by_id) all.results.push_back(std::move(r));
  all.summary = summarise(all.results);
  return all;
}

}  // namespace sbst::mutate
