#pragma once
// The student's notifications as a paged list: the part that the message tab of the main window
// (CMessageWndController) and the stand-alone message window (CMessageFrame) share. It finds its
// controls in a page ("TabMessageLayout": 0 none, 1 waiting, 2 the list; "Message_MainLayout";
// "PagMessageLayout"), asks the notification handler for pages, builds the rows, opens a
// notification and marks all read. The badge of the main window follows through 1248; opened
// notifications go to the main window with 1250 (1129 for an account list). Results that reach a
// view whose owner is gone (its alive token expired) are dropped.
#include <memory>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/msg_detail.h"
#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

class CMessageHandler;
class CPagingLayoutUI;

class MessageListView {
 public:
  enum class Look { kTab, kWindow };

  // The openers are its owner's: the notices of the window form and of "mark all read" open
  // through them; the list's requests go through its owner's request services.
  MessageListView(DuiLib::CPaintManagerUI* pm, Look look, std::weak_ptr<bool> alive, const WindowOpeners& openers,
                  const JobServices::Requests& requests);
  ~MessageListView();
  MessageListView(const MessageListView&) = delete;
  MessageListView& operator=(const MessageListView&) = delete;

  // Asks for the first page.
  void Start();
  void ShowWaiting() { SelectTab(1); }
  // "BtnDetail", "BtnAllRead" and "BtnRefresh" clicks; false for any other sender.
  bool OnClick(DuiLib::CControlUI* sender);
  void OnPage(const std::shared_ptr<MSG_Group>& group);

  const CString& MaxId() const { return m_maxId; }
  std::shared_ptr<MSG_Group> CurrentGroup() const { return m_group; }

 private:
  void Request(int page, const CString& maxId);
  void Refresh();
  void OpenNotification(DuiLib::CControlUI* button);
  void MarkAllRead();
  void PostUnread(int count) const;
  void SelectTab(int page);
  DuiLib::CControlUI* BuildRow(const MSG_Detail& detail) const;
  static DuiLib::COptionUI* MarkOf(DuiLib::CControlUI* row);

  Look m_look;
  std::weak_ptr<bool> m_alive;
  const WindowOpeners m_openers;
  DuiLib::CTabLayoutUI* m_tab = nullptr;
  DuiLib::CContainerUI* m_list = nullptr;
  CPagingLayoutUI* m_pager = nullptr;
  std::shared_ptr<CMessageHandler> m_handler;
  std::shared_ptr<MSG_Group> m_group;
  CString m_maxId;
};
