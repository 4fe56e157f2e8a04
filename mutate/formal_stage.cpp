// The formal stage: each mutant no run killed, checked against the good
// module in Yosys, its verdict kept by the RTL, the budget and the mutation.
#include <filesystem>
#include <string>
#include <vector>

#include "mutate/campaign_parts.hpp"
#include "mutate/prove.hpp"

namespace sbst::mutate::detail {

namespace fs = std::filesystem;

// Settles the mutants that the simulations left as Survived or NotDistinguished; results with
// another status pass through untouched. A verdict is first looked up in the store, and what has
// no usable record goes to prove_all in one batch. Kept and new verdicts both pass through apply,
// so they change a result in the same way. The results are updated in place in mine, and open
// holds the indexes that lead each proof back to its result.
void formal_stage(const Options& o, const std::vector<std::string>& rtl, const std::string& rtl_digest,
                  const std::string& work, unsigned jobs, Store& store, std::vector<Result>& mine, Timing& t) {
  // The time budget is part of the key, so a mutant left open at 10 seconds is tried again at 60
  // instead of taking the old answer. A change of kProofMethod or of the RTL digest likewise
  // leaves the old records unmatched.
  const std::string proof_base = "proof 1 " + std::string(kProofMethod) + "\n" + rtl_digest + "\nseconds " + std::to_string(o.prove_seconds) + "\n";
  auto proof_key = [&](const Result& r) { return sha(proof_base + r.mutation.command); };
  auto apply = [&](Result& r) {
    // A proof overrides either status, but a refutation only lifts NotDistinguished: a mutant
    // already Survived keeps its status and its told_apart_by. An open verdict changes neither.
    if (r.proof == "proved") {
      r.status = Status::Equivalent;
    } else if (r.proof == "refuted" && r.status == Status::NotDistinguished) {
      r.status = Status::Survived;
      r.told_apart_by = "the formal check's counterexample";
    }
  };
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    Result& r = mine[i];
    if (r.status != Status::Survived && r.status != Status::NotDistinguished) continue;
    if (auto v = store.get(proof_key(r))) {
      std::vector<std::string> f;
      std::size_t start = 0;
      for (;;) {
        const std::size_t tab = v->find('\t', start);
        f.push_back(v->substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      // A record of another shape is ignored and the mutant is proved again, its new record put
      // under the same key.
      if (f.size() == 5 && f[0] == "q1" && (f[1] == "proved" || f[1] == "refuted" || f[1] == "open")) {
        r.proof = f[1];
        r.proof_detail = f[2];
        r.counterexample = f[3];
        // The time is only informative, so a number that does not parse still leaves the kept
        // verdict in use.
        try {
          r.proof_seconds = std::stod(f[4]);
        } catch (const std::exception&) {
        }
        apply(r);
        continue;
      }
    }
    open.push_back(i);
  }
  if (!open.empty()) {
    if (o.note) o.note("proving " + std::to_string(open.size()) + " mutants, " + std::to_string(jobs) + " at a time");
    const auto t0 = Clock::now();
    ProveOptions po;
    po.rtl = rtl;
    po.module = o.module;
    po.seconds = o.prove_seconds;
    po.jobs = jobs;
    po.memory_mb = o.memory_mb;
    po.work_dir = work + "/prove";
    fs::create_directories(po.work_dir);
    std::vector<Mutation> ms;
    for (std::size_t i : open) ms.push_back(mine[i].mutation);
    const std::vector<Proof> proofs = prove_all(po, ms);
    for (std::size_t k = 0; k < open.size() && k < proofs.size(); ++k) {
      Result& r = mine[open[k]];
      const Proof& pr = proofs[k];
      r.proof = std::string(proof_verdict_name(pr.verdict));
      r.proof_detail = pr.detail;
      r.counterexample = pr.counterexample;
      r.proof_seconds = pr.seconds;
      apply(r);
      // An error is not kept: the next run tries again.
      if (pr.verdict != ProofVerdict::Error) {
        // Tabs separate the record's fields: one left inside the text would make six fields, and
        // the record would be refused when read back. Only the stored copy is flattened.
        std::string cx = pr.counterexample;
        for (char& ch : cx)
          if (ch == '\t' || ch == '\n') ch = ' ';
        std::string detail = pr.detail;
        for (char& ch : detail)
          if (ch == '\t' || ch == '\n') ch = ' ';
        store.put(proof_key(r), "q1\t" + r.proof + "\t" + detail + "\t" + cx + "\t" + std::to_string(pr.seconds));
      }
    }
    t.prove = since(t0);
  }
}

}  // namespace sbst::mutate::detail
