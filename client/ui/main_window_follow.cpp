#include "client/ui/main_window_follow.h"

#include <algorithm>

#include "platform/win/geometry.h"

namespace MainWindowFollow {

POINT Place(const RECT& practice, const RECT& main) {
  const int width = main.right - main.left, height = main.bottom - main.top;
  const int x = (practice.left + practice.right - width) / 2;
  const int y = (practice.top + practice.bottom - height) / 2;
  return POINT{std::clamp(x, 0, std::max(0, win::kWorkAreaWidth - width)),
               std::clamp(y, 0, std::max(0, win::kWorkAreaHeight - height))};
}

void Follow(HWND main, HWND practice) {
  RECT from{}, own{};
  if (main == nullptr || practice == nullptr || !::GetWindowRect(practice, &from) || !::GetWindowRect(main, &own)) return;
  const POINT at = Place(from, own);
  ::SetWindowPos(main, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace MainWindowFollow
