// The campaign as one self-contained HTML page (filled in below).
#include "campaign/campaign.hpp"

namespace sbst::campaign {

std::string html(const Campaign& c) { return "<!DOCTYPE html><html><body>" + std::to_string(c.faults.size()) + "</body></html>\n"; }

}  // namespace sbst::campaign
