// What the benchmarks measure besides Google Benchmark's own clock.
#include "bench/support/bench_measures.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace lexovar::bench {

namespace {

// Scans /proc/self/status for the line that starts with `field` and reads the number after it,
// which the file gives in kilobytes, so "VmHWM:   204800 kB" gives 200; 0 when the field or the
// file is missing.
double StatusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtod(line.c_str() + field.size(), nullptr) / 1024.0;
  }
  return 0;
}

// Wraps the text in single quotes for the shell, each quote inside becoming '\'' (close, escaped
// quote, reopen), so a path with spaces or quotes reaches find as one argument.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Only children already waited for are counted, which is why CommandSeconds can take the
// difference around std::system, which waits for its command.
double ChildrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Seconds(const std::function<void()>& work) {
  const double start = ProcessorSeconds();
  work();
  return ProcessorSeconds() - start;
}

double BestOfThree(const std::function<double()>& measure) { return std::min({measure(), measure(), measure()}); }

// Either clock is read before and after the command, so the result covers the whole shell
// pipeline; a command that cannot start, ends by a signal or exits with a nonzero status throws
// instead of returning a time.
double CommandSeconds(const std::string& command, Clock clock) {
  const auto now = [clock] {
    if (clock == Clock::Processor) return ChildrenSeconds();
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
  };
  const double start = now();
  const int status = std::system((command + " > /dev/null").c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
  return now() - start;
}

double WcSeconds(const std::string& path, Clock clock) {
  const std::string command = "find " + Quoted(path) + " -type f -print0 | LC_ALL=C.UTF-8 xargs -0 wc -w";
  return BestOfThree([&] { return CommandSeconds(command, clock); });
}

// Writing 5 to clear_refs sets the peak resident size (VmHWM) back to the current one on Linux.
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakRssMegabytes() { return StatusMegabytes("VmHWM:"); }

double RssMegabytes() { return StatusMegabytes("VmRSS:"); }

}  // namespace lexovar::bench
