/*
 * An atomic count, so one thread can poll while another adds.
 */
#include "platform/machine/textentry.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<uint32_t> Taps{0};
}

void NoteTextEntryTap() { Taps.fetch_add(1); }
uint32_t TextEntryTaps() { return Taps.load(); }

}  // namespace plat
