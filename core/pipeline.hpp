// The pipeline models: how far back the hazard monitor looks, and from which
// slot after an instruction each kind of writer's result is seen by a read.
// A model is one row of kPipelineModels; the core compiles a path of its
// own for each row and runs any other model (a test's) on a path that reads
// the model at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/uop.hpp"

namespace sbst::core {

// Who made a register's value: the visibility of a write depends on it.
enum class Writer : std::uint8_t {
  Alu,   // register and immediate operations, lui
  Load,  // loads (the data comes back from memory a stage later on most cores)
  Link,  // the return address of jal, jalr, bltzal, bgezal
  HiLo,  // mfhi, mflo
  Cp0,   // mfc0
};
inline constexpr std::size_t kWriters = 5;

// The core keeps three slots of writes between blocks (its entry masks and
// the tail it packs), so no model looks further back than that.
inline constexpr unsigned kMaxWindow = 3;

// The part of a model the core runs by. A structural type: the core's paths
// take it as a template argument.
struct Visibility {
  // Reads within this many slots of their register's write are counted by
  // the hazard monitor. 0 stands for a model known only at run time.
  std::uint8_t window = kMaxWindow;
  // For each Writer: the first slot after the writer, counted from 1 (the
  // next instruction), whose reads see its result; a nearer read gets the
  // value from before the write. window + 1 is the farthest it can be.
  std::uint8_t seen[kWriters] = {1, 1, 1, 1, 1};
  constexpr bool runtime() const { return window == 0; }
  // Every writer seen from the same slot: what the writer was need not be kept.
  constexpr bool uniform() const {
    for (std::size_t w = 1; w < kWriters; ++w)
      if (seen[w] != seen[0]) return false;
    return true;
  }
  constexpr unsigned of(Writer w) const { return seen[static_cast<std::size_t>(w)]; }
  constexpr bool operator==(const Visibility&) const = default;
};

struct PipelineModel {
  std::string_view name;     // as --pipeline takes it
  std::string_view summary;  // one line for help
  Visibility visibility;
  // HI, LO and CP0 themselves are not part of any model: a mult, mthi or
  // mtc0 is seen by the next instruction. Only the general registers'
  // writers above wait.
};

// The models, the default first.
inline constexpr PipelineModel kPipelineModels[] = {
    {"no-forwarding", "a write is seen from the fourth slot after it on", {3, {4, 4, 4, 4, 4}}},
    {"ideal", "every read sees the latest write", {3, {1, 1, 1, 1, 1}}},
};
inline constexpr std::size_t kStandardModels = std::size(kPipelineModels);

// Whether the core can run m: a window it keeps, every writer seen within
// one slot past it. A model that fails is refused when a core is made.
constexpr bool valid_model(const Visibility& v) {
  if (v.window < 1 || v.window > kMaxWindow) return false;
  for (const std::uint8_t s : v.seen)
    if (s < 1 || s > v.window + 1) return false;
  return true;
}
static_assert([] {
  for (const PipelineModel& m : kPipelineModels)
    if (!valid_model(m.visibility)) return false;
  return true;
}());

// How many slots back from a read the log diff looks for a write the read
// came too soon after: the widest model's window and two stages more, for a
// core under test deeper than any model.
constexpr unsigned stale_read_reach() {
  unsigned w = 0;
  for (const PipelineModel& m : kPipelineModels) w = m.visibility.window > w ? m.visibility.window : w;
  return w + 2;
}

// A model by reference: one of the table or a caller's (which must outlive
// every core made with it).
class Pipeline {
 public:
  static const Pipeline NoForwarding;
  static const Pipeline Ideal;
  constexpr Pipeline() : m_(&kPipelineModels[0]) {}
  constexpr explicit Pipeline(const PipelineModel& m) : m_(&m) {}
  constexpr const PipelineModel& model() const { return *m_; }
  constexpr std::string_view name() const { return m_->name; }
  constexpr const Visibility& visibility() const { return m_->visibility; }
  friend constexpr bool operator==(Pipeline, Pipeline) = default;

 private:
  const PipelineModel* m_;
};
inline constexpr Pipeline Pipeline::NoForwarding{kPipelineModels[0]};
inline constexpr Pipeline Pipeline::Ideal{kPipelineModels[1]};

constexpr std::span<const PipelineModel> pipeline_models() { return kPipelineModels; }
std::string_view pipeline_name(Pipeline p);  // "no-forwarding", "ideal", ...
std::optional<Pipeline> parse_pipeline(std::string_view s);
// "no-forwarding or ideal", for a message that lists the names.
std::string pipeline_choices();

// The kind of writer a micro-op is (a faulty one as what it executes as).
constexpr Writer writer_of(const Uop& u) {
  K k = u.kind;
  if (k == K::Faulty) k = static_cast<K>(u.imm2);
  if (k == K::MemFaulty) k = static_cast<K>(u.imm2 >> 16);
  if (is_load(k)) return Writer::Load;
  if (k == K::Mfhi || k == K::Mflo) return Writer::HiLo;
  if (k == K::Mfc0) return Writer::Cp0;
  if (is_control(k)) return Writer::Link;
  return Writer::Alu;
}

}  // namespace sbst::core
