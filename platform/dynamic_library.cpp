// Loading a library by path and binding its exports by name.
#include "platform/dynamic_library.h"

#include <climits>
#include <cstdlib>
#include <utility>

#include <dlfcn.h>
#include <link.h>

namespace lexovar {

DynamicLibrary::~DynamicLibrary() { Release(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Release();
    FHandle = std::exchange(other.FHandle, nullptr);
  }
  return *this;
}

bool DynamicLibrary::Load(const std::string& path) {
  Release();
  FHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return FHandle != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const { return FHandle == nullptr ? nullptr : ::dlsym(FHandle, name); }

void DynamicLibrary::Release() {
  if (FHandle != nullptr) ::dlclose(std::exchange(FHandle, nullptr));
}

namespace {

std::string CanonicalPath(const char* name) {
  if (name == nullptr || *name == '\0') return {};
  char resolved[PATH_MAX];
  return ::realpath(name, resolved) != nullptr ? std::string(resolved) : std::string();
}

// The loaded module whose handle this is. A dlopen handle is a link map entry of the process;
// looking it up in the list, rather than asking the loader about an unknown pointer, keeps a
// host's wrong handle from crashing us.
const char* NameOfHandle(void* moduleHandle) {
  if (moduleHandle == nullptr) return nullptr;
  void* program = ::dlopen(nullptr, RTLD_NOW);
  link_map* map = nullptr;
  if (program == nullptr || ::dlinfo(program, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
  for (; map != nullptr; map = map->l_next) {
    if (static_cast<void*>(map) == moduleHandle) break;
  }
  if (program != nullptr) ::dlclose(program);
  return map == nullptr ? nullptr : map->l_name;
}

const char* NameOfAddress(const void* addressInModule) {
  Dl_info info;
  if (addressInModule == nullptr || ::dladdr(addressInModule, &info) == 0) return nullptr;
  return info.dli_fname;
}

}  // namespace

std::string ModuleFileName(void* moduleHandle, const void* addressInModule) {
  std::string name = CanonicalPath(NameOfHandle(moduleHandle));
  return name.empty() ? CanonicalPath(NameOfAddress(addressInModule)) : name;
}

}  // namespace lexovar
