// The host's clipboard, as far as a program writes to it: the video driver
// that has a clipboard (the SDL window, the web page) offers its writer when
// it opens the screen; the toolkit copies text through it.
#pragma once
#include <string_view>

namespace plat {

// Takes one UTF-8 text, ended by a zero byte.
using ClipboardWriter = void (*)(const char* utf8);

// The driver's writer; nullptr when it closes its screen or is unloaded.
void SetClipboardWriter(ClipboardWriter writer);
ClipboardWriter CurrentClipboardWriter();

// Puts the text (code page 437) onto the host's clipboard as UTF-8; false
// when no driver offers a clipboard (the headless driver).
bool CopyToClipboard(std::string_view cp437);

}  // namespace plat
