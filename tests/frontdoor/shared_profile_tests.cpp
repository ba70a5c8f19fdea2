// Several programs counting into one profile at once, killed at random moments: replays into
// one chat each and imports of new WhatsApp chats, all into the same profile. Whatever each
// program saved is there exactly once: the total of every word is the sum of the accounts, each
// replayed chat holds a whole number of replays, each imported chat is counted once, and the
// import ledger holds what every import saved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "platform/text_file.h"
#include "platform/utf.h"
#include "tests/host/host_profile.h"

namespace lexovar::frontdoor {
namespace {

using Clock = std::chrono::steady_clock;
using WordCounts = std::map<std::u16string, int64_t>;

constexpr int MessagesPerReplay = 150;
constexpr int OwnMessagesPerChat = 3;

// One program slot: runs its program again and again, each time killed at a random moment or
// left to finish (and save) on its own.
struct Slot {
  std::vector<std::string> (*NextRun)(Slot& slot, const std::string& profile);
  std::string Folder;  // its input files
  int Index = 0;
  pid_t Running = 0;
  Clock::time_point KillAt;
  bool Kill = false;
  int Started = 0;
  int Saved = 0;  // runs that ended on their own with success: their counts were saved
};

std::vector<std::string> ReplayRun(Slot& slot, const std::string& profile) {
  return {LEXOVAR_HOST_BINARY, "--profile", profile, "--replay", slot.Folder + "replay.txt"};
}

// A new chat each time: an import never meets a chat that an earlier one counted.
std::vector<std::string> ImportRun(Slot& slot, const std::string& profile) {
  const std::string friendName = "Friend" + std::to_string(slot.Index) + "x" + std::to_string(slot.Started);
  const std::string path = slot.Folder + "WhatsApp Chat with " + friendName + ".txt";
  std::string chat = "1/1/20, 12:00 - " + friendName + ": hello there\n";
  for (int i = 0; i < OwnMessagesPerChat; ++i) chat += "1/1/20, 12:0" + std::to_string(i + 1) + " - Me Person: delta epsilon zeta\n";
  lexovar::test::WriteBytes(path, chat);
  return {LEXOVAR_HOST_BINARY, "--profile", profile, "--import-whatsapp", path, "--me", "Me Person"};
}

WordCounts ReadStore(const std::filesystem::path& file) {
  WordCounts words;
  const std::u16string text = DecodeText(lexovar::test::ReadBytes(file.string()));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = text.substr(start, end - start);
    const size_t equals = line.rfind(u'=');
    if (equals != std::u16string::npos) words[line.substr(0, equals)] = std::stoll(Utf16ToUtf8(line.substr(equals + 1)));
    start = end + 2;
  }
  return words;
}

int SecondsToRun() {
  const char* seconds = std::getenv("LEXOVAR_SHARED_PROFILE_SECONDS");
  return seconds != nullptr ? std::atoi(seconds) : 20;
}

TEST(SharedProfile, ProgramsCountingAtOnceAndKilledAtRandomLoseOnlyWhatTheyHadNotSaved) {
  const std::string reason = host::test::MissingPluginReason();
  if (!reason.empty()) GTEST_SKIP() << reason;
  host::test::HostProfile profile;
  lexovar::test::TemporaryFolder inputs;
  std::vector<Slot> slots;
  for (int index = 0; index < 3; ++index) {
    Slot slot{index == 2 ? &ImportRun : &ReplayRun, inputs.Path() + std::to_string(index) + "/", index};
    std::filesystem::create_directories(slot.Folder);
    std::string replay;
    for (int i = 0; i < MessagesPerReplay; ++i)
      replay += "chat\tICQ\t" + std::to_string(100 + index) + "\tPeer" + std::to_string(index) + "\talpha beta gamma\n";
    lexovar::test::WriteBytes(slot.Folder + "replay.txt", replay);
    slots.push_back(slot);
  }
  std::mt19937 random(std::random_device{}());
  const auto deadline = Clock::now() + std::chrono::seconds(SecondsToRun());
  while (true) {
    bool anyRunning = false;
    for (Slot& slot : slots) {
      if (slot.Running > 0) {
        int status = 0;
        const pid_t ended = waitpid(slot.Running, &status, WNOHANG);
        if (ended == 0 && slot.Kill && Clock::now() >= slot.KillAt) ::kill(slot.Running, SIGKILL);
        if (ended == 0) {
          anyRunning = true;
          continue;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++slot.Saved;
        slot.Running = 0;
      }
      if (Clock::now() >= deadline) continue;
      slot.Running = lexovar::test::SpawnQuietly(slot.NextRun(slot, profile.Path()));
      ASSERT_GT(slot.Running, 0);
      ++slot.Started;
      slot.Kill = random() % 2 == 0;
      slot.KillAt = Clock::now() + std::chrono::milliseconds(random() % 800);
      anyRunning = true;
    }
    if (!anyRunning) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  WordCounts total, sum;
  std::map<std::string, WordCounts> accounts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(profile.PluginFolder() + "base")) {
    if (entry.path().extension() != ".dat") continue;
    WordCounts words = ReadStore(entry.path());
    if (entry.path().filename() == "_total.dat") {
      total = words;
      continue;
    }
    for (const auto& [word, count] : words) sum[word] += count;
    accounts[entry.path().parent_path().filename().string() + "/" + entry.path().stem().string()] = std::move(words);
  }
  EXPECT_EQ(total, sum) << "the total is the sum of the accounts";

  for (const Slot& slot : slots) {
    SCOPED_TRACE("slot " + std::to_string(slot.Index) + ": " + std::to_string(slot.Saved) + " of " +
                 std::to_string(slot.Started) + " runs saved");
    EXPECT_GT(slot.Saved, 0) << "some run ended on its own";
    if (slot.NextRun == &ReplayRun) {
      const WordCounts& chat = accounts["ICQ/" + std::to_string(100 + slot.Index) + " - Peer" + std::to_string(slot.Index)];
      const int64_t alpha = chat.contains(u"Alpha") ? chat.at(u"Alpha") : 0;
      EXPECT_EQ(alpha % MessagesPerReplay, 0) << alpha << ": whole replays only";
      EXPECT_GE(alpha / MessagesPerReplay, slot.Saved);
      EXPECT_LE(alpha / MessagesPerReplay, slot.Started);
      continue;
    }
    int chats = 0;
    for (const auto& [name, words] : accounts) {
      if (!name.starts_with("WhatsApp/")) continue;
      ++chats;
      EXPECT_EQ(words.at(u"Delta"), OwnMessagesPerChat) << name << ": counted once";
    }
    EXPECT_GE(chats, slot.Saved);
    EXPECT_LE(chats, slot.Started);
    const std::string ledger = lexovar::test::ReadBytes(profile.PluginFolder() + "base/counted.txt");
    size_t chatLines = 0;
    for (size_t at = ledger.find("\nwhatsapp "); at != std::string::npos; at = ledger.find("\nwhatsapp ", at + 1)) ++chatLines;
    EXPECT_EQ(chatLines, static_cast<size_t>(chats)) << "the ledger holds every chat that was saved:\n" << ledger;
  }
  for (int index = 0; index < 2; ++index) {
    const std::string ledger = lexovar::test::ReadBytes(profile.PluginFolder() + "base/counted.txt");
    EXPECT_NE(ledger.find("live 2 " + std::to_string(100 + index) + " - Peer" + std::to_string(index) + "\t"), std::string::npos)
        << "each replayed chat's start of live counting";
  }
}

}  // namespace
}  // namespace lexovar::frontdoor
