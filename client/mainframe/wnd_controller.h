#pragma once
// The base of the main window's page controllers. The main window shows one module page at a
// time and owns the one live controller of that page: the controller gets the page's
// notifications (control name split into the part after the page prefix and the row number),
// the window messages the main window forwards, and the page-frame requests it turns into
// frames (ShowFrame, wnd_controller_frames.cpp). This is the base with its eight virtual
// operations and their defaults, the frame map, the page-frame dispatcher and the helpers the
// pages share (sort-list filler, star painter, page-script helpers). The controllers themselves
// come with the module pages.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/window_openers_front.h"
#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

struct MainWndMsgParam;
struct ResourceDetailRow;
class CCefBrowserUI;
class CMainHandler;
class PageFrameOpeners;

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
  // The handler slot: the main window's work-item router (the study centre gets it).
  void SetHandler(std::shared_ptr<CMainHandler> handler) { m_handler = std::move(handler); }
  const std::shared_ptr<CMainHandler>& Handler() const { return m_handler; }
  // The page key: text + "_" + the milliseconds since the epoch, unique among the controllers of
  // the process (the name a controller's answers check its liveness by).
  void SetPageId(const CString& text);
  const CString& PageKey() const { return m_pageKey; }
  const CString& PageArgument() const { return m_text3; }
  int PageKind() const { return m_pageKind; }
  // The frame kept for a page-frame message while its window exists, or null.
  DuiLib::CWindowWnd* FindFrame(int message) const;
  void RememberFrame(int message, DuiLib::CWindowWnd* window);
  // Closes every kept frame whose window exists, except those of the listed messages; the map
  // is emptied.
  void CloseFrames(const std::vector<int>& except = {});
  // Closes the kept frame of the message (when its pointer is set) and forgets it.
  void CloseFrame(int message);
  // Closes and forgets the first visible kept frame in ascending message order; only that one.
  // The frame of `shown` (the one a request is about to show, visible from its creation) is
  // never the one closed.
  void CloseVisibleFrame(int shown = 0);
  // Closes and forgets every kept frame other than the message's whose window exists.
  void CloseOtherFrames(int message);
  // The first visible kept frame in ascending message order, or null.
  DuiLib::CWindowWnd* GetVisibleFrame() const;
  // Places the message's frame at the corner of the visible kept frame (else of the main window)
  // or centres it when it does not fit on the screen there; shows it and hides the other frames.
  void ShowFrameAt(int message);
  // Centres the message's frame on its owner and runs it modally.
  void ShowFrameModal(int message);
  // Moves the window, unsized, to the main window's (whose handle is given) top-left corner.
  static void PlaceAtMainWindow(HWND window, HWND main);

  // A page-frame message of the main window (1173..1312): opens, shows or runs the frame the
  // request asks for (the request is taken over and deleted; for 1207, 1264 and 1265 also the
  // MainWndMsgExtra in lParam). True when a frame was shown, run or sent the follow-up 1194.
  bool ShowFrame(UINT message, MainWndMsgParam* request, LPARAM lParam);
  // The window openers ShowFrame opens its frames through: the page's (the controller registry's
  // Make hands each controller it makes the openers of its inputs), and the table of page frame
  // openers it looks the message up in (the registry's; none: the shipped rows). Until handed,
  // over no factory: no frame opens.
  void HandOpeners(const WindowOpeners& openers, const PageFrameOpeners* pageFrames = nullptr) {
    m_frameOpeners = openers;
    m_pageFrames = pageFrames;
  }
  const WindowOpeners& FrameOpeners() const { return m_frameOpeners; }
  // Asynchronous callbacks keep a copy and test it to learn whether the controller still lives.
  std::weak_ptr<bool> AliveRef() const { return m_aliveRef; }

  // "Prefix_Name_12" → prefix "Prefix", suffix "Name", number 12 (-1 without a number).
  // The last "_" decides: "Homework_WorkItem_3" → "Homework", "WorkItem", 3; "Main_ExamineBtn" →
  // "Main", "ExamineBtn", 0; "OpTbBook" → "OpTbBook", "", 0; a trailing 0 counts as no number.
  static void SplitControlName(const CString& name, CString& prefix, CString& suffix, int& number);

  // The list gets one row of "layout\SortListItem.xml" per item, painted by FillSortListItem;
  // every item is freed (also when its row cannot be built) and the list's parent scrolls to
  // the top.
  static void FillSortList(std::vector<ResourceDetailRow*>& items, DuiLib::CContainerUI* list);
  // Paints one row: score state ("TabScoreStatus" page 0 stars, 1 progress, 2 not started),
  // the "New" badge, the title "<module>_ItemTag_<resource>" and the work button
  // "<module>_WorkItem_<work>".
  static void FillSortListItem(DuiLib::CControlUI* row, const ResourceDetailRow* item);
  // The name of the work button last painted for a paper's publish number ("" when none).
  static CString SortRowName(const CString& publishNo);
  // Remembers the name of the control that shows a paper's download (the classroom's tiles).
  static void RememberRowName(const CString& publishNo, const CString& name);

  // Paints the five "ItemStar_%d" stars of a row: on, half or off by the score (percent).
  // With clickData the stars take clicks and carry it as their user data (a paper list's stars
  // open the paper); else they let the mouse through.
  static void ShowStars(DuiLib::CControlUI* row, double score, const CString* clickData = nullptr);
  // The rating ShowStars paints: 5 above 94.99999, else whole fifths plus a half from 10 over.
  static double StarRating(double score);

  // ---- page scripts: outside text reaches a page only as JSON string literals ---------------
  // The eight texts joined with the byte 0x01 between them.
  static CString JoinJsArguments(const CString& t1, const CString& t2, const CString& t3, const CString& t4,
                                 const CString& t5, const CString& t6, const CString& t7, const CString& t8);
  // Appends the text as a literal, after a "," when the list is not empty.
  static void AppendJsStringArg(CString& list, const CString& text);
  static void SetPageBackgroundColor(CCefBrowserUI* browser, const CString& colour);
  static void CallGetChoice(CCefBrowserUI* browser);
  static void CallGetPcBlank(CCefBrowserUI* browser);
  // The choices as a list of literals: setPCCheckChoose("a","b").
  static void SetPcCheckChoose(CCefBrowserUI* browser, const std::vector<CString>& choices);
  // "[a, b]" → name("a", "b"); "" unless the text has exactly two parts or the name is not an
  // identifier.
  static CString BuildJsPairCall(const CString& functionName, const CString& text);

 protected:
  // The last selection of a page is kept by the page controllers' feature; nothing here yet.
  virtual void SaveLastSelect(const CString& name);

  DuiLib::CPaintManagerUI* m_pPaintManager = nullptr;  // the main window's, not owned
  WindowOpeners m_frameOpeners;  // a handle over the run's window factory
  const PageFrameOpeners* m_pageFrames = nullptr;  // the registry's table, which outlives the controller
  CString m_text1;
  CString m_text2;
  CString m_text3;  // the page argument
  int m_pageKind = 0;
  // A kept frame with the handle it had when it was kept: a frame deletes itself when its
  // window is gone, so the object is touched only while that handle is still a window.
  struct KeptFrame {
    DuiLib::CWindowWnd* window = nullptr;
    HWND hwnd = nullptr;
    bool Alive() const;
  };
  std::map<int, KeptFrame> m_frames;
  std::shared_ptr<CMainHandler> m_handler;
  CString m_pageKey;
  std::shared_ptr<bool> m_alive;
  std::weak_ptr<bool> m_aliveRef;
};
