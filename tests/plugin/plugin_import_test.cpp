// The import that hosts run without a window (message 900), end to end through the contract.
#include <gtest/gtest.h>

#include "tests/support/host_harness.h"

namespace lexovar::test {
namespace {

const std::string OwnMarker = std::string(38, '-') + ">-";
const std::string OtherMarker = std::string(38, '-') + "<-";

struct TProgressLog {
  std::vector<std::u16string> Lines;
  int32_t LastPosition = -1;
};

TImportProgress ProgressInto(TProgressLog& log) {
  return TImportProgress{&log,
                         [](void* context, int32_t position, int32_t) {
                           static_cast<TProgressLog*>(context)->LastPosition = position;
                         },
                         [](void* context, const char16_t* line) {
                           static_cast<TProgressLog*>(context)->Lines.push_back(line);
                         }};
}

TEST(PluginHeadlessImport, CountsTheOwnMessagesOfTextHistoriesAndAnswersFinished) {
  THostHarness host;
  TemporaryFolder histories;
  WriteBytes(histories.Path() + "123456.txt", OtherMarker + "\r\nContact (12:00:00 1/01/2007)\r\nnot mine\r\n" +
                                                  OwnMarker + "\r\nMe (12:01:00 1/01/2007)\r\nhello contact\r\n");
  host.Start();
  const std::u16string folder = std::u16string(histories.Path().begin(), histories.Path().end());
  TProgressLog log;
  const TImportProgress progress = ProgressInto(log);
  const THostMessage answer = host.Send(HostMessageId::HeadlessImport, 1, reinterpret_cast<intptr_t>(folder.c_str()),
                                        reinterpret_cast<intptr_t>(&progress));
  EXPECT_EQ(answer.Answer, 1);
  EXPECT_FALSE(log.Lines.empty());
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "123456 - Contact"), (std::vector<std::u16string>{u"Contact=1", u"Hello=1"}));
}

TEST(PluginHeadlessImport, AnUnknownSourceIsLoggedAndAnsweredUnfinished) {
  THostHarness host;
  host.Start();
  const std::u16string folder = u"/nowhere";
  const THostMessage answer =
      host.Send(HostMessageId::HeadlessImport, 5, reinterpret_cast<intptr_t>(folder.c_str()), 0, 0);
  EXPECT_EQ(answer.Answer, 0);
  EXPECT_EQ(host.ErrorLogMessages().back(), "Unknown import source 5");
}

}  // namespace
}  // namespace lexovar::test
