// The plug-in's fourteen settings (and the ones added since) and its pattern list, and their home
// in the host's options record.
#include "plugin/settings/settings.h"

namespace lexovar {

TSettings TSettings::Defaults() {
  TSettings settings;
  settings.AddChatButton = true;
  settings.AutoSave = true;
  settings.OpenChatAccount = true;
  settings.ShowFirstCount = 100;
  settings.ShortWordLength = 3;
  settings.AutoSaveMinutes = 10;
  return settings;
}

}  // namespace lexovar
