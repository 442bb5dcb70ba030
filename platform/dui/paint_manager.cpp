/*
 * Runs one window's tree of controls: it turns window messages into control events, lays the tree
 * out, paints it, and sends notifications to registered listeners. MessageHandler is the centre;
 * message filters see a message first, then input goes to the control under the pointer, the
 * pressed control or the focused one. Layout is lazy: changes set a flag, and LayoutNow does the
 * work before painting, hit testing or queued notifications. Handlers may remove controls or
 * destroy the manager itself, so removed controls wait in a cleanup list and code that calls out
 * checks a shared alive flag afterwards. The list of managers is kept per thread.
 */
#include "platform/dui/paint_manager.h"

#include <algorithm>
#include <cstring>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/zip_source.h"
#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/display.h"
#include "platform/win/geometry.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

namespace DuiLib {

namespace {
vek::Mutex g_pathMutex;
std::string g_resourcePath GUARDED_BY(g_pathMutex);
// Tells a path that was never set from one that was, so GetResourcePath uses the Skin folder
// beside the program only until the first SetResourcePath. The mutex covers both values, so a
// reader sees them change together.
bool g_resourcePathSet GUARDED_BY(g_pathMutex) = false;

// Managers of the calling thread, for pre-translation of its loop's messages.
thread_local std::vector<CPaintManagerUI*> t_managers;

// The id is registered once, on first use, and is known only at run time. It therefore can't be a
// case label, and MessageHandler compares it ahead of its switch.
UINT AsyncMessage() {
  static UINT msg = RegisterWindowMessage("VekDuiAsyncWork");
  return msg;
}

CControlUI* FindByName(CControlUI* c, LPVOID data) {
  return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
}
CControlUI* FindAny(CControlUI* c, LPVOID) { return c; }

struct ClassSearch {
  const char* cls;
  int index;
};
// Counts index down on each class match and returns the match that finds it at 0. With index 2 the
// first match leaves 1, the second leaves 0 and the third is returned. The struct is changed by
// the search, so each search needs a fresh one.
CControlUI* FindByClass(CControlUI* c, LPVOID data) {
  auto* s = static_cast<ClassSearch*>(data);
  if (!EqualsNoCase(c->GetClass(), s->cls)) return nullptr;
  return s->index-- == 0 ? c : nullptr;
}

// Refuses null and duplicates. Because a pointer is in the list at most once, RemoveOne needs to
// erase only the first one it finds.
template <class T>
bool AddUnique(std::vector<T*>& v, T* p) {
  if (!p || std::find(v.begin(), v.end(), p) != v.end()) return false;
  v.push_back(p);
  return true;
}
template <class T>
bool RemoveOne(std::vector<T*>& v, T* p) {
  auto it = std::find(v.begin(), v.end(), p);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

// A window counts as its own ancestor, so messages to the manager's window itself match too. The
// walk stops after 64 steps, which bounds it whatever the parent chain looks like.
bool IsAncestorWindow(HWND ancestor, HWND hwnd) {
  for (int guard = 0; hwnd && guard < 64; ++guard) {
    if (hwnd == ancestor) return true;
    hwnd = ::GetParent(hwnd);
  }
  return false;
}
}  // namespace

// Methods that call out copy the m_alive pointer first. The copy keeps the flag itself in memory
// after the manager is gone, so they can test it without touching a member.
CPaintManagerUI::CPaintManagerUI() : m_alive(std::make_shared<bool>(true)) { t_managers.push_back(this); }

// Must run on the thread that constructed the manager, because t_managers is thread-local and the
// entry is removed from the calling thread's list only.
CPaintManagerUI::~CPaintManagerUI() {
  *m_alive = false;
  RemoveOne(t_managers, this);
  RemoveAllTimers();
  m_asyncNotify.clear();
  CControlUI* root = m_pRoot;
  // Cleared before the tree is deleted, so a lookup made from a control's destructor finds no root
  // instead of walking a half-destroyed tree.
  m_pRoot = nullptr;
  m_pFocus = m_pEventHover = m_pEventClick = nullptr;
  m_hoverChain.clear();
  delete root;
  // Taken after the root is deleted, so controls queued by destructors in that tree are freed here
  // as well.
  std::vector<CControlUI*> cleanup;
  cleanup.swap(m_aDelayedCleanup);
  for (CControlUI* c : cleanup) delete c;
  m_mOptionGroup.clear();
}

void CPaintManagerUI::Init(HWND hWnd) {
  m_hWndPaint = hWnd;
  m_bUpdateNeeded = true;
  // SetRoundCorner may be called before there is a window; it then only stores the size, and the
  // corners are applied here.
  if (hWnd && (m_szRoundCorner.cx || m_szRoundCorner.cy)) win::SetWindowCorners(hWnd, m_szRoundCorner.cx, m_szRoundCorner.cy);
}

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (!pControl) return false;
  // Focus is dropped while the old tree is still whole, so its focused control gets the kill-focus
  // event and notification.
  SetFocus(nullptr);
  m_pEventHover = m_pEventClick = nullptr;
  m_hoverChain.clear();
  // The old root is queued, not deleted, since this call may come from a handler of one of its own
  // controls. Queuing also reaps it, which sets m_pRoot to null, so the new root has to be
  // assigned afterwards. Attaching the current root again skips this step and keeps the tree.
  if (m_pRoot && m_pRoot != pControl) AddDelayedCleanup(m_pRoot);
  m_pRoot = pControl;
  m_bUpdateNeeded = true;
  // Makes the next LayoutNow send the window-init notification again, so it goes out once for each
  // attached tree. From here on the manager owns the tree and deletes it.
  m_bFirstLayout = true;
  InitControls(pControl, nullptr);
  PostAsync();
  return true;
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (!pControl) return false;
  // Without a given parent the control keeps the one it already has, so initialising a subtree
  // root again does not detach it.
  pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
  return true;
}

// ---- resources ----------------------------------------------------------------------------------
void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
  vek::MutexLock lock(g_pathMutex);
  // Trailing slashes are cut because ResolveResourceFile adds its own, but a lone "/" stays.
  g_resourcePath = win::NormalizePath(pStrPath ? pStrPath : "");
  while (g_resourcePath.size() > 1 && g_resourcePath.back() == '/') g_resourcePath.pop_back();
  g_resourcePathSet = true;
}
CDuiString CPaintManagerUI::GetResourcePath() {
  vek::MutexLock lock(g_pathMutex);
  if (!g_resourcePathSet) return win::ProgramFolder() + "/Skin";
  return g_resourcePath;
}
CDuiString CPaintManagerUI::GetInstancePath() { return win::ProgramFolder(); }
// An empty name stays empty. A relative name is looked up in the installed archive if there is
// one, and a miss comes back as the archive prefix plus the name, with no fallback to disk.
// Without an archive it is joined to the resource path: "a.png" under "/app/Skin" becomes
// "/app/Skin/a.png". A name starting with "/" bypasses the archive and the resource path.
CDuiString CPaintManagerUI::ResolveResourceFile(const CDuiString& name) {
  std::string n = win::NormalizePath(name);
  if (n.empty()) return n;
  if (n[0] != '/' && zipsource::Installed()) {
    const std::string entry = zipsource::Resolve(n);
    return entry.empty() ? zipsource::kPrefix + n : entry;
  }
  if (n[0] != '/') n = GetResourcePath() + "/" + n;
  return win::ResolvePath(n);
}
bool CPaintManagerUI::SetResourceZip(const void* data, std::size_t size) {
  return zipsource::Install(data, size);
}
bool CPaintManagerUI::ReadResourceFile(const CDuiString& resolved, std::string* out) {
  return zipsource::ReadFile(resolved, out);
}
void CPaintManagerUI::RemoveImage(LPCTSTR bitmap) {
  if (!bitmap) return;
  GetRenderer().ForgetImage(ResolveResourceFile(bitmap));
}
void CPaintManagerUI::RemoveAllImages() { GetRenderer().ForgetImage(""); }

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_szInitWindowSize = SIZE{cx, cy};
  // Gives GetClientRect a size to lay out with before any WM_SIZE has arrived. A client size that
  // is already known is kept.
  if (m_szClient.cx == 0 && m_szClient.cy == 0) m_szClient = m_szInitWindowSize;
  if (m_hWndPaint) {
    RECT rc{};
    ::GetWindowRect(m_hWndPaint, &rc);
    ::SetWindowPos(m_hWndPaint, nullptr, rc.left, rc.top, cx, cy, 0);
  }
}

// ---- fonts and defaults --------------------------------------------------------------------------
void CPaintManagerUI::AddFont(int id, LPCTSTR name, int nSize, bool bBold, bool bUnderline, bool bItalic) {
  // Starts from a fresh TFontInfo, so a missing name means that type's default face, and an id
  // already in use is replaced whole. A size of 0 or less becomes 12.
  TFontInfo f;
  if (name && *name) f.sFontName = name;
  f.iSize = nSize > 0 ? nSize : 12;
  f.bBold = bBold;
  f.bUnderline = bUnderline;
  f.bItalic = bItalic;
  m_fonts[id] = f;
  NeedUpdate();
}
void CPaintManagerUI::SetDefaultFont(LPCTSTR name, int nSize, bool bBold, bool bUnderline, bool bItalic) {
  // Unlike AddFont this edits the font in place, so a missing name keeps the face set before,
  // while the size and styles are always overwritten.
  if (name && *name) m_defaultFont.sFontName = name;
  m_defaultFont.iSize = nSize > 0 ? nSize : 12;
  m_defaultFont.bBold = bBold;
  m_defaultFont.bUnderline = bUnderline;
  m_defaultFont.bItalic = bItalic;
  NeedUpdate();
}
void CPaintManagerUI::CopyFontsFrom(const CPaintManagerUI& other) {
  m_fonts = other.m_fonts;
  m_defaultFont = other.m_defaultFont;
  m_dwDefaultFontColor = other.m_dwDefaultFontColor;
  m_dwDefaultDisabledColor = other.m_dwDefaultDisabledColor;
  NeedUpdate();
}
// An unknown id gives the default font, so callers may pass an unset index such as -1. The
// reference points into this manager and must not be kept across font changes.
const TFontInfo& CPaintManagerUI::GetFontInfo(int id) const {
  auto it = m_fonts.find(id);
  return it == m_fonts.end() ? m_defaultFont : it->second;
}
void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR cls, LPCTSTR list) {
  if (!cls) return;
  std::string k = cls;
  // Keys are stored in lower case and looked up the same way, which makes class names
  // case-insensitive. The cast to unsigned char is needed because tolower is undefined for
  // negative char values.
  for (auto& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  m_defaultAttrs[k] = list ? list : "";
}
CDuiString CPaintManagerUI::GetDefaultAttributeList(LPCTSTR cls) const {
  if (!cls) return {};
  std::string k = cls;
  for (auto& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto it = m_defaultAttrs.find(k);
  return it == m_defaultAttrs.end() ? CDuiString() : CDuiString(it->second);
}

// ---- layout and painting --------------------------------------------------------------------------
void CPaintManagerUI::Invalidate() {
  if (m_hWndPaint) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}
void CPaintManagerUI::Invalidate(const RECT& rcItem) {
  if (m_hWndPaint) ::InvalidateRect(m_hWndPaint, &rcItem, FALSE);
}
RECT CPaintManagerUI::GetClientRect() const {
  RECT rc{};
  // An empty client area, such as that of a minimised window, falls through to the last stored
  // size, so the tree is not laid out into nothing.
  if (m_hWndPaint && ::GetClientRect(m_hWndPaint, &rc) && !IsRectEmpty(rc)) return rc;
  return RECT{0, 0, m_szClient.cx, m_szClient.cy};
}
void CPaintManagerUI::LayoutNow() {
  if (!m_pRoot) return;
  if (m_bUpdateNeeded || m_pRoot->IsUpdateNeeded()) {
    // Cleared before SetPos so that a request made during the pass shows up in the flag. One more
    // pass answers it, and the flag is then dropped, which limits a call to two passes even if
    // controls keep asking.
    m_bUpdateNeeded = false;
    m_pRoot->SetPos(GetClientRect(), false);
    // a layout pass can ask for another (scroll bars appearing); give it one more
    if (m_bUpdateNeeded) {
      m_bUpdateNeeded = false;
      m_pRoot->SetPos(GetClientRect(), false);
    }
    m_bUpdateNeeded = false;
  }
  if (m_bFirstLayout) {
    // Cleared before sending, because a handler may cause another LayoutNow and would otherwise
    // get the notification twice. It goes out after the layout, when the controls have their
    // positions.
    m_bFirstLayout = false;
    SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
  }
}
void CPaintManagerUI::PaintTo(IRenderer& r) {
  LayoutNow();
  RECT rc = GetClientRect();
  r.BeginFrame(rc.right - rc.left, rc.bottom - rc.top);
  const bool clipped = PushRegionClip(r);
  if (m_pRoot) m_pRoot->DoPaint(r, rc);
  if (clipped) r.PopClip();
  r.EndFrame();
}
// Returns true only when a clip was pushed; the caller must then pop it before ending the frame.
bool CPaintManagerUI::PushRegionClip(IRenderer& r) const {
  win::WindowRegion region;
  if (!m_hWndPaint || !win::GetWindowRegion(m_hWndPaint, &region)) return false;
  r.PushClipRoundRect(region.box, region.corners.cx, region.corners.cy);
  return true;
}
// Created on first use, so a renderer given to SetRenderer beforehand is used and no default one
// is built.
IRenderer& CPaintManagerUI::GetRenderer() {
  if (!m_renderer) {
    if (win::DisplayChoice() == "headless")
      m_renderer = std::make_unique<CHeadlessRenderer>();
    else
      m_renderer = std::make_unique<CCairoRenderer>();  // measured as it will be drawn
  }
  return *m_renderer;
}
void CPaintManagerUI::PaintToDisplay() {
  auto alive = m_alive;
  LayoutNow();
  // The layout may have sent the window-init notification, and a handler of it may have destroyed
  // this manager.
  if (!*alive) return;
  RECT client = GetClientRect();
  RECT dirty{};
  // Has to be read before ValidateRect, which empties the update area. When nothing is pending the
  // whole client area is painted.
  if (!::GetUpdateRect(m_hWndPaint, &dirty, FALSE)) dirty = client;
  ::ValidateRect(m_hWndPaint, nullptr);
  auto* cairo = dynamic_cast<CCairoRenderer*>(&GetRenderer());
  // The measuring renderer can be one that cannot deliver pixels for the screen. A separate Cairo
  // renderer is then created once and kept for later paints.
  if (!cairo) {
    if (!m_displayRenderer) m_displayRenderer = std::make_unique<CCairoRenderer>();
    cairo = m_displayRenderer.get();
  }
  cairo->BeginPartialFrame(client.right - client.left, client.bottom - client.top, &dirty);
  const bool clipped = PushRegionClip(*cairo);
  if (m_pRoot) m_pRoot->DoPaint(*cairo, dirty);
  if (clipped) cairo->PopClip();
  cairo->PopClip();
  cairo->EndFrame();
  int stride = 0;
  const std::uint32_t* pixels = cairo->Pixels(&stride);
  win::PresentWindowPixels(m_hWndPaint, pixels, cairo->Width(), cairo->Height(), stride, dirty);
}
void CPaintManagerUI::SetRoundCorner(int cx, int cy) {
  m_szRoundCorner = SIZE{cx, cy};
  if (m_hWndPaint) win::SetWindowCorners(m_hWndPaint, cx, cy);
}
SIZE CPaintManagerUI::MeasureText(LPCTSTR text, int fontIndex, int maxWidth) {
  return GetRenderer().MeasureText(text ? text : "", GetFontInfo(fontIndex), maxWidth);
}
void CPaintManagerUI::SetRenderer(std::unique_ptr<IRenderer> renderer) {
  // Passing null drops the current renderer, and GetRenderer makes a default one at its next call.
  // A new layout is needed because text may measure differently.
  m_renderer = std::move(renderer);
  NeedUpdate();
}

// ---- focus ----------------------------------------------------------------------------------------
void CPaintManagerUI::SetFocus(CControlUI* pControl) {
  if (pControl == m_pFocus) return;
  auto alive = m_alive;
  if (CControlUI* old = m_pFocus) {
    // Cleared before the event goes out, so a handler that calls SetFocus(nullptr) returns at once
    // and the loss is not reported twice.
    m_pFocus = nullptr;
    TEventUI ev;
    ev.Type = UIEVENT_KILLFOCUS;
    ev.pSender = old;
    ev.dwTimestamp = ::GetTickCount();
    old->Event(ev);
    if (!*alive) return;
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    if (!*alive) return;
  }
  // Tested after the old control has lost focus: when the new one is hidden, disabled or belongs
  // to another manager, nothing has focus afterwards.
  if (pControl && pControl->GetManager() == this && pControl->IsVisible() && pControl->IsEnabled()) {
    m_pFocus = pControl;
    TEventUI ev;
    ev.Type = UIEVENT_SETFOCUS;
    ev.pSender = pControl;
    ev.dwTimestamp = ::GetTickCount();
    pControl->Event(ev);
    if (!*alive) return;
    SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
  }
}

// ---- timers ---------------------------------------------------------------------------------------
bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (!pControl || !m_hWndPaint) return false;
  // A timer is identified by control and local id. Setting the same pair again changes the
  // interval of the existing window timer and adds no second entry.
  for (auto& t : m_aTimers) {
    if (t.pSender == pControl && t.nLocalID == nTimerID) {
      t.uElapse = uElapse;
      return ::SetTimer(m_hWndPaint, t.uWinTimer, uElapse, nullptr) != 0;
    }
  }
  // The window timer gets a number of its own, so two controls can both use local id 1 on the same
  // window. The entry is recorded only once the system timer has started.
  TimerInfo t{pControl, nTimerID, ++m_uNextTimerId, uElapse};
  if (::SetTimer(m_hWndPaint, t.uWinTimer, uElapse, nullptr) == 0) return false;
  m_aTimers.push_back(t);
  return true;
}
bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  for (auto it = m_aTimers.begin(); it != m_aTimers.end(); ++it) {
    if (it->pSender == pControl && it->nLocalID == nTimerID) {
      if (m_hWndPaint) ::KillTimer(m_hWndPaint, it->uWinTimer);
      m_aTimers.erase(it);
      return true;
    }
  }
  return false;
}
void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  for (auto it = m_aTimers.begin(); it != m_aTimers.end();) {
    if (it->pSender == pControl) {
      if (m_hWndPaint) ::KillTimer(m_hWndPaint, it->uWinTimer);
      it = m_aTimers.erase(it);
    } else {
      ++it;
    }
  }
}
void CPaintManagerUI::RemoveAllTimers() {
  for (auto& t : m_aTimers) {
    if (m_hWndPaint) ::KillTimer(m_hWndPaint, t.uWinTimer);
  }
  m_aTimers.clear();
}

// ---- option groups --------------------------------------------------------------------------------
bool CPaintManagerUI::AddOptionGroup(LPCTSTR name, CControlUI* pControl) {
  if (!name || !*name || !pControl) return false;
  return AddUnique(m_mOptionGroup[name], pControl);
}
// The pointer leads into the manager's own map. It becomes invalid when the group's last member is
// removed, since empty groups are erased.
std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(LPCTSTR name) {
  if (!name) return nullptr;
  auto it = m_mOptionGroup.find(name);
  return it == m_mOptionGroup.end() ? nullptr : &it->second;
}
void CPaintManagerUI::RemoveOptionGroup(LPCTSTR name, CControlUI* pControl) {
  if (!name) return;
  auto it = m_mOptionGroup.find(name);
  if (it == m_mOptionGroup.end()) return;
  RemoveOne(it->second, pControl);
  if (it->second.empty()) m_mOptionGroup.erase(it);
}
void CPaintManagerUI::RemoveAllOptionGroups() { m_mOptionGroup.clear(); }

// ---- notifications --------------------------------------------------------------------------------
bool CPaintManagerUI::AddNotifier(INotifyUI* p) { return AddUnique(m_aNotifiers, p); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* p) { return RemoveOne(m_aNotifiers, p); }

void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
  // Stamped into the caller's message, and for queued ones at the time of queuing, so they carry
  // the mouse position and time of the cause and not of delivery.
  Msg.ptMouse = m_ptLastMousePos;
  Msg.dwTimestamp = ::GetTickCount();
  if (bAsync) {
    m_asyncNotify.push_back(Msg);
    PostAsync();
    return;
  }
  auto alive = m_alive;
  // Handlers may add or remove notifiers while the loop runs, so it walks a copy. A notifier added
  // meanwhile first hears the next message.
  std::vector<INotifyUI*> snapshot = m_aNotifiers;
  for (INotifyUI* n : snapshot) {
    if (!*alive) return;
    // a notifier removed by an earlier one is not called
    if (std::find(m_aNotifiers.begin(), m_aNotifiers.end(), n) == m_aNotifiers.end()) continue;
    n->Notify(Msg);
  }
}
void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam, bool bAsync) {
  TNotifyUI msg;
  msg.pSender = pControl;
  msg.sType = pstrMessage;
  msg.wParam = wParam;
  msg.lParam = lParam;
  if (pControl) msg.sVirtualWnd = pControl->GetVirtualWnd();
  SendNotify(msg, bAsync);
}
void CPaintManagerUI::PostAsync() {
  // One posted message serves all the work waiting, so a second is not posted until MessageHandler
  // has cleared the flag. Without a window nothing is posted and the flag stays clear, so a later
  // call can still post.
  if (m_bAsyncPosted || !m_hWndPaint) return;
  if (::PostMessage(m_hWndPaint, AsyncMessage(), 0, 0)) m_bAsyncPosted = true;
}
void CPaintManagerUI::DeliverAsyncNotify() {
  auto alive = m_alive;
  while (!m_asyncNotify.empty() && *alive) {
    // Copied and taken off the queue before delivery, so a nested delivery cannot send it twice.
    // Notifications queued by the handlers meanwhile are picked up by the same loop.
    TNotifyUI msg = m_asyncNotify.front();
    m_asyncNotify.pop_front();
    std::vector<INotifyUI*> snapshot = m_aNotifiers;
    for (INotifyUI* n : snapshot) {
      if (!*alive) return;
      if (std::find(m_aNotifiers.begin(), m_aNotifiers.end(), n) == m_aNotifiers.end()) continue;
      n->Notify(msg);
    }
  }
}

// ---- filters ---------------------------------------------------------------------------------------
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* p) { return AddUnique(m_aMessageFilters, p); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* p) { return RemoveOne(m_aMessageFilters, p); }
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* p) { return AddUnique(m_aPreMessageFilters, p); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* p) { return RemoveOne(m_aPreMessageFilters, p); }
bool CPaintManagerUI::AddTranslateAccelerator(ITranslateAccelerator* p) { return AddUnique(m_aTranslateAccelerators, p); }
bool CPaintManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* p) { return RemoveOne(m_aTranslateAccelerators, p); }

// The kit's test query lists them (kit_query.cpp).
std::vector<CPaintManagerUI*> ThreadPaintManagers() { return t_managers; }

std::vector<CPaintManagerUI*> CPaintManagerUI::GetThreadManagers() { return t_managers; }
bool CPaintManagerUI::TranslateMessage(const MSG* pMsg) {
  if (!pMsg || !pMsg->hwnd) return false;
  // Accelerators and filters can create or destroy managers, so the loop walks a copy and skips
  // those no longer registered. For each manager owning the window, accelerators come before
  // pre-message filters, and the first to take the message ends the search.
  std::vector<CPaintManagerUI*> managers = t_managers;
  for (CPaintManagerUI* pm : managers) {
    if (std::find(t_managers.begin(), t_managers.end(), pm) == t_managers.end()) continue;
    if (!pm->m_hWndPaint || !IsAncestorWindow(pm->m_hWndPaint, pMsg->hwnd)) continue;
    std::vector<ITranslateAccelerator*> accels = pm->m_aTranslateAccelerators;
    for (ITranslateAccelerator* a : accels) {
      if (a->TranslateAccelerator(const_cast<MSG*>(pMsg)) == 0 /* translated */) return true;
    }
    LRESULT lRes = 0;
    if (pm->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes)) return true;
  }
  return false;
}
bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  std::vector<IMessageFilterUI*> filters = m_aPreMessageFilters;
  for (IMessageFilterUI* f : filters) {
    bool handled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  return false;
}
void CPaintManagerUI::MessageLoop() {
  MSG msg;
  // GetMessage gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on both.
  while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
}

// ---- input ---------------------------------------------------------------------------------------
namespace {
void SendEvent(CControlUI* c, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0, char key = 0) {
  if (!c) return;
  TEventUI ev;
  ev.Type = type;
  ev.pSender = c;
  ev.ptMouse = pt;
  ev.wParam = wParam;
  ev.lParam = lParam;
  ev.chKey = key;
  ev.dwTimestamp = ::GetTickCount();
  c->Event(ev);
}
}  // namespace

// Only the difference between the old and new chains gets events. Moving from button A to button B
// in the same panel sends leave to A and enter to B, while the panel and the root, being in both
// chains, get nothing.
void CPaintManagerUI::UpdateHover(POINT pt, WPARAM wParam, LPARAM lParam) {
  CControlUI* hit = FindControl(pt);
  if (hit && hit->GetManager() != this) hit = nullptr;
  std::vector<CControlUI*> chain;
  for (CControlUI* c = hit; c; c = c->GetParent()) chain.push_back(c);  // innermost first
  std::vector<CControlUI*> old = m_hoverChain;
  // Stored before any event is sent, so a nested hover update starts from the new state. The loop
  // below rechecks m_hoverChain and sends no leave to a control that such an update put back.
  m_hoverChain = chain;
  m_pEventHover = hit;
  auto alive = m_alive;
  for (CControlUI* c : old) {
    if (!*alive) return;
    if (std::find(chain.begin(), chain.end(), c) != chain.end()) continue;
    if (std::find(m_hoverChain.begin(), m_hoverChain.end(), c) != m_hoverChain.end()) continue;
    if (!IsLive(c)) continue;
    SendEvent(c, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
  }
  // Walked backwards because the chain starts with the innermost control: enter events go from the
  // outside in, leave events from the inside out.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!*alive) return;
    if (std::find(old.begin(), old.end(), *it) != old.end()) continue;
    if (!IsLive(*it)) continue;
    SendEvent(*it, UIEVENT_MOUSEENTER, pt, wParam, lParam);
  }
}

bool CPaintManagerUI::IsLive(CControlUI* c) const {
  // a control reaped while events were being sent is no longer addressed
  return std::find(m_reaped.begin(), m_reaped.end(), c) == m_reaped.end();
}

// Returns true when the message is finished and lRes holds the answer, and false when the window's
// default handling should still follow. It also returns true once the manager has been destroyed
// on the way.
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (!m_hWndPaint) return false;
  auto alive = m_alive;
  // Counts nested calls, as a handler can run its own message loop or send messages. Queued
  // controls are deleted only when the outermost call ends, because an outer call may still be
  // executing inside one of them. The alive test comes first since pm may already be gone.
  struct Depth {
    CPaintManagerUI* pm;
    std::shared_ptr<bool> alive;
    Depth(CPaintManagerUI* p, std::shared_ptr<bool> a) : pm(p), alive(std::move(a)) { ++pm->m_nHandlerDepth; }
    ~Depth() {
      if (!*alive) return;
      if (--pm->m_nHandlerDepth == 0) {
        pm->ReapDelayedCleanup();
        pm->m_reaped.clear();
      }
    }
  } depth(this, alive);

  std::vector<IMessageFilterUI*> filters = m_aMessageFilters;
  for (IMessageFilterUI* f : filters) {
    if (!*alive) return true;
    if (std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), f) == m_aMessageFilters.end()) continue;
    bool handled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  if (!*alive) return true;

  if (uMsg == AsyncMessage()) {
    // Cleared first, so work requested during the layout or by a notifier posts a new message. The
    // layout comes before delivery so that notifiers see controls in their places, and leaving
    // this call frees the queued controls.
    m_bAsyncPosted = false;
    LayoutNow();
    if (*alive) DeliverAsyncNotify();
    lRes = 0;
    return true;
  }
  switch (uMsg) {
    case WM_PAINT:
      if (win::IsWindowOnDisplay(m_hWndPaint))
        PaintToDisplay();
      else
        PaintTo(GetRenderer());
      lRes = 0;
      return true;
    case WM_GETMINMAXINFO:
      // The layout's size limits (mininfo, maxinfo; 0 leaves the system's).
      if (auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam)) {
        if (m_szMinWindow.cx > 0) mmi->ptMinTrackSize.x = m_szMinWindow.cx;
        if (m_szMinWindow.cy > 0) mmi->ptMinTrackSize.y = m_szMinWindow.cy;
        if (m_szMaxWindow.cx > 0) mmi->ptMaxTrackSize.x = m_szMaxWindow.cx;
        if (m_szMaxWindow.cy > 0) mmi->ptMaxTrackSize.y = m_szMaxWindow.cy;
      }
      return false;
    // A size of 0 by 0, as sent on minimising, is not stored, so the last real client size remains
    // as the fallback.
    case WM_SIZE:
      if (LOWORD(static_cast<DWORD_PTR>(lParam)) || HIWORD(static_cast<DWORD_PTR>(lParam)))
        m_szClient = SIZE{LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))};
      m_bUpdateNeeded = true;
      PostAsync();
      return false;
    case WM_TIMER: {
      for (const TimerInfo& t : m_aTimers) {
        if (t.uWinTimer == wParam) {
          TEventUI ev;
          ev.Type = UIEVENT_TIMER;
          ev.pSender = t.pSender;
          ev.wParam = t.nLocalID;
          ev.lParam = lParam;
          ev.dwTimestamp = ::GetTickCount();
          CControlUI* c = t.pSender;
          // The handler may set or kill timers and so change m_aTimers. The loop must not go on
          // after this call, which is why it returns at once.
          c->Event(ev);
          lRes = 0;
          return true;
        }
      }
      return false;
    }
    case WM_MOUSEMOVE: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      if (!m_bMouseTracking) {  // one WM_MOUSELEAVE when the pointer leaves the window
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWndPaint;
        m_bMouseTracking = ::TrackMouseEvent(&tme) != FALSE;
      }
      LayoutNow();
      if (!*alive) return true;
      // While a button is held the hover chain stays frozen and moves go to the pressed control,
      // even outside its bounds, so dragging keeps working.
      if (!m_pEventClick) UpdateHover(pt, wParam, lParam);
      if (!*alive) return true;
      CControlUI* target = m_pEventClick ? m_pEventClick : m_pEventHover;
      SendEvent(target, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
      return false;
    }
    case WM_MOUSELEAVE: {
      m_bMouseTracking = false;
      std::vector<CControlUI*> old;
      old.swap(m_hoverChain);
      m_pEventHover = nullptr;
      for (CControlUI* c : old) {
        if (!*alive) return true;
        // WM_MOUSELEAVE carries no position, so the last known one is sent.
        SendEvent(c, UIEVENT_MOUSELEAVE, m_ptLastMousePos, wParam, lParam);
      }
      return false;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      LayoutNow();
      if (!*alive) return true;
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return false;
      // Set before the focus change, so that ReapObjects can clear it if a focus handler removes
      // the control; the comparison below relies on that. Double clicks take the same path, so
      // their button-up is delivered too.
      m_pEventClick = c;
      c->SetFocus();
      if (!*alive) return true;
      if (m_pEventClick != c) return false;  // reaped by a focus handler
      ::SetCapture(m_hWndPaint);
      m_bMouseCapture = true;
      SendEvent(c, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt, wParam, lParam);
      return false;
    }
    case WM_LBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      if (m_bMouseCapture) {
        ::ReleaseCapture();
        m_bMouseCapture = false;
      }
      CControlUI* c = m_pEventClick;
      // Cleared before the event, so a handler already sees the press as over. The release goes to
      // the control that was pressed, wherever the pointer is now.
      m_pEventClick = nullptr;
      if (!c) return false;
      SendEvent(c, UIEVENT_BUTTONUP, pt, wParam, lParam);
      return false;
    }
    case WM_RBUTTONDOWN: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return false;
      SendEvent(c, UIEVENT_RBUTTONDOWN, pt, wParam, lParam);
      return false;
    }
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return false;
      SendEvent(c, UIEVENT_CONTEXTMENU, pt, wParam, lParam);
      return false;
    }
    case WM_MOUSEWHEEL: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(m_hWndPaint, &pt);
      m_ptLastMousePos = pt;
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return false;
      // The cast restores the sign: a turn of -120 arrives as 65416 in the high word and would
      // otherwise count as upward. The event's wParam is 0 for up and 1 for down.
      short delta = static_cast<short>(HIWORD(wParam));
      SendEvent(c, UIEVENT_SCROLLWHEEL, pt, delta > 0 ? 0 : 1, lParam);
      return false;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN: {
      if (!m_pFocus) return false;
      int type = uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : uMsg == WM_KEYUP ? UIEVENT_KEYUP : uMsg == WM_CHAR ? UIEVENT_CHAR : UIEVENT_SYSKEY;
      SendEvent(m_pFocus, type, m_ptLastMousePos, wParam, lParam, static_cast<char>(wParam));
      return false;
    }
    case WM_CLOSE:
      // Lets the focused control handle losing focus while the window still exists. Returning
      // false leaves the closing itself to the default handling.
      SetFocus(nullptr);
      return false;
    default:
      return false;
  }
}

// ---- lookup --------------------------------------------------------------------------------------
CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!m_pRoot) return nullptr;
  return m_pRoot->FindControl(FindAny, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}
CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
  if (!m_pRoot || !pstrName) return nullptr;
  return m_pRoot->FindControl(FindByName, const_cast<char*>(pstrName), UIFIND_ALL);
}
CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent) return nullptr;
  return pParent->FindControl(FindAny, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrName) return nullptr;
  return pParent->FindControl(FindByName, const_cast<char*>(pstrName), UIFIND_ALL);
}
CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex) {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrClass) return nullptr;
  ClassSearch s{pstrClass, iIndex};
  return pParent->FindControl(FindByClass, &s, UIFIND_ALL);
}

// ---- lifetime ------------------------------------------------------------------------------------
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  // Makes the manager forget the control without sending it any event and without freeing it. It
  // covers this control only; ReapTree repeats it for the children.
  if (!pControl) return;
  if (pControl == m_pEventClick) m_pEventClick = nullptr;
  if (pControl == m_pEventHover) m_pEventHover = nullptr;
  if (pControl == m_pFocus) m_pFocus = nullptr;
  if (pControl == m_pRoot) m_pRoot = nullptr;
  RemoveOne(m_hoverChain, pControl);
  KillTimer(pControl);
  for (auto it = m_mOptionGroup.begin(); it != m_mOptionGroup.end();) {
    RemoveOne(it->second, pControl);
    if (it->second.empty()) it = m_mOptionGroup.erase(it);
    else ++it;
  }
  // queued notifications of a control that is going away are dropped, not sent with a stale sender
  for (auto it = m_asyncNotify.begin(); it != m_asyncNotify.end();) {
    if (it->pSender == pControl) it = m_asyncNotify.erase(it);
    else ++it;
  }
  // Needed only while a handler runs, because loops in it may hold copies of the pointer. IsLive
  // checks this list, which is emptied when the outermost handler ends.
  if (m_nHandlerDepth > 0) m_reaped.push_back(pControl);
}

namespace {
void ReapTree(CPaintManagerUI* pm, CControlUI* c) {
  pm->ReapObjects(c);
  // The cast from a void pointer adjusts nothing, so GetInterface must return a CContainerUI
  // pointer for this name and not one to another base.
  if (auto* box = static_cast<CContainerUI*>(c->GetInterface("IContainer"))) {
    for (int i = 0; i < box->GetCount(); ++i) ReapTree(pm, box->GetItemAt(i));
  }
}
}  // namespace

void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
  // Takes ownership of the control. The whole tree is reaped at once, so no event or timer reaches
  // it while it waits. With no window and no handler running it is deleted here; inside a handler
  // it goes when the outermost one ends; otherwise a posted message triggers the deletion.
  if (!pControl) return;
  ReapTree(this, pControl);
  if (m_nHandlerDepth == 0 && !m_hWndPaint) {
    delete pControl;
    return;
  }
  m_aDelayedCleanup.push_back(pControl);
  if (m_nHandlerDepth == 0) PostAsync();
}
void CPaintManagerUI::ReapDelayedCleanup() {
  // Destructors may queue further controls, so the list is swapped out before deleting and the
  // loop repeats until nothing new has been added.
  while (!m_aDelayedCleanup.empty()) {
    std::vector<CControlUI*> list;
    list.swap(m_aDelayedCleanup);
    for (CControlUI* c : list) delete c;
  }
}

}  // namespace DuiLib
