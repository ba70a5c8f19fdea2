#include "plugin/settings/settings.h"

namespace lexovar {

TSettings TSettings::Defaults() {
  TSettings settings;
  settings.Bool1 = true;
  settings.Bool4 = true;
  settings.Bool10 = true;
  settings.Param1 = 100;
  settings.Param3 = 3;
  settings.Param4 = 10;
  return settings;
}

}  // namespace lexovar
