// The plug-in as an installation lays it out beside the program (PREFIX/lib/lexovar/LexovarII/),
// and each profile's own copy of it.
#include "host/installed_plugin.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/profile_paths.h"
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

namespace {

// The plug-in folder at `relative` from the running program's folder, ending with "/"; empty when
// it holds no plug-in.
std::string PluginFolderFromProgram(const char* relative) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = (program.parent_path() / relative).lexically_normal();
  if (!fs::is_regular_file(folder / "LexovarII.so", error)) return {};
  return folder.string() + "/";
}

}  // namespace

std::string InstalledPluginFolder() { return PluginFolderFromProgram(LEXOVAR_PLUGIN_FROM_PROGRAM); }

std::string BuiltPluginFolder() { return PluginFolderFromProgram("../Plugins/LexovarII"); }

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
  const std::string copy = ProfilePaths(profile).PluginFolder();
  if (const std::string installed = InstalledPluginFolder(); !installed.empty()) {
    problems = RefreshPluginCopy(installed, copy);
    return profile;
  }
  // A program run from its build folder fills a profile that has no plug-in yet, and leaves one
  // that has it as it is: the profile may be a test's, with files taken out on purpose.
  std::error_code error;
  const std::string built = BuiltPluginFolder();
  if (!built.empty() && !fs::exists(copy + "LexovarII.so", error)) problems = RefreshPluginCopy(built, copy);
  return profile;
}

}  // namespace lexovar::host
