// Whether what a path names may have changed, at the cost of one non-blocking read per question:
// inotify watches on the file and on every folder that its lookup goes through, symbolic links
// followed. Where such watches cannot see every change, every question answers "maybe".
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace lexovar {

class TPathChangeWatch {
 public:
  // `path` must be absolute: a relative one depends on the working directory, which no watch sees.
  explicit TPathChangeWatch(std::string path);
  ~TPathChangeWatch();
  TPathChangeWatch(const TPathChangeWatch&) = delete;
  TPathChangeWatch& operator=(const TPathChangeWatch&) = delete;

  // True when the file, its name or any folder on its way may have changed since the last Arm.
  // Exact: a change whose system call has returned is seen by the next question.
  bool MayHaveChanged();
  // True while watches stand on the path: a "maybe" is then a change that the watches saw.
  bool Watching() const { return FInotify >= 0 && FArmed; }
  // Watches the path as it resolves now. Call it before looking at the file, so that a change
  // made while the file is looked at is seen by the next question.
  void Arm();

 private:
  enum class TArmResult { Watched, TryAgain, Impossible };
  // What a watch stands for: a folder in which only some names matter, or the file itself.
  struct TWatchedNames {
    bool EveryEvent = false;
    std::vector<std::string> Names;
  };

  TArmResult WatchPath();
  TArmResult WatchName(const std::string& folder, const std::string& name);
  TArmResult WatchFile(const std::string& file);
  bool ReadEvents();
  void GiveUp();

  std::string FPath;
  int FInotify = -1;
  bool FArmed = false;
  std::unordered_map<int, TWatchedNames> FWatches;
};

}  // namespace lexovar
