// History files whose length fields claim far more than the file holds: each such file is
// damaged (or, for a header text, completes without records), no allocation grows to what a
// length claims, and the run goes on with the next file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/faults/allocation_watch.h"
#include "tests/faults/harness_inputs.h"
#include "tests/support/host_harness.h"

namespace lexovar::test {
namespace {

struct TLengthCase {
  const char* File;
  std::string Bytes;
  const char16_t* LogEnding;
};

std::string Repeated(std::string_view text, size_t times) {
  std::string repeated;
  for (size_t time = 0; time < times; ++time) repeated += text;
  return repeated;
}

// A file of its own account whose first record is sound and whose second ends in `damage`.
std::string DamagedAfterOneRecord(std::string_view identifier, const std::string& damage) {
  return HistoryHeader(identifier, "Eve") + OwnHistoryRecord("before damage") + damage;
}

TEST(HistoryLengthFaults, LengthsPastTheEndDamageOnlyTheirFile) {
  const std::u16string partly = u"damaged, read in part: 2 words counted, 2 new";
  const TLengthCase cases[] = {
      {"InfICQ_1.ysv", "YSV" + std::string(41, '\0') + "\xFF\xFF" + "id",
       u"damaged, read in part: 0 words counted, 0 new"},
      {"InfICQ_2.ysv", "YSV" + std::string(41, '\0') + "\x0B\xB8" + "id", u"read: 0 words counted, 0 new"},
      {"InfICQ_3.ysv", DamagedAfterOneRecord("3", HistoryRecord("\xFF\xFF", "tag", "", "")), partly.c_str()},
      {"InfICQ_4.ysv",
       DamagedAfterOneRecord("4", HistoryRecord(std::string("\x00\x08", 2), "12345678", "\xFF\xFF", "short")),
       partly.c_str()},
      {"InfICQ_5.ysv",
       DamagedAfterOneRecord("5", HistoryRecord(std::string(2, '\0'), "", std::string("\x00\x00\xFF\xFF", 4), "x")),
       partly.c_str()},
      {"InfICQ_6.ysv", DamagedAfterOneRecord("6", HistoryRecord(std::string(2, '\0'), "", "\x7F", "")), partly.c_str()},
  };
  THostHarness host;
  const std::string folder = host.ProfileFolder() + "History/";
  for (const TLengthCase& test : cases) WriteBytes(folder + test.File, test.Bytes);
  WriteSoundHistoryFolder(folder);
  // A sound file of 8,000 bytes shows that the watch sees the plug-in's copy of each file.
  WriteBytes(folder + "InfICQ_7.ysv", HistoryHeader("7", "Eve") + OwnHistoryRecord(Repeated("word ", 1600)));
  host.Start();

  ResetLargestAllocation();
  const THostHarness::TImportReport report = host.HeadlessImport(0, folder);
  const size_t largest = LargestAllocation();
  EXPECT_TRUE(report.Finished);
  EXPECT_GE(largest, size_t{8000});
  EXPECT_LT(largest, size_t{0xFFFF}) << "an allocation as large as a length field claims";

  // A line per file (each with its note of own messages under it) and the last.
  const auto fileLines = std::count_if(report.Lines.begin(), report.Lines.end(),
                                       [](const std::u16string& line) { return !line.starts_with(u"    "); });
  ASSERT_EQ(fileLines, std::ssize(cases) + 3);
  EXPECT_EQ(report.Lines.back(), u"Import finished");
  for (const TLengthCase& test : cases) {
    const std::u16string name(test.File, test.File + std::char_traits<char>::length(test.File));
    const auto line = std::find_if(report.Lines.begin(), report.Lines.end(),
                                   [&](const std::u16string& text) { return text.rfind(name, 0) == 0; });
    ASSERT_NE(line, report.Lines.end()) << test.File;
    EXPECT_TRUE(line->ends_with(test.LogEnding)) << testing::PrintToString(*line);
  }
  host.Quit();
  for (const char* account : {"3 - Eve", "4 - Eve", "5 - Eve", "6 - Eve"}) {
    EXPECT_EQ(host.StoreLines("ICQ", account), (std::vector<std::u16string>{u"Before=1", u"Damage=1"})) << account;
  }
  EXPECT_EQ(host.StoreLines("ICQ", "7 - Eve"), std::vector<std::u16string>{u"Word=1600"});
  EXPECT_EQ(host.StoreLines("ICQ", "111 - Anna"), (std::vector<std::u16string>{u"Imported=1", u"Words=1"}));
}

}  // namespace
}  // namespace lexovar::test
