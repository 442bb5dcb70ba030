#pragma once
// The paint manager of one window: the control tree, layout, input routing, focus, timers,
// notifications, option groups, fonts and images. UI thread only.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/control.h"

namespace DuiLib {

class COptionUI;

class VEK_EXPORT CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  void Init(HWND hWnd);
  HWND GetPaintWindow() const { return m_hWndPaint; }
  // Makes pControl the root (the previous root is deleted); schedules the first layout.
  bool AttachDialog(CControlUI* pControl);
  // Gives a control (and its subtree) to this manager.
  bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
  CControlUI* GetRoot() const { return m_pRoot; }

  // Resources. The resource path is where skins live (default: the program folder's "Skin").
  static void SetResourcePath(LPCTSTR pStrPath);
  static CDuiString GetResourcePath();
  static CDuiString GetInstancePath();
  // The real path of a skin file named relative to the resource path ('\' or '/', any case);
  // while a skin archive is installed, the archive's name of it ("zip:" + the entry).
  static CDuiString ResolveResourceFile(const CDuiString& name);
  // Skin from a zip archive in memory (the bytes are copied): relative skin names are then read
  // from the archive only. False when the bytes are no zip archive (nothing changes); size 0
  // goes back to the resource path.
  static bool SetResourceZip(const void* data, std::size_t size);
  // Reads a resolved skin file, from the archive or the disk.
  static bool ReadResourceFile(const CDuiString& resolved, std::string* out);
  void RemoveImage(LPCTSTR bitmap);
  void RemoveAllImages();

  // Window settings from the layout's Window element.
  SIZE GetInitSize() const { return m_szInitWindowSize; }
  void SetInitSize(int cx, int cy);
  RECT GetSizeBox() const { return m_rcSizeBox; }
  void SetSizeBox(RECT rcSizeBox) { m_rcSizeBox = rcSizeBox; }
  RECT GetCaptionRect() const { return m_rcCaption; }
  void SetCaptionRect(RECT rcCaption) { m_rcCaption = rcCaption; }
  SIZE GetRoundCorner() const { return m_szRoundCorner; }
  // Also shapes the window on a desktop display.
  void SetRoundCorner(int cx, int cy);
  SIZE GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
  SIZE GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }

  // Fonts by index (the layout's Font elements); an unknown index gives the default font.
  void AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
  void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
  const TFontInfo& GetFontInfo(int id) const;
  // The fonts and default text colours of another window's manager (a pop-up drawn in its look).
  void CopyFontsFrom(const CPaintManagerUI& other);
  const TFontInfo& GetDefaultFontInfo() const { return m_defaultFont; }
  DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
  void SetDefaultFontColor(DWORD c) { m_dwDefaultFontColor = c; }
  DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
  void SetDefaultDisabledColor(DWORD c) { m_dwDefaultDisabledColor = c; }
  DWORD GetDefaultLinkFontColor() const { return m_dwDefaultLinkFontColor; }

  // Attribute lists applied to every control of a class before its own attributes.
  void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList);
  CDuiString GetDefaultAttributeList(LPCTSTR pStrControlName) const;

  // Layout and painting.
  void NeedUpdate() { m_bUpdateNeeded = true; }
  void Invalidate();
  void Invalidate(const RECT& rcItem);
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  // Lays the tree out in the client rectangle now when something asked for it; the first
  // layout sends "windowinit".
  void LayoutNow();
  // Lays out and paints the whole client area into a renderer.
  void PaintTo(IRenderer& r);
  // Measuring and WM_PAINT drawing: unless replaced, headless, or the cairo renderer when the
  // process shows its windows on a desktop display.
  IRenderer& GetRenderer();
  // Size of a text in one of the window's fonts (maxWidth > 0 wraps lines at that width).
  SIZE MeasureText(LPCTSTR text, int fontIndex, int maxWidth = 0);
  void SetRenderer(std::unique_ptr<IRenderer> renderer);
  RECT GetClientRect() const;
  // Client size used when the window system reports none (windowless tests).
  void SetClientSize(int cx, int cy) { m_szClient = SIZE{cx, cy}; }

  // Focus and mouse.
  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* pControl);
  POINT GetMousePos() const { return m_ptLastMousePos; }
  CControlUI* GetHotControl() const { return m_pEventHover; }

  // Control timers: delivered to the control's DoEvent as UIEVENT_TIMER with wParam = id.
  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  void RemoveAllTimers();

  // Option groups by name.
  bool AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  std::vector<CControlUI*>* GetOptionGroup(LPCTSTR pStrGroupName);
  void RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  void RemoveAllOptionGroups();

  // Notifications.
  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  void SendNotify(TNotifyUI& Msg, bool bAsync = false);
  void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                  bool bAsync = false);

  // Message filters and pre-translation.
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);
  bool AddPreMessageFilter(IMessageFilterUI* pFilter);
  bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
  bool AddTranslateAccelerator(ITranslateAccelerator* pTranslateAccelerator);
  bool RemoveTranslateAccelerator(ITranslateAccelerator* pTranslateAccelerator);
  // Offers a loop message to the pre-message filters of the managers of its window and of
  // that window's ancestors; true means it was consumed and must not be dispatched.
  static bool TranslateMessage(const MSG* pMsg);
  // GetMessage loop with pre-translation; returns when WM_QUIT arrives.
  static void MessageLoop();
  // The managers of this thread's windows, oldest first.
  static std::vector<CPaintManagerUI*> GetThreadManagers();

  // Handles a window message; true when handled (lRes is then the result).
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  // Lookup.
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindControl(LPCTSTR pstrName) const;
  CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
  CControlUI* FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex = 0);

  // False once the manager is destroyed: code that calls out to notifiers (which may close and
  // delete the frame) checks it before touching anything again.
  std::shared_ptr<bool> AliveToken() const { return m_alive; }

  // Called by a control that is being destroyed: every reference to it is dropped.
  void ReapObjects(CControlUI* pControl);
  // A removed control is deleted once the current message has been handled.
  void AddDelayedCleanup(CControlUI* pControl);
  void ReapDelayedCleanup();

 private:
  struct TimerInfo {
    CControlUI* pSender;
    UINT nLocalID;
    UINT_PTR uWinTimer;
    UINT uElapse;
  };
  void DeliverAsyncNotify();
  // WM_PAINT of a window shown on a display: redraws the update rectangle and presents it.
  void PaintToDisplay();
  // Clips drawing to the window's region when it has one; true when a clip was pushed.
  bool PushRegionClip(IRenderer& r) const;
  void PostAsync();
  void UpdateHover(POINT pt, WPARAM wParam, LPARAM lParam);
  bool IsLive(CControlUI* c) const;

  std::shared_ptr<bool> m_alive;  // false once the manager is destroyed
  int m_nHandlerDepth = 0;
  std::vector<CControlUI*> m_reaped;      // reaped during the current message
  std::vector<CControlUI*> m_hoverChain;  // the hot control and its ancestors, innermost first

  HWND m_hWndPaint = nullptr;
  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  bool m_bUpdateNeeded = true;
  bool m_bFirstLayout = true;
  bool m_bMouseCapture = false;
  bool m_bMouseTracking = false;
  bool m_bAsyncPosted = false;
  POINT m_ptLastMousePos{-1, -1};
  SIZE m_szClient{};
  SIZE m_szInitWindowSize{};
  SIZE m_szMinWindow{};
  SIZE m_szMaxWindow{};
  SIZE m_szRoundCorner{};
  RECT m_rcSizeBox{};
  RECT m_rcCaption{};
  TFontInfo m_defaultFont;
  std::map<int, TFontInfo> m_fonts;
  DWORD m_dwDefaultFontColor = 0xFF000000;
  DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
  DWORD m_dwDefaultLinkFontColor = 0xFF0000FF;
  std::map<std::string, std::string> m_defaultAttrs;
  std::vector<INotifyUI*> m_aNotifiers;
  std::vector<IMessageFilterUI*> m_aMessageFilters;
  std::vector<IMessageFilterUI*> m_aPreMessageFilters;
  std::vector<ITranslateAccelerator*> m_aTranslateAccelerators;
  std::vector<TimerInfo> m_aTimers;
  UINT_PTR m_uNextTimerId = 0x7F000000;
  std::map<std::string, std::vector<CControlUI*>> m_mOptionGroup;
  std::deque<TNotifyUI> m_asyncNotify;
  std::vector<CControlUI*> m_aDelayedCleanup;
  std::unique_ptr<IRenderer> m_renderer;
  std::unique_ptr<CCairoRenderer> m_displayRenderer;  // when m_renderer draws no pixels
};

}  // namespace DuiLib
