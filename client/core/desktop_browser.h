#pragma once
// The desktop's opener of outside pages: an http or https address in the system's browser. The
// window factory's opener of outside pages (IWindowOpeners::OpenWebPage) unless it has its own;
// links are checked first by WebLinks::OpenWebLink.
#include <string>

namespace DesktopBrowser {

// Hands the address to the desktop's opener; true when it started (else a WARNING line).
bool Open(const std::string& url);

}  // namespace DesktopBrowser
