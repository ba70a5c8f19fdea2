// A console reporter that keeps each benchmark's best processor time over its repetitions, so
// that ratios come from one run and count as little as possible of what a shared machine's other
// work takes away.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lexovar::bench {

class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      auto known = FTimes.find(name);
      if (known == FTimes.end() || run.GetAdjustedCPUTime() < known->second) FTimes[name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The best time of the benchmark called `name`, 0 when it did not run.
  double Time(const std::string& name) const {
    auto found = FTimes.find(name);
    return found != FTimes.end() ? found->second : 0;
  }

 private:
  std::map<std::string, double> FTimes;
};

// Prints the best time of `measured` in bare passes (the best time of `peer`), against `goal`
// when above 0; nothing when either did not run (a filtered run).
inline void PrintRatio(const BestTimeReporter& reporter, const char* what, const char* measured, const char* peer,
                       double goal) {
  const double bare = reporter.Time(peer);
  if (bare <= 0 || reporter.Time(measured) <= 0) return;
  const double ratio = reporter.Time(measured) / bare;
  if (goal > 0)
    std::printf("%s = %.2f bare passes (goal <= %.0f): %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
  else
    std::printf("%s = %.2f bare passes\n", what, ratio);
}

}  // namespace lexovar::bench
