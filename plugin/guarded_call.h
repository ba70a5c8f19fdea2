// Nothing may leave the plug-in into the host or into Qt's event loop: a failure there would end
// the host's process. Entry points run their work through GuardedCall, which logs what escaped.
#pragma once

#include <exception>
#include <string_view>

#include "plugin/common/error_log.h"

namespace lexovar {

template <typename Action>
void GuardedCall(Action&& action) noexcept {
  try {
    action();
  } catch (const std::exception& error) {
    ReportErrorQuietly(std::string_view(error.what()));
  } catch (...) {
    ReportErrorQuietly(std::string_view("Unknown error"));
  }
}

}  // namespace lexovar
