// The window factory's creation sequence, placement rules, the application windows and the
// message frames it opens.
#include "client/app/frame_factory.h"

#include <map>

#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "client/server/srv_interface.h"
#include "client/ui/control_display.h"
#include "platform/dui/dui.h"
#include "platform/base/mutex.h"
#include "platform/win/codepage.h"

using namespace DuiLib;

std::atomic<HWND> CFrameFactory::s_loadingWnd{nullptr};

namespace {

constexpr UINT kApplicationIcon = 108;

// Frames registered for the screen capture, by window: the window procedure the factory put in
// front of the frame's own removes the registration when the window is destroyed, before the
// frame deletes itself with its paint manager.
struct Tracked {
  WNDPROC previous = nullptr;
  CPaintManagerUI* paintManager = nullptr;
};
vek::Mutex g_trackLock;
std::map<HWND, Tracked>& TrackedFrames() REQUIRES(g_trackLock) {
  static auto* frames = new std::map<HWND, Tracked>;
  return *frames;
}

LRESULT TrackedFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tracked tracked;
  {
    vek::MutexLock lock(g_trackLock);
    auto it = TrackedFrames().find(hwnd);
    if (it != TrackedFrames().end()) tracked = it->second;
  }
  if (tracked.previous == nullptr) return ::DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_DESTROY) ControlDisplay::RemoveCaptureFrame(tracked.paintManager);
  LRESULT result = ::CallWindowProc(tracked.previous, hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    vek::MutexLock lock(g_trackLock);
    TrackedFrames().erase(hwnd);
  }
  return result;
}

void TrackForCapture(HWND hwnd, CPaintManagerUI* pm) {
  if (pm == nullptr) return;
  auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC));
  {
    vek::MutexLock lock(g_trackLock);
    TrackedFrames()[hwnd] = Tracked{previous, pm};
  }
  ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TrackedFrameProc));
  ControlDisplay::AddCaptureFrame(pm);
}

// The number of UTF-16 units of a text in the client's code page.
int WideLength(const std::string& text) {
  if (text.empty()) return 0;
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  return n > 0 ? n : static_cast<int>(text.size());
}

HWND HandleOf(const MadeFrame& made) { return made.window != nullptr ? made.window->GetHWND() : nullptr; }

}  // namespace

MadeFrame CFrameFactory::CreateFrame(const FrameRequest& r) const {
  MadeFrame made = Makers().Make(r.frameClass, r.args);
  if (made.window == nullptr) return {};
  // Without a class or a living owner no window can be made: the frame was never attached.
  if ((r.owner != nullptr && !::IsWindow(r.owner)) || !made.window->RegisterWindowClass()) {
    VEK_LOG(LOG_ERROR, "Fail to create %s", r.frameClass.c_str());
    delete made.window;
    return {};
  }
  if (r.fixedSize && made.paintManager != nullptr) {
    made.paintManager->SetMaxInfo(r.width, r.height);
    made.paintManager->SetMinInfo(r.width, r.height);
  }
  HWND hwnd = made.window->Create(r.owner, r.title.c_str(), r.style, r.exStyle, r.x, r.y, r.width, r.height);
  if (hwnd == nullptr) {
    // The window went during its creation and took its frame with it.
    VEK_LOG(LOG_ERROR, "Fail to create %s", r.frameClass.c_str());
    return {};
  }
  made.window->SetIcon(kApplicationIcon);
  TrackForCapture(hwnd, made.paintManager);
  return made;
}

void CFrameFactory::MakeTopMost(HWND window) {
  if (window != nullptr) ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CFrameFactory::PlaceBottomCentre(HWND window, HWND owner) {
  RECT own{}, base{};
  if (!::GetWindowRect(window, &own)) return;
  if (owner == nullptr || !::GetWindowRect(owner, &base)) base = win::WorkAreaRect();
  int x = base.left + (base.right - base.left) / 2 - (own.right - own.left) / 2;
  int y = base.bottom - 80;
  ::SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

// ---- application windows ---------------------------------------------------------------------

CWindowWnd* CFrameFactory::OpenStartup() {
  if (paperCheckMode_ != 0) {
    OpenPaperCheck();
    return nullptr;
  }
  CSrvInterface::uiStarted.store(true);
  FrameRequest r;
  r.frameClass = "CStartupFrameWnd";
  r.title = ProductTexts::PageTitle("-启动").str();
  r.style = frame_styles::kHiddenOverlapped;
  r.width = 620;
  r.height = 369;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  made.window->CenterWindow();
  MakeTopMost(HandleOf(made));
  made.window->ShowWindow(true, true);
  return made.window;
}

void CFrameFactory::OpenLogin(int code, const std::string& message) {
  CSrvInterface::uiStarted.store(true);
  FrameRequest r;
  r.frameClass = "CLoginFrame";
  r.args = FrameArgs::Of(code, message);
  r.title = ProductTexts::PageTitle("-登录").str();
  r.style = frame_styles::kNone;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return;
  made.window->CenterWindow();
  made.window->ShowWindow(true, true);
}

HWND CFrameFactory::OpenMainFrame() {
  FrameRequest r;
  r.frameClass = "CMainFrameWnd";
  r.title = ProductTexts::Name().str();
  r.style = frame_styles::kPopup;
  r.width = 960;
  r.height = 630;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  made.window->CenterWindow();
  MakeTopMost(HandleOf(made));
  made.window->ShowWindow(true, true);
  return HandleOf(made);
}

void CFrameFactory::OpenPaperCheck() {
  FrameRequest r;
  r.frameClass = "CPPRCheckFrame";
  r.title = "PPRCheck";
  r.style = frame_styles::kOverlapped;
  r.width = 800;
  r.height = 409;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return;
  made.window->CenterWindow();
  ::ShowWindow(HandleOf(made), SW_SHOW);
}

bool CFrameFactory::OpenEngineTest(const std::string& text, bool flag) {
  FrameRequest r;
  r.frameClass = "CEngineTest";
  r.args = FrameArgs::Of(text, flag);
  r.title = ProductTexts::BareName().str();
  r.style = frame_styles::kOverlapped;
  MadeFrame made = CreateFrame(r);
  if (made.window != nullptr) {
    made.window->CenterWindow();
    made.window->ShowWindow(true, true);
  }
  return true;
}

// ---- message frames --------------------------------------------------------------------------

namespace {
// The confirm box inside the backdrop of ConfirmFrame.xml.
constexpr int kConfirmBoxWidth = 248;
constexpr int kConfirmBoxHeight = 220;
}  // namespace

void CFrameFactory::ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width,
                                int height) {
  if (CSrvInterface::shuttingDown.load()) return;
  if (width == 0) width = WideLength(text) * 20 + 137;
  FrameRequest r;
  r.frameClass = "CWarningFrameWnd";
  r.args = FrameArgs::Of(text, kind, displayMs);
  r.owner = parent;
  r.title = "WarningFrame";
  r.style = frame_styles::kOverlapped;
  r.width = width;
  r.height = height;
  r.fixedSize = true;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return;
  if (kind == 3) {
    PlaceBottomCentre(HandleOf(made), parent);
  } else {
    made.window->CenterWindow();
  }
  made.window->ShowModal();
}

int CFrameFactory::ShowConfirm(HWND owner, const std::string& text, const std::string& button1,
                               const std::string& button2, int layout, int value1, int value2) {
  FrameRequest r;
  r.frameClass = "CConfirmFrame";
  r.args = FrameArgs::Of(text, button1, button2, layout, value1, value2);
  r.owner = owner;
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kOverlapped;
  r.width = 960;
  r.height = 630;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return 0;
  // The backdrop form dims the window it asks over: it lies on the owner, whatever the owner's
  // size (an item window is not the main window's 960 x 630); the compact box, or an owner too
  // small to hold the box, is centred.
  RECT owned{};
  const bool cover = value2 == 0 && owner != nullptr && ::IsWindow(owner) && ::IsWindowVisible(owner) &&
                     ::GetWindowRect(owner, &owned) && owned.right - owned.left >= kConfirmBoxWidth &&
                     owned.bottom - owned.top >= kConfirmBoxHeight;
  if (cover) {
    ::SetWindowPos(HandleOf(made), nullptr, owned.left, owned.top, owned.right - owned.left, owned.bottom - owned.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    made.window->CenterWindow();
  }
  return static_cast<int>(made.window->ShowModal());
}

