#include "campaign/checkpoints.hpp"

#include <algorithm>

namespace sbst::campaign {

namespace {

// Notes the slot each ROM word first runs in, and asks the core to stop
// (after the block it is in) once the next checkpoint is due.
class FirstRuns : public core::CommitSink {
 public:
  FirstRuns(core::Core& core, std::vector<std::uint64_t>& first, std::uint64_t step)
      : core_(core), first_(first), step_(step), due_(step) {}

  bool commit(const core::Commit& c) override {
    // An exception's instruction retires nothing: it shows as the exception
    // the core entered since the last commit.
    seen_exceptions();
    note(c.pc, c.slot);
    if (c.slot + 1 < due_) return true;
    due_ += step_;
    return false;
  }
  void seen_exceptions() {
    const std::uint64_t n = core_.exception_count();
    if (n == exceptions_) return;
    if (n != exceptions_ + 1) ok_ = false;  // two with no commit between: the first one's word is not known
    const core::ExceptionInfo& e = core_.last_exception();
    if (!e.fetch) note(e.pc, e.at);
    exceptions_ = n;
  }
  bool ok() const { return ok_; }

 private:
  void note(std::uint32_t pc, std::uint64_t slot) {
    const std::uint32_t off = pc - core::kResetVector;
    if (off / 4 >= first_.size() || (off & 3)) {
      ok_ = false;
      return;
    }
    std::uint64_t& f = first_[off / 4];
    f = std::min(f, slot);
  }
  core::Core& core_;
  std::vector<std::uint64_t>& first_;
  std::uint64_t step_, due_;
  std::uint64_t exceptions_ = 0;
  bool ok_ = true;
};

}  // namespace

Checkpoints::Checkpoints(const run::Program& program, const run::RunOptions& options, std::uint64_t instructions,
                         std::size_t count) {
  first_.assign(program.rom.size(), UINT64_MAX);
  run::Machine m(program, options);
  FirstRuns sink(m.core(), first_, std::max<std::uint64_t>(1, instructions / std::max<std::size_t>(1, count)));
  bool ok = true;
  while (m.core().run_traced(sink) == core::Core::Stop::Sink) {
    std::optional<run::Checkpoint> c = m.checkpoint(at_.empty() ? nullptr : &at_.back());
    if (!c) {
      ok = false;
      break;
    }
    at_.push_back(std::move(*c));
  }
  sink.seen_exceptions();
  if (!ok || !sink.ok()) at_.clear();
}

const run::Checkpoint* Checkpoints::before(const std::vector<std::uint32_t>& words) const {
  if (at_.empty()) return nullptr;
  std::uint64_t first = UINT64_MAX;
  for (const std::uint32_t w : words) {
    const std::uint32_t off = w - core::kResetVector;
    if (off / 4 >= first_.size() || (off & 3)) return nullptr;  // not a ROM word: no telling when it runs
    first = std::min(first, first_[off / 4]);
  }
  const auto after = std::upper_bound(at_.begin(), at_.end(), first,
                                      [](std::uint64_t s, const run::Checkpoint& c) { return s < c.slot; });
  return after == at_.begin() ? nullptr : &*(after - 1);
}

}  // namespace sbst::campaign
