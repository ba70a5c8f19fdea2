// The plug-in as an installation lays it out beside the program (PREFIX/lib/lexovar/LexovarII/),
// and each profile's own copy of it, which keeps a profile working while an upgrade replaces the
// installed files.
#pragma once

#include <string>
#include <vector>

namespace lexovar::host {

// The installed plug-in folder found from the running program's place, ending with "/"; empty
// when the program does not run from an installation (a build folder, for one).
std::string InstalledPluginFolder();
// The plug-in folder of the build beside a program run from its build folder (build/host/,
// build/frontdoor/: build/Plugins/LexovarII/); empty elsewhere.
std::string BuiltPluginFolder();

// Copies every file of `installed` (subfolders too) into `profileCopy` where the copy lacks it or
// holds an older one; the copy takes the installed file's time, so an upgrade is seen as newer.
// Each copy replaces its file atomically: a host that still runs keeps the library it mapped.
// Files of the profile that the installation lacks (the counts, the log) are left alone. Returns
// one line for each file that could not be copied.
std::vector<std::string> RefreshPluginCopy(const std::string& installed, const std::string& profileCopy);

// The profile named on the command line (`named`), or the default one when it is empty. An
// installed program fills a new profile with the installed plug-in and refreshes an older copy; a
// program run from its build folder fills a profile without a plug-in from the build's; the copies
// that failed reach `problems`.
std::string PreparedProfile(const std::string& named, std::vector<std::string>& problems);

}  // namespace lexovar::host
