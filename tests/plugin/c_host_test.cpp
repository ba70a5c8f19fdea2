// A host written in C, in a process without a Qt application, runs the plug-in from load to unload.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/text_file.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

// Runs the C host on a copy of the plug-in, in a process of its own; the exit status and the output.
std::pair<int, std::string> RunCHost(const std::string& pluginFolder, const std::string& earlyMessage) {
  const std::string command = "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(LEXOVAR_C_HOST) +
                              "' '" + pluginFolder + "LexovarII.so' " + earlyMessage + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> run(popen(command.c_str(), "r"), pclose);
  if (!run) return {-1, "cannot start " + command};
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, run.get()) != nullptr) output += buffer;
  return {pclose(run.release()), output};
}

// Without any display either: the plug-in's own application then runs offscreen. The messages
// that make a window or a message box may come before the run, when no application exists yet;
// off screen the old-host message box, which no one could close, goes to the error log.
TEST(CHost, RunsThePluginWhichBringsItsOwnApplicationObject) {
  for (const std::string early : {"", "6", "21", "900"}) {
    SCOPED_TRACE("message " + early + " before the run");
    TemporaryFolder folder;
    for (const char* name : {"LexovarII.so", "Translations.ini"})
      std::filesystem::copy_file(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + name, folder.Path() + name);
    const auto [status, output] = RunCHost(folder.Path(), early);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("done"), std::string::npos) << output;
    EXPECT_EQ(SplitLines(DecodeText(ReadBytes(folder.Path() + "base/ICQ/1 - C.dat"))),
              (std::vector<std::u16string>{u"C=1", u"From=1"}));
    const bool oldHostLogged = ReadBytes(folder.Path() + "Errors.log").find("needs QIP Infium 9005") != std::string::npos;
    EXPECT_EQ(oldHostLogged, early == "21");
  }
}

}  // namespace
}  // namespace lexovar::test
