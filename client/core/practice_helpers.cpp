#include "client/core/practice_helpers.h"

#include <cinttypes>
#include <cstdio>

#include "client/core/media_player.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

void OnMediaPlayerEnded(CMediaPlayer* player) {
  if (player == nullptr) return;
  const HWND window = player->GetHwnd();
  if (window == nullptr || !::IsWindow(window)) return;
  const HWND parent = ::GetParent(window);
  const HWND target = parent != nullptr && ::IsWindow(parent) ? parent : window;
  ::PostMessage(target, WM_MEDIA_END, reinterpret_cast<WPARAM>(player), 0);
}

std::string Int64ToText(std::int64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}
