#include "client/ui/window_placement.h"

#include <algorithm>

#include "platform/win/geometry.h"

namespace WindowPlacement {

POINT CentredOn(const RECT& base, int width, int height) {
  const int x = (base.left + base.right - width) / 2;
  const int y = (base.top + base.bottom - height) / 2;
  return POINT{std::clamp(x, 0, std::max(0, win::kWorkAreaWidth - width)),
               std::clamp(y, 0, std::max(0, win::kWorkAreaHeight - height))};
}

void CentreOn(HWND window, const RECT& base) {
  RECT own{};
  if (window == nullptr || !::GetWindowRect(window, &own)) return;
  const POINT at = CentredOn(base, own.right - own.left, own.bottom - own.top);
  ::SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FollowWith(HWND main, HWND practice) {
  RECT stands{};
  if (main == nullptr || practice == nullptr || !::GetWindowRect(practice, &stands)) return;
  CentreOn(main, stands);
}

}  // namespace WindowPlacement
