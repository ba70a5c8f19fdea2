// The host's --replay of generated messages end to end (start, load, clean and count every
// message, save, quit) against `wc -w` on the same file, as the time each process takes from
// start to end (its processor time is shown beside it). 200,000 messages of about 100
// characters, the 200-code smiley set, commas in most messages, a link in one of ten, three
// accounts; LEXOVAR_REPLAY_BENCH_MESSAGES sets the number. Prints vs_wc (goal >= 0.3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_measures.h"
#include "platform/text_escapes.h"
#include "tests/engine/engine_corpus.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

size_t MessageCount() {
  const char* count = std::getenv("LEXOVAR_REPLAY_BENCH_MESSAGES");
  return count != nullptr ? std::strtoull(count, nullptr, 10) : 200'000;
}

// A profile with the built plug-in and the smiley set, and the replay file beside it.
struct TReplayFixture {
  test::TemporaryFolder Root;
  std::string Profile = Root.Path() + "profile/";
  std::string Messages = Root.Path() + "messages.txt";

  TReplayFixture() {
    const std::string definition = test::SmileyDefinitionFile();
    const std::string pluginFolder = test::MakeProfile(Profile, &definition);
    for (const char* file : {"LexovarII.so", "ysv.so", "Translations.ini", "main.ico"}) {
      test::WriteBytes(pluginFolder + file, ReadBytes(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + file));
    }
    test::TTextGenerator generator(11);
    std::ofstream out(Messages, std::ios::binary);
    static const char16_t* const ids[] = {u"111", u"222", u"333"};
    for (size_t i = 0; i < MessageCount(); ++i) {
      std::u16string text = generator.MessageWithOneLinkOrNone(100, i % 10 == 0);
      text.pop_back();  // the intake appends the space
      out << EscapedRecord("chat", {u"ICQ", ids[i % 3], u"Nick", text});
    }
  }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

void BM_Replay(benchmark::State& state) {
  const TReplayFixture fixture;
  const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + LEXOVAR_HOST_PATH + "' --profile '" +
                              fixture.Profile + "' --replay '" + fixture.Messages + "'";
  double replay = 0;
  double processor = 0;
  for (auto _ : state) {
    // Each run starts from an empty store, as the first run does.
    std::filesystem::remove_all(fixture.Profile + "Plugins/LexovarII/base");
    const double processorBefore = bench::ChildrenSeconds();
    const double seconds = bench::CommandSeconds(command, bench::Clock::Wall);
    const double processorSeconds = bench::ChildrenSeconds() - processorBefore;
    replay = replay == 0 ? seconds : std::min(replay, seconds);
    processor = processor == 0 ? processorSeconds : std::min(processor, processorSeconds);
  }
  const double wc = bench::WcSeconds(fixture.Messages, bench::Clock::Wall);
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(fixture.Messages)) / 1e6;
  state.counters["replay_s"] = replay;
  state.counters["replay_cpu_s"] = processor;
  state.counters["wc_s"] = wc;
  state.counters["vs_wc"] = wc / replay;
  std::printf("host --replay of %zu messages vs wc -w: %.2f its speed (goal >= 0.3)\n", MessageCount(), wc / replay);
}

BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace lexovar

BENCHMARK_MAIN();
