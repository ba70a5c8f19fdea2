// The front door's own texts in the host's two languages.
#pragma once

#include <QString>

#include "host/host_texts.h"

namespace lexovar::frontdoor {

using host::HostLanguage;

// Each value is the position of its pair in the table of front_door_texts.cpp, so the order here
// and there must match; Count is the number of texts, names no text and must not be passed to
// Text.
enum class FrontText {
  Title, AllAccounts, Account, WordsWritten, DistinctWords, LastChange, NotSavedYet, Search, Statistics, Insights,
  Report, Export, ImportFile, ImportFolder, Import, OpenMessenger, Figures, FigureOnce,
  FigureTtr, FigureGuiraud, FigureHerdan, FigureYule, FigureHonore, FirstRunGuide, NotImportable, ImportRunning,
  ChooseImportFile, ChooseImportFolder, ImportFileFilter, MessengerMissing, DropHint, PluginMissing,
  Count
};

QString Text(HostLanguage language, FrontText id);

}  // namespace lexovar::frontdoor
