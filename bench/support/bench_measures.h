// What the benchmarks measure besides Google Benchmark's own clock: processor time of this
// process and of its children (the shared machine's other work does not count in it), `wc -w`
// as the common peer, and the peak resident size.
#pragma once

#include <functional>
#include <string>

namespace lexovar::bench {

double ProcessorSeconds();
// Processor time of the children that have ended so far.
double ChildrenSeconds();
// The processor time of `work` in this process.
double Seconds(const std::function<void()>& work);
// The best of three, so that a busy moment of the machine does not count against one side.
double BestOfThree(const std::function<double()>& measure);
// What a command's time is taken as: the processor time of its processes, or the time that
// passed from its start to its end (what a user waits, waiting for the disk included).
enum class Clock { Processor, Wall };
// Runs a shell command, discarding its output; its time on `clock`. Throws std::runtime_error
// when it fails.
double CommandSeconds(const std::string& command, Clock clock = Clock::Processor);
// `wc -w` (LC_ALL=C.UTF-8) over a file or over every file of a folder: best of three.
double WcSeconds(const std::string& path, Clock clock = Clock::Processor);
// The peak resident size since the last ResetPeakRss, and the resident size now (Linux).
void ResetPeakRss();
double PeakRssMegabytes();
double RssMegabytes();

}  // namespace lexovar::bench
