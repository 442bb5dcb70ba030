#pragma once
// The frame of a scene: built from layout text, dragged by its caption, its "close" button
// closes it and its window's end ends the scene's message loop.
#include <functional>
#include <utility>

#include "platform/dui/dui.h"

// Posted to a scene frame once the desktop drew it; runs afterFirstPaint.
constexpr UINT kAfterFirstPaint = WM_APP + 1;

class SceneFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  explicit SceneFrame(const char* layout) : layout_(layout) {}
  DuiLib::CPaintManagerUI pm;
  bool painted = false;
  std::function<void()> afterFirstPaint;  // runs once the desktop drew the frame
  DuiLib::IDialogBuilderCallback* callback = nullptr;  // for the client's own tags
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender->GetName() == "close") Close(IDCANCEL);
  }

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VekSceneFrame"; }
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CREATE) {
      pm.Init(m_hWnd);
      DuiLib::CDialogBuilder b;
      DuiLib::CControlUI* root = b.Create(layout_, nullptr, callback, &pm);
      if (!root) return -1;
      pm.AttachDialog(root);
      pm.AddNotifier(this);
      return 0;
    }
    if (m == WM_NCHITTEST) {
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ::ScreenToClient(m_hWnd, &pt);
      return DuiLib::CaptionHitTest(pm, pt);
    }
    if (m == WM_DESTROY) ::PostQuitMessage(0);
    if (m == kAfterFirstPaint) {
      if (auto run = std::move(afterFirstPaint)) run();
      return 0;
    }
    LRESULT res = 0;
    if (pm.MessageHandler(m, w, l, res)) return res;
    return DuiLib::CWindowWnd::HandleMessage(m, w, l);
  }
  void OnFinalMessage(HWND) override {}

 private:
  const char* layout_;
};
