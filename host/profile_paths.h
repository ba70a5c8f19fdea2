// Where the host and the plug-in keep their files inside a profile folder.
#pragma once

#include <string>

namespace lexovar::host {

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

}  // namespace lexovar::host
