#pragma once
// The clipboard's text (UTF-8). With a display that offers the desktop's clipboard the text is
// the desktop's (other programs see what is set and set what is read); without one the text is
// the process's own, kept in memory. UI thread, like the display.
#include <string>

#include "platform/win/types.h"

namespace win {

// The text on the clipboard; false when it holds none.
VEK_EXPORT bool GetClipboardText(std::string* text);
// Puts the text on the clipboard.
VEK_EXPORT void SetClipboardText(const std::string& text);

}  // namespace win
