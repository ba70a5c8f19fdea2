// lexovar.so in weechat-headless against an ngIRCd server of the test's own: lines typed through
// WeeChat's FIFO into a channel and a query count once each; a /me counts, one without words says
// nothing; lines to NickServ and a CTCP do not; /lexovar top prints the counts in the buffer where
// it was typed; in a Russian locale the commands answer in Russian.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "plugin/common/texts.h"
#include "tests/servers/ngircd_server.h"
#include "tests/support/stored_counts.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* WeeChat = "/usr/bin/weechat-headless";

bool WaitUntil(const std::function<bool()>& condition, int seconds = 30) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string FileText(const std::string& path) { return std::filesystem::exists(path) ? ReadBytes(path) : std::string(); }

// What connects WeeChat to the server on 127.0.0.1:PORT as alice, in #lex.
std::string ConnectCommands(int port) {
  return "/server add test 127.0.0.1/" + std::to_string(port) +
         ";/set irc.server.test.nicks alice"
         ";/set irc.server.test.autojoin #lex"
         ";/set irc.server.test.anti_flood_prio_high 0"
         ";/set irc.server.test.anti_flood_prio_low 0"
         ";/connect test";
}

// weechat-headless with a home of its own and the plug-in loaded, then running `commands`, in the
// test's locale or in `locale`.
class HeadlessWeeChat {
 public:
  HeadlessWeeChat(const std::string& profile, const std::string& commands, const std::string& locale = "") {
    const std::string all = "/set plugins.var.lexovar.profile " + profile +
                            ";/set fifo.file.path " + Fifo() +
                            ";/set logger.file.flush_delay 0"
                            ";/plugin load " LEXOVAR_WEECHAT_PLUGIN ";" + commands;
    std::vector<std::string> arguments{WeeChat, "--dir", FHome.Path(), "--run-command", all};
    if (!locale.empty()) arguments.insert(arguments.begin(), {"/usr/bin/env", "LC_ALL=" + locale});
    FProcess = SpawnQuietly(arguments);
  }
  ~HeadlessWeeChat() {
    if (FProcess > 0) ::kill(FProcess, SIGKILL), waitpid(FProcess, nullptr, 0);
  }

  std::string Fifo() const { return FHome.Path() + "fifo"; }
  std::string Log(const std::string& buffer) const { return FileText(FHome.Path() + "logs/irc.test." + buffer + ".weechatlog"); }
  std::string CoreLog() const { return FileText(FHome.Path() + "logs/core.weechat.weechatlog") + FileText(FHome.Path() + "weechat.log"); }

  // Writes "BUFFER *TEXT" lines into the FIFO, as `echo 'irc.test.#lex *hello' > FIFO` does.
  void Type(const std::string& buffer, const std::string& text) {
    const int fifo = open(Fifo().c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0) << "the FIFO " << Fifo();
    const std::string line = "irc.test." + buffer + " *" + text + "\n";
    ASSERT_EQ(write(fifo, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(fifo);
  }

  // True when WeeChat ended on its own within the seconds; its exit status then in `status`.
  bool Ended(int seconds, int& status) {
    const bool ended = WaitUntil([&] { return waitpid(FProcess, &status, WNOHANG) == FProcess; }, seconds);
    if (ended) FProcess = -1;
    return ended;
  }
  bool Runs() const { return FProcess > 0 && waitpid(FProcess, nullptr, WNOHANG) == 0; }

 private:
  TemporaryFolder FHome;
  pid_t FProcess = -1;
};

TEST(WeeChatPlugin, CountsTheUsersOwnLinesOnceAndPrintsTheTopWords) {
  if (LEXOVAR_SANITIZED) GTEST_SKIP() << "a sanitized lexovar.so cannot be loaded into WeeChat";
  if (const std::string reason = MissingIrcServerReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (access(WeeChat, X_OK) != 0) GTEST_SKIP() << "weechat-headless is not installed";
  NgircdServer server;
  server.Start();
  IrcPeer bob(server.Port(), "bob");
  bob.Send("JOIN #lex");
  ASSERT_TRUE(bob.WaitFor(" JOIN :#lex")) << bob.Received();
  TemporaryFolder profile;
  HeadlessWeeChat weechat(profile.Path(), ConnectCommands(server.Port()));
  ASSERT_TRUE(bob.WaitFor(":alice!", 60)) << "alice joins: " << bob.Received() << weechat.CoreLog();
  ASSERT_TRUE(WaitUntil([&] { return weechat.Log("#lex").find("alice") != std::string::npos; })) << weechat.CoreLog();
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(weechat.Fifo()); }));

  weechat.Type("#lex", "hello channel words");
  weechat.Type("#lex", "/query bob");
  weechat.Type("bob", "hello query words");
  weechat.Type("#lex", "/me");
  weechat.Type("#lex", "/me waves happily");
  weechat.Type("#lex", "/msg NickServ identify hunter2");
  weechat.Type("#lex", "/query NickServ");
  weechat.Type("NickServ", "register hunter2 alice@example.org");
  weechat.Type("#lex", "/ctcp bob VERSION");
  for (const char* arrived : {"PRIVMSG #lex :hello channel words", "PRIVMSG bob :hello query words",
                              "PRIVMSG #lex :\x01" "ACTION waves happily\x01", "PRIVMSG bob :\x01VERSION\x01"})
    ASSERT_TRUE(bob.WaitFor(arrived)) << arrived << " in\n" << bob.Received();
  weechat.Type("#lex", "/lexovar top 5");
  // The second answers in the query's own words, printed in the buffer where it was typed.
  weechat.Type("#lex", "/lexovar top 3 bob");
  ASSERT_TRUE(WaitUntil([&] { return weechat.Log("#lex").find("Hello  1") != std::string::npos; })) << weechat.Log("#lex");
  weechat.Type("#lex", "/quit");
  int status = 0;
  ASSERT_TRUE(weechat.Ended(30, status)) << weechat.CoreLog();

  const std::string folder = profile.Path() + "Plugins/LexovarII/";
  struct TCount {
    const char16_t* Protocol;
    const char16_t* Account;
    const char16_t* Word;
    int64_t Count;
  };
  const TCount counts[] = {
      {u"Conference", u"#lex@test", u"Channel", 1}, {u"Conference", u"#lex@test", u"Waves", 1},
      {u"Conference", u"#lex@test", u"Happily", 1}, {u"IRC", u"bob@test - bob", u"Query", 1},
      {u"None", TotalAccount.data(), u"Hello", 2},  {u"None", TotalAccount.data(), u"Words", 2},
      {u"None", TotalAccount.data(), u"Identify", 0}, {u"None", TotalAccount.data(), u"Hunter2", 0},
      {u"None", TotalAccount.data(), u"Register", 0}, {u"None", TotalAccount.data(), u"Version", 0},
      {u"None", TotalAccount.data(), u"Me", 0},       {u"None", TotalAccount.data(), u"Alice", 0},
  };
  for (const TCount& c : counts)
    EXPECT_EQ(StoredCount(folder, c.Protocol, c.Account, c.Word), c.Count) << std::u16string(c.Word).size();
  const std::string log = weechat.Log("#lex");
  EXPECT_NE(log.find("Hello  2"), std::string::npos) << "the top of all: " << log;
}

// The commands answer in Russian, and the report is written in Russian, when WeeChat runs in a
// Russian locale.
TEST(WeeChatPlugin, AnswersInRussianInARussianLocale) {
  if (LEXOVAR_SANITIZED) GTEST_SKIP() << "a sanitized lexovar.so cannot be loaded into WeeChat";
  if (access(WeeChat, X_OK) != 0) GTEST_SKIP() << "weechat-headless is not installed";
  constexpr const char* Locale = "ru_RU.UTF-8";
  if (locale_t russian = newlocale(LC_ALL_MASK, Locale, nullptr); russian != nullptr) freelocale(russian);
  else GTEST_SKIP() << "no Russian locale (scripts/install-deps.sh makes one)";
  TemporaryFolder profile;
  TemporaryFolder output;
  const std::string report = output.Path() + "report.html";
  HeadlessWeeChat weechat(profile.Path(), "/lexovar;/lexovar top;/lexovar report " + report + ";/quit", Locale);
  int status = 0;
  ASSERT_TRUE(weechat.Ended(30, status)) << weechat.CoreLog();
  const std::string log = weechat.CoreLog();
  for (const char* text : {"Lexovar II считает слова, которые вы пишете.", "Слов пока не сосчитано.", "Отчёт записан в"})
    EXPECT_NE(log.find(text), std::string::npos) << text << " in\n" << log;
  EXPECT_NE(FileText(report).find("Lexovar II: ваши слова"), std::string::npos);
}

}  // namespace
}  // namespace lexovar::test
