/*
 * Builds each path of a profile by appending fixed relative names to the root, which the
 * constructor ends with a slash so that plain concatenation works.
 */
#include "host/profile_paths.h"

namespace lexovar::host {

ProfilePaths::ProfilePaths(std::string root) : FRoot(std::move(root)) {
  // An empty root becomes "/", the file system's root.
  if (FRoot.empty() || FRoot.back() != '/') FRoot += '/';
}

std::string ProfilePaths::PluginFolder() const { return FRoot + "Plugins/LexovarII/"; }
std::string ProfilePaths::PluginFile() const { return PluginFolder() + "LexovarII.so"; }
std::string ProfilePaths::HostFolder() const { return FRoot + "host/"; }
std::string ProfilePaths::OptionsFile() const { return HostFolder() + "options"; }
std::string ProfilePaths::AccountsFile() const { return HostFolder() + "accounts"; }
std::string ProfilePaths::LanguageFile() const { return HostFolder() + "language"; }
std::string ProfilePaths::SessionFile() const { return HostFolder() + "session"; }

}  // namespace lexovar::host
