// The JSON documents sbst prints (--json): the name and version each kind of
// document carries as its first member, "schema" (the writer: util/json.hpp). A
// document changes its version when a member is removed or changes meaning;
// new members keep it. docs/json.md describes every member.
#pragma once

#include "util/json.hpp"

namespace sbst::run {

inline constexpr const char* kRunSchema = "sbst-run/1";              // sbst run --json
inline constexpr const char* kFaultListSchema = "sbst-fault-list/1";  // sbst run --list-faults --json
inline constexpr const char* kBuildSchema = "sbst-build/1";          // sbst build --json
inline constexpr const char* kDiffSchema = "sbst-diff/1";            // sbst diff --json
inline constexpr const char* kFaultsSchema = "sbst-faults/1";        // sbst faults --json

using util::Json;

}  // namespace sbst::run
