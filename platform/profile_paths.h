// Where the host and the plug-in keep their files inside a profile folder.
#pragma once

#include <string>

namespace lexovar {

class ProfilePaths {
 public:
  // `root` may end with "/" or not.
  explicit ProfilePaths(std::string root);

  const std::string& Root() const { return FRoot; }
  std::string PluginFolder() const;   // Plugins/LexovarII/
  std::string PluginFile() const;     // Plugins/LexovarII/LexovarII.so
  std::string HostFolder() const;     // host/
  std::string OptionsFile() const;    // host/options: the plug-in's options record
  std::string AccountsFile() const;   // host/accounts: accounts, contacts and rooms
  std::string LanguageFile() const;   // host/language: the host's language
  std::string SessionFile() const;    // host/session: the conversations open at the last quit

 private:
  std::string FRoot;  // ends with "/"
};

// The profile used when none is named: $XDG_DATA_HOME/lexovar/default/, or
// $HOME/.local/share/lexovar/default/ when XDG_DATA_HOME is unset, empty or relative (the XDG base
// directory rules ignore a relative one). Throws std::runtime_error when neither can be used.
std::string DefaultProfileFolder(const char* xdgDataHome, const char* home);

}  // namespace lexovar
