// The headers nearly every test program includes, parsed once for all of them (see the CMake file).
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmake/precompiled_qt_widgets.h"
