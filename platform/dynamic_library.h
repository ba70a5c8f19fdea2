// Loading a library by path and binding its exports by name.
#pragma once

#include <string>

namespace lexovar {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // False (and not loaded) when the library cannot be loaded.
  bool Load(const std::string& path);
  bool IsLoaded() const { return FHandle != nullptr; }
  // The export's address, or null when the library lacks it (or is not loaded).
  void* Symbol(const char* name) const;
  void Release();

 private:
  void* FHandle = nullptr;
};

// The full file name of the loaded module whose dlopen handle is `moduleHandle`; when that is
// not a handle the name of the module holding `addressInModule`. Empty when neither is known.
std::string ModuleFileName(void* moduleHandle, const void* addressInModule);

}  // namespace lexovar
