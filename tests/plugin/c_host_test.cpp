// A host written in C, in a process without a Qt application, runs the plug-in from load to unload.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/text_file.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

// Without any display either: the plug-in's own application then runs offscreen.
TEST(CHost, RunsThePluginWhichBringsItsOwnApplicationObject) {
  TemporaryFolder folder;
  for (const char* name : {"LexovarII.so", "Translations.ini"})
    std::filesystem::copy_file(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + name, folder.Path() + name);
  const std::string command =
      "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(LEXOVAR_C_HOST) + "' '" + folder.Path() + "LexovarII.so' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> run(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(run, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, run.get()) != nullptr) output += buffer;
  EXPECT_EQ(pclose(run.release()), 0) << output;
  EXPECT_NE(output.find("done"), std::string::npos) << output;
  EXPECT_EQ(SplitLines(DecodeText(ReadBytes(folder.Path() + "base/ICQ/1 - C.dat"))),
            (std::vector<std::u16string>{u"C=1", u"From=1"}));
}

}  // namespace
}  // namespace lexovar::test
