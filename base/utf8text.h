// UTF-8 texts that an application hands to the toolkit: `u8"Städte"` where a
// text-taking constructor or call takes code page 437 bytes ("St\204dte").
// Each such call has an overload taking Utf8Text; it converts the text to
// code page 437 once, with ToCp437, and then does what the code page 437
// call does (the same cutting to the item's maximum length, counted in
// characters, since every character is one byte there).
//
// A u8 literal is checked while it is compiled: a character that code page
// 437 lacks (or a malformed sequence) makes the compiler stop at the call,
// naming CharacterWithoutCodePage437Byte and the literal. A text made at run
// time (std::u8string, std::u8string_view) cannot be checked so early; each
// character it has without a byte is shown as the black square (0xFE,
// cp437::kSubstitute), never dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "abi/cp437.h"

namespace ombrix {

// Never defined and only called while a literal is checked: the compiler
// names it in its error at the literal that holds such a character.
void CharacterWithoutCodePage437Byte(char32_t codePoint);

class Utf8Text {
 public:
  // A u8 literal, checked at compile time. (A char8_t array that is not a
  // constant, rare, goes through std::u8string_view.)
  template <std::size_t N>
  consteval Utf8Text(const char8_t (&literal)[N])  // NOLINT(google-explicit-constructor)
      : text_(literal, N - 1) {
    std::size_t i = 0;
    while (i < text_.size()) {
      char32_t cp = 0;
      uint8_t byte = 0;
      if (!cp437::DecodeUtf8(text_, i, cp) || !cp437::TextByte(cp, byte))
        CharacterWithoutCodePage437Byte(cp);
    }
  }
  // A text made at run time; characters without a byte become kSubstitute.
  Utf8Text(std::u8string_view text) : text_(text) {}    // NOLINT(google-explicit-constructor)
  Utf8Text(const std::u8string& text) : text_(text) {}  // NOLINT(google-explicit-constructor)

  std::u8string_view utf8() const { return text_; }

 private:
  std::u8string_view text_;
};

// The one conversion of an application's UTF-8 text to code page 437.
std::string ToCp437(Utf8Text text);
// The same, also telling how many characters became cp437::kSubstitute.
std::string ToCp437(Utf8Text text, std::size_t& substituted);

}  // namespace ombrix
