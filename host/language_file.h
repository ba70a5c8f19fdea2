// The host's language as the profile keeps it: one line, "English" or "Russian".
#pragma once

#include <string>
#include <vector>

#include "host/host_texts.h"

namespace lexovar::host {

// English when the file is missing; an unknown name is described in `problems`.
HostLanguage LoadLanguage(const std::string& path, std::vector<std::string>& problems);
// Writes the file atomically; throws std::runtime_error when it cannot.
void SaveLanguage(const std::string& path, HostLanguage language);

}  // namespace lexovar::host
