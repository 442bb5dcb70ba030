#include "platform/win/host_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kPing = WM_USER + 7;

// A host window that records what reaches it and closes on WM_CLOSE, as the programs' windows do.
class Recorder : public win::HostWindow {
 public:
  explicit Recorder(std::vector<UINT>* seen) : seen_(seen) {}
  ~Recorder() override {
    if (destroyInDestructor_ && hwnd_ != nullptr) DestroyWindow(hwnd_);
  }
  HWND Create(const char* className) { return CreateHostWindow(className, 0, "HostWindowTest", WS_OVERLAPPED, 10, 10); }
  bool destroyInDestructor_ = true;

 private:
  LRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    seen_->push_back(msg);
    if (msg == WM_CLOSE) {
      DestroyWindow(hwnd_);
      return 0;
    }
    if (msg == kPing) return 42;
    return DefWindowProc(hwnd_, msg, wParam, lParam);
  }
  std::vector<UINT>* seen_;
};

bool Saw(const std::vector<UINT>& seen, UINT msg) {
  for (UINT m : seen)
    if (m == msg) return true;
  return false;
}

TEST(HostWindow, BindsTheWindowAndRunsItsLoopUntilItIsGone) {
  std::vector<UINT> seen;
  Recorder window(&seen);
  HWND hwnd = window.Create("HostWindowTestA");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(window.GetSafeHwnd(), hwnd);
  EXPECT_TRUE(Saw(seen, WM_NCCREATE));
  EXPECT_TRUE(Saw(seen, WM_CREATE));
  EXPECT_EQ(SendMessage(hwnd, kPing, 0, 0), 42);
  // A second window of the same class registers nothing new and is bound to its own object.
  std::vector<UINT> other;
  Recorder second(&other);
  ASSERT_NE(second.Create("HostWindowTestA"), nullptr);
  EXPECT_EQ(SendMessage(second.GetSafeHwnd(), kPing, 0, 0), 42);
  EXPECT_FALSE(other.empty());
  PostMessage(second.GetSafeHwnd(), WM_CLOSE, 0, 0);

  PostMessage(hwnd, WM_CLOSE, 0, 0);
  window.RunMessageLoop();  // returns once the window is destroyed
  EXPECT_EQ(window.GetSafeHwnd(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(Saw(seen, WM_DESTROY));
  // WM_NCDESTROY is the base's: the derived object never sees it.
  EXPECT_FALSE(Saw(seen, WM_NCDESTROY));
}

TEST(HostWindow, AWindowLeftOpenIsDestroyedWithoutReachingTheObject) {
  std::vector<UINT> seen;
  HWND hwnd = nullptr;
  {
    Recorder window(&seen);
    window.destroyInDestructor_ = false;
    hwnd = window.Create("HostWindowTestB");
    ASSERT_NE(hwnd, nullptr);
    seen.clear();
  }
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(seen.empty());
}

TEST(HostWindow, AWindowNotMadeLeavesNoHandle) {
  std::vector<UINT> seen;
  Recorder window(&seen);
  EXPECT_EQ(window.Create(""), nullptr);  // no class without a name
  EXPECT_EQ(window.GetSafeHwnd(), nullptr);
}

}  // namespace
