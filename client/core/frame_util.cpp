#include "client/core/frame_util.h"

#include <atomic>
#include <cstdio>

#include "client/core/log.h"
#include "platform/win/window.h"

namespace {
std::atomic<IWindowOpeners*> g_impl{nullptr};
}

void FrameUtil::Install(IWindowOpeners* impl) { g_impl.store(impl); }
IWindowOpeners* FrameUtil::Current() { return g_impl.load(); }

// ---- forwarded to the installed factory ----------------------------------------------------

int FrameUtil::ShowLoading(HWND owner, int showDelayMs, int timeoutMs) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowLoading(owner, showDelayMs, timeoutMs) : -1;
}

int FrameUtil::ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowLoadingFor(owner, created) : -1;
}

int FrameUtil::ShowLoadingWithText(HWND owner, int width, int height, const std::string& text) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowLoadingWithText(owner, width, height, text) : -1;
}

int FrameUtil::CloseLoading(int code) {
  IWindowOpeners* impl = g_impl.load();
  if (impl == nullptr) {
    VEK_LOG(LOG_WARNING, "Fail to find loading wnd");
    return -1;
  }
  return impl->CloseLoading(code);
}

void FrameUtil::PostCloseLoading(int code) {
  if (IWindowOpeners* impl = g_impl.load()) impl->PostCloseLoading(code);
}

HWND FrameUtil::GetLoadingWindow() {
  IWindowOpeners* impl = Current();
  return impl != nullptr ? impl->OpenLoadingWindow() : nullptr;
}

HWND FrameUtil::GetActiveOwnerWindow() {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->GetActiveOwnerWindow() : nullptr;
}

void FrameUtil::Shutdown(bool relogin) {
  if (IWindowOpeners* impl = g_impl.load()) impl->Shutdown(relogin);
}

int FrameUtil::Logout() {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->Logout() : 0;
}

DuiLib::CWindowWnd* FrameUtil::OpenStartup() {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->OpenStartup() : nullptr;
}

void FrameUtil::OpenLogin(int code, const std::string& message) {
  if (IWindowOpeners* impl = g_impl.load()) impl->OpenLogin(code, message);
}

HWND FrameUtil::OpenMainFrame() {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->OpenMainFrame() : nullptr;
}

void FrameUtil::OpenPaperCheck() {
  if (IWindowOpeners* impl = g_impl.load()) impl->OpenPaperCheck();
}

bool FrameUtil::OpenEngineTest(const std::string& text, bool flag) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->OpenEngineTest(text, flag) : true;
}

void FrameUtil::CloseTransLayoutFrame() {
  if (IWindowOpeners* impl = g_impl.load()) impl->CloseTransLayoutFrame();
}

int FrameUtil::ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowScoreBestTips(parent, tipValue, score, better) : -1;
}

void FrameUtil::ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) {
  if (IWindowOpeners* impl = g_impl.load()) impl->ShowWarning(parent, kind, text, displayMs, width, height);
}

void FrameUtil::ShowWrongbookToast(HWND owner, int count) {
  char text[64];
  if (count != 0) {
    std::snprintf(text, sizeof text, "%d道题已加入错题本", count);
  } else {
    std::snprintf(text, sizeof text, "%s", "错题已加入错题本");
  }
  ShowWarning(owner, 3, text, 3000, 0, 46);
}

int FrameUtil::ShowDownload(HWND owner, const std::string& paperId) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowDownload(owner, paperId) : -1;
}

DuiLib::CWindowWnd* FrameUtil::ShowDownloadModeless(HWND owner, const std::string& paperId) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowDownloadModeless(owner, paperId) : nullptr;
}

void FrameUtil::ShowListenSelect(const std::string& paperId, const std::string& text) {
  if (IWindowOpeners* impl = g_impl.load()) impl->ShowListenSelect(paperId, text);
}

int FrameUtil::ListenSelectHeight(int sectionTypes) {
  const int shown = sectionTypes < 4 ? sectionTypes : 4;
  return shown * 68 + 58;
}

void FrameUtil::ShowDisclaimer(HWND owner, const std::string& module, int flag) {
  if (IWindowOpeners* impl = g_impl.load()) impl->ShowDisclaimer(owner, module, flag);
}

void FrameUtil::ShowTranslationGuide(HWND parent) {
  if (IWindowOpeners* impl = g_impl.load()) impl->ShowTranslationGuide(parent);
}

int FrameUtil::ShowConfirm(HWND owner, const std::string& text, const std::string& button1,
                           const std::string& button2, int layout, int value1, int value2) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowConfirm(owner, text, button1, button2, layout, value1, value2) : 0;
}

DuiLib::CWindowWnd* FrameUtil::ShowInfo(HWND parent, const std::string& message, const std::string& button, int width,
                                        int height, int page, bool centre, bool modal) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowInfo(parent, message, nullptr, button, width, height, page, centre, modal)
                         : nullptr;
}

DuiLib::CWindowWnd* FrameUtil::ShowInfoPadded(HWND parent, const std::string& message, const RECT& padding,
                                              const std::string& button, int width, int height, int page,
                                              bool centre, bool modal) {
  IWindowOpeners* impl = g_impl.load();
  return impl != nullptr ? impl->ShowInfo(parent, message, &padding, button, width, height, page, centre, modal)
                         : nullptr;
}
