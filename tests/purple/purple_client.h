// The test's side of purple_test_client: starts it on a fresh libpurple user folder, sends it
// commands and waits, with a deadline, for what it reports. Also reads a profile's store files
// strictly, as a check that nothing in them is torn.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QProcess>

#include "tests/support/test_support.h"

namespace lexovar::purple::test {

using ReportLine = std::vector<std::string>;

class PurpleClient {
 public:
  // `certificate`: a PEM file libpurple is to trust for the host "localhost" (empty: none).
  PurpleClient(const std::string& profile, const std::string& certificate, bool countOtherDevices = false);
  ~PurpleClient();  // kills the program if it still runs

  void Send(const std::vector<std::string>& fields);
  // The first report from `from` on that `match` accepts; throws std::runtime_error with what was
  // reported when none comes within the deadline or the program ends.
  ReportLine WaitFor(const std::function<bool(const ReportLine&)>& match, std::size_t from = 0, int milliseconds = 30000);
  // The number of reports so far: a start for WaitFor that skips them.
  std::size_t Mark();
  // Waits for `wrote NAME … TEXT` whose flags hold every bit of `flags`.
  ReportLine WaitForWrite(const std::string& account, const std::string& text, int flags, std::size_t from = 0);
  // `save`, answered by `saved`.
  void Save();
  // `quit`, and waits for the program to end.
  void Quit();
  void KillHard();
  qint64 ProcessId() const;
  // What it reported and printed so far.
  std::string Transcript() const;

 private:
  bool ReadReports(int milliseconds);

  lexovar::test::TemporaryFolder FUserFolder;
  std::unique_ptr<QProcess> FProcess;
  std::string FPending;
  std::vector<ReportLine> FReports;
};

// The word counts of a store file (UTF-8 words), or nothing when the file is missing or any of
// its lines is not `word=count`.
std::optional<std::map<std::string, int>> StoreCounts(const std::string& profile, const std::string& protocol,
                                                      const std::string& accountKey);

}  // namespace lexovar::purple::test
