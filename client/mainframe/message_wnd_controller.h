#pragma once
// CMessageWndController: the message tab of the main window. It lists the student's
// notifications a page at a time ("TabMessageLayout": page 0 none, 1 waiting, 2 the list in
// "Message_MainLayout", paged by "PagMessageLayout"), opens one on a click on its "BtnDetail"
// (marking it read and handing it to the main window with 1250, or 1129 for an account list),
// marks all read ("BtnAllRead") and reloads ("BtnRefresh"). The main window's badge follows
// every change through 1248. Results that arrive after the tab was left are dropped.
#include <functional>
#include <memory>

#include "client/mainframe/msg_detail.h"
#include "client/mainframe/wnd_controller.h"

class CMessageHandler;
class CPagingLayoutUI;

class CMessageWndController : public CWndController {
 public:
  explicit CMessageWndController(DuiLib::CPaintManagerUI* paintManager);
  ~CMessageWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;

  // The id that later pages are asked with (the first id of the last page 0 shown).
  const CString& MaxId() const { return m_maxId; }
  std::shared_ptr<MSG_Group> CurrentGroup() const { return m_group; }
  // Shows a page result as if it had just arrived (the handler's callback).
  void OnPage(const std::shared_ptr<MSG_Group>& group);

 private:
  void LoadPage(int page);
  void Refresh();
  void OpenNotification(DuiLib::CControlUI* button);
  void MarkAllRead();
  void Request(int page, const CString& maxId);
  void PostUnread(int count) const;
  void SelectTab(int page);
  DuiLib::CControlUI* BuildRow(const MSG_Detail& detail) const;

  DuiLib::CTabLayoutUI* m_tab = nullptr;
  DuiLib::CContainerUI* m_list = nullptr;
  CPagingLayoutUI* m_pager = nullptr;
  std::shared_ptr<CMessageHandler> m_messageHandler;
  std::shared_ptr<MSG_Group> m_group;
  CString m_maxId;
};

void RegisterMessageController();

// The main window's badge: asks for the unread count in the background and runs apply with it on
// the UI thread, only while guard is still a window.
void QueryUnreadBadge(HWND guard, std::function<void(int)> apply);
