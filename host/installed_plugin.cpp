// The plug-in as an installation lays it out beside the program (PREFIX/lib/lexovar/LexovarII/),
// and each profile's own copy of it.
#include "host/installed_plugin.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/profile_paths.h"
#include "platform/files.h"

namespace lexovar::host {

namespace fs = std::filesystem;

namespace {

bool MissingOrOlder(const fs::path& copy, fs::file_time_type installedTime) {
  std::error_code missing;
  const auto copyTime = fs::last_write_time(copy, missing);
  return missing || copyTime < installedTime;
}

void CopyWithTime(const fs::path& from, const fs::path& to, fs::file_time_type time) {
  CreateDirectories(to.parent_path().string());
  WriteFileAtomically(to.string(), ReadWholeFile(from.string()));
  fs::last_write_time(to, time);
}

}  // namespace

std::string InstalledPluginFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = (program.parent_path() / LEXOVAR_PLUGIN_FROM_PROGRAM).lexically_normal();
  if (!fs::is_regular_file(folder / "LexovarII.so", error)) return {};
  return folder.string() + "/";
}

std::vector<std::string> RefreshPluginCopy(const std::string& installed, const std::string& profileCopy) {
  std::vector<std::string> problems;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(installed, error), end; !error && entry != end; entry.increment(error)) {
    if (!entry->is_regular_file(error)) continue;
    const fs::path copy = fs::path(profileCopy) / entry->path().lexically_relative(installed);
    try {
      const auto time = entry->last_write_time();
      if (MissingOrOlder(copy, time)) CopyWithTime(entry->path(), copy, time);
    } catch (const std::exception& failure) {
      problems.push_back("Could not copy " + entry->path().string() + " into the profile: " + failure.what());
    }
  }
  if (error) problems.push_back("Could not read the installed plug-in " + installed + ": " + error.message());
  return problems;
}

std::string PreparedProfile(const std::string& named, std::vector<std::string>& problems) {
  const std::string profile = named.empty() ? DefaultProfileFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")) : named;
  const std::string installed = InstalledPluginFolder();
  if (!installed.empty()) problems = RefreshPluginCopy(installed, ProfilePaths(profile).PluginFolder());
  return profile;
}

}  // namespace lexovar::host
