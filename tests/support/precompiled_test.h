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

// No Qt header: its keywords (signals, slots, emit) would become macros in every test file.
