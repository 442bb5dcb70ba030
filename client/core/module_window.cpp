#include "client/core/module_window.h"

#include "client/core/product_texts.h"
#include "platform/win/process.h"

HWND FindOwnWindow(const char* className, const char* title) {
  HWND window = FindWindow(className, title);
  if (window == nullptr) return nullptr;
  DWORD pid = 0;
  if (GetWindowThreadProcessId(window, &pid) == 0 || pid != GetCurrentProcessId()) return nullptr;
  return window;
}

HWND FindOwnFrameBySuffix(const std::string& suffix) {
  std::string title = std::string(ProductTexts::Name().GetString()) + suffix;
  return FindOwnWindow(nullptr, title.c_str());
}

HWND FindCurrentModuleWindow(const std::string& kind, bool answerWindow) {
  if (kind == "Practice") return FindOwnFrameBySuffix("-同步练习");
  if (kind == "Special") return FindOwnFrameBySuffix("-专项训练");
  if (kind == "Listen") return FindOwnFrameBySuffix("-听说同步");
  if (kind == "Examine") {
    HWND window = FindOwnFrameBySuffix("-练习模式");
    if (window == nullptr && answerWindow) window = FindOwnFrameBySuffix("-模考模式");
    return window;
  }
  // The symbol item window takes the answers of its choice items' pages too.
  if (kind == "Symbol") return FindOwnFrameBySuffix("-音标练习-练习页");
  return nullptr;
}
