// The program's side of the web driver's shared block (abi/web_shared.h):
// the driver hands the block over when it opens the screen, the page's
// script asks for it. Only in a web build.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <atomic>

#include "abi/web_shared.h"
#include "platform/runtime/exitchain.h"

namespace {
std::atomic<webvdi::Shared*> Block{nullptr};
}

extern "C" {
EMSCRIPTEN_KEEPALIVE void ombrix_web_attach(webvdi::Shared* shared) { Block.store(shared); }
EMSCRIPTEN_KEEPALIVE webvdi::Shared* ombrix_web_shared() { return Block.load(); }
// The program's main returned (pre.js): its exit chain runs on its own
// thread, where the driver's waits are allowed, not in the page's exit.
EMSCRIPTEN_KEEPALIVE void ombrix_web_main_returned(int status) { plat::ExitAfterMain(status); }
}
#endif
