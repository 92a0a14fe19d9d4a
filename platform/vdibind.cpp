// Binding of a video driver image: the descriptor is checked against the
// image's bounds, the embedded module is written to an anonymous memory file
// and loaded from there with dlopen (no file on disk), and its entry function
// is handed the platform's services. Bad bytes give a reason, never a crash.
#include "platform/vdibind.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/hostinput.h"
#include "platform/intr.h"
#include "platform/script.h"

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

const vdi::HostServices Services = {
    1,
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
};

bool Snapshot(const char* hostPath) {
  if (!SnapshotBinding) return false;
  const intptr_t args[1] = {reinterpret_cast<intptr_t>(hostPath)};
  return SnapshotBinding->entry(SnapshotBinding->image, vdi::kSnapshot, args) == 0;
}

// ---- checking the descriptor ------------------------------------------------

bool Inside(uint32_t offset, uint32_t length, uint32_t size) {
  return offset >= vdi::kImageHeaderSize && uint64_t{offset} + length <= size;
}

const char* CheckModule(const uint8_t* m, uint32_t size) {
  if (size < sizeof(Elf64_Ehdr)) return "driver module missing or too short";
  Elf64_Ehdr h;
  std::memcpy(&h, m, sizeof h);
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return "driver module is no shared object";
  if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != ELFDATA2LSB || h.e_type != ET_DYN)
    return "driver module is no 64-bit shared object";
#if defined(__x86_64__)
  if (h.e_machine != EM_X86_64) return "driver module is for another processor";
#endif
  if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 ||
      h.e_phoff + uint64_t{h.e_phnum} * h.e_phentsize > size)
    return "driver module is damaged";
  // Every segment the loader maps must lie in the module's bytes: a mapping
  // beyond the end of the memory file would fault when touched.
  bool loadable = false;
  for (uint16_t i = 0; i < h.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, m + h.e_phoff + uint64_t{i} * sizeof ph, sizeof ph);
    if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC) continue;
    if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset || ph.p_filesz > ph.p_memsz)
      return "driver module is damaged";
    loadable = loadable || ph.p_type == PT_LOAD;
  }
  if (!loadable) return "driver module is damaged";
  return nullptr;
}

const char* CheckDescriptor(const uint8_t* image, uint32_t size) {
  if (!image || size < vdi::kImageHeaderSize) return "driver image too short";
  vdi::Descriptor d;
  std::memcpy(&d, image, sizeof d);
  if (std::memcmp(d.signature, vdi::kSignature, sizeof d.signature) != 0)
    return "driver image has no descriptor";
  if (d.bindVersion != vdi::kBindVersion) return "driver image of another binding version";
  if (d.moduleSize == 0) return "driver module missing";
  if (!Inside(d.moduleOffset, d.moduleSize, size)) return "driver module lies outside the image";
  if (d.fontSize < sizeof(vdi::FontHeader) || !Inside(d.fontOffset, d.fontSize, size))
    return "built-in font lies outside the image";
  if (uint64_t{d.fontOffset} < uint64_t{d.moduleOffset} + d.moduleSize &&
      uint64_t{d.moduleOffset} < uint64_t{d.fontOffset} + d.fontSize)
    return "built-in font overlaps the driver module";
  vdi::FontHeader f;
  std::memcpy(&f, image + d.fontOffset, sizeof f);
  if (f.width < 1 || f.width > 8 || f.height < 1 || f.height > 32 || f.count < 1 || f.count > 256 ||
      sizeof f + uint32_t{f.count} * f.height > d.fontSize)
    return "built-in font is damaged";
  if (d.maxX < 1 || d.maxX > 4095 || d.maxY < 1 || d.maxY > 4095 || d.maxColor < 1 ||
      d.maxColor > 255 || d.charWidth < 1 || d.charWidth > 8 || d.charHeight < 1 ||
      d.charHeight > 32)
    return "driver parameters out of range";
  if (std::memchr(d.name, 0, sizeof d.name) == nullptr) return "driver name not terminated";
  return CheckModule(image + d.moduleOffset, d.moduleSize);
}

vdi::EntryFn Fail(const char** reason, const char* why) {
  if (reason) *reason = why;
  return nullptr;
}

}  // namespace

vdi::EntryFn BindVideoDriver(uint8_t* image, uint32_t size, const char** reason) {
  if (const char* why = CheckDescriptor(image, size)) return Fail(reason, why);
  // A block at the address of a bound image means that image is gone (its
  // memory was taken again): its module goes first.
  UnbindVideoDriver(image);
  Binding* slot = nullptr;
  for (Binding& b : Bindings)
    if (!b.handle && !slot) slot = &b;
  if (!slot) return Fail(reason, "too many driver images bound");

  vdi::Descriptor d;
  std::memcpy(&d, image, sizeof d);
  const int fd = memfd_create("ombrix-vdi", MFD_CLOEXEC);
  if (fd < 0) return Fail(reason, "no memory file for the driver module");
  const uint8_t* p = image + d.moduleOffset;
  for (uint32_t left = d.moduleSize; left > 0;) {
    const ssize_t n = write(fd, p, left);
    if (n <= 0) {
      close(fd);
      return Fail(reason, "driver module cannot be written to its memory file");
    }
    p += n;
    left -= static_cast<uint32_t>(n);
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  dlerror();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    std::snprintf(DlReason, sizeof DlReason, "driver module does not load: %s", err ? err : "?");
    close(fd);
    return Fail(reason, DlReason);
  }
  auto entry = reinterpret_cast<vdi::EntryFn>(dlsym(handle, vdi::kEntrySymbol));
  if (!entry) {
    dlclose(handle);
    close(fd);
    return Fail(reason, "driver module has no entry function");
  }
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
    dlclose(b.handle);
    close(b.fd);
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
