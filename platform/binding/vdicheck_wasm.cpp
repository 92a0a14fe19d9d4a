// Checks of a WebAssembly driver module (the web build's drivers), before
// the page's module loader reads it. The loader itself validates the code
// when it compiles the module; what it reads before that, and trusts, is
// checked here: the section layout, the dynamic-linking section that comes
// first (how much memory and how many table slots the module asks for, and
// that it needs no other library), the imports, and the entry function's
// export with its type (i32 image, i32 function, i32 args) -> i32.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "abi/vdi_abi.h"
#include "platform/binding/vdicheck.h"

namespace plat {

namespace {

constexpr uint32_t kMaxMemory = 64u << 20;  // memory a module may ask for
constexpr uint32_t kMaxTable = 65536;       // table slots
constexpr uint32_t kMaxAlign = 16;          // log2 of an alignment
constexpr uint32_t kMaxCount = 65536;       // entries of one section's vector
constexpr uint8_t kI32 = 0x7F;

// A reader over [p, end) that fails once anything reaches past the end.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  uint8_t Byte() {
    if (!ok || p == end) return ok = false, 0;
    return *p++;
  }
  uint32_t Leb() {  // unsigned LEB128 of at most 32 bits
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const uint8_t b = Byte();
      if (!ok || (shift == 28 && (b & 0x70))) return ok = false, 0;
      v |= uint32_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
    return ok = false, 0;
  }
  Reader Take(uint32_t n) {  // the next n bytes as a reader of their own
    if (!ok || static_cast<size_t>(end - p) < n) {
      ok = false;
      return Reader{end, end, false};
    }
    Reader r{p, p + n};
    p += n;
    return r;
  }
  bool Name(const char*& s, uint32_t& n) {
    n = Leb();
    Reader r = Take(n);
    s = reinterpret_cast<const char*>(r.p);
    return ok;
  }
  bool Limits(uint32_t& min) {
    const uint8_t flags = Byte();
    min = Leb();
    if (flags & 1) Leb();
    return ok && flags <= 3;
  }
  bool AtEnd() const { return ok && p == end; }
};

bool Is(const char* s, uint32_t n, const char* want) {
  return n == std::strlen(want) && std::memcmp(s, want, n) == 0;
}

struct Signature {
  std::vector<uint8_t> params, results;
};

bool CheckDylink(Reader r, DriverCheck& out) {
  while (r.ok && r.p != r.end) {
    const uint8_t type = r.Byte();
    Reader sub = r.Take(r.Leb());
    if (!r.ok) break;
    if (type == 1) {  // memory and table
      const uint32_t mem = sub.Leb(), memAlign = sub.Leb(), table = sub.Leb(),
                     tableAlign = sub.Leb();
      if (!sub.ok) break;
      if (mem > kMaxMemory || memAlign > kMaxAlign || table > kMaxTable || tableAlign > kMaxAlign)
        return RefuseDriver(out, "driver module asks for too much memory or too many table slots");
    } else if (type == 2) {  // libraries it needs
      if (sub.Leb() != 0 || !sub.ok)
        return RefuseDriver(out, "driver module needs other libraries");
    }
  }
  if (!r.ok) return RefuseDriver(out, "dynamic-linking section of the driver module is damaged");
  return true;
}

}  // namespace

bool CheckWasmModule(const uint8_t* bytes, uint32_t size, DriverCheck& out) {
  static constexpr uint8_t kHeader[8] = {0, 'a', 's', 'm', 1, 0, 0, 0};
  if (size < sizeof kHeader || std::memcmp(bytes, kHeader, sizeof kHeader) != 0)
    return RefuseDriver(out, "driver module is no WebAssembly module");
  Reader r{bytes + sizeof kHeader, bytes + size};
  std::vector<Signature> types;
  std::vector<uint32_t> functionTypes;  // the module's own functions
  uint32_t importedFunctions = 0;
  bool dylink = false, entryFound = false;
  uint32_t entryIndex = 0;
  uint32_t seen = 0;  // bit per non-custom section id met
  for (bool first = true; r.ok && r.p != r.end; first = false) {
    const uint8_t id = r.Byte();
    Reader s = r.Take(r.Leb());
    if (!r.ok) break;
    if (id == 0) {
      const char* name;
      uint32_t n;
      if (!s.Name(name, n)) break;
      if (Is(name, n, "dylink.0")) {
        if (!first)
          return RefuseDriver(out, "dynamic-linking section of the driver module is not first");
        if (!CheckDylink(s, out)) return false;
        dylink = true;
      }
      continue;
    }
    if (first) return RefuseDriver(out, "driver module has no dynamic-linking section");
    if (id > 12 || (seen & (1u << id)))
      return RefuseDriver(out, "driver module has an unknown or repeated section %u", id);
    seen |= 1u << id;
    if (id == 1 || id == 2 || id == 3 || id == 7) {
      const uint32_t count = s.Leb();
      if (count > kMaxCount)
        return RefuseDriver(out, "section %u of the driver module is too long", id);
      for (uint32_t i = 0; i < count && s.ok; ++i) {
        if (id == 1) {  // types
          Signature sig;
          if (s.Byte() != 0x60)
            return RefuseDriver(out, "type %u of the driver module is damaged", i);
          for (uint32_t k = 0, n = s.Leb(); k < n && s.ok && n <= kMaxCount; ++k)
            sig.params.push_back(s.Byte());
          for (uint32_t k = 0, n = s.Leb(); k < n && s.ok && n <= kMaxCount; ++k)
            sig.results.push_back(s.Byte());
          types.push_back(std::move(sig));
        } else if (id == 2) {  // imports: from the program only
          const char *module, *field;
          uint32_t mn, fn, min;
          s.Name(module, mn);
          s.Name(field, fn);
          if (s.ok && !Is(module, mn, "env") && !Is(module, mn, "GOT.mem") &&
              !Is(module, mn, "GOT.func"))
            return RefuseDriver(out, "driver module imports from a module other than the program");
          switch (s.Byte()) {
            case 0:
              if (s.Leb() >= types.size())
                return RefuseDriver(out, "import %u of the driver module has no type", i);
              ++importedFunctions;
              break;
            case 1:
              s.Byte();
              if (!s.Limits(min) || min > kMaxTable)
                return RefuseDriver(out, "the driver module's table import is damaged");
              break;
            case 2:
              if (!s.Limits(min))
                return RefuseDriver(out, "the driver module's memory import is damaged");
              break;
            case 3:
              s.Byte();
              s.Byte();
              break;
            default:
              return RefuseDriver(out, "import %u of the driver module is of an unknown kind", i);
          }
        } else if (id == 3) {  // the module's functions: their types
          const uint32_t t = s.Leb();
          if (s.ok && t >= types.size())
            return RefuseDriver(out, "function %u of the driver module has no type", i);
          functionTypes.push_back(t);
        } else {  // exports
          const char* name;
          uint32_t n;
          s.Name(name, n);
          const uint8_t kind = s.Byte();
          const uint32_t index = s.Leb();
          if (s.ok && kind == 0 && Is(name, n, vdi::kEntrySymbol)) {
            entryFound = true;
            entryIndex = index;
          }
        }
      }
      if (!s.AtEnd()) return RefuseDriver(out, "section %u of the driver module is damaged", id);
    }
  }
  if (!r.ok) return RefuseDriver(out, "sections of the driver module reach beyond its end");
  if (!dylink) return RefuseDriver(out, "driver module has no dynamic-linking section");
  if (!entryFound) return RefuseDriver(out, "driver module does not export %s", vdi::kEntrySymbol);
  if (entryIndex < importedFunctions || entryIndex - importedFunctions >= functionTypes.size())
    return RefuseDriver(out, "%s is no function of the driver module", vdi::kEntrySymbol);
  const Signature& sig = types[functionTypes[entryIndex - importedFunctions]];
  if (sig.params != std::vector<uint8_t>{kI32, kI32, kI32} ||
      sig.results != std::vector<uint8_t>{kI32})
    return RefuseDriver(out, "%s of the driver module has the wrong type", vdi::kEntrySymbol);
  out.entryAddress = entryIndex;
  return true;
}

}  // namespace plat
