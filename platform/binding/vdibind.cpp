// Binding of a video driver image: the image is checked as vdicheck.h says
// (descriptor, the file's checksum, the module's structure), the embedded
// module is written to an anonymous memory file and loaded from there with
// dlopen (no file on disk), and its entry function is handed the platform's
// services.
// In a web page the module is WebAssembly, handed to the page's module
// loader from the image's bytes.
#include "platform/binding/vdibind.h"

#include <dlfcn.h>
#include <fcntl.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <link.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/binding/vdicheck.h"
#include "platform/machine/clipboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/intr.h"
#include "platform/machine/textentry.h"
#include "platform/runtime/env.h"
#include "platform/session/script.h"

namespace plat {

namespace {

struct Binding {
  uint8_t* image;
  void* handle;
  int fd;  // kept open while loaded, so no later module can reuse its /proc name
  vdi::EntryFn entry;
};

constexpr int kMaxBindings = 4;
Binding Bindings[kMaxBindings];
Binding* SnapshotBinding = nullptr;  // the most recently bound driver takes snapshots
PollHook ModulePollHook = nullptr;   // the poll hook last set by a module
char DlReason[256];

// ---- services handed to the module -----------------------------------------

void SvcFarCall(uint32_t token) { CallFar(token); }
void SvcSetPollHook(void (*hook)(void* ctx, uint32_t waitMs), void* ctx) {
  ModulePollHook = hook;
  SetPollHook(hook, ctx);
}
bool SvcPostHostKey(uint16_t key, uint8_t mods) {
  return PostHostKey(static_cast<HostKey>(key), mods);
}
void SvcPostTypedChar(uint8_t c) { PostTypedChar(c); }
void SvcSetShiftFlags(uint8_t f) { SetShiftFlags(f); }
void SvcPostMouseMotion(int16_t dx, int16_t dy) { PostMouseMotion(dx, dy); }
void SvcPostMouseButtons(uint8_t b) { PostMouseButtons(b); }
void SvcPostUserBreak() { PostUserBreak(); }

const char* SvcProgramName() {
  static std::string name;
  const std::string path = ProgramPath();
  const size_t slash = path.find_last_of('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.c_str();
}

const char* SvcGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }
void SvcSetClipboardWriter(void (*writer)(const char* utf8)) { SetClipboardWriter(writer); }

const vdi::HostServices Services = {
    vdi::kHostServicesVersion,
    SvcFarCall,
    SvcSetPollHook,
    SvcPostHostKey,
    SvcPostTypedChar,
    SvcSetShiftFlags,
    SvcPostMouseMotion,
    SvcPostMouseButtons,
    SvcPostUserBreak,
    SvcProgramName,
    SvcGetEnv,
    SvcSetClipboardWriter,
    TextEntryTaps,
};

bool Snapshot(const char* hostPath) {
  if (!SnapshotBinding) return false;
  const intptr_t args[1] = {reinterpret_cast<intptr_t>(hostPath)};
  return SnapshotBinding->entry(SnapshotBinding->image, vdi::kSnapshot, args) == 0;
}

vdi::EntryFn Fail(const char** reason, const char* why) {
  if (reason) *reason = why;
  return nullptr;
}
void* NoModule(const char** reason, const char* why) {
  Fail(reason, why);
  return nullptr;
}

#ifndef __EMSCRIPTEN__
// ---- a name of its own for each module ---------------------------------------------

constexpr int kMaxSkippedNames = 8;

// Whether the loader already holds a module under this memory file's
// /proc/self/fd name. A module that asked never to be unloaded stays after
// its unbinding, under the name of a descriptor that is closed by now; a
// dlopen of the reused name would hand back that old module.
bool NameTaken(int fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  void* old = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!old) return false;
  dlclose(old);
  return true;
}

// The memory file under a descriptor number whose name no loaded module has:
// taken numbers stay held (as copies) while a fresh one is drawn, so each
// draw gives a new number. -1 when none is found.
int FreshName(int fd) {
  int held[kMaxSkippedNames];
  int n = 0;
  while (fd >= 0 && NameTaken(fd)) {
    if (n == kMaxSkippedNames) {
      close(fd);
      fd = -1;
      break;
    }
    held[n++] = fd;
    fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  for (int i = 0; i < n; ++i) close(held[i]);
  return fd;
}

// The module's bytes in a fresh memory file; -1 when that fails.
int WriteModule(const uint8_t* p, uint32_t size) {
  const int fd = memfd_create("ombrix-vdi", MFD_CLOEXEC);
  if (fd < 0) return -1;
  for (uint32_t left = size; left > 0;) {
    const ssize_t n = write(fd, p, left);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    p += n;
    left -= static_cast<uint32_t>(n);
  }
  return FreshName(fd);
}

// The entry function of the module just loaded, nullptr unless it is the one
// the checks found in this image's module (at its place in the module's memory).
vdi::EntryFn EntryOf(void* handle, uint64_t entryAddress) {
  void* entry = dlsym(handle, vdi::kEntrySymbol);
  link_map* map = nullptr;
  if (!entry || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  if (reinterpret_cast<uintptr_t>(entry) != map->l_addr + entryAddress) return nullptr;
  return reinterpret_cast<vdi::EntryFn>(entry);
}

// The module's bytes loaded: its handle, its memory file in fd; nullptr with
// the reason when it does not load.
void* LoadModule(const uint8_t* bytes, uint32_t size, uint64_t entryAddress, int& fd,
                 vdi::EntryFn& entry, const char** reason) {
  fd = WriteModule(bytes, size);
  if (fd < 0) return NoModule(reason, "no memory file of its own for the driver module");
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  dlerror();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    std::snprintf(DlReason, sizeof DlReason, "driver module does not load: %s", err ? err : "?");
    close(fd);
    return NoModule(reason, DlReason);
  }
  entry = EntryOf(handle, entryAddress);
  if (!entry) {
    dlclose(handle);
    close(fd);
    return NoModule(reason, "the loaded module is not this image's driver module");
  }
  return handle;
}
#else
// The module's bytes handed to the page's module loader as they are, in the
// calling thread (the program's worker): it compiles and instantiates them
// against the program's memory and exports, and the entry function gets a
// slot of the worker's function table. Loaded this way rather than by dlopen
// of a file, no other thread of the page tries to load the module as well
// (none calls a driver). The loader keeps what it loaded; the handle is the
// entry's slot, and fd stays -1.
// The loader takes the module's memory from malloc as it is, but the module
// needs it cleared: its start function initialises its data only while the
// flag after that data reads 0 (at 2 it skips the data and its function
// pointers, at 1 it waits for ever). Heap left over from earlier use holds
// anything, so the memory is taken cleared while the module loads.
void* LoadModule(const uint8_t* bytes, uint32_t size, uint64_t, int& fd, vdi::EntryFn& entry,
                 const char** reason) {
  fd = -1;
  const int slot = EM_ASM_INT(
      {
        var uncleared = getMemory;
        getMemory = function(n) {
          var at = uncleared(n);
          HEAPU8.fill(0, at, at + n);
          return at;
        };
        try {
          var exports = loadWebAssemblyModule(HEAPU8.slice($0, $0 + $1),
                                              {loadAsync : false, global : false, nodelete : true});
          var entry = exports[UTF8ToString($2)];
          if (!entry) return -1;
          return addFunction(entry, 'iiii');
        } catch (e) {
          stringToUTF8(String(e), $3, $4);
          return 0;
        } finally {
          getMemory = uncleared;
        }
      },
      bytes, size, vdi::kEntrySymbol, DlReason, sizeof DlReason);
  if (slot < 0) return NoModule(reason, "the loaded module is not this image's driver module");
  if (slot == 0) {
    const std::string why = DlReason;
    std::snprintf(DlReason, sizeof DlReason, "driver module does not load: %s", why.c_str());
    return NoModule(reason, DlReason);
  }
  entry = reinterpret_cast<vdi::EntryFn>(static_cast<uintptr_t>(slot));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(slot));
}
#endif

}  // namespace

vdi::EntryFn BindVideoDriver(const uint8_t* header, uint8_t* image, uint32_t size,
                             const char** reason) {
  static DriverCheck check;  // its reason outlives the call
  if (!CheckDriverImage(header, image, size, check)) return Fail(reason, check.reason);
  // A block at the address of a bound image means that image is gone (its
  // memory was taken again): its module goes first.
  UnbindVideoDriver(image);
  Binding* slot = nullptr;
  for (Binding& b : Bindings)
    if (!b.handle && !slot) slot = &b;
  if (!slot) return Fail(reason, "too many driver images bound");

  vdi::Descriptor d;
  std::memcpy(&d, image, sizeof d);
  int fd = -1;
  vdi::EntryFn entry = nullptr;
  void* handle =
      LoadModule(image + d.moduleOffset, d.moduleSize, check.entryAddress, fd, entry, reason);
  if (!handle) return nullptr;
  *slot = {image, handle, fd, entry};
  const intptr_t args[1] = {reinterpret_cast<intptr_t>(&Services)};
  entry(image, vdi::kHostAttach, args);
  SnapshotBinding = slot;
  SetSnapshotHook(Snapshot);
  if (reason) *reason = nullptr;
  return entry;
}

void UnbindVideoDriver(uint8_t* image) {
  for (Binding& b : Bindings) {
    if (!b.handle || b.image != image) continue;
    // A poll hook of this module must not outlive it.
    Dl_info hookInfo, entryInfo;
    if (ModulePollHook && dladdr(reinterpret_cast<void*>(ModulePollHook), &hookInfo) &&
        dladdr(reinterpret_cast<void*>(b.entry), &entryInfo) &&
        hookInfo.dli_fbase == entryInfo.dli_fbase) {
      SetPollHook(nullptr, nullptr);
      ModulePollHook = nullptr;
    }
    // Nor its clipboard writer.
    Dl_info writerInfo;
    if (const ClipboardWriter w = CurrentClipboardWriter();
        w && dladdr(reinterpret_cast<void*>(w), &writerInfo) &&
        dladdr(reinterpret_cast<void*>(b.entry), &entryInfo) &&
        writerInfo.dli_fbase == entryInfo.dli_fbase)
      SetClipboardWriter(nullptr);
#ifndef __EMSCRIPTEN__
    dlclose(b.handle);
    close(b.fd);
#endif
    const bool wasSnapshot = SnapshotBinding == &b;
    b = {};
    if (wasSnapshot) {
      SnapshotBinding = nullptr;
      for (Binding& o : Bindings)
        if (o.handle) SnapshotBinding = &o;
      SetSnapshotHook(SnapshotBinding ? Snapshot : nullptr);
    }
    return;
  }
}

}  // namespace plat
