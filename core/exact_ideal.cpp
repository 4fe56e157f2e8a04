// The exact path and the block loop for the ideal pipeline model.
#include "core/exact_path.hpp"

namespace sbst::core {

template Core::Stop Core::loop<Pipeline::Ideal>();

}  // namespace sbst::core
