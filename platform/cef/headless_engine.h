#pragma once
// A browser engine without web content. It has its own thread, which is the browser's UI thread:
// browsers are created there asynchronously, every handler runs there, and windowed browsers get
// a real child window of the platform's window system, owned by that thread.
//
// Pages are simulated: a load starts, gives the frame a fresh script context (the page side's
// OnContextCreated runs), reports the page's title (the URL, unless SetPage gave one) and ends
// with status 200. Scripts are recorded, not run. The operations below the Engine overrides let
// a test act as the page and the user would: end loads, change the title, call bound functions,
// open pop-ups and context menus, drag, type, and paint windowless views.
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "platform/cef/engine.h"
#include "platform/base/mutex.h"

namespace cef {

class VEK_EXPORT HeadlessEngine : public Engine {
 public:
  HeadlessEngine();
  ~HeadlessEngine() override;

  // ---- Engine ----
  bool Start() override;
  void Stop() override;
  bool CreateBrowser(const CreateParams& params) override;
  void LoadURL(int browserId, int64_t frameId, const std::string& url) override;
  void ExecuteJavaScript(int browserId, int64_t frameId, const std::string& code, const std::string& scriptUrl,
                         int startLine) override;
  void Reload(int browserId) override;
  void StopLoad(int browserId) override;
  void CloseBrowser(int browserId, bool force) override;
  void SetFocus(int browserId, bool focus) override;
  void WasResized(int browserId) override;
  void WasHidden(int browserId, bool hidden) override;
  void Invalidate(int browserId) override;
  void SendKeyEvent(int browserId, const CefKeyEvent& event) override;
  void SendMouseClickEvent(int browserId, const CefMouseEvent& event, cef_mouse_button_type_t button, bool mouseUp,
                           int clickCount) override;
  void SendMouseMoveEvent(int browserId, const CefMouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(int browserId, const CefMouseEvent& event, int deltaX, int deltaY) override;
  void SendFocusEvent(int browserId, bool setFocus) override;
  void SendCaptureLostEvent(int browserId) override;
  void ShowDevTools(int browserId, const CefWindowInfo& window, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings) override;
  void CloseDevTools(int browserId) override;
  bool SendProcessMessage(int browserId, CefProcessId target, CefRefPtr<CefProcessMessage> message) override;
  void VisitDOM(int browserId, int64_t frameId, CefRefPtr<CefDOMVisitor> visitor) override;
  bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override;
  bool SetCookie(const std::string& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) override;

  // ---- driving the engine -------------------------------------------------------------------
  // Every operation below waits (at most timeoutMs) until the engine's thread has handled it and
  // everything asked of the engine before it. Called on the engine's own thread they run at once.
  static constexpr int kWaitMs = 10000;

  // Waits until every request made so far has been handled. False on time-out.
  bool Flush(int timeoutMs = kWaitMs);

  // With manual loads, a load that started stays in progress until FinishLoad ends it.
  void SetManualLoads(bool manual);
  // Ends the oldest load in progress of the browser (any of its frames). False when none.
  bool FinishLoad(int browserId, int httpStatus = 200);
  // The title a page reports when it loads; without one the page's title is its URL.
  void SetPage(const std::string& url, const std::string& title);
  // Loads of url fail with the error instead.
  void SetLoadFailure(const std::string& url, ErrorCode code, const std::string& text);
  // The page embeds a frame that loads url; returns the frame's id (0 when the browser is gone).
  int64_t LoadSubFrame(int browserId, const std::string& name, const std::string& url);
  // The page sets its title.
  void SetTitle(int browserId, const std::string& title);
  // The page's script in a frame (0: the main frame) calls a global function.
  PageCall CallFunction(int browserId, int64_t frameId, const std::string& name, const CefV8ValueList& arguments);
  // The page asks for a new window. Returns the new browser's id, or 0 when the client cancelled it.
  int OpenPopup(int browserId, const std::string& url, const std::string& targetFrameName = "");
  // The user right-clicks the page. Returns the number of menu items shown (0: no menu).
  int OpenContextMenu(int browserId);
  // Something is dragged onto the page. True when the client cancelled the drag.
  bool DragEnter(int browserId, CefRefPtr<CefDragData> data, uint32_t allowedOps);
  // Whether the page's focused element is an editable field (key events report it).
  void SetEditableFocus(int browserId, bool editable);
  // The user types a key into a windowed browser. toPage: the page got it.
  struct KeyResult {
    bool handledBeforePage = false;
    bool toPage = false;
    bool isShortcut = false;
  };
  KeyResult PressKey(int browserId, const CefKeyEvent& event);
  // The page repaints rect (view coordinates) of a windowless browser in one colour (0xAARRGGBB).
  // False when the browser has no view yet (WasResized has not produced one).
  bool Paint(int browserId, const CefRect& rect, uint32_t argb);
  // The page changes the mouse cursor of a windowless browser.
  void ChangeCursor(int browserId, CefCursorHandle cursor);
  // The user starts dragging inside a windowless page. True when the client let the drag start.
  bool StartDragFromPage(int browserId, CefRefPtr<CefDragData> data, uint32_t allowedOps, int x, int y);

  // ---- what the engine saw --------------------------------------------------------------------
  struct InputEvent {
    enum Kind { kKey, kMouseClick, kMouseMove, kMouseWheel, kFocus, kCaptureLost } kind = kKey;
    CefKeyEvent key;
    bool keyToPage = false;  // kKey: the keyboard handler let the page have it
    CefMouseEvent mouse;
    cef_mouse_button_type_t button = MBT_LEFT;
    bool mouseUp = false;
    int clickCount = 0;
    bool mouseLeave = false;
    int deltaX = 0, deltaY = 0;
    bool focus = false;
  };
  struct Script {
    int64_t frameId = 0;
    std::string code;
    std::string scriptUrl;
    int startLine = 0;
  };
  struct BrowserState {
    bool exists = false;
    int id = 0;
    bool windowless = false;
    HWND window = nullptr;
    HWND parent = nullptr;
    std::string windowName;
    DWORD style = 0;
    int popupOf = 0;
    int devToolsOf = 0;
    int devTools = 0;  // id of this browser's developer tools browser, 0 for none
    std::string url;   // of the main frame
    std::string title;
    std::vector<std::string> loads;  // URLs loaded in the main frame, in order
    int pendingLoads = 0;
    int reloads = 0;
    std::vector<Script> scripts;
    std::vector<InputEvent> input;
    bool hidden = false;
    bool focused = false;
    int viewWidth = 0, viewHeight = 0;
    uint32_t PixelAt(int x, int y) const;  // 0xAARRGGBB of the windowless view
    std::vector<uint8_t> pixels;           // B, G, R, A
  };
  std::vector<int> BrowserIds();  // open browsers, in creation order
  BrowserState State(int browserId);
  std::vector<CefCookie> Cookies();

 private:
  struct Rec;
  struct Load {
    int64_t frameId;
    std::string url;
  };

  void Post(std::function<void()> task);
  template <class R>
  R RunSync(std::function<R()> fn, R onTimeout, int timeoutMs = kWaitMs);
  void ThreadMain(std::promise<bool>* started);
  static LRESULT TaskWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void RunOneTask();
  bool OnEngineThread() const { return std::this_thread::get_id() == thread_id_; }
  bool Running() {
    vek::MutexLock lock(mu_);
    return running_;
  }

  Rec* Find(int browserId);
  int DoCreate(CreateParams params);
  void Navigate(Rec& rec, CefRefPtr<CefFrame> frame, const std::string& url);
  void CompleteLoad(Rec& rec, const Load& load, int status);
  void AbortLoads(Rec& rec, int64_t frameId /* 0: all */);
  void DoClose(int browserId);
  void PaintView(Rec& rec, const CefRect& dirty);
  void DeliverKey(Rec& rec, const CefKeyEvent& event, KeyResult* result);
  CefRefPtr<CefRenderProcessHandler> PageHandler();

  std::thread thread_;
  std::thread::id thread_id_;
  HWND task_wnd_ = nullptr;
  UINT task_msg_ = 0;
  vek::Mutex mu_;  // guards tasks_ and running_
  std::deque<std::function<void()>> tasks_;
  bool running_ GUARDED_BY(mu_) = false;

  // Engine-thread state.
  std::map<int, std::unique_ptr<Rec>> browsers_;
  std::vector<int> order_;
  int next_browser_id_ = 0;
  int64_t next_frame_id_ = 0;
  bool manual_loads_ = false;
  std::map<std::string, std::string> titles_;
  std::map<std::string, std::pair<ErrorCode, std::string>> failures_;
  std::vector<CefCookie> cookies_;
};

}  // namespace cef
