// The demo profile: every message replays, and every chat is with a contact of the demo accounts,
// so that the plug-in's button finds the account that the demo counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "host/accounts.h"
#include "platform/record_lines.h"
#include "host/replay_file.h"
#include "host/session_file.h"
#include "platform/files.h"

namespace lexovar::host {
namespace {

// Fixed when the tests are built, so every test here reads the same demo data from the source tree
// rather than from a profile.
const std::string DemoFolder = LEXOVAR_DEMO_DIR;

// True only when one account has both the message's protocol and a contact whose id and name both
// equal the message's account id and name; a right id under another name is not enough, since the
// plug-in's button looks the account up by both.
bool KnowsContact(const AccountList& accounts, const ReplayMessage& message) {
  return std::any_of(accounts.Accounts().begin(), accounts.Accounts().end(), [&](const Account& account) {
    return account.protocol == message.protocol &&
           std::any_of(account.contacts.begin(), account.contacts.end(), [&](const Contact& contact) {
             return contact.id == message.accountId && contact.name == message.accountName;
           });
  });
}

TEST(DemoProfile, EveryMessageReplaysToAKnownContactOrRoom) {
  AccountList accounts;
  // Load returns the problems it met; an empty list means the demo accounts file was read whole,
  // so later lookups do not fail for a parse error.
  ASSERT_TRUE(accounts.Load(DemoFolder + "accounts").empty());
  std::ifstream in(DemoFolder + "messages.txt", std::ios::binary);
  size_t messages = 0;
  // The line number goes into the trace, so a failing message is reported with its place in
  // messages.txt.
  ForEachRecordLine(in, [&](size_t number, std::string_view line) {
    SCOPED_TRACE("messages.txt:" + std::to_string(number));
    const ReplayMessage message = ParseReplayLine(line);
    // Room messages have no contact to match: their room must appear in the account list's rooms
    // instead.
    if (message.conference) {
      EXPECT_NE(std::find(accounts.Rooms().begin(), accounts.Rooms().end(), message.room), accounts.Rooms().end());
    } else {
      EXPECT_TRUE(KnowsContact(accounts, message));
    }
    ++messages;
  });
  // A floor on the count, so an empty or cut-short messages.txt cannot pass with nothing checked.
  EXPECT_GE(messages, 300u);
}

TEST(DemoProfile, OpensAChatWithADemoContactAtFirstStart) {
  AccountList accounts;
  ASSERT_TRUE(accounts.Load(DemoFolder + "accounts").empty());
  std::vector<std::string> problems;
  const auto session = LoadSession(DemoFolder + "session", problems);
  EXPECT_TRUE(problems.empty());
  // The first start opens exactly one chat; the checks below read only its entry.
  ASSERT_EQ(session.size(), 1u);
  bool known = false;
  for (const Account& account : accounts.Accounts()) {
    // Protocol and account id pick the account first; then any of its contacts with the session's
    // contact id makes the chat known.
    if (account.protocol != session[0].protocol || account.id != session[0].accountId) continue;
    for (const Contact& contact : account.contacts) known = known || contact.id == session[0].contactId;
  }
  EXPECT_TRUE(known);
}

TEST(DemoProfile, SmileyCodesNeverEatLettersOfWords) {
  const std::string text = ReadWholeFile(DemoFolder + "Smilies/QIP Infium smilies/_define.ini");
  size_t codes = 0;
  size_t start = 0;
  while (start < text.size()) {
    // Codes are split at commas and at either line-end byte; when no separator is left, end is
    // npos and substr takes the rest of the text.
    const size_t end = text.find_first_of(",\r\n", start);
    const std::string code = text.substr(start, end - start);
    // Codes are removed case-insensitively inside words: one made of letters alone would cut them.
    const bool onlyLetters = !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
      // Bytes at 0xC0 and above are taken as letters too, so a code made of non-ASCII letters is
      // caught as well as a plain ASCII one.
      return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0xC0;
    });
    EXPECT_FALSE(onlyLetters) << code;
    // A "\r\n" pair leaves an empty piece between its two bytes; empty pieces are skipped, not
    // counted as codes.
    codes += code.empty() ? 0 : 1;
    // At npos the start jumps to the end, which ends the loop after the last code.
    start = end == std::string::npos ? text.size() : end + 1;
  }
  // A floor, so a missing or truncated smiley file cannot pass with no codes checked.
  EXPECT_GE(codes, 50u);
}

}  // namespace
}  // namespace lexovar::host
