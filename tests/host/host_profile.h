// A temporary profile with the plug-in's files from the build, as scripts/run-demo.sh lays it out.
#pragma once

#include <string>

#include "tests/support/test_support.h"

namespace lexovar::host::test {

class HostProfile {
 public:
  HostProfile();  // copies LexovarII.so, ysv.so, Translations.ini and main.ico into the profile
  const std::string& Path() const { return FFolder.Path(); }
  std::string PluginFolder() const { return Path() + "Plugins/LexovarII/"; }
  void WriteAccounts(const std::string& text) const;
  // A store file of the plug-in, decoded; empty when it does not exist.
  std::u16string StoreFile(const std::string& protocol, const std::string& account) const;

 private:
  lexovar::test::TemporaryFolder FFolder;
};

// The reason for skipping a test of the running plug-in when the build has not got one yet, or
// empty when the built plug-in creates its object.
std::string MissingPluginReason();

}  // namespace lexovar::host::test
