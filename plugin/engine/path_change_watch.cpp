// Whether what a path names may have changed, at the cost of one non-blocking read per question.
#include "plugin/engine/path_change_watch.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <string_view>

namespace lexovar {

namespace {

// In a folder: what can change which entry a name stands for, or whether it can be searched.
constexpr uint32_t FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// On the file: what can change its bytes, its status or its name.
constexpr uint32_t FileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;
// The kernel's own limit on symbolic links in one lookup.
constexpr int MostLinks = 40;

// File systems whose changes can come from another machine, which inotify does not hear of.
bool IsRemoteFileSystem(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return true;
  static constexpr std::array<uint32_t, 10> remote = {0x6969 /* NFS */,      0x517B /* SMB */,
                                                      0xFE534D42 /* SMB2 */, 0xFF534D42 /* CIFS */,
                                                      0x65735546 /* FUSE */, 0x01021997 /* 9P */,
                                                      0x00C36400 /* Ceph */, 0x6B414653 /* AFS */,
                                                      0x73757245 /* Coda */, 0x01161970 /* GFS2 */};
  return std::find(remote.begin(), remote.end(), static_cast<uint32_t>(info.f_type)) != remote.end();
}

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> components;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin) components.emplace_back(path, begin, end - begin);
    begin = end + 1;
  }
  return components;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

}  // namespace

TPathChangeWatch::TPathChangeWatch(std::string path) : FPath(std::move(path)) {
  if (!FPath.empty() && FPath[0] == '/') FInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

TPathChangeWatch::~TPathChangeWatch() {
  if (FInotify >= 0) close(FInotify);
}

bool TPathChangeWatch::MayHaveChanged() {
  if (FInotify < 0 || !FArmed) return true;
  // Asking how much is queued is a little cheaper than a read that finds nothing.
  int queued = 0;
  if (ioctl(FInotify, FIONREAD, &queued) == 0 && queued == 0) return false;
  return ReadEvents();
}

void TPathChangeWatch::Arm() {
  if (FInotify < 0) return;
  // A fresh instance: the watches of the last lookup, and their queued events, go with the old one.
  // The old one is closed after the new watches stand: a folder watched all along then keeps the
  // kernel's marks on its entries instead of having them taken off and put back, which costs a
  // walk over every entry the kernel holds of a busy folder such as /tmp.
  const int fresh = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fresh < 0) return GiveUp();
  const int old = FInotify;
  FInotify = fresh;
  FWatches.clear();
  const TArmResult result = WatchPath();
  close(old);
  switch (result) {
    case TArmResult::Watched: FArmed = true; return;
    // The path changed under the lookup: the next question answers "maybe" and looks again.
    case TArmResult::TryAgain: FArmed = false; return;
    case TArmResult::Impossible: return GiveUp();
  }
}

void TPathChangeWatch::GiveUp() {
  if (FInotify >= 0) close(FInotify);
  FInotify = -1;
  FArmed = false;
  FWatches.clear();
}

// Looks the path up as the kernel does, one name at a time from the root, watching each folder
// for the name looked up in it; a symbolic link's target is looked up in its turn.
TPathChangeWatch::TArmResult TPathChangeWatch::WatchPath() {
  std::deque<std::string> rest = Components(FPath);
  std::string folder = "/";  // free of links, so its ".." is its lexical parent
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      folder = ParentOf(folder);
      continue;
    }
    if (const TArmResult result = WatchName(folder, name); result != TArmResult::Watched) return result;
    const std::string entry = Join(folder, name);
    struct stat info {};
    if (lstat(entry.c_str(), &info) != 0) {
      // Missing: its folder's watch sees it come. No right to search is beyond any watch.
      if (errno == ENOENT) return TArmResult::Watched;
      return errno == ENOTDIR ? TArmResult::TryAgain : TArmResult::Impossible;
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > MostLinks) return TArmResult::Impossible;
      std::array<char, PATH_MAX> target{};
      const ssize_t length = readlink(entry.c_str(), target.data(), target.size());
      if (length <= 0 || static_cast<size_t>(length) >= target.size()) return TArmResult::TryAgain;
      const std::string targetPath(target.data(), static_cast<size_t>(length));
      std::deque<std::string> targetComponents = Components(targetPath);
      rest.insert(rest.begin(), targetComponents.begin(), targetComponents.end());
      if (targetPath[0] == '/') folder = "/";
      continue;
    }
    if (rest.empty()) return WatchFile(entry);
    // Something other than a folder on the way: the lookup fails there until its name changes.
    if (!S_ISDIR(info.st_mode)) return TArmResult::Watched;
    folder = entry;
  }
  return TArmResult::Watched;
}

TPathChangeWatch::TArmResult TPathChangeWatch::WatchName(const std::string& folder, const std::string& name) {
  const int watch = inotify_add_watch(FInotify, folder.c_str(), FolderEvents);
  if (watch < 0) return errno == ENOENT || errno == ENOTDIR ? TArmResult::TryAgain : TArmResult::Impossible;
  TWatchedNames& names = FWatches[watch];
  if (names.Names.empty() && IsRemoteFileSystem(folder)) return TArmResult::Impossible;
  names.Names.push_back(name);
  return TArmResult::Watched;
}

TPathChangeWatch::TArmResult TPathChangeWatch::WatchFile(const std::string& file) {
  const int watch = inotify_add_watch(FInotify, file.c_str(), FileEvents);
  if (watch < 0) return errno == ENOENT ? TArmResult::TryAgain : TArmResult::Impossible;
  FWatches[watch].EveryEvent = true;
  return TArmResult::Watched;
}

// Reads what is queued; true when an event touches the path. Events about other names in the
// watched folders are passed over.
bool TPathChangeWatch::ReadEvents() {
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t length = read(FInotify, buffer.data(), buffer.size());
    if (length < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    if (length == 0) return true;
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0 || event->len == 0) return true;
      const auto watched = FWatches.find(event->wd);
      if (watched == FWatches.end()) continue;
      if (watched->second.EveryEvent) return true;
      const std::vector<std::string>& names = watched->second.Names;
      if (std::find(names.begin(), names.end(), std::string_view(event->name)) != names.end()) return true;
    }
  }
}

}  // namespace lexovar
