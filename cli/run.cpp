// sbst run: replaced by the reference core's front end.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/options.hpp"

namespace sbst::cli {
int run_main(int, char**) {
  std::fprintf(stderr, "sbst run: the reference core is not built yet\n");
  return kExitSoftware;
}
}  // namespace sbst::cli
