// The exact path and the block loop for the no-forwarding pipeline model.
#include "core/exact_path.hpp"

namespace sbst::core {

template Core::Stop Core::loop<Pipeline::NoForwarding>();

}  // namespace sbst::core
