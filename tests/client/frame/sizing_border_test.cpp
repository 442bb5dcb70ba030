// The sizing border's hit test: the codes of the border and its corners, and the frames' test
// that puts the border before the caption while the window is not maximised.
#include "client/frame/sizing_border.h"

#include <gtest/gtest.h>

#include <string>

#include "client/frame/frame_skeleton.h"
#include "platform/dui/harness.h"

using namespace DuiLib;

namespace {

TEST(SizingBorder, CodesOfTheBorderAndCorners) {
  const RECT client{0, 0, 100, 80};
  const RECT box{4, 4, 4, 4};
  struct Case {
    POINT pt;
    LRESULT code;
  } cases[] = {
      {{1, 1}, HTTOPLEFT},     {{98, 1}, HTTOPRIGHT}, {{1, 78}, HTBOTTOMLEFT}, {{98, 78}, HTBOTTOMRIGHT},
      {{50, 2}, HTTOP},        {{50, 77}, HTBOTTOM},  {{2, 40}, HTLEFT},       {{97, 40}, HTRIGHT},
      {{50, 40}, 0},           {{4, 4}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SizingBorderHit(client, box, c.pt), c.code) << c.pt.x << "," << c.pt.y;
  EXPECT_EQ(SizingBorderHit(client, RECT{}, POINT{0, 0}), 0) << "no sizing border";
}

const char kSizableLayout[] = R"(<Window size="400,300" caption="0,0,0,60" sizebox="4,4,4,4">
  <VerticalLayout>
    <HorizontalLayout height="60">
      <Button name="btn" width="60"/>
      <Control/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

// A frame the pointer can size.
class Sizable : public FrameSkeleton {
 public:
  LPCTSTR GetWindowClassName() const override { return "SizableProbe"; }
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    return SizingBorderOrCaptionHit(uMsg, wParam, lParam, bHandled);
  }

 protected:
  const char* LayoutFile() const override { return kSizableLayout; }
};

TEST(SizingBorder, TheBorderComesBeforeTheCaptionUnlessTheWindowIsMaximised) {
  CUiHarness ui;
  auto* frame = new Sizable;
  HWND hwnd = frame->Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 100, 100, 0, 0);
  ASSERT_NE(hwnd, nullptr);
  ui.PumpUntilIdle();
  const auto hit = [hwnd](int x, int y) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return ::SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(rc.left + x), static_cast<WORD>(rc.top + y)));
  };
  struct Case {
    int x, y;
    LRESULT normal, maximised;
  } cases[] = {
      {1, 1, HTTOPLEFT, HTCLIENT},  // the corner lies over the button
      {200, 2, HTTOP, HTCAPTION},   {1, 150, HTLEFT, HTCLIENT},
      {200, 30, HTCAPTION, HTCAPTION}, {30, 30, HTCLIENT, HTCLIENT}, {200, 150, HTCLIENT, HTCLIENT},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.normal) << c.x << "," << c.y;
  ::SetWindowLongPtr(hwnd, GWL_STYLE, ::GetWindowLongPtr(hwnd, GWL_STYLE) | WS_MAXIMIZE);
  ui.PumpUntilIdle();
  ASSERT_TRUE(::IsZoomed(hwnd));
  for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.maximised) << "maximised " << c.x << "," << c.y;
  ::DestroyWindow(hwnd);
  ui.PumpUntilIdle();
}

}  // namespace
