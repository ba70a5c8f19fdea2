// The test's side of purple_test_client.
#include "tests/purple/purple_client.h"

#include <filesystem>
#include <stdexcept>

#include <sys/prctl.h>

#include <QElapsedTimer>

#include "platform/utf.h"

namespace lexovar::purple::test {

// Starts purple_test_client with its user folder, plug-in folder, profile and the other-devices
// switch as "1" or "0", then waits for "ready"; WaitFor throws after 30 seconds without it, so a
// constructed client accepts commands.
PurpleClient::PurpleClient(const std::string& profile, const std::string& certificate, bool countOtherDevices) {
  // libpurple trusts a server's certificate that its user folder keeps for that host.
  if (!certificate.empty())
    lexovar::test::WriteBytes(FUserFolder.Path() + "certificates/x509/tls_peers/localhost", lexovar::test::ReadBytes(certificate));
  FProcess = std::make_unique<QProcess>();
  // Stdout carries only reports and stderr goes to a file that Transcript appends, so diagnostic
  // output never mixes into the tab-separated reports.
  FProcess->setProcessChannelMode(QProcess::SeparateChannels);
  FProcess->setStandardErrorFile(QString::fromStdString(FUserFolder.Path() + "stderr.txt"));
  // The client gets SIGKILL if the test process dies.
  FProcess->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  FProcess->start(LEXOVAR_PURPLE_CLIENT, {QString::fromStdString(FUserFolder.Path()), LEXOVAR_PURPLE_PLUGIN_FOLDER,
                                          QString::fromStdString(profile), countOtherDevices ? "1" : "0"});
  WaitFor([](const ReportLine& line) { return line[0] == "ready"; });
}

PurpleClient::~PurpleClient() { KillHard(); }

void PurpleClient::Send(const std::vector<std::string>& fields) {
  std::string line;
  // Fields are joined with tabs into one line, so a field must not contain a tab or newline; the
  // write waits at most 5 seconds.
  for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
  line += '\n';
  FProcess->write(line.data(), static_cast<qint64>(line.size()));
  FProcess->waitForBytesWritten(5000);
}

// Returns false only when nothing arrived within `milliseconds`; otherwise every complete line
// moves into FReports and a trailing partial line stays in FPending for the next call. Example:
// "wrote\talice\t\t1\thi\nconn" gives one report of five fields, the third empty, and leaves
// "conn".
bool PurpleClient::ReadReports(int milliseconds) {
  if (FProcess->bytesAvailable() == 0 && !FProcess->waitForReadyRead(milliseconds)) return false;
  FPending += FProcess->readAllStandardOutput().toStdString();
  for (size_t end; (end = FPending.find('\n')) != std::string::npos;) {
    ReportLine fields;
    const std::string line = FPending.substr(0, end);
    FPending.erase(0, end + 1);
    // An empty line still gives one empty field, so every report has the [0] that matchers read.
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    FReports.push_back(std::move(fields));
  }
  return true;
}

ReportLine PurpleClient::WaitFor(const std::function<bool(const ReportLine&)>& match, std::size_t from, int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  // next is kept across reads, so a report already rejected is not tested again.
  for (std::size_t next = from;;) {
    for (; next < FReports.size(); ++next)
      if (match(FReports[next])) return FReports[next];
    const int left = milliseconds - static_cast<int>(waited.elapsed());
    // The deadline counts total elapsed time and is checked after the scan, so reports already
    // read are matched even when `milliseconds` is 0.
    if (left <= 0 || FProcess->state() == QProcess::NotRunning) break;
    ReadReports(std::min(left, 200));
  }
  throw std::runtime_error("the awaited report did not come; the client reported:\n" + Transcript());
}

std::size_t PurpleClient::Mark() {
  while (FProcess->state() != QProcess::NotRunning && FProcess->bytesAvailable() > 0) ReadReports(0);
  return FReports.size();
}

ReportLine PurpleClient::WaitForWrite(const std::string& account, const std::string& text, int flags, std::size_t from) {
  return WaitFor(
      [&](const ReportLine& line) {
        // Size is checked first so the indexes hold; field 3 holds the flags in decimal, e.g. 3
        // meets flags 2 because 3 & 2 is 2; std::stoi throws on a non-numeric field.
        return line.size() >= 5 && line[0] == "wrote" && line[1] == account && line[4].find(text) != std::string::npos &&
               (std::stoi(line[3]) & flags) == flags;
      },
      from);
}

void PurpleClient::Save() {
  // Marked before sending, so a "saved" from an earlier save cannot answer this one.
  const std::size_t mark = Mark();
  Send({"save"});
  WaitFor([](const ReportLine& line) { return line[0] == "saved"; }, mark);
}

void PurpleClient::Quit() {
  Send({"quit"});
  // On timeout the program is left running for the destructor's KillHard.
  if (!FProcess->waitForFinished(30000)) throw std::runtime_error("the client did not quit:\n" + Transcript());
}

void PurpleClient::KillHard() {
  // A no-op when the program never started or has already ended.
  if (!FProcess || FProcess->state() == QProcess::NotRunning) return;
  FProcess->kill();
  FProcess->waitForFinished(10000);
}

qint64 PurpleClient::ProcessId() const { return FProcess->processId(); }

std::string PurpleClient::Transcript() const {
  std::string text;
  for (const ReportLine& line : FReports) {
    for (const std::string& field : line) text += field + " | ";
    text += "\n";
  }
  const std::string errors = FUserFolder.Path() + "stderr.txt";
  if (std::filesystem::exists(errors)) text += "stderr:\n" + lexovar::test::ReadBytes(errors);
  return text;
}

std::optional<std::map<std::string, int>> StoreCounts(const std::string& profile, const std::string& protocol,
                                                      const std::string& accountKey) {
  // The profile path must end with a separator, since the parts are joined without one.
  const std::string path = profile + "Plugins/LexovarII/base/" + protocol + "/" + accountKey + ".dat";
  if (!std::filesystem::exists(path)) return std::nullopt;
  const std::string bytes = lexovar::test::ReadBytes(path);
  // The file must be UTF-16LE with its FF FE byte-order mark and an even length; anything else
  // counts as torn.
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0) return std::nullopt;
  std::u16string text;
  for (size_t i = 2; i < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  std::map<std::string, int> counts;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) return std::nullopt;  // a last line cut short
    const std::u16string line = text.substr(start, end - start);
    start = end + 2;
    // rfind keeps any '=' inside the word: "a=b=3" gives word "a=b" with count 3; an empty word or
    // count is rejected.
    const size_t equals = line.rfind(u'=');
    if (equals == std::u16string::npos || equals == 0 || equals + 1 == line.size()) return std::nullopt;
    int count = 0;
    for (char16_t digit : line.substr(equals + 1)) {
      if (digit < u'0' || digit > u'9') return std::nullopt;
      count = count * 10 + (digit - u'0');
    }
    // When a word appears on two lines, the later line's count wins.
    counts[Utf16ToUtf8(line.substr(0, equals))] = count;
  }
  return counts;
}

}  // namespace lexovar::purple::test
