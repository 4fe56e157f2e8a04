/*
 * Turns the core's block-wise execution into single retired instructions. next() and peek() read a
 * queue; when it is empty, refill() runs the core with Buffer as its sink, which numbers the
 * commits and queues them. pump() bypasses the queue and lets the caller's sink take them
 * directly. Both paths record in end_ and end_pc_ why and where the run stopped.
 */
#include "commits/reference.hpp"

#include "isa/isa.hpp"

namespace sbst::cosim {

// Takes the commits of a few blocks: the core stops at the end of the block
// in which the queue fills.
class ReferenceStream::Buffer : public core::CommitSink {
 public:
  static constexpr std::size_t kBatch = 256;
  explicit Buffer(ReferenceStream& s) : s_(s) {}
  // Returning false is a request, not a cut: commits that still arrive from the same block are
  // queued too, so the queue can pass kBatch.
  bool commit(const core::Commit& c) override {
    Retired r;
    static_cast<core::Commit&>(r) = c;
    r.ordinal = ++s_.produced_;
    s_.queue_.push_back(r);
    // The core finishes its block before it stops: a few blocks at a time.
    return s_.queue_.size() < kBatch;
  }

 private:
  ReferenceStream& s_;
};

ReferenceStream::ReferenceStream(const run::Program& program, run::RunOptions options, bool follow)
    : program_(program), buffer_(std::make_unique<Buffer>(*this)) {
  machine_ = std::make_unique<run::Machine>(program_, std::move(options));
  if (follow) {
    core::Core& core = machine_->core();
    core.remove_stop(program_.test_finish);
    core.remove_stop(core::kExceptionVector);
    core.remove_stop(core::kGeneralVector);
  }
}

// Defined here because the header only declares Buffer, and unique_ptr needs the complete type to
// delete it.
ReferenceStream::~ReferenceStream() = default;

bool ReferenceStream::refill() {
  while (queue_.empty() && end_ == End::Running) {
    core::Core& core = machine_->core();
    const core::Core::Stop stop = core.run_traced(*buffer_);
    if (stop == core::Core::Stop::Sink) continue;
    end_pc_ = core.pc();
    if (stop == core::Core::Stop::Limit) end_ = End::Limit;
    else if (end_pc_ == program_.test_finish) end_ = End::Finished;
    else end_ = End::Exception;
  }
  // The queue decides, not end_: commits taken before the run ended are still to be handed out.
  return !queue_.empty();
}

bool ReferenceStream::pump(core::CommitSink& sink) {
  if (end_ != End::Running) return false;
  core::Core& core = machine_->core();
  const core::Core::Stop stop = core.run_traced(sink);
  if (stop == core::Core::Stop::Sink) return true;
  end_pc_ = core.pc();
  if (stop == core::Core::Stop::Limit) end_ = End::Limit;
  else if (end_pc_ == program_.test_finish) end_ = End::Finished;
  else end_ = End::Exception;
  return true;  // what the sink took before the end is still to be read
}

bool ReferenceStream::next(Retired& out) {
  if (queue_.empty() && !refill()) return false;
  out = queue_.front();
  queue_.pop_front();
  ++retired_;
  return true;
}

const Retired* ReferenceStream::peek() {
  if (queue_.empty() && !refill()) return nullptr;
  // Points into the ring, so it is good until the following next(), after which the slot may be
  // reused or moved.
  return &queue_.front();
}

StoreBytes store_bytes(std::uint32_t word, std::uint32_t addr, std::uint32_t rt) {
  const unsigned b = addr & 3u;
  switch (isa::decode(word)) {
    case isa::Op::SB: return {rt & 0xFFu, static_cast<std::uint8_t>(1u << b)};
    case isa::Op::SH: return {rt & 0xFFFFu, static_cast<std::uint8_t>(3u << (b & 2u))};
    // With rt = 11223344 and b = 1, swl gives 11223344 >> 16 = 1122 in lanes 0011, and swr below
    // gives 223344 in lanes 1110.
    case isa::Op::SWL: return {rt >> (8 * (3 - b)), static_cast<std::uint8_t>(0xFu >> (3 - b))};
    case isa::Op::SWR: return {rt & (0xFFFFFFFFu >> (8 * b)), static_cast<std::uint8_t>((0xFu << b) & 0xFu)};
    default: return {rt, 0xFu};
  }
}

}  // namespace sbst::cosim
