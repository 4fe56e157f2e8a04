// What code reading an image needs of the frame every unit shares: the board
// protocol, the register roles, the memory map and the table of tests. The
// builder's side of the frame (the prologue and epilogue a unit is wrapped in)
// is image/include/procedure.hpp.
#pragma once

#include "image/include/board.hpp"
#include "image/include/tests.hpp"
