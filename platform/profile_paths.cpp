// Where the host and the plug-in keep their files inside a profile folder.
#include "platform/profile_paths.h"

#include <stdexcept>

namespace lexovar {

ProfilePaths::ProfilePaths(std::string root) : FRoot(std::move(root)) {
  // An empty root becomes "/".
  if (FRoot.empty() || FRoot.back() != '/') FRoot += '/';
}

std::string ProfilePaths::PluginFolder() const { return FRoot + "Plugins/LexovarII/"; }
std::string ProfilePaths::PluginFile() const { return PluginFolder() + "LexovarII.so"; }
std::string ProfilePaths::HostFolder() const { return FRoot + "host/"; }
std::string ProfilePaths::OptionsFile() const { return HostFolder() + "options"; }
std::string ProfilePaths::AccountsFile() const { return HostFolder() + "accounts"; }
std::string ProfilePaths::LanguageFile() const { return HostFolder() + "language"; }
std::string ProfilePaths::SessionFile() const { return HostFolder() + "session"; }

std::string DefaultProfileFolder(const char* xdgDataHome, const char* home) {
  const std::string dataHome = xdgDataHome != nullptr ? xdgDataHome : "";
  // Only an absolute XDG_DATA_HOME is used, e.g. "/data" or "/data/" both give
  // "/data/lexovar/default/".
  if (!dataHome.empty() && dataHome.front() == '/') return ProfilePaths(dataHome).Root() + "lexovar/default/";
  // HOME is needed only when XDG_DATA_HOME cannot be used.
  if (home == nullptr || home[0] == '\0') throw std::runtime_error("HOME is not set: name a profile with --profile DIR");
  // E.g. HOME "/home/u" gives "/home/u/.local/share/lexovar/default/".
  return ProfilePaths(home).Root() + ".local/share/lexovar/default/";
}

}  // namespace lexovar
