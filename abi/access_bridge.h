// What the platform and a desktop accessibility bridge share: the bridge is
// a shared object ("libombrix_atspi.so" beside the program) that the
// platform loads when accessibility is asked for. Its one entry function
// gets the host's calls and gives the bridge's; the tree travels as the
// JSON text of the accessibility channel.
#pragma once
#include <cstddef>
#include <cstdint>

namespace accessabi {

struct Host {
  // A screen reader's request (action 1 activate, 2 focus, 3 set the value,
  // a UTF-8 text); 0 when the queue was full. Any thread.
  int (*postRequest)(uint32_t node, uint8_t action, const char* value);
};

struct Bridge {
  // The newest tree; on the program's main thread, the bridge copies it.
  void (*tree)(const char* text, std::size_t length, uint32_t seq);
  void (*close)();  // at the program's end
};

// The entry function's name and type: nullptr when the bridge cannot start
// (no accessibility bus).
inline constexpr char kEntryName[] = "ombrix_access_bridge";
using Entry = const Bridge* (*)(const Host* host);

inline constexpr char kBridgeFile[] = "libombrix_atspi.so";

}  // namespace accessabi
