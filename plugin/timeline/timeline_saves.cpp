// The plug-in's timeline: opened after the stores are loaded, a companion of every store save.
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/timeline/timeline_file.h"

namespace lexovar {

namespace {

void ReportTimelineFailure(std::u16string_view what, const std::string& path, const char* reason) {
  ReportErrorQuietly(FormatText(u"%s \"%s\": %s", {what, Utf8ToUtf16Replacing(path), Utf8ToUtf16Replacing(reason)}));
}

class TTimelineSaves : public TStoreSaveCompanion {
 public:
  explicit TTimelineSaves(std::string pluginFolder)
      : FPluginFolder(std::move(pluginFolder)), FPath(BaseFolder(FPluginFolder) + std::string(TimelineFileName)) {}

  // The file is opened when first needed: a run that saves nothing and asks nothing leaves the
  // profile's folder as it was. With `create` false (a query), a missing file is not begun, and
  // the profile's lock, which a save holds already, is taken while the file is opened: another
  // program's save in progress is no save cut short.
  TTimelineFile* File(bool create) {
    if (FFile != nullptr || FFailed || (!create && !FileExists(FPath))) return FFile.get();
    const std::optional<TFileLock> lock = create ? std::nullopt : LockProfile(BaseFolder(FPluginFolder));
    try {
      OpenFile();
    } catch (const ETimelineError& error) {
      ReportTimelineFailure(u"Unable to open the timeline", FPath, error.what());
      FOpenProblem = error.what();
      // A file that is busy or cannot be written now is tried again at the next save.
      if (!error.Damaged) return nullptr;
      SetAside();
      try {
        OpenFile();
      } catch (const ETimelineError& again) {
        ReportTimelineFailure(u"Unable to begin a new timeline", FPath, again.what());
        FOpenProblem = again.what();
        FFile.reset();
        FFailed = true;
      }
    }
    return FFile.get();
  }

  TTimelineFile* FileToRead() {
    if (TTimelineFile* file = File(false)) return file;
    if (!FileExists(FPath) && !FFailed) return nullptr;
    throw ETimelineError("Unable to open the timeline \"" + FPath + "\": " + FOpenProblem, false);
  }

  void BeforeReplace(const std::vector<TSavedAccountFile>& files) override {
    if (files.empty() || File(true) == nullptr) return;
    try {
      // What is staged now, under the lock, is what a save cut short left (another program's
      // too): finished, not dropped.
      FinishCutSave();
      PendingTimeline().TakeFromSources();
      FFile->Stage(PendingTimeline(), files);
      FStaged = true;
    } catch (const std::exception& error) {
      // The store files are written whatever becomes of the timeline.
      ReportTimelineFailure(u"Unable to write the timeline", FPath, error.what());
      FStaged = false;
    }
  }

  void AfterReplace(const std::vector<TSavedAccountFile>& files) override {
    if (FFile != nullptr && FStaged) {
      try {
        FFile->Merge(files);
      } catch (const std::exception& error) {
        ReportTimelineFailure(u"Unable to write the timeline", FPath, error.what());
      }
    }
    FStaged = false;
    // What the timeline could not take (a file not written, a failed transaction) stays counted
    // in the stores, undated: kept for the next save it would be dated twice in `_total`.
    PendingTimeline().Clear();
  }

 private:
  // The file is in use only once a save it holds cut short is finished.
  void OpenFile() {
    FFile = std::make_unique<TTimelineFile>(FPath);
    try {
      FinishCutSave();
    } catch (...) {
      FFile.reset();
      throw;
    }
  }

  void FinishCutSave() {
    FFile->FinishCutSave([this](uint8_t protocol, std::u16string_view key) -> std::optional<uint64_t> {
      try {
        return StoreFileDigest(ReadWholeFile(ProtocolFolder(FPluginFolder, protocol) + StoreFileName(key)));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    });
  }

  // A damaged timeline is kept for whoever wants to look at it; the counts it dated are undated.
  void SetAside() {
    FFile.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const std::string from = FPath + suffix;
      if (FileExists(from)) std::rename(from.c_str(), (FPath + ".damaged" + suffix).c_str());
    }
  }

  std::string FPluginFolder;
  std::string FPath;
  std::unique_ptr<TTimelineFile> FFile;
  bool FStaged = false;
  bool FFailed = false;
  std::string FOpenProblem;  // why the file could not be opened last
};

std::unique_ptr<TTimelineSaves>& OpenSaves() {
  static std::unique_ptr<TTimelineSaves> saves;
  return saves;
}

}  // namespace

void OpenTimeline(const std::string& pluginFolder) {
  CloseTimeline();
  OpenSaves() = std::make_unique<TTimelineSaves>(pluginFolder);
  SetStoreSaveCompanion(OpenSaves().get());
  PendingTimeline().SetNoting(true);
}

void CloseTimeline() {
  SetStoreSaveCompanion(nullptr);
  OpenSaves().reset();
  PendingTimeline().Clear();
  PendingTimeline().SetNoting(false);
}

const TTimelineFile* OpenedTimeline() { return OpenSaves() ? OpenSaves()->File(false) : nullptr; }

const TTimelineFile* ReadableTimeline() { return OpenSaves() ? OpenSaves()->FileToRead() : nullptr; }

}  // namespace lexovar
