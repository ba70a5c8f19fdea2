// Loading libraries by path and binding their exports.
#include "platform/dynamic_library.h"

#include <filesystem>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// The build-folder macro is joined directly to the file name, so it must end with a separator.
const std::string DecoderPath = std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "ysv.so";

TEST(DynamicLibrary, LoadsBindsAndReleases) {
  DynamicLibrary library;
  ASSERT_TRUE(library.Load(DecoderPath)) << dlerror();
  using Decoder = const char16_t* (*)(const char*);
  // Symbol returns an untyped address, which is cast to the export's function type before it is
  // called.
  auto decode = reinterpret_cast<Decoder>(library.Symbol("YSVDecode11"));
  ASSERT_NE(decode, nullptr);
  EXPECT_EQ(std::u16string(decode("\x9D\x9B\x99")), u"abc ");
  EXPECT_EQ(library.Symbol("NoSuchExport"), nullptr);

  // After the move only the new object owns the handle, and the old one reports it is not loaded.
  DynamicLibrary moved(std::move(library));
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_TRUE(moved.IsLoaded());
  // Once released, the library's symbols are no longer found.
  moved.Release();
  EXPECT_FALSE(moved.IsLoaded());
  EXPECT_EQ(moved.Symbol("YSVDecode11"), nullptr);
}

TEST(DynamicLibrary, MissingLibraryIsNotLoaded) {
  DynamicLibrary library;
  EXPECT_FALSE(library.Load(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "missing.so"));
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.Symbol("YSVDecode11"), nullptr);
}

TEST(DynamicLibrary, ModuleFileNameFromTheHandleOrFromAnAddress) {
  // The library is opened with dlopen directly, so ModuleFileName is tested on a raw handle that
  // DynamicLibrary does not manage.
  void* handle = dlopen(DecoderPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  // ModuleFileName is expected to give the resolved path, so the comparison uses the canonical
  // form.
  const std::string canonical = std::filesystem::canonical(DecoderPath).string();
  const void* export11 = dlsym(handle, "YSVDecode11");
  int notAHandle = 0;

  EXPECT_EQ(ModuleFileName(handle, nullptr), canonical);
  // When the first argument is no module handle, the address of an export still identifies the
  // library.
  EXPECT_EQ(ModuleFileName(&notAHandle, export11), canonical);
  EXPECT_EQ(ModuleFileName(nullptr, export11), canonical);
  // With neither a handle nor an address, there is no module, and the name is empty.
  EXPECT_EQ(ModuleFileName(nullptr, nullptr), "");
  dlclose(handle);
}

}  // namespace
}  // namespace lexovar
