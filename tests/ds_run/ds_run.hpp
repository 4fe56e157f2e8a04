// The delay-slot tests on the reference core: the shared image runs, and the
// registers a run from reset carries into one of the procedures.
#pragma once

#include <stdexcept>
#include <utility>

#include "support/image_run.hpp"

namespace dsrun {

using namespace sbst;
using namespace sbst::testutil;

// The registers as they stand when the run from reset first reaches test
// N's procedure, under the same options.
inline Registers entry_registers(int test, run::RunOptions o) {
  run::Machine m(program(), std::move(o));
  m.core().add_stop(built_image().symbol(image::procedure_name(test)));
  const run::RunResult r = m.run();
  if (r.end != run::End::Stopped) throw std::logic_error("the run never reached " + image::procedure_name(test));
  return registers(m.core());
}

}  // namespace dsrun
