// The plug-in's texts in English and Russian, chosen once by the user's locale.
#pragma once

namespace lexovar::purple {

enum class PurpleText {
  Name,
  Summary,
  Description,
  YourWords,
  Statistics,
  Insights,
  Report,
  ProfileFolder,
  CountOtherDevices,
  FrontDoorMissing,
  FrontDoorFailed,
  ProfileUnusable,
  ActionCommandHelp,
};

// The text in the language of the user's messages locale (Russian for ru*, else English).
const char* Text(PurpleText id);

}  // namespace lexovar::purple
