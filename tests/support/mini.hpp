// Small programs on the reference core: a few words at the reset address,
// the machine built around them with registers preset, run until the first
// fetch past the last word.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "isa/isa.hpp"
#include "run/machine.hpp"

namespace sbst::testutil {

inline constexpr std::uint32_t kBase = 0xBFC00000;

// The machine is built and its registers preset; call run().
struct Mini {
  run::Program program;
  std::unique_ptr<run::Machine> machine;
  run::RunResult result;

  run::Core& core() { return machine->core(); }
  run::RunResult& run() { return result = machine->run(); }
  std::uint32_t ram_word(std::uint32_t vaddr) {
    std::uint32_t v = 0;
    machine->bus().load(vaddr, 4, v, {});
    return v;
  }
  void set_ram_word(std::uint32_t vaddr, std::uint32_t v) { machine->bus().store(vaddr, 4, v, {}); }
};

inline std::unique_ptr<Mini> mini(std::vector<std::uint32_t> words,
                                  const std::vector<std::pair<unsigned, std::uint32_t>>& regs = {},
                                  run::RunOptions o = {}) {
  auto m = std::make_unique<Mini>();
  const auto end = kBase + static_cast<std::uint32_t>(words.size() * 4);
  m->program = run::Program::from_words(std::move(words), end);
  m->machine = std::make_unique<run::Machine>(m->program, std::move(o));
  for (const auto& [r, v] : regs) m->core().set_reg(r, v);
  return m;
}

}  // namespace sbst::testutil
