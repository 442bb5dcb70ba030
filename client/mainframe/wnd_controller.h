#pragma once
// The base of the main window's page controllers. The main window shows one module page at a
// time and owns the one live controller of that page: the controller gets the page's
// notifications (control name split into the part after the page prefix and the row number),
// the window messages the main window forwards, and the page-frame requests it turns into
// frames. This is the base with its eight virtual operations and their defaults; the frame
// requests (ShowFrame), the helpers the pages share and the controllers themselves are the page
// controllers' feature, still to come.
#include <map>
#include <memory>

#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

class CWndController {
 public:
  CWndController();
  // Closes the frames this controller opened.
  virtual ~CWndController();
  CWndController(const CWndController&) = delete;
  CWndController& operator=(const CWndController&) = delete;

  // ---- the virtual operations, in their order ------------------------------------------------
  // A page notification: the control's name after the page prefix and its row number.
  virtual void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg);
  // A window message the main window forwards (WM_SIZE, ...): 0, not handled.
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // List rows: remember the sender as the page's last selection.
  virtual void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg);
  virtual void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg);
  // An event of the main window (1125 from the recorder): 0.
  virtual int OnEvent(int message, int wParam, int lParam);
  virtual void Refresh();
  // Splits the sender's name and calls Notify.
  virtual void ForwardItemNotify(DuiLib::TNotifyUI& msg);

  // ---- members every controller has ----------------------------------------------------------
  void SetPageArgument(const CString& text) { m_text3 = text; }
  const CString& PageArgument() const { return m_text3; }
  int PageKind() const { return m_pageKind; }
  // The frame kept for a page-frame message, or null.
  DuiLib::CWindowWnd* FindFrame(int message) const;
  void RememberFrame(int message, DuiLib::CWindowWnd* window);
  // Closes every kept frame whose window exists, except those of the listed messages; the map
  // is emptied.
  void CloseFrames(const std::vector<int>& except = {});
  // Asynchronous callbacks keep a copy and test it to learn whether the controller still lives.
  std::weak_ptr<bool> AliveRef() const { return m_aliveRef; }

  // "Prefix_Name_12" → prefix "Prefix", suffix "Name", number 12 (-1 without a number).
  static void SplitControlName(const CString& name, CString& prefix, CString& suffix, int& number);

 protected:
  // The last selection of a page is kept by the page controllers' feature; nothing here yet.
  virtual void SaveLastSelect(const CString& name);

  DuiLib::CPaintManagerUI* m_pPaintManager = nullptr;  // the main window's, not owned
  CString m_text1;
  CString m_text2;
  CString m_text3;  // the page argument
  int m_pageKind = 0;
  std::map<int, DuiLib::CWindowWnd*> m_frames;
  std::shared_ptr<void> m_handler;
  CString m_pageKey;
  std::shared_ptr<bool> m_alive;
  std::weak_ptr<bool> m_aliveRef;
};
