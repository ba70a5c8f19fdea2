// The plug-in object created inside the test, so that widget tests reach its windows directly.
#include "tests/ui/plugin_in_process.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include <QCoreApplication>
#include <QEvent>


namespace lexovar::test {

// The plug-in object finds its folder from its module handle; a copy of the decoder library
// stands in for the plug-in file, so the folder is a temporary one.
TPluginInProcess::TPluginInProcess() {
  for (const char* name : {"Translations.ini", "ysv.so"})
    std::filesystem::copy_file(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + name, Folder() + name);
  FModule = dlopen((Folder() + "ysv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FModule == nullptr) throw std::runtime_error(dlerror());
  FPlugin = new TQipPlugin(&FService, FDialogs);
  FPlugin->GetDescriptor()->ModuleHandle = reinterpret_cast<intptr_t>(FModule);
  Send(HostMessageId::Loaded);
}

TPluginInProcess::~TPluginInProcess() {
  QuitAndRelease();
  dlclose(FModule);
}

void TPluginInProcess::QuitAndRelease() {
  if (FPlugin == nullptr) return;
  Send(HostMessageId::Quit);
  FPlugin->Release();
  FPlugin = nullptr;
}

THostMessage TPluginInProcess::Send(intptr_t id, intptr_t arg1, intptr_t arg2, intptr_t arg3, intptr_t answer) {
  THostMessage msg{id, arg1, arg2, arg3, answer, 0};
  FPlugin->HandleHostMessage(&msg);
  return msg;
}

void DeleteReleasedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace lexovar::test
