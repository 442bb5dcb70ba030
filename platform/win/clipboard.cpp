/*
 * Reads and writes try the current display first and fall back to g_text and g_hasText, both under
 * one lock.
 */
#include "platform/win/clipboard.h"

#include "platform/base/mutex.h"
#include "platform/win/display.h"

namespace win {
namespace {

vek::Mutex g_lock;
std::string g_text GUARDED_BY(g_lock);
bool g_hasText GUARDED_BY(g_lock) = false;

}  // namespace

bool GetClipboardText(std::string* text) {
  if (Display* display = CurrentDisplay()) {
    if (display->ReadClipboardText(text)) return true;
    // A failed read ends here, so the process's own text does not stand in for the desktop's.
    if (display->HasClipboard()) return false;
  }
  vek::MutexLock lock(g_lock);
  if (!g_hasText) return false;
  *text = g_text;
  return true;
}

void SetClipboardText(const std::string& text) {
  if (Display* display = CurrentDisplay()) {
    if (display->HasClipboard()) {
      display->WriteClipboardText(text);
      return;
    }
  }
  vek::MutexLock lock(g_lock);
  g_text = text;
  g_hasText = true;
}

}  // namespace win
