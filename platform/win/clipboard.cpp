#include "platform/win/clipboard.h"

#include <mutex>

#include "platform/win/display.h"

namespace win {
namespace {

std::mutex g_lock;
std::string g_text;
bool g_hasText = false;

}  // namespace

bool GetClipboardText(std::string* text) {
  if (Display* display = CurrentDisplay()) {
    if (display->ReadClipboardText(text)) return true;
    if (display->HasClipboard()) return false;
  }
  std::lock_guard<std::mutex> lock(g_lock);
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
  std::lock_guard<std::mutex> lock(g_lock);
  g_text = text;
  g_hasText = true;
}

}  // namespace win
