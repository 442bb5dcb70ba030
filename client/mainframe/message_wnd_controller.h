#pragma once
// The student's notifications in two views over one list (MessageListView):
// - CMessageWndController, the message tab of the main window (created on a switch to the tab,
//   sent "InitMessage");
// - CMessageFrame, the small stand-alone message window ("Layout\MessageFrame.xml") that the
//   window factory opens beside the main window; it closes when the student clicks on the main
//   window, and for graded-reading and unknown notifications it shows a box instead of asking the
//   main window to open them.
#include <functional>
#include <memory>

#include "client/frame/frame_skeleton.h"
#include "client/mainframe/message_list_view.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

class FrameMakers;

class CMessageWndController : public CWndController {
 public:
  // The openers are the page's (its list's notices open through them), and so are the request
  // services its list is sent with (null: none, nothing is sent).
  CMessageWndController(DuiLib::CPaintManagerUI* paintManager, const WindowOpeners& openers,
                        const JobServices* services);
  ~CMessageWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;

  const CString& MaxId() const { return m_view->MaxId(); }
  std::shared_ptr<MSG_Group> CurrentGroup() const { return m_view->CurrentGroup(); }
  // Shows a page result as if it had just arrived (the handler's callback).
  void OnPage(const std::shared_ptr<MSG_Group>& group) { m_view->OnPage(group); }

 private:
  std::unique_ptr<MessageListView> m_view;
};

class CMessageFrame : public FrameSkeleton {
 public:
  // Its top is this far under the main window's top (the main window's title bar stays free).
  static constexpr int kBelowMainTop = 32;

  // The openers are the run's (its maker's): the list's notices open through them; the list is
  // sent through the run's request services (its maker's; a copy).
  CMessageFrame(const WindowOpeners& openers, const JobServices::Requests& requests)
      : m_openers(openers), m_requests(requests) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "MessageFrame"; }
  MessageListView* View() const { return m_view.get(); }

 protected:
  const char* LayoutFile() const override { return "Layout\\MessageFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  // Results of the list's requests test it: gone once the window is.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  std::unique_ptr<MessageListView> m_view;
};

void RegisterMessageController(ControllerMakers& makers);
// The message window's maker; each window it makes gets a copy of the openers, which the maker
// keeps by reference and which must outlive it (the start-up registers it over the run's, after
// the registration of the client's start over none); the services likewise.
void RegisterMessageFrameMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices& services);

// The main window's badge: asks for the unread count in the background through the request
// services and runs apply with it on the UI thread, only while guard is still a window.
void QueryUnreadBadge(const JobServices::Requests& requests, HWND guard, std::function<void(int)> apply);
