/* A host written in C from the binary contract alone: it loads the plug-in, runs it, sends one
 * chat message, quits, releases it and unloads it. The plug-in finds no Qt application in this
 * process and must bring its own. An optional second argument names one more message sent right
 * after the load, before the run: 6 (options), 21 (host too old) or 900 (an import without a
 * window, of text histories in the plug-in's own folder). Exit status 0 when every step worked. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  intptr_t Id, Arg1, Arg2, Arg3, Answer, ModuleHandle;
} Message;

typedef struct {
  intptr_t ModuleHandle;
  const uint16_t* ModulePath;
  uint16_t SdkVersionMajor, SdkVersionMinor, VersionMajor, VersionMinor;
  const uint16_t* Title;
  const uint16_t* Author;
} Descriptor;

typedef struct {
  void* Reserved0[2];
  const uint16_t* ProtoName;
  void* Reserved1[2];
  const uint16_t* AccountId;
  const uint16_t* AccountName;
  const uint16_t* MessageText;
} ChatMessage;

struct Plugin;
typedef struct {
  int32_t (*QueryInterface)(struct Plugin*, const void*, void**);
  int32_t (*AddRef)(struct Plugin*);
  int32_t (*Release)(struct Plugin*);
  Descriptor* (*GetDescriptor)(struct Plugin*);
  void (*HandleHostMessage)(struct Plugin*, Message*);
} PluginSlots;
struct Plugin {
  const PluginSlots* Slots;
};

struct Service;
typedef struct {
  int32_t (*QueryInterface)(struct Service*, const void*, void**);
  int32_t (*AddRef)(struct Service*);
  int32_t (*Release)(struct Service*);
  void* (*GetOptionsRecord)(struct Service*, intptr_t);
  void (*SendHostMessage)(struct Service*, Message*);
} ServiceSlots;
struct Service {
  const ServiceSlots* Slots;
  int32_t References;
};

static int32_t ServiceQuery(struct Service* self, const void* iid, void** obj) {
  (void)self;
  (void)iid;
  *obj = NULL;
  return -1;
}
static int32_t ServiceAddRef(struct Service* self) { return ++self->References; }
static int32_t ServiceRelease(struct Service* self) { return --self->References; }
static void* ServiceRecord(struct Service* self, intptr_t handle) {
  (void)self;
  (void)handle;
  return NULL;
}
static void ServiceSend(struct Service* self, Message* message) {
  (void)self;
  message->Answer = 0;
}
static const ServiceSlots TheServiceSlots = {ServiceQuery, ServiceAddRef, ServiceRelease, ServiceRecord, ServiceSend};

static void Send(struct Plugin* plugin, intptr_t id, intptr_t arg1, intptr_t arg2) {
  Message message = {id, arg1, arg2, 0, 0, 0};
  plugin->Slots->HandleHostMessage(plugin, &message);
}

/* The folder of an ASCII path as zero-terminated UTF-16, "/" at its end. */
static void FolderUnits(const char* path, uint16_t* units, size_t capacity) {
  const char* slash = strrchr(path, '/');
  size_t length = slash == NULL ? 0 : (size_t)(slash - path) + 1, i;
  if (length >= capacity) length = 0;
  for (i = 0; i < length; ++i) units[i] = (unsigned char)path[i];
  units[length] = 0;
}

int main(int argc, char** argv) {
  static const uint16_t protocol[] = {'I', 'C', 'Q', 0}, id[] = {'1', 0}, name[] = {'C', 0},
                        text[] = {'f', 'r', 'o', 'm', ' ', 'c', 0};
  struct Service service = {&TheServiceSlots, 0};
  struct Plugin* plugin = NULL;
  static uint16_t folder[4096];
  ChatMessage chat;
  void* library;
  void (*create)(struct Plugin**, struct Service*);
  intptr_t early = 0;
  if (argc != 2 && argc != 3) return 2;
  if (argc == 3) early = atoi(argv[2]);
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return 3;
  *(void**)&create = dlsym(library, "CreateInfiumPLUGIN");
  if (create == NULL) return 4;
  create(&plugin, &service);
  if (plugin == NULL || service.References != 1) return 5;
  plugin->Slots->GetDescriptor(plugin)->ModuleHandle = (intptr_t)library;
  Send(plugin, 1, 0, 0);
  FolderUnits(argv[1], folder, sizeof folder / sizeof folder[0]);
  if (early == 900) Send(plugin, 900, 1, (intptr_t)folder);
  else if (early != 0) Send(plugin, early, 0, 0);
  Send(plugin, 2, 0, 0);
  memset(&chat, 0, sizeof chat);
  chat.ProtoName = protocol;
  chat.AccountId = id;
  chat.AccountName = name;
  chat.MessageText = text;
  Send(plugin, 17, (intptr_t)&chat, 0);
  Send(plugin, 3, 0, 0);
  if (plugin->Slots->Release(plugin) != 0 || service.References != 0) return 6;
  if (dlclose(library) != 0) return 7;
  puts("done");
  return 0;
}
