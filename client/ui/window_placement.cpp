#include "client/ui/window_placement.h"

#include <algorithm>

#include "platform/win/geometry.h"

namespace WindowPlacement {

POINT CentredOn(const RECT& base, int width, int height) {
  const int x = (base.left + base.right - width) / 2;
  const int y = (base.top + base.bottom - height) / 2;
  const RECT work = win::WorkAreaRect();
  return POINT{std::clamp(x, work.left, std::max<int>(work.left, work.right - width)),
               std::clamp(y, work.top, std::max<int>(work.top, work.bottom - height))};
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
