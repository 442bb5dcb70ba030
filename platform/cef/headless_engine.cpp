/*
 * Runs simulated browsers on a thread of its own and reports each step of their lives to the
 * client's handlers. Requests from other threads become tasks: Post queues one and sends a message
 * to a hidden window, whose procedure runs it on the engine's thread. The browser records belong
 * to that thread and take no lock, while the mutex covers just the queue and the running flag. A
 * load passes from Navigate to CompleteLoad, at once or after waiting in the record's pending
 * list. Handlers can re-enter the engine and close a browser, so a record must be looked up again
 * by id after calling one.
 */
#include "platform/cef/headless_engine.h"
#include "platform/cef/headless_engine_internal.h"

#include <algorithm>
#include <cstring>

#include "platform/win/window.h"

namespace cef {

namespace {

constexpr char kTaskClass[] = "VekBrowserEngineTasks";
constexpr char kBrowserClass[] = "VekBrowserWindow";

LRESULT BrowserWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// Coordinates outside the view give 0, which also covers a browser that has no view yet because
// its width and height are 0. Rows are packed without padding: in a view 4 pixels wide, the pixel
// at x 1, y 2 starts at byte (2 * 4 + 1) * 4 = 36. Stored bytes 10 20 30 FF (hex) come back as
// 0xFF302010.
uint32_t HeadlessEngine::BrowserState::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= viewWidth || y >= viewHeight) return 0;
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * viewWidth + x) * 4];
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

HeadlessEngine::HeadlessEngine() = default;

// A std::thread that is still joinable terminates the process when destroyed, so the thread has to
// be joined here first.
HeadlessEngine::~HeadlessEngine() { Stop(); }

// ---- the engine's thread ------------------------------------------------------------------------

bool HeadlessEngine::Start() {
  {
    vek::MutexLock lock(mu_);
    if (running_) return false;
  }
  std::promise<bool> started;
  std::future<bool> ok = started.get_future();
  // The thread gets a pointer to a promise on this stack frame, so this function must not return
  // before the thread has signalled or been joined.
  thread_ = std::thread(&HeadlessEngine::ThreadMain, this, &started);
  if (ok.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready || !ok.get()) {
    // The thread signals failure only after it has finished its set-up; join it either way.
    thread_.join();
    return false;
  }
  return true;
}

void HeadlessEngine::ThreadMain(std::promise<bool>* started) {
  // Set before Start is signalled, so OnEngineThread gives the right answer to whoever uses the
  // engine after a successful Start.
  thread_id_ = std::this_thread::get_id();
  WNDCLASS wc;
  wc.lpfnWndProc = &HeadlessEngine::TaskWndProc;
  wc.lpszClassName = kTaskClass;
  RegisterClass(&wc);  // already registered by an earlier engine of this process: fine
  WNDCLASS bc;
  bc.lpfnWndProc = &BrowserWndProc;
  bc.lpszClassName = kBrowserClass;
  RegisterClass(&bc);
  task_msg_ = RegisterWindowMessage("VekBrowserEngineTask");
  task_wnd_ = CreateWindowEx(0, kTaskClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!task_wnd_) {
    started->set_value(false);
    return;
  }
  // Messages sent while the window was being created found no engine pointer here, and TaskWndProc
  // gave them default handling.
  SetWindowLongPtr(task_wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  {
    vek::MutexLock lock(mu_);
    // Must come before the signal below: Post drops tasks while this is false, so a request made
    // right after Start returned could otherwise be lost.
    running_ = true;
  }
  started->set_value(true);
  MSG msg;
  // Ends on 0, which WM_QUIT gives after Stop's PostQuitMessage, and also on the negative error
  // result.
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  {
    vek::MutexLock lock(mu_);
    // Clearing the flag and the queue under one lock means that no task can slip in afterwards;
    // those still queued are dropped without running.
    running_ = false;
    tasks_.clear();
  }
  DestroyWindow(task_wnd_);
  task_wnd_ = nullptr;
}

LRESULT HeadlessEngine::TaskWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<HeadlessEngine*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self && msg == self->task_msg_) {
    self->RunOneTask();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// One message stands for one task, so each call takes a single task from the front. An empty queue
// is harmless.
void HeadlessEngine::RunOneTask() {
  std::function<void()> task;
  {
    vek::MutexLock lock(mu_);
    if (tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Runs without the lock, because a task may call Post itself, directly or through a handler, and
  // would otherwise block on the mutex it already holds.
  task();
}

// Can be called from any thread. When the engine is not running the task is dropped silently, and
// a RunSync caller gets its fallback value.
void HeadlessEngine::Post(std::function<void()> task) {
  vek::MutexLock lock(mu_);
  if (!running_) return;
  tasks_.push_back(std::move(task));
  // The lock is still held, so the last task is the one just added; without its message it would
  // shift every later task by one.
  if (!PostMessage(task_wnd_, task_msg_, 0, 0)) tasks_.pop_back();
}

void HeadlessEngine::Stop() {
  {
    vek::MutexLock lock(mu_);
    // Not running can still leave a finished thread to join, so repeated calls are fine.
    if (!running_) {
      if (thread_.joinable()) thread_.join();
      return;
    }
  }
  RunSync<bool>(
      [this] {
        // Works on a copy because DoClose erases from order_. Closing a browser also closes its
        // tools browser: with ids 1 and 2, where 2 inspects 1, closing 1 takes 2 along and the
        // later DoClose(2) finds nothing.
        std::vector<int> ids = order_;
        for (int id : ids) DoClose(id);
        PostQuitMessage(0);
        return true;
      },
      false);
  if (thread_.joinable()) thread_.join();
}

// Tasks run in the order they were queued, so once this empty one has run, all earlier ones have
// been taken up. On the engine's own thread it returns true without draining the queue.
bool HeadlessEngine::Flush(int timeoutMs) {
  return RunSync<bool>([] { return true; }, false, timeoutMs);
}

// The pointer is borrowed from browsers_ and dies with the browser, so don't keep it across a
// handler call.
HeadlessEngine::Rec* HeadlessEngine::Find(int browserId) {
  auto it = browsers_.find(browserId);
  return it == browsers_.end() ? nullptr : it->second.get();
}

CefRefPtr<CefRenderProcessHandler> HeadlessEngine::PageHandler() { return PageSideHandler(); }

// ---- browsers -----------------------------------------------------------------------------------

bool HeadlessEngine::CreateBrowser(const CreateParams& params) {
  {
    vek::MutexLock lock(mu_);
    if (!running_) return false;
  }
  if (!ParentUsable(params.window)) return false;
  // The parameters are copied into the task. The caller's true means only that creation was
  // queued; DoCreate can still fail to make the window.
  Post([this, params] { DoCreate(params); });
  return true;
}

// Returns the new id, or 0 when the window could not be made; ids start at 1. The browser may
// already be closed again when this returns, if a handler led to that.
int HeadlessEngine::DoCreate(CreateParams params) {
  auto rec = std::make_unique<Rec>();
  rec->id = ++next_browser_id_;
  rec->client = params.client;
  rec->windowless = params.window.windowless_rendering_enabled;
  rec->parent = params.window.parent_window;
  rec->windowName = params.window.window_name.ToString();
  rec->style = params.window.style;
  rec->popupOf = params.popupOf;
  rec->devToolsOf = params.devToolsOf;
  if (rec->windowless) {
    // The window belongs to someone else here, so ownWindow stays false and DoClose leaves it
    // alone.
    rec->window = rec->parent;
  } else {
    int w = params.window.width > 0 ? params.window.width : 800;
    int h = params.window.height > 0 ? params.window.height : 600;
    rec->window = CreateWindowEx(params.window.ex_style, kBrowserClass, rec->windowName.c_str(), params.window.style,
                                 params.window.x, params.window.y, w, h, rec->parent, nullptr, nullptr, nullptr);
    if (!rec->window) {
      Log(LOGSEVERITY_ERROR, "browser not created: its window could not be made");
      return 0;
    }
    rec->ownWindow = true;
  }
  rec->browser = MakeBrowser(this, rec->id, rec->client, rec->window, rec->windowless, params.popupOf != 0);
  CefRefPtr<CefFrame> main = AddFrame(rec->browser, ++next_frame_id_, "");
  SetFocusedFrame(rec->browser, main->GetIdentifier());
  // Moving the unique_ptr into the map does not move the record itself, so this reference stays
  // good while the browser is open.
  Rec& r = *rec;
  int id = r.id;
  // The record is registered before OnAfterCreated runs, so requests made from that handler find
  // the browser.
  browsers_[id] = std::move(rec);
  order_.push_back(id);
  if (params.devToolsOf)
    if (Rec* inspected = Find(params.devToolsOf)) inspected->devTools = id;
  if (auto life = r.life()) life->OnAfterCreated(r.browser);
  if (Find(id)) Navigate(r, main, params.url.empty() ? "about:blank" : params.url);
  return id;
}

// Order matters: loads in progress are aborted first, the old script context is released next, and
// only then does the frame get the new address and context. After each abort or client callback
// that may have closed the browser, the id is checked before rec is used again.
void HeadlessEngine::Navigate(Rec& rec, CefRefPtr<CefFrame> frame, const std::string& url) {
  int id = rec.id;
  CefRefPtr<CefBrowser> browser = rec.browser;
  AbortLoads(rec, frame->GetIdentifier());
  if (!Find(id)) return;
  if (frame->IsMain()) {
    // A new main document drops the frames of the old one.
    for (int64_t fid : FrameIds(browser)) {
      if (fid == frame->GetIdentifier()) continue;
      AbortLoads(rec, fid);
      if (!Find(id)) return;
      if (CefRefPtr<CefFrame> sub = FindFrame(browser, fid)) {
        if (CefRefPtr<CefV8Context> ctx = sub->GetV8Context())
          if (auto page = PageHandler()) page->OnContextReleased(browser, sub, ctx);
      }
      RemoveFrame(browser, fid);
    }
    // Recorded before the outcome is known, so failed loads are listed too.
    rec.loads.push_back(url);
  }
  SetLoading(browser, true);
  if (auto lh = rec.load()) lh->OnLoadingStateChange(browser, true, false, false);
  if (!Find(id)) return;

  CefRefPtr<CefRenderProcessHandler> page = PageHandler();
  // The old document goes in every case (a failed load shows an error document without
  // bindings), so its script context never runs under the new address.
  if (CefRefPtr<CefV8Context> old = frame->GetV8Context()) {
    // The handler is told while the context is still valid; ReleaseContext invalidates it
    // afterwards.
    if (page) page->OnContextReleased(browser, frame, old);
    ReleaseContext(frame);
  }

  auto failure = failures_.find(url);
  // A failing load reports OnLoadError without OnLoadStart or OnLoadEnd, and the frame is left
  // without a script context.
  if (failure != failures_.end()) {
    SetFrameURL(frame, url);
    if (auto lh = rec.load()) lh->OnLoadError(browser, frame, failure->second.first, failure->second.second, url);
    if (!Find(id)) return;
    // Another frame may still be loading, and then the browser as a whole stays in the loading
    // state.
    if (rec.pending.empty()) {
      SetLoading(browser, false);
      if (auto lh = rec.load()) lh->OnLoadingStateChange(browser, false, false, false);
    }
    return;
  }

  SetFrameURL(frame, url);
  if (frame->IsMain())
    if (auto dh = rec.display()) dh->OnAddressChange(browser, frame, url);
  if (!Find(id)) return;
  if (auto lh = rec.load()) lh->OnLoadStart(browser, frame);
  if (!Find(id)) return;
  CefRefPtr<CefV8Context> ctx = NewContext(browser, frame);
  if (page && ctx) page->OnContextCreated(browser, frame, ctx);
  if (!Find(id)) return;
  Load load{frame->GetIdentifier(), url};
  if (manual_loads_)
    rec.pending.push_back(load);
  else
    CompleteLoad(rec, load, 200);
}

// The load must already be out of rec.pending, or the check at the end would count it as still in
// progress. A frame that has gone meanwhile ends the call without a report.
void HeadlessEngine::CompleteLoad(Rec& rec, const Load& load, int status) {
  int id = rec.id;
  CefRefPtr<CefBrowser> browser = rec.browser;
  CefRefPtr<CefFrame> frame = FindFrame(browser, load.frameId);
  if (!frame) return;
  if (frame->IsMain()) {
    auto t = titles_.find(load.url);
    std::string title = t != titles_.end() ? t->second : load.url;
    // Reloading a page whose title is unchanged causes no second OnTitleChange.
    if (title != rec.title) {
      rec.title = title;
      if (auto dh = rec.display()) dh->OnTitleChange(browser, title);
      if (!Find(id)) return;
    }
  }
  if (auto lh = rec.load()) lh->OnLoadEnd(browser, frame, status);
  if (!Find(id)) return;
  if (rec.pending.empty()) {
    SetLoading(browser, false);
    if (auto lh = rec.load()) lh->OnLoadingStateChange(browser, false, false, false);
  }
}
// Takes the matching loads out first and reports them afterwards, because a handler may start
// loads and change the list being walked. With pending loads of frames 1, 3, 1 and frameId 1, the
// load of frame 3 stays and two errors are reported. Frame ids start at 1, which leaves 0 free to
// mean all frames.
void HeadlessEngine::AbortLoads(Rec& rec, int64_t frameId) {
  int id = rec.id;
  std::vector<Load> aborted;
  for (auto it = rec.pending.begin(); it != rec.pending.end();) {
    if (frameId == 0 || it->frameId == frameId) {
      aborted.push_back(*it);
      it = rec.pending.erase(it);
    } else {
      ++it;
    }
  }
  for (const Load& l : aborted) {
    CefRefPtr<CefFrame> frame = FindFrame(rec.browser, l.frameId);
    if (!frame) continue;
    if (auto lh = rec.load()) lh->OnLoadError(rec.browser, frame, ERR_ABORTED, "net::ERR_ABORTED", l.url);
    if (!Find(id)) return;
  }
}

void HeadlessEngine::DoClose(int browserId) {
  Rec* rec = Find(browserId);
  if (!rec) return;
  if (rec->devTools) DoClose(rec->devTools);
  // Closing the tools browser ran client handlers, so the record is looked up again.
  rec = Find(browserId);
  if (!rec) return;
  if (rec->devToolsOf)
    if (Rec* inspected = Find(rec->devToolsOf)) inspected->devTools = 0;
  // Out of the map before any handler runs, so a nested close of the same id finds nothing, while
  // owned keeps the record alive until the end.
  std::unique_ptr<Rec> owned = std::move(browsers_[browserId]);
  browsers_.erase(browserId);
  order_.erase(std::remove(order_.begin(), order_.end(), browserId), order_.end());
  CefRefPtr<CefRenderProcessHandler> page = PageHandler();
  for (int64_t fid : FrameIds(owned->browser)) {
    CefRefPtr<CefFrame> frame = FindFrame(owned->browser, fid);
    if (frame && page)
      if (CefRefPtr<CefV8Context> ctx = frame->GetV8Context()) page->OnContextReleased(owned->browser, frame, ctx);
  }
  if (auto life = owned->life()) {
    // The handler's answer is not used, so a client cannot hold up the close here.
    life->DoClose(owned->browser);
    life->OnBeforeClose(owned->browser);
  }
  // Comes after OnBeforeClose because it drops the frames, which the handlers above may still want
  // to look at.
  MarkClosed(owned->browser);
  if (owned->ownWindow && owned->window) DestroyWindow(owned->window);
}

// Passes the whole view buffer and names only the dirty part. Without a view nothing is reported,
// which also covers windowed browsers, since their pixels are never allocated.
void HeadlessEngine::PaintView(Rec& rec, const CefRect& dirty) {
  CefRefPtr<CefRenderHandler> rh = rec.render();
  if (!rh || rec.pixels.empty()) return;
  CefRenderHandler::RectList rects{dirty};
  rh->OnPaint(rec.browser, PET_VIEW, rects, rec.pixels.data(), rec.w, rec.h);
}

// The client's OnPreKeyEvent decides whether the page gets the key. The key is recorded in either
// case, with keyToPage telling which. If that handler closed the browser, nothing is recorded and
// result keeps its defaults.
void HeadlessEngine::DeliverKey(Rec& rec, const CefKeyEvent& in, KeyResult* result) {
  CefKeyEvent event = in;
  event.focus_on_editable_field = rec.editable ? 1 : 0;
  InputEvent ie;
  ie.kind = InputEvent::kKey;
  ie.key = event;
  bool shortcut = false;
  bool handled = false;
  int id = rec.id;
  if (auto kh = rec.keys()) handled = kh->OnPreKeyEvent(rec.browser, event, nullptr, &shortcut);
  Rec* r = Find(id);
  if (!r) return;
  ie.keyToPage = !handled;
  r->input.push_back(ie);
  if (result) {
    result->handledBeforePage = handled;
    result->toPage = !handled;
    result->isShortcut = shortcut;
  }
  // The simulated page handles no key itself, so the client hears of every key it let through.
  if (!handled)
    if (auto kh = r->keys()) kh->OnKeyEvent(r->browser, event, nullptr);
}

}  // namespace cef
