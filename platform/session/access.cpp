// The accessibility channel: the newest tree text under a lock, a small
// queue of requests, and the acting through the host-input paths.
#include "platform/session/access.h"

#include <deque>
#include <mutex>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>

#include <cstdio>
#endif

#include "abi/access_bridge.h"
#include "platform/machine/clock.h"
#include "platform/machine/devices.h"
#include "platform/machine/hostinput.h"
#include "platform/runtime/env.h"

namespace plat {
namespace {

constexpr std::size_t kRequestMax = 64;

// One mutex guards every field, since bridges may read the tree and post requests from other
// threads. A seq of 0 means that nothing has been published yet.
struct Channel {
  std::mutex lock;
  std::string text;
  uint32_t seq = 0;
  std::deque<AccessRequest> requests;
  int wanted = -1;  // -1: as the setting says
  AccessSink sink = nullptr;
};
Channel& C() {
  static Channel c;
  return c;
}

}  // namespace

bool AccessWanted() {
  Channel& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  // The setting is looked up only while wanted is still -1, and the answer is kept. An earlier
  // AccessSetWanted therefore wins over the setting.
  if (c.wanted < 0) c.wanted = SettingWord("OMBRIX_ACCESS", {"off", "on"}, 0);
  return c.wanted == 1;
}

void AccessSetWanted(bool wanted) {
  Channel& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  c.wanted = wanted ? 1 : 0;
}

void AccessSetSink(AccessSink sink) {
  Channel& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  c.sink = sink;
}

uint32_t AccessPublish(std::string_view text) {
  Channel& c = C();
  AccessSink sink;
  uint32_t seq;
  {
    std::lock_guard<std::mutex> g(c.lock);
    // The seq test lets an empty first text count as a tree: it equals the initial text but still
    // gets number 1. After that, a repeated text keeps its number and does not reach the sink.
    if (c.seq != 0 && c.text == text) return c.seq;
    c.text.assign(text);
    seq = ++c.seq;
    sink = c.sink;
  }
  // Called with the lock released, from a copy taken under it: the mutex is not recursive, so a
  // sink that calls AccessCurrent or AccessPostRequest would otherwise deadlock.
  if (sink != nullptr) sink(text, seq);
  return seq;
}

uint32_t AccessCurrent(std::string& text) {
  Channel& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  text = c.text;
  return c.seq;
}

bool AccessPostRequest(AccessRequest request) {
  Channel& c = C();
  {
    std::lock_guard<std::mutex> g(c.lock);
    // A full queue turns away the new request and keeps the 64 older ones in order.
    if (c.requests.size() >= kRequestMax) return false;
    c.requests.push_back(std::move(request));
  }
  WakeIdle();
  return true;
}

bool AccessTakeRequest(AccessRequest& request) {
  Channel& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (c.requests.empty()) return false;
  request = std::move(c.requests.front());
  c.requests.pop_front();
  return true;
}

bool AccessKey(uint16_t hostKey, uint8_t mods) {
  if (dev::KeyboardFree() <= 0) return false;
  return PostHostKey(static_cast<HostKey>(hostKey), mods);
}

bool AccessChar(uint8_t cp437) {
  if (dev::KeyboardFree() <= 0) return false;
  PostTypedChar(cp437);
  return true;
}

void AccessClick(int16_t x, int16_t y) {
  // The mouse input takes relative motion, so the step is measured from the pointer's target
  // position: from (320, 240), a click at (100, 50) posts (-220, -190).
  int16_t px, py;
  dev::PointerTarget(px, py);
  PostMouseMotion(static_cast<int16_t>(x - px), static_cast<int16_t>(y - py));
  PostMouseButtons(1);
  PostMouseButtons(0);
}

#ifndef __EMSCRIPTEN__
namespace {
const accessabi::Bridge* Bridge = nullptr;

int BridgeRequest(uint32_t node, uint8_t action, const char* value) {
  AccessRequest r;
  r.Node = node;
  r.Action = action;
  if (value != nullptr) r.Value = value;
  return AccessPostRequest(std::move(r)) ? 1 : 0;
}

void BridgeSink(std::string_view text, uint32_t seq) {
  // The size goes along because a string_view need not end in a zero byte.
  if (Bridge != nullptr) Bridge->tree(text.data(), text.size(), seq);
}

const accessabi::Host BridgeHost{BridgeRequest};
}  // namespace
#endif

bool AccessOpenBridge() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  static bool tried = false;
  // Later calls repeat the first outcome, so a failed load is neither retried nor reported again.
  if (tried) return Bridge != nullptr;
  tried = true;
  // Only from the program's own folder: no search path decides what code runs.
  std::string path = ProgramPath();
  const std::size_t slash = path.rfind('/');
  // "/opt/app/prog" gives "/opt/app/" plus the bridge's file name; a path without a slash gives
  // "./" plus that name.
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" +
         accessabi::kBridgeFile;
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "OMBRIX_ACCESS: no desktop bridge: %s\n", dlerror());
    return false;
  }
  auto entry = reinterpret_cast<accessabi::Entry>(dlsym(lib, accessabi::kEntryName));
  Bridge = entry != nullptr ? entry(&BridgeHost) : nullptr;
  if (Bridge == nullptr) {
    std::fprintf(stderr, "OMBRIX_ACCESS: the desktop bridge %s did not start\n", path.c_str());
    return false;
  }
  AccessSetSink(BridgeSink);
  return true;
#endif
}

void AccessReset() {
  Channel& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  c.text.clear();
  c.seq = 0;
  c.requests.clear();
  // Back to undecided, so the next AccessWanted consults the setting again.
  c.wanted = -1;
  c.sink = nullptr;
}

}  // namespace plat
