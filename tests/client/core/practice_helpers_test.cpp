// The practice pages' end-of-playback notice and the 64-bit number text.
#include "client/core/practice_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "client/core/media_player.h"
#include "tests/client/core/testutil/inbox.h"
#include "client/core/window_messages.h"

namespace {

TEST(PracticeHelpersTest, MediaEndGoesToTheParentOrElseToThePlayersWindow) {
  testutil::Inbox parent;
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "PlayerSurfaceTest";
  RegisterClass(&wc);
  HWND child = CreateWindowEx(0, "PlayerSurfaceTest", nullptr, WS_CHILD, 0, 0, 1, 1, parent.hwnd, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  CMediaPlayer player;
  ASSERT_TRUE(player.SetHwnd(child));
  OnMediaPlayerEnded(&player);
  auto got = parent.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, 1125u);
  EXPECT_EQ(got[0].wParam, reinterpret_cast<WPARAM>(&player));
  EXPECT_EQ(got[0].lParam, 0);

  // A window without a parent gets the message itself.
  testutil::Inbox alone;
  CMediaPlayer second;
  ASSERT_TRUE(second.SetHwnd(alone.hwnd));
  OnMediaPlayerEnded(&second);
  got = alone.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_MEDIA_END);

  // A null player, a player without a window, a window that is gone: nothing, no crash.
  OnMediaPlayerEnded(nullptr);
  CMediaPlayer unset;
  OnMediaPlayerEnded(&unset);
  DestroyWindow(child);
  OnMediaPlayerEnded(&player);
  EXPECT_TRUE(parent.Take().empty());
}

TEST(PracticeHelpersTest, Int64ToText) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-1, "-1"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Int64ToText(c.value), c.text);
}

}  // namespace
