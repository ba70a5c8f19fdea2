// The import that hosts run without a window (message 900), end to end through the contract.
#include <gtest/gtest.h>

#include "tests/support/host_harness.h"

namespace lexovar::test {
namespace {

const std::string OwnMarker = std::string(38, '-') + ">-";
const std::string OtherMarker = std::string(38, '-') + "<-";

TEST(PluginHeadlessImport, CountsTheOwnMessagesOfTextHistoriesAndAnswersFinished) {
  THostHarness host;
  TemporaryFolder histories;
  WriteBytes(histories.Path() + "123456.txt", OtherMarker + "\r\nContact (12:00:00 1/01/2007)\r\nnot mine\r\n" +
                                                  OwnMarker + "\r\nMe (12:01:00 1/01/2007)\r\nhello contact\r\n");
  host.Start();
  const THostHarness::TImportReport report = host.HeadlessImport(1, histories.Path());
  EXPECT_TRUE(report.Finished);
  EXPECT_FALSE(report.Lines.empty());
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "123456 - Contact"), (std::vector<std::u16string>{u"Contact=1", u"Hello=1"}));
}

TEST(PluginHeadlessImport, AnUnknownSourceIsLoggedAndAnsweredUnfinished) {
  THostHarness host;
  host.Start();
  EXPECT_FALSE(host.HeadlessImport(5, "/nowhere").Finished);
  EXPECT_EQ(host.ErrorLogMessages().back(), "Unknown import source 5");
}

}  // namespace
}  // namespace lexovar::test
