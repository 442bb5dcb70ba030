// The WebKit engine: its place on the UI thread, browsers and their windows, requests.
#include "platform/webkit/webkit_internal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/base/mutex.h"
#include "platform/win/display.h"
#include "platform/gtk/gtk_display.h"

extern char** environ;

namespace cef {

namespace {

constexpr char kTaskClass[] = "VekWebKitTasks";
constexpr char kHostClass[] = "VekWebViewHost";
constexpr char kPopupClass[] = "VekWebViewPopup";

// The one engine that may run in the process. The browser windows store only a browser id, so
// HostWndProc reaches the engine through this pointer. Start sets it as one of its last steps and
// Stop clears it.
WebKitEngine* gRunning = nullptr;  // UI thread only

// WebKit's sandbox of the web process needs bubblewrap and user namespaces; it is used when a
// trial run of bubblewrap succeeds on this machine.
bool SandboxUsable() {
  // Maps the root read-only and runs "true" inside, so exit status 0 shows that bubblewrap could
  // set up its namespaces here.
  const char* argv[] = {"bwrap", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "true", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps bubblewrap's own error text out of the program's output when the trial fails.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // Looks bwrap up in PATH. Where it is not installed, either the spawn fails or the child exits
  // with a status other than 0; both count as unusable.
  int rc = posix_spawnp(&pid, "bwrap", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  // Waits for the trial to end, which also reaps the child. Start is held up for that time.
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RandomKey() {
  unsigned char bytes[16] = {};
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t n = read(fd, bytes, sizeof bytes);
    (void)n;
    close(fd);
  }
  static const char hex[] = "0123456789abcdef";
  std::string key;
  // Two hex digits for each byte, high half first: 0xa7 gives "a7", and 16 bytes give 32
  // characters.
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

}  // namespace

WebKitEngine::WebKitEngine(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

// Stop returns at once when the engine is not running, so an earlier explicit Stop does no harm.
WebKitEngine::~WebKitEngine() { Stop(); }

// ---- the engine's place on the UI thread ---------------------------------------------------------

bool WebKitEngine::Start() {
  {
    vek::MutexLock lock(mu_);
    if (running_) return false;
  }
  // What follows creates windows and GTK objects, which belong to one thread. The display is
  // started here only when the caller is not already on its thread.
  if (!win::IsDisplayThread() && !win::StartDisplay()) {
    Log(LOGSEVERITY_ERROR, "the web engine needs the desktop display on the calling thread");
    return false;
  }
  // Refuses a second engine while another one runs, since gRunning can name only one.
  if (!vekgtk::Running() || gRunning) return false;
  WNDCLASS wc;
  wc.lpfnWndProc = &WebKitEngine::TaskWndProc;
  wc.lpszClassName = kTaskClass;
  RegisterClass(&wc);
  WNDCLASS hc;
  hc.lpfnWndProc = &WebKitEngine::HostWndProc;
  hc.lpszClassName = kHostClass;
  RegisterClass(&hc);
  // Host and pop-up windows share one procedure; HostWndProc tells them apart by ownTopLevel and
  // the window handle.
  hc.lpszClassName = kPopupClass;
  RegisterClass(&hc);
  taskMsg_ = RegisterWindowMessage("VekWebKitTask");
  // A message-only window: it is never shown and exists to receive taskMsg_ on the UI thread.
  taskWnd_ = CreateWindowEx(0, kTaskClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!taskWnd_) return false;
  // TaskWndProc finds the engine through this value. Messages sent during creation still see null
  // and take the default path.
  SetWindowLongPtr(taskWnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  // Pages are drawn without hardware acceleration (every view's policy is "never"), so the
  // DMA-BUF renderer's probe of the GL stack in this process (EGL, Mesa's driver and LLVM, a thread
  // a processor) is only start-up cost: about 0.4 s before the first window on a loaded machine.
  // A setting of the user's environment is kept.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (dataFolder_.empty()) {
    // Without a data folder the context keeps cookies and site data in memory only, and they end
    // with it.
    context_ = webkit_web_context_new_ephemeral();
  } else {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", dataFolder_.c_str(), "base-cache-directory", (dataFolder_ + "/cache").c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // Without persistent storage the cookies would be lost with the context even though a data
    // folder is in use.
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_),
                                                 (dataFolder_ + "/cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  // The choice has to be made before the context starts its first web process, so it stands ahead
  // of any view.
  if (SandboxUsable())
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
  else
    Log(LOGSEVERITY_WARNING, "web pages run without WebKit's sandbox: bubblewrap cannot run here");
  // The engine is announced last: until running_ is set, Post drops its tasks and CreateBrowser
  // returns false, so no request meets a half-built engine.
  gRunning = this;
  vek::MutexLock lock(mu_);
  running_ = true;
  return true;
}

// Closes the browsers and then takes down the task window and the context, on the UI thread
// whichever thread calls. Another thread waits up to 10 seconds for that.
void WebKitEngine::Stop() {
  {
    vek::MutexLock lock(mu_);
    if (!running_) return;
  }
  auto work = [this] {
    // The ids are copied first because DoClose erases from browsers_, which would break a loop
    // over the map itself.
    std::vector<int> ids;
    for (auto& [id, rec] : browsers_) ids.push_back(id);
    for (int id : ids) DoClose(id);
    {
      vek::MutexLock lock(mu_);
      // The flag and the queue change under one lock. Post tests running_ under the same lock, so
      // no task can slip in afterwards or use the task window once it is destroyed.
      running_ = false;
      tasks_.clear();
    }
    DestroyWindow(taskWnd_);
    taskWnd_ = nullptr;
    // Comes after the browsers are closed, as their views were made in this context.
    if (context_) g_object_unref(context_);
    context_ = nullptr;
    gRunning = nullptr;
  };
  if (win::IsDisplayThread()) {
    work();
    return;
  }
  // From another thread: the UI thread does it (it must be running its loop).
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // RunTasks has moved this task out of the queue before it runs, so clearing the queue inside
  // work does not destroy it. The promise is shared, so it still exists for a task that finishes
  // after the wait below has timed out.
  Post([work, done] {
    work();
    done->set_value();
  });
  if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    Log(LOGSEVERITY_ERROR, "the web engine did not stop: its UI thread does not run its loop");
}

// The way from other threads to the UI thread. One message serves a whole batch: three tasks
// queued before the UI thread wakes post a single taskMsg_. When PostMessage fails the flag stays
// false, so the next Post tries again. Tasks for an engine that is not running are dropped without
// notice.
void WebKitEngine::Post(std::function<void()> task) {
  vek::MutexLock lock(mu_);
  if (!running_) return;
  tasks_.push_back(std::move(task));
  if (!taskPosted_ && PostMessage(taskWnd_, taskMsg_, 0, 0)) taskPosted_ = true;
}

// Runs tasks in the order they were queued until none is left, including those added meanwhile.
// Each runs outside the lock, since tasks call Post and other methods that take mu_.
void WebKitEngine::RunTasks() {
  for (;;) {
    std::function<void()> task;
    {
      vek::MutexLock lock(mu_);
      if (tasks_.empty()) {
        // Cleared under the same lock that found the queue empty. Otherwise a task could be queued
        // in between, see the flag still set and wait without a message to wake it.
        taskPosted_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

LRESULT WebKitEngine::TaskWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<WebKitEngine*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self && msg == self->taskMsg_) {
    self->RunTasks();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The windows of a browser: a pop-up's top-level window keeps its view's child window filling
// it; a child window whose frame goes away closes its browser.
LRESULT WebKitEngine::HostWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // An id of 0 means that the window has no browser yet or has lost it: DoCreate stores the id
  // after creation and DoClose resets it before it destroys the window.
  const int id = static_cast<int>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  WebKitEngine* engine = gRunning;
  Rec* rec = engine && id ? engine->Find(id) : nullptr;
  // The low and high words of lParam are the new width and height: 0x02580320 is 800 by 600. The
  // view's child window is moved to fill that area.
  if (rec && msg == WM_SIZE && rec->ownTopLevel && hwnd == rec->window && rec->host)
    MoveWindow(rec->host, 0, 0, LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)), TRUE);
  // DoClose frees the Rec, so rec dangles after this line. The next condition must therefore
  // compare msg before it reads a field.
  if (rec && msg == WM_DESTROY && !rec->closing) engine->DoClose(id);
  if (rec && msg == WM_CLOSE && rec->ownTopLevel) {
    // The default handling of WM_CLOSE would destroy the window at once. Instead the close is
    // queued, and DoClose tells the client's handlers before it destroys the window.
    engine->CloseBrowser(id, false);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Reads browsers_ without a lock, so it belongs on the UI thread. The pointer holds only until
// DoClose runs for that id: look the browser up again after a call into client code.
WebKitEngine::Rec* WebKitEngine::Find(int browserId) {
  auto it = browsers_.find(browserId);
  return it == browsers_.end() ? nullptr : it->second.get();
}

WebKitWebView* WebKitEngine::ViewOf(int browserId) {
  Rec* rec = Find(browserId);
  return rec ? rec->view : nullptr;
}

CefRefPtr<CefRenderProcessHandler> WebKitEngine::PageHandler() { return PageSideHandler(); }

// ---- browsers ------------------------------------------------------------------------------------

bool WebKitEngine::CreateBrowser(const CreateParams& params) {
  {
    vek::MutexLock lock(mu_);
    if (!running_) return false;
  }
  if (!ParentUsable(params.window)) return false;
  // True promises no browser, only that its creation is queued. The client learns of success
  // through OnAfterCreated; a window that cannot be made is only logged.
  Post([this, params] { DoCreate(params); });
  return true;
}

// Fills rec.ucm and returns a view whose reference the caller owns; DoClose releases both.
WebKitWebView* WebKitEngine::NewView(Rec& rec) {
  rec.ucm = webkit_user_content_manager_new();
  // The name must be the one BridgeScript looks up in the page. The variant with a reply is needed
  // because the page's wrappers return a Promise.
  webkit_user_content_manager_register_script_message_handler_with_reply(rec.ucm, kBridgeHandler, nullptr);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", rec.ucm, nullptr));
  // A new widget has a floating reference that the first container would take over. Sinking it
  // gives the engine its own, so the view outlives its container until DoClose lets go.
  g_object_ref_sink(view);
  WebKitSettings* s = webkit_web_view_get_settings(view);
  // Software rendering keeps what is shown (and screenshots of it) the same on every machine.
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A page from a file reaches no other origin through the file system.
  webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);  // pop-ups are handled below
  return view;
}

void WebKitEngine::DoCreate(CreateParams params) {
  auto owned = std::make_unique<Rec>();
  Rec& rec = *owned;
  rec.engine = this;
  rec.id = ++nextBrowserId_;
  rec.client = params.client;
  rec.windowless = params.window.windowless_rendering_enabled;
  rec.key = RandomKey();
  rec.cancel = g_cancellable_new();
  const CefWindowInfo& wi = params.window;
  const std::string name = wi.window_name.ToString();
  const int w = wi.width > 0 ? wi.width : 800, h = wi.height > 0 ? wi.height : 600;
  // Three layouts follow. A windowless browser only records the parent window, a child browser
  // gets one host window inside its parent, and any other gets a top-level window with a host
  // window filling it. The view is attached to the host in the last two.
  if (rec.windowless) {
    rec.window = wi.parent_window;
  } else if (wi.parent_window && (wi.style & WS_CHILD)) {
    rec.host = CreateWindowEx(0, kHostClass, name.c_str(), WS_CHILD | (wi.style & WS_VISIBLE), wi.x, wi.y, w, h,
                              wi.parent_window, nullptr, nullptr, nullptr);
    rec.window = rec.host;
  } else {
    rec.window = CreateWindowEx(wi.ex_style, kPopupClass, name.c_str(), WS_OVERLAPPEDWINDOW, wi.x, wi.y, w, h,
                                wi.parent_window, nullptr, nullptr, nullptr);
    if (rec.window)
      rec.host = CreateWindowEx(0, kHostClass, "", WS_CHILD | WS_VISIBLE, 0, 0, w, h, rec.window, nullptr, nullptr,
                                nullptr);
    rec.ownTopLevel = true;
  }
  // At this point only the cancellable and perhaps the outer window exist, so nothing else has to
  // be undone. That window has no id yet, and HostWndProc gives its messages the default handling.
  if (!rec.windowless && !rec.host) {
    Log(LOGSEVERITY_ERROR, "browser not created: its window could not be made");
    if (rec.window) DestroyWindow(rec.window);
    g_object_unref(rec.cancel);
    return;
  }
  rec.view = NewView(rec);
  if (rec.windowless) {
    rec.offscreen = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(rec.offscreen), GTK_WIDGET(rec.view));
    gtk_widget_show_all(rec.offscreen);
  } else {
    SetWindowLongPtr(rec.host, GWLP_USERDATA, rec.id);
    if (rec.ownTopLevel) SetWindowLongPtr(rec.window, GWLP_USERDATA, rec.id);
    gtk_widget_show(GTK_WIDGET(rec.view));
    if (!vekgtk::AttachChildWidget(rec.host, GTK_WIDGET(rec.view)))
      Log(LOGSEVERITY_ERROR, "the web view cannot be shown: its window is not on the desktop's UI thread");
    // The top-level style does not include WS_VISIBLE, so the window stays hidden until the view
    // is in place.
    if (rec.ownTopLevel && (wi.style & WS_VISIBLE)) ShowWindow(rec.window, SW_SHOW);
  }
  // The signals must be connected before the first Navigate, or the start of that load would be
  // missed. They carry the Rec's address, which stays the same when ownership moves into browsers_
  // below.
  WebKitSignals::Connect(rec);
  rec.browser = MakeBrowser(this, rec.id, rec.client, rec.window, rec.windowless, params.popupOf != 0);
  CefRefPtr<CefFrame> main = AddFrame(rec.browser, ++nextFrameId_, "");
  rec.mainFrameId = main->GetIdentifier();
  SetFocusedFrame(rec.browser, rec.mainFrameId);
  // Kept apart from rec, which may be freed while the client handles OnAfterCreated.
  const int id = rec.id;
  browsers_[id] = std::move(owned);
  if (rec.windowless) WasResized(id);
  if (auto life = rec.life()) life->OnAfterCreated(rec.browser);
  // Looked up again because the client may have ended the browser in the callback above.
  if (Rec* r = Find(id)) Navigate(*r, params.url.empty() ? "about:blank" : params.url);
}

// Gives the main frame a new script context and brings the page's wrappers into line with it: the
// handler fills the context's global object in OnContextCreated, and the names of the functions
// found there go into a user script.
void WebKitEngine::RenewContext(Rec& rec) {
  CefRefPtr<CefFrame> main = rec.main();
  if (!main) return;
  CefRefPtr<CefRenderProcessHandler> page = PageHandler();
  if (CefRefPtr<CefV8Context> old = main->GetV8Context()) {
    // The handler is told while the old context still exists; only then is it released.
    if (page) page->OnContextReleased(rec.browser, main, old);
    ReleaseContext(main);
  }
  CefRefPtr<CefV8Context> ctx = NewContext(rec.browser, main);
  if (page && ctx) page->OnContextCreated(rec.browser, main, ctx);
  std::vector<std::string> names;
  if (ctx)
    for (const CefString& key : ctx->GetGlobal()->GetKeys()) {
      CefRefPtr<CefV8Value> v = ctx->GetGlobal()->GetValue(key);
      // Only functions get a wrapper. Other values on the global object do not reach the page.
      if (v && v->IsFunction()) names.push_back(key.ToString());
    }
  // With the same names the script in place still fits, as the key stays the same for the
  // browser's life.
  if (names == rec.boundNames) return;
  rec.boundNames = names;
  // Also needed when no names are left, or the next document would still get the old wrappers.
  webkit_user_content_manager_remove_all_scripts(rec.ucm);
  if (names.empty()) return;
  // Goes into the top frame only and at document start, so the wrappers are there before the
  // page's own scripts run.
  WebKitUserScript* script =
      webkit_user_script_new(BridgeScript(rec.key, names).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(rec.ucm, script);
  webkit_user_script_unref(script);
}

void WebKitEngine::Navigate(Rec& rec, const std::string& url) {
  // Must come before the load, because the user script has to be in place when the new document
  // starts.
  RenewContext(rec);
  rec.contextFresh = true;  // the load's start must not renew it again
  webkit_web_view_load_uri(rec.view, url.c_str());
}

// Takes a browser down in a fixed order: first cut it off from WebKit, then tell the client, and
// last destroy windows and objects. An unknown id, such as on a second close, does nothing.
void WebKitEngine::DoClose(int browserId) {
  auto it = browsers_.find(browserId);
  if (it == browsers_.end()) return;
  std::unique_ptr<Rec> rec = std::move(it->second);
  // Out of the map before any callback, so a nested call finds no browser and cannot close it
  // twice. The local pointer keeps the Rec alive to the end of the function.
  browsers_.erase(it);
  rec->closing = true;
  g_cancellable_cancel(rec->cancel);
  // Signals are matched by their data pointer, the Rec. One left connected would reach freed
  // memory if the view or its content manager lived on elsewhere.
  g_signal_handlers_disconnect_matched(rec->view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, rec.get());
  g_signal_handlers_disconnect_matched(rec->ucm, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, rec.get());
  if (CefRefPtr<CefFrame> main = rec->main())
    if (CefRefPtr<CefV8Context> ctx = main->GetV8Context())
      if (auto page = PageHandler()) page->OnContextReleased(rec->browser, main, ctx);
  if (auto life = rec->life()) {
    // The handler's answer is not used: the close goes on either way.
    life->DoClose(rec->browser);
    life->OnBeforeClose(rec->browser);
  }
  MarkClosed(rec->browser);
  webkit_web_view_stop_loading(rec->view);
  if (rec->host) {
    vekgtk::DetachChildWidget(rec->host);
    // With the id at 0, the WM_DESTROY sent by the next call finds no browser and does not start
    // another close.
    SetWindowLongPtr(rec->host, GWLP_USERDATA, 0);
    DestroyWindow(rec->host);
  }
  if (rec->ownTopLevel && rec->window) {
    SetWindowLongPtr(rec->window, GWLP_USERDATA, 0);
    DestroyWindow(rec->window);
  }
  // Destroying the container drops its hold on the view, and the references taken in NewView and
  // DoCreate follow.
  if (rec->offscreen) gtk_widget_destroy(rec->offscreen);
  g_object_unref(rec->view);
  g_object_unref(rec->ucm);
  g_object_unref(rec->cancel);
}

// ---- requests --------------------------------------------------------------------------------------

void WebKitEngine::LoadURL(int browserId, int64_t, const std::string& url) {
  // Requests carry an id and look the browser up when they run, so one that closed in the meantime
  // is passed over. The frame id is ignored: the load goes to the main frame.
  Post([=, this] {
    if (Rec* rec = Find(browserId)) Navigate(*rec, url);
  });
}

void WebKitEngine::ExecuteJavaScript(int browserId, int64_t, const std::string& code, const std::string& scriptUrl,
                                     int) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec) return;
    // The size is passed along, so the code need not end at a NUL. No callback is given, so
    // neither the result nor a script error comes back to the caller.
    webkit_web_view_evaluate_javascript(rec->view, code.c_str(), static_cast<gssize>(code.size()), nullptr,
                                        scriptUrl.empty() ? nullptr : scriptUrl.c_str(), nullptr, nullptr, nullptr);
  });
}

void WebKitEngine::Reload(int browserId) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) webkit_web_view_reload(rec->view);
  });
}

void WebKitEngine::StopLoad(int browserId) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) webkit_web_view_stop_loading(rec->view);
  });
}

// Queued even on the UI thread, so a caller inside one of the browser's callbacks returns before
// the browser is destroyed. The flag makes no difference.
void WebKitEngine::CloseBrowser(int browserId, bool) {
  Post([=, this] { DoClose(browserId); });
}

void WebKitEngine::SetFocus(int browserId, bool focus) {
  Post([=, this] {
    // Only gaining focus does something; a request to give it up is ignored.
    if (Rec* rec = Find(browserId))
      if (focus) gtk_widget_grab_focus(GTK_WIDGET(rec->view));
  });
}

void WebKitEngine::WasResized(int browserId) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec || !rec->windowless) return;
    CefRefPtr<CefRenderHandler> rh = rec->render();
    CefRect view;
    if (!rh || !rh->GetViewRect(rec->browser, view) || view.IsEmpty()) return;
    // GetViewRect is client code and may have closed the browser, so the old pointer is not
    // trusted.
    if (!(rec = Find(browserId))) return;
    rec->viewWidth = view.width;
    rec->viewHeight = view.height;
    // The view and the off-screen window around it both get the size, and the stored width lets
    // Snapshot go ahead.
    gtk_widget_set_size_request(GTK_WIDGET(rec->view), view.width, view.height);
    gtk_window_resize(GTK_WINDOW(rec->offscreen), view.width, view.height);
    Snapshot(browserId);
  });
}

void WebKitEngine::WasHidden(int, bool) {
  // A windowed view follows its window; a windowless one is painted only when asked.
}

void WebKitEngine::Invalidate(int browserId) {
  Post([=, this] { Snapshot(browserId); });
}

// Input to windowless views is not forwarded: the suite's windowless browsers only show pages.
void WebKitEngine::SendKeyEvent(int, const CefKeyEvent&) {}
void WebKitEngine::SendMouseClickEvent(int, const CefMouseEvent&, cef_mouse_button_type_t, bool, int) {}
void WebKitEngine::SendMouseMoveEvent(int, const CefMouseEvent&, bool) {}
void WebKitEngine::SendMouseWheelEvent(int, const CefMouseEvent&, int, int) {}
void WebKitEngine::SendFocusEvent(int browserId, bool setFocus) { SetFocus(browserId, setFocus); }
void WebKitEngine::SendCaptureLostEvent(int) {}

void WebKitEngine::ShowDevTools(int browserId, const CefWindowInfo&, CefRefPtr<CefClient>, const CefBrowserSettings&) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec) return;
    // The inspector is available only once developer extras are on, so the setting comes first.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(rec->view), TRUE);
    webkit_web_inspector_show(webkit_web_view_get_inspector(rec->view));
  });
}

void WebKitEngine::CloseDevTools(int browserId) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) webkit_web_inspector_close(webkit_web_view_get_inspector(rec->view));
  });
}

bool WebKitEngine::SendProcessMessage(int browserId, CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  {
    vek::MutexLock lock(mu_);
    if (!message || !running_) return false;
  }
  // Copied before the method returns, so later changes by the caller do not reach the receiver.
  // True means queued: the message is dropped if the browser closes first.
  CefRefPtr<CefProcessMessage> copy = message->Copy();  // as between processes
  Post([=, this] {
    if (Rec* rec = Find(browserId)) DeliverProcessMessage(rec->browser, rec->client, target, copy);
  });
  return true;
}


void WebKitEngine::VisitDOM(int browserId, int64_t, CefRefPtr<CefDOMVisitor> visitor) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec) return;
    const char* title = webkit_web_view_get_title(rec->view);
    const char* uri = webkit_web_view_get_uri(rec->view);
    // The visitor gets a document made of title and address alone, not the page's nodes. WebKit
    // may return null for either, which becomes an empty text.
    visitor->Visit(MakeDocument(title ? title : "", uri ? uri : ""));
  });
}

}  // namespace cef

// The factory the browser layer looks up when the desktop display runs.
VEK_EXTERN_C cef::Engine* VekCreateBrowserEngine(const char* dataFolder) {
  // The caller owns the engine and has to Start it: until then, requests that go through Post are
  // dropped.
  return new cef::WebKitEngine(dataFolder ? dataFolder : "");
}
