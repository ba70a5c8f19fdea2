// The Debian package that `cpack -G DEB` makes from this build: the installed files and nothing
// else, its programs working once unpacked, dependencies computed from the linked libraries, and
// no error from lintian.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/packaging/installation.h"

namespace lexovar::packaging::test {
namespace {

using lexovar::test::TemporaryFolder;

// The regular files of a package, from the lines of `dpkg-deb --contents`
// ("-rw-r--r-- root/root 1234 2026-12-13 04:00 ./usr/bin/lexovar-host"), relative to usr/.
std::set<std::string> PackagedFiles(const std::string& listing) {
  // Only lines that begin with '-' are regular files, so folders and links in the listing are
  // dropped. Stripping "./usr/" (six characters) turns "./usr/bin/lexovar-host" into
  // "bin/lexovar-host" so the set can be compared with the installation's files.
  std::set<std::string> files;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '-') continue;
    std::istringstream fields(line);
    std::string skipped;
    // Skips the five fields before the path: permissions, owner/group, size, date and time.
    for (int i = 0; i < 5; ++i) fields >> skipped;
    std::string path;
    // The path is taken as the rest of the line, so a name that holds spaces stays whole.
    std::getline(fields >> std::ws, path);
    if (path.starts_with("./usr/")) path.erase(0, 6);
    files.insert(path);
  }
  return files;
}

std::string Field(const QString& package, const char* name) {
  // The field's value comes with trailing newlines, which are removed so it can be compared with
  // exact strings.
  std::string value = RunProgram("dpkg-deb", {"--field", package, name}).out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

TEST(Package, HoldsExactlyTheInstalledFilesNamesItsDependenciesAndPassesLintian) {
  if (!LEXOVAR_PACKAGE_TESTS) GTEST_SKIP() << "the package is made from the plain build";
  // A machine without these tools skips the test instead of failing it.
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian"}) {
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const Installation& installation = Installation::Get();
  // The package is compared with this installation, so the installation itself must have reported
  // no problem.
  ASSERT_EQ(installation.Problem(), "");
  TemporaryFolder output;
  // cpack runs on this build's configuration and writes the package into a temporary folder, not
  // the build tree.
  const ProgramRun cpack = RunProgram(LEXOVAR_CPACK, {"--config", LEXOVAR_BINARY_DIR "/CPackConfig.cmake", "-G", "DEB",
                                                      "-B", QString::fromStdString(output.Path())});
  ASSERT_EQ(cpack.exitCode, 0) << cpack.out << cpack.errors;
  const std::string file = output.Path() + "lexovar_" LEXOVAR_VERSION "_amd64.deb";
  ASSERT_TRUE(std::filesystem::exists(file)) << cpack.out;
  const QString package = QString::fromStdString(file);

  // Set equality fails on files missing from the package and on extra ones alike.
  EXPECT_EQ(PackagedFiles(RunProgram("dpkg-deb", {"--contents", package}).out), installation.Files());

  EXPECT_EQ(Field(package, "Package"), "lexovar");
  EXPECT_EQ(Field(package, "Version"), LEXOVAR_VERSION);
  EXPECT_EQ(Field(package, "Architecture"), "amd64");
  const std::string depends = Field(package, "Depends");
  // Substring search, so "libicu" matches a versioned ICU package name, and version constraints
  // are not checked.
  for (const char* library : {"libc6", "libqt6widgets6", "libpcre2-16-0", "libicu"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " is not in " << depends;
  }
  EXPECT_EQ(Field(package, "Enhances"), "weechat-core, pidgin, finch");
  const std::string changelog = installation.Uncompressed("share/doc/lexovar/changelog.gz");
  // A Debian changelog entry starts with "name (version) ", and the newest entry comes first.
  EXPECT_TRUE(changelog.starts_with("lexovar (" LEXOVAR_VERSION ") ")) << "the changelog's last entry is this version";

  // The stripped programs of the package, unpacked, count as the installed ones do.
  TemporaryFolder unpacked;
  ASSERT_EQ(RunProgram("dpkg-deb", {"-x", package, QString::fromStdString(unpacked.Path())}).exitCode, 0);
  // The profile path lies inside the unpacked tree, so the run starts without an existing profile.
  const ProgramRun replay = RunProgram(QString::fromStdString(unpacked.Path() + "usr/bin/lexovar-host"),
                                       {"--profile", QString::fromStdString(unpacked.Path() + "profile"), "--replay",
                                        LEXOVAR_DEMO_MESSAGES, "--top", "3"});
  EXPECT_EQ(replay.exitCode, 0) << replay.errors;
  // The output must hold a third ranked entry in the "   3. " form.
  EXPECT_NE(replay.out.find("   3. "), std::string::npos) << replay.out << replay.errors;

  // Only lintian errors fail the test; warnings do not.
  const ProgramRun lintian = RunProgram("lintian", {"--fail-on", "error", package});
  EXPECT_EQ(lintian.exitCode, 0) << lintian.out << lintian.errors;
}

}  // namespace
}  // namespace lexovar::packaging::test
