// CountMessage through the host's record on a stream of ~60-character Russian and English
// messages (200-code smiley set on disk, 3 user patterns, quoted lines on), against the literal
// cleaning and against a bare split-and-count without any cleaning; and on messages in many
// scripts (accents, Greek, Chinese, emoji) against a bare split-and-count of those. Prints the
// three ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/best_time_reporter.h"
#include "platform/ansi_codepage.h"
#include "platform/unicode_case.h"
#include "platform/unicode_text.h"
#include "plugin/common/texts.h"
#include "plugin/engine/message_intake.h"
#include "plugin/engine/word_counting.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"
#include "tests/engine/engine_corpus.h"
#include "tests/engine/reference_cleaner.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

constexpr size_t StreamLength = 2000;

struct TStream {
  lexovar::test::TemporaryFolder Root;
  std::string PluginFolder;
  TSettings Settings;
  TPatternList Patterns{u"(?i)\\b(ха)+\\b", u"\\d", u"\\bну\\b"};
  std::vector<std::u16string> Texts;
  std::vector<TChatMessageInfo> Records;
  std::vector<THostMessage> Messages;

  explicit TStream(bool mixedScripts) {
    const std::string definition = test::SmileyDefinitionFile();
    PluginFolder = test::MakeProfile(Root.Path(), &definition);
    Settings = TSettings::Defaults();
    Settings.IgnoreQuotedLines = true;
    Settings.ApplyUserPatterns = true;
    test::TTextGenerator generator(7);
    Texts.reserve(StreamLength);
    for (size_t i = 0; i < StreamLength; ++i) {
      std::u16string text = mixedScripts ? generator.MixedScriptMessage(60) : generator.Message(60);
      text.pop_back();  // the intake appends the space
      Texts.push_back(std::move(text));
    }
    static const char16_t* const ids[] = {u"111", u"222", u"333"};
    Records.resize(StreamLength);
    for (size_t i = 0; i < StreamLength; ++i) {
      Records[i].ProtoName = u"ICQ";
      Records[i].AccountId = ids[i % 3];
      Records[i].AccountName = u"Nick";
      Records[i].MessageText = Texts[i].c_str();
      Messages.push_back({HostMessageId::ChatMessageSent, reinterpret_cast<intptr_t>(&Records[i]), 0, 0, 0, 0});
    }
  }
};

TStream& Stream(bool mixedScripts = false) {
  static TStream stream(false);
  static TStream mixed(true);
  return mixedScripts ? mixed : stream;
}

using TCountMap = std::map<std::u16string, int>;

// The counting as first described: two ordered-map searches per word.
void CountIntoMaps(std::u16string_view text, TCountMap& account, TCountMap& total, const TSettings* settings) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u' ', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string word(text.substr(start, end - start));
    start = end + 1;
    if (word.empty() || (settings != nullptr && IsIgnoredWord(word, *settings))) continue;
    if (settings != nullptr) word[0] = UpperUnit(word[0]);
    ++account[word];
    ++total[word];
  }
}

// A bare split-and-count written for text in many scripts: cut at spaces and line feeds, and a
// token of a script written without spaces cut by the dictionary, as nothing less counts it.
void CountIntoMapsInManyScripts(std::u16string_view text, TCountMap& account, TCountMap& total) {
  static std::vector<TTextPiece> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u" \n", start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view token = text.substr(start, end - start);
    start = end + 1;
    if (token.empty()) continue;
    if (std::none_of(token.begin(), token.end(), IsUnspacedScriptUnit)) {
      ++account[std::u16string(token)];
      ++total[std::u16string(token)];
      continue;
    }
    DictionaryWords(token, pieces);
    for (const TTextPiece& piece : pieces) {
      const std::u16string word(token.substr(piece.Start, piece.Length));
      ++account[word];
      ++total[word];
    }
  }
}

// Runs `countOne` on the stream's messages in turn, one a benchmark iteration.
template <typename CountOne>
void OverTheStream(benchmark::State& state, CountOne&& countOne, bool mixedScripts = false) {
  const TStream& stream = Stream(mixedScripts);
  size_t i = 0;
  for (auto _ : state) {
    countOne(stream.Messages[i]);
    i = (i + 1) % StreamLength;
  }
}

const TChatMessageInfo& RecordOf(const THostMessage& message) {
  return *reinterpret_cast<const TChatMessageInfo*>(message.Arg1);
}

template <bool MixedScripts>
void BM_CountMessage(benchmark::State& state) {
  TStream& stream = Stream(MixedScripts);
  ReleaseStores();
  TTextCleaner cleaner(stream.PluginFolder);
  OverTheStream(
      state, [&](const THostMessage& message) { CountMessage(message, cleaner, stream.Settings, &stream.Patterns); },
      MixedScripts);
  ReleaseStores();
}

void BM_LiteralReference(benchmark::State& state) {
  TStream& stream = Stream();
  std::map<std::u16string, TCountMap> accounts;
  TCountMap total;
  OverTheStream(state, [&](const THostMessage& message) {
    const TChatMessageInfo& record = RecordOf(message);
    std::u16string key = ThroughAnsi(record.AccountId) + u" - " + ThroughAnsi(record.AccountName);
    ProtocolNumber(record.ProtoName);
    key = StripFileNameChars(key);
    std::u16string text = std::u16string(record.MessageText) + u" ";
    test::ReferenceCleanText(text, stream.Settings, &stream.Patterns, stream.PluginFolder);
    CountIntoMaps(text, accounts[key], total, &stream.Settings);
  });
}

template <bool MixedScripts>
void BM_BareCount(benchmark::State& state) {
  std::map<std::u16string, TCountMap> accounts;
  TCountMap total;
  OverTheStream(
      state,
      [&](const THostMessage& message) {
        const TChatMessageInfo& record = RecordOf(message);
        TCountMap& account = accounts[std::u16string(record.AccountId) + u" - " + record.AccountName];
        if (MixedScripts) {
          CountIntoMapsInManyScripts(record.MessageText, account, total);
        } else {
          CountIntoMaps(record.MessageText, account, total, nullptr);
        }
      },
      MixedScripts);
}

// Nine repetitions each, interleaved at random (see main): on a shared machine the best of
// repetitions spread over the same stretch of time is what compares fairly.
BENCHMARK(BM_CountMessage<false>)->Name("BM_CountMessage")->Repetitions(9);
BENCHMARK(BM_LiteralReference)->Repetitions(9);
BENCHMARK(BM_BareCount<false>)->Name("BM_BareCount")->Repetitions(9);
BENCHMARK(BM_CountMessage<true>)->Name("BM_CountMixedScripts")->Repetitions(9);
BENCHMARK(BM_BareCount<true>)->Name("BM_BareCountMixedScripts")->Repetitions(9);

}  // namespace
}  // namespace lexovar

int main(int argc, char** argv) {
  // Interleaving is the default here; a flag given on the command line still wins.
  std::vector<char*> arguments(argv, argv + argc + 1);  // with the closing null
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = argc + 1;
  benchmark::Initialize(&count, arguments.data());
  lexovar::bench::BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double fast = reporter.Time("BM_CountMessage");
  if (fast > 0) {
    std::printf("CountMessage vs literal reference: %.1fx faster (goal >= 20x)\n",
                reporter.Time("BM_LiteralReference") / fast);
    std::printf("CountMessage vs bare split-and-count: %.2fx its speed (goal >= 0.8x)\n",
                reporter.Time("BM_BareCount") / fast);
  }
  const double mixed = reporter.Time("BM_CountMixedScripts");
  if (mixed > 0) {
    std::printf("CountMessage in many scripts vs bare split-and-count: %.2fx its speed (goal >= 0.5x)\n",
                reporter.Time("BM_BareCountMixedScripts") / mixed);
  }
  benchmark::Shutdown();
  return 0;
}
