// The host's command line.
#pragma once

#include <string>
#include <vector>

namespace lexovar::host {

struct HostCommand {
  enum class Mode { Window, Replay, ImportHistory, ImportText, TopOnly, Insights, Help };
  Mode mode = Mode::Window;
  std::string profile;
  std::string input;  // the replay file, the import folder or the account of the insights
  size_t top = 0;     // list this many most used words at the end (0: none)
};

// Reads the arguments after the program name. Throws std::invalid_argument with a message for
// the user when they do not form a command.
HostCommand ParseCommandLine(const std::vector<std::string>& arguments);
std::string UsageText();

}  // namespace lexovar::host
