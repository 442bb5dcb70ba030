#pragma once
// The main window as the study pages' tests and benchmark see it: "Layout\StudyCenter.xml" (or
// another page) in its paint manager with a "Track" option beside it, notifications handed to the
// current page controller as the main window hands them over, and the open messages the page
// posts recorded.
#include <memory>
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/mainframe/wnd_controller.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/dui/builder.h"
#include "platform/dui/dui.h"

// The main window: the page's paint manager (notifications go to the controller as the main
// window hands them over) and the messages the page posts.
class PageHost : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  DuiLib::CPaintManagerUI pm;
  CWndController* controller = nullptr;
  std::vector<std::string> posted;
  // The page built at creation (set before Create).
  const char* layout = "Layout\\StudyCenter.xml";

  void Notify(DuiLib::TNotifyUI& msg) override {
    if (controller == nullptr || msg.pSender == nullptr) return;
    CString prefix, suffix;
    int number = 0;
    CWndController::SplitControlName(CString(msg.pSender->GetName()), prefix, suffix, number);
    controller->Notify(suffix, number, msg);
  }

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VekStudyCentreHost"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_CREATE) {
      pm.Init(m_hWnd);
      CDialogBuilderCallbackEx callback;
      DuiLib::CDialogBuilder builder;
      DuiLib::CControlUI* root = builder.Create(layout, nullptr, &callback, &pm, nullptr);
      // The main window's prediction option, which the predicted score hides.
      auto* track = new DuiLib::CControlUI;
      track->SetName("Track");
      static_cast<DuiLib::CContainerUI*>(root->GetInterface("IContainer"))->Add(track);
      pm.AttachDialog(root);
      pm.AddNotifier(this);
      return 0;
    }
    if (uMsg == WM_OPEN_LISTEN_LIST || uMsg == WM_OPEN_ESSAY_QUESTION || uMsg == WM_OPEN_TEXT_LIST ||
        uMsg == WM_OPEN_DUB_LIST) {
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      posted.push_back(std::to_string(uMsg) + " " + p->id.GetString() + "|" + p->text2.GetString() + " modal " +
                       std::to_string(p->modal) + " l" + std::to_string(lParam));
      return 0;
    }
    if (uMsg == WM_OPEN_DUB_PRACTICE) {
      // A dubbing work's opening job ends here once its structure was fetched; the main window
      // owns the record it carries.
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      return 0;
    }
    LRESULT handled = 0;
    if (pm.MessageHandler(uMsg, wParam, lParam, handled)) return handled;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};
