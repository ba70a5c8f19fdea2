#include "plugin/host_api.h"
extern "C" void CreateInfiumPLUGIN(IHostedPlugin** plugin, IQIPPluginService*) { *plugin = nullptr; }
