#pragma once
// The length of a UTF-8 text in UTF-16 units, as the windows measure a text's width: one unit a
// character, two for one beyond the basic plane (a four-byte sequence). A malformed byte counts as
// one character of its own, so a broken text still gets a width.
#include <string_view>

inline int Utf16Units(std::string_view utf8) {
  int units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}
