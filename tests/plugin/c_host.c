/* A host written in C from the binary contract alone: it loads the plug-in, runs it, sends one
 * chat message, quits, releases it and unloads it. The plug-in finds no Qt application in this
 * process and must bring its own. Exit status 0 when every step worked. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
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

static void Send(struct Plugin* plugin, intptr_t id, intptr_t arg1) {
  Message message = {id, arg1, 0, 0, 0, 0};
  plugin->Slots->HandleHostMessage(plugin, &message);
}

int main(int argc, char** argv) {
  static const uint16_t protocol[] = {'I', 'C', 'Q', 0}, id[] = {'1', 0}, name[] = {'C', 0},
                        text[] = {'f', 'r', 'o', 'm', ' ', 'c', 0};
  struct Service service = {&TheServiceSlots, 0};
  struct Plugin* plugin = NULL;
  ChatMessage chat;
  void* library;
  void (*create)(struct Plugin**, struct Service*);
  if (argc != 2) return 2;
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return 3;
  *(void**)&create = dlsym(library, "CreateInfiumPLUGIN");
  if (create == NULL) return 4;
  create(&plugin, &service);
  if (plugin == NULL || service.References != 1) return 5;
  plugin->Slots->GetDescriptor(plugin)->ModuleHandle = (intptr_t)library;
  Send(plugin, 1, 0);
  Send(plugin, 2, 0);
  memset(&chat, 0, sizeof chat);
  chat.ProtoName = protocol;
  chat.AccountId = id;
  chat.AccountName = name;
  chat.MessageText = text;
  Send(plugin, 17, (intptr_t)&chat);
  Send(plugin, 3, 0);
  if (plugin->Slots->Release(plugin) != 0 || service.References != 0) return 6;
  if (dlclose(library) != 0) return 7;
  puts("done");
  return 0;
}
