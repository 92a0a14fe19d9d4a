// A string with a declared maximum length (31 for names, 63 for list entries,
// 64 for dialog texts, 255 for lines), held in place: no host allocation, so
// an object that contains one is as large as the system counts it. Bytes are
// code page 437; assignment cuts to the maximum, as the system cuts strings.
// A UTF-8 text (u8"Köln", base/utf8text.h) is converted to code page 437 first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/utf8text.h"

namespace ombrix {

template <std::size_t Max>
class BoundedString {
  static_assert(Max >= 1 && Max <= 255, "lengths are one byte");

 public:
  static constexpr std::size_t kMax = Max;

  constexpr BoundedString() = default;
  // Implicit from anything that reads as a string (literals, std::string, views).
  template <class S>
  requires std::is_convertible_v<const S&, std::string_view> BoundedString(
      const S& s) {  // NOLINT(google-explicit-constructor)
    Assign(s);
  }
  template <class S>
  requires std::is_convertible_v<const S&, std::string_view> BoundedString& operator=(const S& s) {
    Assign(s);
    return *this;
  }

  BoundedString(Utf8Text s) { Assign(ToCp437(s)); }  // NOLINT(google-explicit-constructor)
  BoundedString& operator=(Utf8Text s) {
    Assign(ToCp437(s));
    return *this;
  }

  // Cuts s to Max bytes; returns the number of bytes kept.
  std::size_t Assign(std::string_view s) {
    len_ = static_cast<uint8_t>(s.size() < Max ? s.size() : Max);
    if (len_ != 0) std::memmove(text_, s.data(), len_);
    text_[len_] = 0;
    return len_;
  }
  // Appends as much of s as fits.
  void Append(std::string_view s) {
    std::size_t n = s.size() < Max - len_ ? s.size() : Max - len_;
    std::memmove(text_ + len_, s.data(), n);
    len_ = static_cast<uint8_t>(len_ + n);
    text_[len_] = 0;
  }
  void Clear() { Assign({}); }

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* c_str() const { return text_; }
  std::string_view view() const { return {text_, len_}; }
  operator std::string_view() const { return view(); }  // NOLINT: reads as a string
  char operator[](std::size_t i) const { return i < len_ ? text_[i] : '\0'; }

  friend bool operator==(const BoundedString& a, std::string_view b) { return a.view() == b; }

 private:
  uint8_t len_ = 0;
  char text_[Max + 1] = {};
};

}  // namespace ombrix
