#pragma once
// The shape every frame window of the client shares: a window of the window kit whose content is
// built from one layout of the skin, with the client's builder callback, when the window is
// created; caption-less, its whole area client area; dragged by the layout's caption area; shaped
// by the layout's rounded corners; maximised over the monitor's work area; kept inside the work
// area whenever it is shown (win::KeepInWorkArea: a window its opener put past an edge of a small
// screen is moved in, and shrunk when larger than the screen); Alt+F4 (SC_CLOSE)
// ends the client's message loop; the object deletes itself once its window is gone.
//
// A frame derives from FrameSkeleton (the window first, the notifier second), names its window
// class and layout, looks its controls up in InitWindow and replaces the handlers it handles
// differently. HandleMessage routes the rows of the message table that the frame's Routes()
// names to the handlers; a handler that leaves the message not handled passes it on to the
// frame's own messages (HandleCustomMessage), then the paint manager and last the default window
// procedure.
#include <string>
#include <vector>

#include "platform/dui/dui.h"
#include "platform/win/geometry.h"

class FrameSkeleton : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  // Rows of the message table.
  enum Route : unsigned {
    kRouteCreate = 1u << 0,          // WM_CREATE: OnCreate
    kRouteClose = 1u << 1,           // WM_CLOSE, WM_DESTROY: OnClose
    kRouteSize = 1u << 2,            // WM_SIZE: OnSize
    kRouteMinMaxInfo = 1u << 3,      // WM_GETMINMAXINFO: OnGetMinMaxInfo
    kRouteNcCalcSize = 1u << 4,      // WM_NCCALCSIZE, WM_NCPAINT: OnNcCalcSize
    kRouteNcHitTest = 1u << 5,       // WM_NCHITTEST: OnNcHitTest
    kRouteNcActivate = 1u << 6,      // WM_NCACTIVATE: OnNcActivate
    kRouteNcDoubleClick = 1u << 7,   // WM_NCLBUTTONDBLCLK: 0 at once, nobody else sees it
    kRouteSysCommand = 1u << 8,      // WM_SYSCOMMAND: OnSysCommand
    kRouteTimer = 1u << 9,           // WM_TIMER: OnTimer
  };
  // The table of every frame; frames that handle their timers add kRouteTimer.
  static constexpr unsigned kSkeletonRoutes = kRouteCreate | kRouteClose | kRouteSize | kRouteMinMaxInfo |
                                              kRouteNcCalcSize | kRouteNcHitTest | kRouteNcActivate |
                                              kRouteNcDoubleClick | kRouteSysCommand;

  // The close code of SC_CLOSE in the close-only variant.
  static constexpr UINT kSysCloseCode = 1;

  DuiLib::CPaintManagerUI& PaintManager() { return m_pm; }

  UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // Deletes the frame.
  void OnFinalMessage(HWND hWnd) override;
  // "windowinit", "click", "selectchanged" and "link" to their handlers; others are ignored.
  void Notify(DuiLib::TNotifyUI& msg) override;

  // ---- the shared handlers ---------------------------------------------------------------------
  // Caption bits out, clip bits in; paint manager on the window; the layout built with a fresh
  // CDialogBuilderCallbackEx (an empty window when the skin lacks it), attached, the frame as
  // notifier; then InitWindow. 0, handled.
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Not handled, so the default procedure destroys the window on WM_CLOSE.
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // A window that is not minimised gets a new rounded region of the layout's corners (none
  // without them); not handled.
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Maximised over the work area of the window's monitor; not handled.
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // The whole window is client area: 0, handled.
  virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // HTCAPTION in the layout's caption area except over a control of the client classes;
  // HTCLIENT elsewhere. Handled.
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // 1 for wParam 0, else 0; handled unless the window is minimised.
  virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Exactly SC_CLOSE posts WM_QUIT (0), or in the close-only variant closes this window with
  // kSysCloseCode; any other command goes to the default procedure. Handled.
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Frames that route WM_TIMER without handling it: 1, handled, nothing done.
  virtual LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Reads the sender's and its parent's names and does nothing with them.
  virtual void OnSelectChanged(DuiLib::TNotifyUI& msg);

 protected:
  // The layout file, relative to the skin folder ("Layout\\Assist\\Assist_Loading.xml").
  virtual const char* LayoutFile() const = 0;
  // The rows of the message table the frame routes.
  virtual unsigned Routes() const { return kSkeletonRoutes; }
  // The close-only variant (the word list window): SC_CLOSE closes only this window and the
  // client's message loop goes on.
  virtual bool SysCloseClosesOnly() const { return false; }
  // The control classes whose area inside the caption stays client area.
  virtual const std::vector<std::string>& ClientClasses() const;
  // After the layout is built, before the window is shown: controls, texts, timers.
  virtual void InitWindow() {}
  // The hit test of a frame the pointer can size: a point on the kit's sizing border (the window
  // not maximised) gives its border code, any other point OnNcHitTest's caption test.
  LRESULT SizingBorderOrCaptionHit(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Messages outside the frame's rows, before the paint manager; bHandled comes in TRUE (the
  // default leaves them not handled).
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Notifications.
  virtual void OnWindowInit(DuiLib::TNotifyUI&) {}
  virtual void OnClick(DuiLib::TNotifyUI&) {}
  virtual void OnLink(DuiLib::TNotifyUI&) {}

  // Helpers over the frame's controls; a missing control is skipped.
  void SetControlText(const char* name, const std::string& text);
  // The tab layout of that name, or none.
  DuiLib::CTabLayoutUI* FindTabLayout(const char* name);
  // Resizes the window, its position kept.
  void ResizeWindow(int width, int height);

  DuiLib::CPaintManagerUI m_pm;
};
