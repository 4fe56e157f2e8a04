#include "cli/commands.hpp"
namespace sbst::cli { int explain_main(int, char**) { return 70; } }
