// The plug-in's only export.
#include "plugin/host_api.h"
#include "plugin/plugin_object.h"
#include "plugin/ui/dialogs.h"

extern "C" LEXOVAR_EXPORT void CreateInfiumPLUGIN(IHostedPlugin** plugin, IQIPPluginService* service) {
  if (plugin == nullptr) return;
  IHostedPlugin* created = nullptr;
  try {
    // Without a service there is no host to serve: the host finds no plug-in.
    if (service != nullptr) created = new lexovar::TQipPlugin(service, lexovar::StandardDialogs());
  } catch (...) {
    // Out of memory: the host finds no plug-in either.
  }
  if (*plugin != nullptr) (*plugin)->Release();
  *plugin = created;
}
