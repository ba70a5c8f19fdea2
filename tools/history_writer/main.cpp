// lexovar-history-writer [--history DIR] [--text DIR] [--telegram FILE] [--whatsapp DIR]
//                        [--discord DIR] [--messenger DIR] [--instagram DIR] [--signal DIR]
//                        [--slack DIR] [--messages N] [--seed S]
// Writes a folder of generated history files (with an "Archive" folder), a folder of text
// histories, a Telegram result.json and a folder of WhatsApp chats, for the demo and for trying
// the import on a realistic amount of history.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "tools/chat_export_writer/chat_export_writer.h"
#include "tools/history_writer/history_writer.h"

namespace {

// Prints the usage text to stderr and returns 2, the exit status that main hands back for an
// unknown flag, a flag with no value or no output chosen.
int Usage() {
  std::fputs("usage: lexovar-history-writer [--history DIR] [--text DIR] [--telegram FILE] [--whatsapp DIR]\n"
             "                              [--discord DIR] [--messenger DIR] [--instagram DIR] [--signal DIR]\n"
             "                              [--slack DIR] [--messages N] [--seed S]\n",
             stderr);
  return 2;
}

// Prints one line to stdout for each written output; the casts to unsigned long long make the
// uint64_t counts match %llu.
void Report(const char* what, const std::string& folder, const lexovar::TDemoSummary& summary) {
  std::printf("%s: %s: %llu files, %llu bytes, %llu own messages\n", what, folder.c_str(),
              static_cast<unsigned long long>(summary.Files), static_cast<unsigned long long>(summary.Bytes),
              static_cast<unsigned long long>(summary.OwnMessages));
}

}  // namespace

int main(int argc, char** argv) {
  std::string historyFolder;
  std::string textFolder;
  std::string telegramFile;
  std::string whatsappFolder;
  // Keeps the chat-source flags in command-line order, duplicates included, so each one is written
  // in turn after the fixed outputs.
  std::vector<std::pair<lexovar::TDemoChatSource, std::string>> sources;
  // Maps each chat-source flag to its source; the loop finds a match with find_if over this table.
  constexpr std::pair<std::string_view, lexovar::TDemoChatSource> SourceFlags[] = {
      {"--discord", lexovar::TDemoChatSource::Discord},     {"--messenger", lexovar::TDemoChatSource::Messenger},
      {"--instagram", lexovar::TDemoChatSource::Instagram}, {"--signal", lexovar::TDemoChatSource::Signal},
      {"--slack", lexovar::TDemoChatSource::Slack}};
  lexovar::TDemoOptions options;
  // Every flag takes a value, so each pass consumes two arguments; a flag given last, such as a
  // lone "--seed", ends in Usage.
  for (int index = 1; index < argc; ++index) {
    const std::string_view flag = argv[index];
    if (index + 1 >= argc) return Usage();
    const char* value = argv[++index];
    if (flag == "--history") historyFolder = value;
    else if (flag == "--text") textFolder = value;
    else if (flag == "--telegram") telegramFile = value;
    else if (flag == "--whatsapp") whatsappFolder = value;
    else if (const auto* source = std::find_if(std::begin(SourceFlags), std::end(SourceFlags), [flag](const auto& known) { return known.first == flag; });
             source != std::end(SourceFlags))
      sources.emplace_back(source->second, value);
    else if (flag == "--messages") options.Messages = std::strtoull(value, nullptr, 10);
    else if (flag == "--seed") options.Seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else return Usage();
  }
  // At least one output must be named, or there is nothing to write.
  if (historyFolder.empty() && textFolder.empty() && telegramFile.empty() && whatsappFolder.empty() && sources.empty()) return Usage();
  // Outputs are written in a fixed order, all with the same options and seed; a throw stops the
  // rest, while outputs already written stay and were reported.
  try {
    if (!historyFolder.empty()) Report("history files", historyFolder, lexovar::WriteDemoHistoryFolder(historyFolder, options));
    if (!textFolder.empty()) Report("text histories", textFolder, lexovar::WriteDemoTextFolder(textFolder, options));
    if (!telegramFile.empty()) Report("Telegram export", telegramFile, lexovar::WriteDemoTelegramExport(telegramFile, options));
    if (!whatsappFolder.empty()) Report("WhatsApp chats", whatsappFolder, lexovar::WriteDemoWhatsAppFolder(whatsappFolder, options));
    for (const auto& [kind, folder] : sources) Report("chat export", folder, lexovar::WriteDemoChatSource(kind, folder, options));
  } catch (const std::exception& error) {
    // Exit status 1 tells a failed write apart from the usage error's 2.
    std::fprintf(stderr, "lexovar-history-writer: %s\n", error.what());
    return 1;
  }
  return 0;
}
