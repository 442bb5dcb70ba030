#pragma once
// Text conversion between the ANSI code page (UTF-8 here, a setting of the platform), UTF-8 and
// UTF-16. A failed conversion gives an empty text.
#include <string>

#include "platform/win/codepage.h"

namespace vekupdate {

inline std::u16string AnsiToWide(const std::string& text) { return win::AnsiToUtf16(text); }
inline std::string WideToAnsi(const std::u16string& text) { return win::Utf16ToAnsi(text); }
inline std::u16string Utf8ToWide(const std::string& text) { return win::Utf8ToUtf16(text); }
inline std::string WideToUtf8(const std::u16string& text) { return win::Utf16ToUtf8(text); }
inline std::string AnsiToUtf8(const std::string& text) { return win::AnsiToUtf8(text); }
inline std::string Utf8ToAnsi(const std::string& text) { return win::Utf8ToAnsi(text); }

}  // namespace vekupdate
