// A temporary profile with the plug-in's files from the build, as scripts/run-demo.sh lays it out.
#include "tests/host/host_profile.h"

#include <filesystem>

#include "platform/files.h"
#include "platform/text_file.h"
#include "host/plugin_host.h"

namespace lexovar::host::test {

HostProfile::HostProfile() {
  std::filesystem::create_directories(PluginFolder());
  for (const char* file : {"LexovarII.so", "ysv.so", "Translations.ini", "main.ico"}) {
    std::error_code missing;
    std::filesystem::copy_file(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + file, PluginFolder() + file, missing);
  }
}

void HostProfile::WriteAccounts(const std::string& text) const { lexovar::test::WriteBytes(Path() + "host/accounts", text); }

std::u16string HostProfile::StoreFile(const std::string& protocol, const std::string& account) const {
  const std::string path = PluginFolder() + "base/" + protocol + "/" + account + ".dat";
  return FileExists(path) ? DecodeText(ReadWholeFile(path)) : std::u16string();
}

std::string MissingPluginReason() {
  HostProfile profile;
  PluginHost host{ProfilePaths(profile.Path())};
  try {
    host.Start();
  } catch (const std::runtime_error& error) {
    // Only a plug-in that is not there yet is a reason to skip; any other failure is a fault.
    const std::string reason = error.what();
    const bool notYet = reason.find("does not exist") != std::string::npos ||
                        reason.find("did not create its plug-in object") != std::string::npos;
    return notYet ? "the plug-in is not built yet: " + reason : std::string();
  }
  return {};
}

}  // namespace lexovar::host::test
