#include "cli/commands.hpp"
namespace sbst::cli { int diff_main(int, char**) { return 70; } }
