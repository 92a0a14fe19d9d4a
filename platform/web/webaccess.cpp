// The page's side of the accessibility channel: the page reads the newest
// tree and posts a screen reader's requests through these exports. They run
// on the page's thread while the program runs in its worker; the channel's
// lock keeps them apart. Only in a web build.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/session/access.h"

extern "C" {

// The sequence number of the newest tree, 0 while none was published.
EMSCRIPTEN_KEEPALIVE uint32_t ombrix_access_seq() {
  std::string text;
  return plat::AccessCurrent(text);
}

// The newest tree as a UTF-8 text with its end byte, in a block the page frees (free).
EMSCRIPTEN_KEEPALIVE char* ombrix_access_text() {
  std::string text;
  plat::AccessCurrent(text);
  char* out = static_cast<char*>(std::calloc(text.size() + 1, 1));
  if (out != nullptr) std::memcpy(out, text.data(), text.size());
  return out;
}

// A request of the screen reader: act on the node (1 activate, 2 focus,
// 3 set the value, a UTF-8 text). 0 when the queue was full.
EMSCRIPTEN_KEEPALIVE int ombrix_access_request(uint32_t node, int action, const char* value) {
  plat::AccessRequest r;
  r.Node = node;
  r.Action = static_cast<uint8_t>(action);
  if (value != nullptr) r.Value = value;
  return plat::AccessPostRequest(std::move(r)) ? 1 : 0;
}
}
#endif
