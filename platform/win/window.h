#pragma once
// Windows, per-thread message queues, message loops, window timers and cross-process windows.
//
// Semantics follow the Windows calls in the ways the suite relies on:
//  - a window belongs to the thread that created it; its procedure runs only on that thread;
//  - PostMessage queues and returns; SendMessage runs the procedure in place on the owner
//    thread, or, from another thread, blocks until the owner handles it while the waiting
//    thread keeps dispatching messages sent to its own windows;
//  - handle values are never reused (slot and generation), so stale handles are harmless;
//  - messages queued for a destroyed window are dropped (posted ones through the drain hook);
//  - a top-level window with a title is visible to other processes of the same user: FindWindow
//    finds it, IsWindowVisible answers its real visibility, SetForegroundWindow asks its process
//    to make it that process's foreground window, and SendMessage/PostMessage of WM_COPYDATA,
//    WM_CLOSE, the restore/minimise/maximise system commands and user messages reach it.
#include <functional>
#include <string>

#include "platform/win/types.h"

// ---- messages -------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
// Low word of WM_ACTIVATE's wParam.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// System commands (WPARAM of WM_SYSCOMMAND; the low four bits are the system's own) that
// DefWindowProc carries out and that may cross processes. They live in `win` because the window
// kit declares its own constants of these names and values for its frames.
namespace win {
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
// Mouse message key flags (wParam).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// Virtual keys the layer names (the window kit names a few common ones itself).
constexpr unsigned VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
                   VK_CAPITAL = 0x14, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
                   VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
                   VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69,
                   VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
                   VK_DIVIDE = 0x6F, VK_F5 = 0x74, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_LSHIFT = 0xA0,
                   VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_CLOSE = 0xF060;  // DefWindowProc sends WM_CLOSE; never crosses processes
}  // namespace win

// Hit-test results of WM_NCHITTEST.
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Window styles used by the suite.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_LAYERED = 0x00080000;

// Special insert-after values of SetWindowPos: HWND_TOPMOST sets WS_EX_TOPMOST, HWND_NOTOPMOST
// clears it (the z-order is otherwise not kept).
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

// Special parents.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(0xFFFF));

// Default position or size in CreateWindowEx.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Error codes of the window system.
constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// GetWindowLongPtr indexes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// SendMessageTimeout flags.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// WM_COPYDATA payload. The receiver copies what it keeps; the buffer belongs to the sender.
struct COPYDATASTRUCT {
  ULONG_PTR dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

// Mouse cursors: the system's stock cursors are handles of fixed value (LoadCursor with no
// module); the layer draws none itself, it keeps which cursor a class asks for.
using HCURSOR = struct HCURSOR__*;
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_HAND = 32649;
constexpr int GCLP_HCURSOR = -12;

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  HINSTANCE hInstance = nullptr;
  const char* lpszClassName = nullptr;
  HCURSOR hCursor = nullptr;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HWND hwndParent = nullptr;
  DWORD style = 0;
  DWORD dwExStyle = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
};

// ---- classes and windows -----------------------------------------------------------------------
VEK_EXPORT BOOL RegisterClass(const WNDCLASS* wc);  // FALSE + ERROR_CLASS_ALREADY_EXISTS when taken
VEK_EXPORT BOOL UnregisterClass(const char* className, HINSTANCE instance);
// A stock cursor by its IDC_ id (instance null); null for other ids.
VEK_EXPORT HCURSOR LoadCursor(HINSTANCE instance, int cursorId);
// The cursor of a cursor file (".cur"), one handle per file; null when the file cannot be read or
// is no cursor file.
VEK_EXPORT HCURSOR LoadCursorFromFile(const char* path);
namespace win {
// The bytes are a cursor file: the icon directory of type 2 with at least one image, each image
// inside the file after the directory.
VEK_EXPORT bool IsCursorFile(const std::string& bytes);
}  // namespace win
// The cursor shape the calling thread shows now (nothing is drawn; it is kept as state, null until
// set). SetCursor returns the previous one.
VEK_EXPORT HCURSOR SetCursor(HCURSOR cursor);
VEK_EXPORT HCURSOR GetCursor();
// Class values of a window's class; only GCLP_HCURSOR is kept. Set returns the previous value.
VEK_EXPORT ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
VEK_EXPORT ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);
// Titles and class names are UTF-8 text.
VEK_EXPORT HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                               int x, int y, int width, int height, HWND parent, void* menu,
                               HINSTANCE instance, void* createParam);
VEK_EXPORT BOOL DestroyWindow(HWND hwnd);
VEK_EXPORT BOOL IsWindow(HWND hwnd);
VEK_EXPORT BOOL IsWindowVisible(HWND hwnd);
VEK_EXPORT BOOL IsWindowEnabled(HWND hwnd);
VEK_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
VEK_EXPORT BOOL ShowWindow(HWND hwnd, int cmd);
VEK_EXPORT BOOL SetWindowText(HWND hwnd, const char* text);
VEK_EXPORT std::string GetWindowTextString(HWND hwnd);
VEK_EXPORT int GetWindowText(HWND hwnd, char* buffer, int size);
VEK_EXPORT int GetClassName(HWND hwnd, char* buffer, int size);
VEK_EXPORT LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
VEK_EXPORT LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
VEK_EXPORT HWND GetParent(HWND hwnd);
VEK_EXPORT HWND SetParent(HWND hwnd, HWND parent);
VEK_EXPORT HWND GetWindow(HWND hwnd, UINT cmd);
VEK_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
VEK_EXPORT BOOL GetClientRect(HWND hwnd, RECT* rect);
VEK_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
VEK_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
VEK_EXPORT HWND SetFocus(HWND hwnd);
VEK_EXPORT HWND GetFocus();
VEK_EXPORT HWND GetActiveWindow();
VEK_EXPORT BOOL SetForegroundWindow(HWND hwnd);
VEK_EXPORT HWND GetForegroundWindow();
VEK_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
VEK_EXPORT BOOL UpdateWindow(HWND hwnd);
VEK_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
VEK_EXPORT LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
VEK_EXPORT LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
VEK_EXPORT UINT RegisterWindowMessage(const char* name);  // same name, same value (0xC000..0xFFFF)

// Finds a top-level window by class and/or title (either may be null) among this process's
// windows and then those of other processes of the same user.
VEK_EXPORT HWND FindWindow(const char* className, const char* title);
VEK_EXPORT HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* title);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
VEK_EXPORT BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);

namespace win {
// True when the window is reachable from other processes. A top-level titled window is
// published when created (and again when its title changes) unless a live window of this user
// already has that title: then it still works in its own process, CreateWindowEx/SetWindowText
// leave ERROR_ALREADY_EXISTS as the last error, and FindWindow elsewhere keeps finding the first.
VEK_EXPORT bool IsWindowPublished(HWND hwnd);
}  // namespace win

// ---- messages and loops ------------------------------------------------------------------------
VEK_EXPORT BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
VEK_EXPORT LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
VEK_EXPORT LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                      UINT timeoutMs, DWORD_PTR* result);
VEK_EXPORT BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
VEK_EXPORT void PostQuitMessage(int exitCode);
VEK_EXPORT BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);  // 0 on WM_QUIT, -1 on error
VEK_EXPORT BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
VEK_EXPORT BOOL TranslateMessage(const MSG* msg);
// The state of a key as the calling thread's retrieved key messages (WM_KEYDOWN, WM_KEYUP,
// WM_SYSKEYDOWN, WM_SYSKEYUP) left it: bit 0x8000 while down, bit 1 toggled by every press (the
// lock keys' on state). Shift, Control and Alt also keep their left and right keys (win::VK_L...,
// by scan code 0x36 for the right Shift, by the extended-key bit for the others). There is no
// keyboard behind it: a key pressed outside this program's windows is not seen.
VEK_EXPORT short GetKeyState(int virtualKey);
VEK_EXPORT LRESULT DispatchMessage(const MSG* msg);
VEK_EXPORT BOOL WaitMessage();
// Waits for a message or until the time-out; the bound every wait in the suite needs.
VEK_EXPORT BOOL WaitMessageTimeout(DWORD timeoutMs);
VEK_EXPORT BOOL InSendMessage();
namespace win {
// True while the window procedure handles a message that another process posted or sent. A
// pointer travelling in wParam or lParam means nothing in this process then.
VEK_EXPORT bool IsCurrentMessageRemote();
// A message posted from this process that was still queued when its window was destroyed (or
// its thread ended) is handed to the drain hook instead of being dropped silently, so what its
// wParam or lParam owns can be freed. The hook runs on the thread that destroyed the window (the
// ending thread), with no lock of the window system held, after WM_NCDESTROY; the window is
// gone by then (className is the class it had). Messages another process posted, messages of a
// thread (no window) and sent messages never reach the hook. Null (the default): dropped.
using DrainHook = void (*)(HWND hwnd, const char* className, UINT msg, WPARAM wParam, LPARAM lParam);
// Installs the hook for the whole process and returns the one it replaces.
VEK_EXPORT DrainHook SetDrainHook(DrainHook hook);
}  // namespace win
VEK_EXPORT BOOL ReplyMessage(LRESULT result);

// ---- timers -----------------------------------------------------------------------------------
// Window timers run on the clock of platform/win/clock.h; WM_TIMER is synthesised by
// GetMessage/PeekMessage of the owner thread when a timer is due, as on Windows.
VEK_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
VEK_EXPORT BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- mouse capture and cursor (kept per thread; no real pointer) -------------------------------
VEK_EXPORT HWND SetCapture(HWND hwnd);
VEK_EXPORT BOOL ReleaseCapture();
VEK_EXPORT HWND GetCapture();
// The pointer: the desktop's when there is one, else where SetCursorPos last placed it.
VEK_EXPORT BOOL GetCursorPos(POINT* pt);
VEK_EXPORT BOOL SetCursorPos(int x, int y);
// The topmost visible top-level window of this process that contains the screen point, or null.
VEK_EXPORT HWND WindowFromPoint(POINT pt);
VEK_EXPORT BOOL ScreenToClient(HWND hwnd, POINT* pt);
VEK_EXPORT BOOL ClientToScreen(HWND hwnd, POINT* pt);

// ---- message boxes ----------------------------------------------------------------------------
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SYSTEMMODAL = 0x1000;  // above every window
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// Message boxes: a presenter a test installs answers them; otherwise, on a desktop display, a
// dialog of the display shows the text and buttons, modal to the top-level window of hwnd (which
// is disabled meanwhile) while the calling thread's messages keep flowing, and the button chosen
// is the answer (a box asked for on another thread is shown by the UI thread while the caller
// waits). Without a display the text goes to stderr and the answer is IDOK (IDYES for MB_YESNO).
// MB_OKCANCEL boxes answer IDCANCEL when closed, MB_OK boxes IDOK; MB_YESNO boxes cannot be closed
// without an answer.
using MessageBoxPresenter = std::function<int(HWND, const std::string& text, const std::string& caption, UINT type)>;
VEK_EXPORT void SetMessageBoxPresenter(MessageBoxPresenter presenter);
VEK_EXPORT int MessageBox(HWND hwnd, const char* text, const char* caption, UINT type);
