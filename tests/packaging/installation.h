// This build installed once into a temporary prefix (`cmake --install`), and programs run as a
// user would run them, for the tests of the installation and of the package.
#pragma once

#include <set>
#include <string>

#include <QProcessEnvironment>
#include <QStringList>

#include "tests/support/test_support.h"

namespace lexovar::packaging::test {

struct ProgramRun {
  int exitCode = -1;  // -1 when the program could not start or crashed
  std::string out;
  std::string errors;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// True when `program` is on the PATH.
bool Installed(const char* program);
// The paths of the regular files under `folder`, relative to it.
std::set<std::string> FilesUnder(const std::string& folder);

class Installation {
 public:
  // The installation of this build, made at the first call; check Problem() before using it.
  static const Installation& Get();
  const std::string& Problem() const { return FProblem; }
  const std::string& Prefix() const { return FPrefix.Path(); }
  std::set<std::string> Files() const { return FilesUnder(Prefix()); }
  // A manual page or changelog of the installation, uncompressed.
  std::string Uncompressed(const std::string& path) const;

 private:
  Installation();
  lexovar::test::TemporaryFolder FPrefix;
  std::string FProblem;
};

}  // namespace lexovar::packaging::test
