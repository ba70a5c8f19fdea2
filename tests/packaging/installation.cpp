// This build installed once into a temporary prefix (`cmake --install`), and programs run as a user
// would run them, for the tests of the installation and of the package.
#include "tests/packaging/installation.h"

#include <filesystem>

#include <QProcess>
#include <QStandardPaths>

namespace lexovar::packaging::test {

// Runs programs as a user would, through QProcess, and installs this build once into a temporary
// prefix with cmake --install. RunProgram waits up to 300000 ms, five minutes, and gives -1 in
// place of the exit code when the program failed to start or did not exit normally.
// Installation::Get makes the installation on its first call. A failed install is kept as text in
// FProblem for the tests to report.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  process.waitForFinished(300000);
  return ProgramRun{process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart
                        ? process.exitCode()
                        : -1,
                    process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

bool Installed(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Paths come back relative to folder, so prefix + "bin/lexovar" gives "bin/lexovar".
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder).string());
  }
  return files;
}

const Installation& Installation::Get() {
  // A function-local static is made once, on the first call, and its temporary prefix lives until
  // the program ends.
  static const Installation installation;
  return installation;
}

Installation::Installation() {
  const ProgramRun run = RunProgram(LEXOVAR_CMAKE, {"--install", LEXOVAR_BINARY_DIR, "--prefix", QString::fromStdString(Prefix())});
  if (run.exitCode != 0) FProblem = "cmake --install failed: " + run.out + run.errors;
}

std::string Installation::Uncompressed(const std::string& path) const {
  // Only standard output is returned; anything gzip writes to standard error is dropped.
  return RunProgram("gzip", {"-dc", QString::fromStdString(Prefix() + path)}).out;
}

}  // namespace lexovar::packaging::test
