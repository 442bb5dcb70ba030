// DesktopBrowser: the desktop's opener of outside pages.
#include "client/core/desktop_browser.h"

#include <cstdint>

#include "client/core/log.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

bool DesktopBrowser::Open(const std::string& url) {
  // ShellExecute reports success as a value above 32 and failure as a code up to 32, such as 2 for
  // a file not found.
  const bool opened =
      reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
  if (!opened) VEK_LOG(LOG_WARNING, "OpenWebLink: the desktop's opener did not start");
  return opened;
}
