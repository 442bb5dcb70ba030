// The engine-neutral half of the browser layer: browser, frame and host objects that forward to
// the running engine, script values and contexts, page calls, the cookie manager and start-up.
#include <cmath>
#include <map>

#include "platform/cef/cef_policy.h"
#include "platform/cef/engine.h"
#include "platform/cef/headless_engine.h"
#include "platform/base/mutex.h"
#include "platform/win/display.h"
#include "platform/win/window.h"

namespace cef {
namespace {

// The running engine. Requests take the lock shared; start and shutdown take it exclusively, so
// an engine is never destroyed under a request.
vek::SharedMutex g_engine_mu;
Engine* g_engine GUARDED_BY(g_engine_mu) = nullptr;                // running engine
std::unique_ptr<Engine> g_engine_owned GUARDED_BY(g_engine_mu);    // running or installed engine
bool g_running GUARDED_BY(g_engine_mu) = false;
vek::Mutex g_app_mu;
CefRefPtr<CefApp> g_browser_app GUARDED_BY(g_app_mu);
CefRefPtr<CefApp> g_page_app GUARDED_BY(g_app_mu);

// The engine CefInitialize starts when none was installed: the web engine over WebKitGTK when
// the process shows its windows on the desktop display (the calling thread is then its UI
// thread), else the headless engine.
std::unique_ptr<Engine> DefaultEngine(const CefSettings& settings) {
  if (win::DisplayChoice() != "headless" && win::StartDisplay()) {
    using Factory = Engine* (*)(const char* dataFolder);
    if (auto factory = reinterpret_cast<Factory>(win::LoadPlatformPart("webkit", "VekCreateBrowserEngine")))
      return std::unique_ptr<Engine>(factory(settings.cache_path.ToString().c_str()));
    Log(LOGSEVERITY_ERROR, "the web engine cannot be loaded; pages are not shown");
  }
  return std::make_unique<HeadlessEngine>();
}

template <class F>
void WithEngine(F&& f) {
  vek::ReaderLock lock(g_engine_mu);
  if (g_engine) f(*g_engine);
}

class FrameImpl;

class BrowserImpl final : public CefBrowser, public CefBrowserHost {
 public:
  BrowserImpl(Engine* engine, int id, CefRefPtr<CefClient> client, HWND window, bool windowless, bool popup)
      : engine_(engine), id_(id), client_(std::move(client)), window_(window), windowless_(windowless), popup_(popup) {}

  // Forwards a request to the engine that made this browser while it runs and the browser is open.
  template <class F>
  bool Forward(F&& f) {
    vek::ReaderLock lock(g_engine_mu);
    if (closed_.load() || g_engine != engine_ || !engine_) return false;
    f(*engine_);
    return true;
  }

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
  bool IsPopup() override { return popup_; }
  bool IsLoading() override { return loading_.load(); }
  void Reload() override {
    Forward([&](Engine& e) { e.Reload(id_); });
  }
  void StopLoad() override {
    Forward([&](Engine& e) { e.StopLoad(id_); });
  }
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override {
    vek::MutexLock lock(mu_);
    return frames_.size();
  }
  bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override {
    if (!message) return false;
    bool sent = false;
    Forward([&](Engine& e) { sent = e.SendProcessMessage(id_, target, message); });
    return sent;
  }

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force) override {
    Forward([&](Engine& e) { e.CloseBrowser(id_, force); });
  }
  HWND GetWindowHandle() override { return window_; }
  CefRefPtr<CefClient> GetClient() override {
    vek::MutexLock lock(mu_);
    return client_;
  }
  bool IsWindowRenderingDisabled() override { return windowless_; }
  void SetFocus(bool focus) override {
    Forward([&](Engine& e) { e.SetFocus(id_, focus); });
  }
  void WasResized() override {
    Forward([&](Engine& e) { e.WasResized(id_); });
  }
  void WasHidden(bool hidden) override {
    Forward([&](Engine& e) { e.WasHidden(id_, hidden); });
  }
  void Invalidate(cef_paint_element_type_t) override {
    Forward([&](Engine& e) { e.Invalidate(id_); });
  }
  void SendKeyEvent(const CefKeyEvent& event) override {
    Forward([&](Engine& e) { e.SendKeyEvent(id_, event); });
  }
  void SendMouseClickEvent(const CefMouseEvent& event, MouseButtonType type, bool mouseUp, int clickCount) override {
    Forward([&](Engine& e) {
      e.SendMouseClickEvent(id_, event, static_cast<cef_mouse_button_type_t>(type), mouseUp, clickCount);
    });
  }
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) override {
    Forward([&](Engine& e) { e.SendMouseMoveEvent(id_, event, mouseLeave); });
  }
  void SendMouseWheelEvent(const CefMouseEvent& event, int dx, int dy) override {
    Forward([&](Engine& e) { e.SendMouseWheelEvent(id_, event, dx, dy); });
  }
  void SendFocusEvent(bool setFocus) override {
    Forward([&](Engine& e) { e.SendFocusEvent(id_, setFocus); });
  }
  void SendCaptureLostEvent() override {
    Forward([&](Engine& e) { e.SendCaptureLostEvent(id_); });
  }
  void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                    const CefPoint&) override {
    Forward([&](Engine& e) { e.ShowDevTools(id_, windowInfo, client, settings); });
  }
  void CloseDevTools() override {
    Forward([&](Engine& e) { e.CloseDevTools(id_); });
  }

  // For engines.
  CefRefPtr<FrameImpl> AddFrame(int64_t id, const std::string& name);
  void RemoveFrame(int64_t id);
  CefRefPtr<FrameImpl> FindFrame(int64_t id);
  std::vector<int64_t> FrameIds();
  void SetFocused(int64_t id) {
    vek::MutexLock lock(mu_);
    focused_ = id;
  }
  void SetLoading(bool loading) { loading_.store(loading); }
  void MarkClosed();
  bool closed() const { return closed_.load(); }

 private:
  Engine* const engine_;
  const int id_;
  CefRefPtr<CefClient> client_ GUARDED_BY(mu_);  // released once the browser has closed
  const HWND window_;
  const bool windowless_;
  const bool popup_;
  std::atomic<bool> loading_{false};
  std::atomic<bool> closed_{false};
  vek::Mutex mu_;
  std::vector<CefRefPtr<FrameImpl>> frames_ GUARDED_BY(mu_);  // the first is the main frame
  int64_t focused_ GUARDED_BY(mu_) = 0;
  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

class FrameImpl final : public CefFrame {
 public:
  FrameImpl(CefRefPtr<BrowserImpl> browser, int64_t id, std::string name, bool main)
      : browser_(std::move(browser)), id_(id), name_(std::move(name)), main_(main) {}

  bool IsValid() override { return !browser_->closed() && valid_.load(); }
  bool IsMain() override { return main_; }
  CefString GetName() override { return name_; }
  int64_t GetIdentifier() override { return id_; }
  CefString GetURL() override {
    vek::MutexLock lock(mu_);
    return url_;
  }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_.get(); }
  void LoadURL(const CefString& url) override {
    if (!valid_.load()) return;
    std::string u = NavigableUrl(url.ToString());
    browser_->Forward([&](Engine& e) { e.LoadURL(browser_->GetIdentifier(), id_, u); });
  }
  void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override {
    if (!valid_.load()) return;
    std::string c = code.ToString(), s = scriptUrl.ToString();
    browser_->Forward([&](Engine& e) { e.ExecuteJavaScript(browser_->GetIdentifier(), id_, c, s, startLine); });
  }
  void VisitDOM(CefRefPtr<CefDOMVisitor> visitor) override {
    if (!visitor || !valid_.load()) return;
    browser_->Forward([&](Engine& e) { e.VisitDOM(browser_->GetIdentifier(), id_, visitor); });
  }
  CefRefPtr<CefV8Context> GetV8Context() override {
    vek::MutexLock lock(mu_);
    return context_;
  }

  void SetURL(const std::string& url) {
    vek::MutexLock lock(mu_);
    url_ = url;
  }
  CefRefPtr<CefV8Context> SwapContext(CefRefPtr<CefV8Context> ctx) {
    vek::MutexLock lock(mu_);
    std::swap(context_, ctx);
    return ctx;
  }
  void Invalidate() { valid_.store(false); }

 private:
  const CefRefPtr<BrowserImpl> browser_;
  const int64_t id_;
  const std::string name_;
  const bool main_;
  std::atomic<bool> valid_{true};
  vek::Mutex mu_;
  std::string url_ GUARDED_BY(mu_);
  CefRefPtr<CefV8Context> context_ GUARDED_BY(mu_);
  IMPLEMENT_REFCOUNTING(FrameImpl);
};

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  vek::MutexLock lock(mu_);
  if (frames_.empty()) return nullptr;
  return frames_.front().get();
}

CefRefPtr<CefFrame> BrowserImpl::GetFocusedFrame() {
  vek::MutexLock lock(mu_);
  for (const auto& f : frames_)
    if (f->GetIdentifier() == focused_) return f.get();
  if (frames_.empty()) return nullptr;
  return frames_.front().get();
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(const CefString& name) {
  vek::MutexLock lock(mu_);
  for (const auto& f : frames_)
    if (f->GetName() == name) return f.get();
  return nullptr;
}

CefRefPtr<FrameImpl> BrowserImpl::AddFrame(int64_t id, const std::string& name) {
  vek::MutexLock lock(mu_);
  if (closed_.load()) return nullptr;
  for (const auto& f : frames_)
    if (f->GetIdentifier() == id) return f;
  CefRefPtr<FrameImpl> f = new FrameImpl(this, id, name, frames_.empty());
  frames_.push_back(f);
  return f;
}

void ReleaseFrameContext(FrameImpl* frame, bool invalidateFrame);

CefRefPtr<FrameImpl> BrowserImpl::FindFrame(int64_t id) {
  vek::MutexLock lock(mu_);
  for (const auto& f : frames_)
    if (f->GetIdentifier() == id) return f;
  return nullptr;
}

std::vector<int64_t> BrowserImpl::FrameIds() {
  vek::MutexLock lock(mu_);
  std::vector<int64_t> ids;
  for (const auto& f : frames_) ids.push_back(f->GetIdentifier());
  return ids;
}

void BrowserImpl::RemoveFrame(int64_t id) {
  CefRefPtr<FrameImpl> gone;
  {
    vek::MutexLock lock(mu_);
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
      if ((*it)->GetIdentifier() == id && it != frames_.begin()) {
        gone = *it;
        frames_.erase(it);
        break;
      }
    }
  }
  if (gone) ReleaseFrameContext(gone.get(), true);
}

void BrowserImpl::MarkClosed() {
  std::vector<CefRefPtr<FrameImpl>> frames;
  CefRefPtr<CefClient> client;
  {
    vek::MutexLock lock(mu_);
    closed_.store(true);
    frames.swap(frames_);
    client = std::move(client_);
  }
  for (auto& f : frames) ReleaseFrameContext(f.get(), true);
}

BrowserImpl* AsImpl(const CefRefPtr<CefBrowser>& b) { return static_cast<BrowserImpl*>(b.get()); }
FrameImpl* AsImpl(const CefRefPtr<CefFrame>& f) { return static_cast<FrameImpl*>(f.get()); }

// ---- cookie manager -------------------------------------------------------------------------------

class CookieManagerImpl final : public CefCookieManager {
 public:
  bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override {
    if (!visitor) return false;
    bool ok = false;
    WithEngine([&](Engine& e) { ok = e.VisitAllCookies(visitor); });
    return ok;
  }
  bool SetCookie(const CefString& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) override {
    bool ok = false;
    std::string u = url.ToString();
    WithEngine([&](Engine& e) { ok = e.SetCookie(u, cookie, callback); });
    return ok;
  }
  IMPLEMENT_REFCOUNTING(CookieManagerImpl);
};

thread_local std::vector<CefV8Context*> t_context_stack;

}  // namespace

// ---- script contexts --------------------------------------------------------------------------------

}  // namespace cef

class CefV8ContextAccess {
 public:
  static CefRefPtr<CefV8Context> Make(CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f) { return new CefV8Context(b, f); }
  static void Invalidate(CefV8Context* c) { c->valid_.store(false); }
};

namespace cef {
namespace {

void ReleaseFrameContext(FrameImpl* frame, bool invalidateFrame) {
  CefRefPtr<CefV8Context> old = frame->SwapContext(nullptr);
  if (invalidateFrame) frame->Invalidate();
  if (old) CefV8ContextAccess::Invalidate(old.get());
}

}  // namespace

// ---- engine installation and the objects engines use ----------------------------------------------

bool InstallEngine(std::unique_ptr<Engine> engine) {
  vek::WriterLock lock(g_engine_mu);
  if (g_running) return false;
  g_engine_owned = std::move(engine);
  return true;
}

Engine* CurrentEngine() {
  vek::ReaderLock lock(g_engine_mu);
  return g_engine;
}

CefRefPtr<CefBrowser> MakeBrowser(Engine* engine, int browserId, CefRefPtr<CefClient> client, HWND window,
                                  bool windowless, bool popup) {
  return new BrowserImpl(engine, browserId, std::move(client), window, windowless, popup);
}

CefRefPtr<CefFrame> AddFrame(CefRefPtr<CefBrowser> browser, int64_t frameId, const std::string& name) {
  if (!browser) return nullptr;
  return AsImpl(browser)->AddFrame(frameId, name).get();
}

void RemoveFrame(CefRefPtr<CefBrowser> browser, int64_t frameId) {
  if (browser) AsImpl(browser)->RemoveFrame(frameId);
}

CefRefPtr<CefFrame> FindFrame(CefRefPtr<CefBrowser> browser, int64_t frameId) {
  if (!browser) return nullptr;
  return AsImpl(browser)->FindFrame(frameId).get();
}

std::vector<int64_t> FrameIds(CefRefPtr<CefBrowser> browser) {
  if (!browser) return {};
  return AsImpl(browser)->FrameIds();
}

void SetFrameURL(CefRefPtr<CefFrame> frame, const std::string& url) {
  if (frame) AsImpl(frame)->SetURL(url);
}

void SetLoading(CefRefPtr<CefBrowser> browser, bool loading) {
  if (browser) AsImpl(browser)->SetLoading(loading);
}

void SetFocusedFrame(CefRefPtr<CefBrowser> browser, int64_t frameId) {
  if (browser) AsImpl(browser)->SetFocused(frameId);
}

void MarkClosed(CefRefPtr<CefBrowser> browser) {
  if (browser) AsImpl(browser)->MarkClosed();
}

CefRefPtr<CefV8Context> NewContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  if (!browser || !frame) return nullptr;
  CefRefPtr<CefV8Context> ctx = CefV8ContextAccess::Make(browser, frame);
  CefRefPtr<CefV8Context> old = AsImpl(frame)->SwapContext(ctx);
  if (old) CefV8ContextAccess::Invalidate(old.get());
  return ctx;
}

void ReleaseContext(CefRefPtr<CefFrame> frame) {
  if (frame) ReleaseFrameContext(AsImpl(frame), false);
}

PageCall CallFromPage(CefRefPtr<CefV8Context> context, const std::string& name, const CefV8ValueList& arguments) {
  PageCall result;
  if (!context || !context->IsValid()) return result;
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> fn = global->GetValue(name);
  if (!fn || !fn->IsFunction()) {
    result.outcome = PageCall::kNotAFunction;
    return result;
  }
  CefRefPtr<CefV8Handler> handler = fn->GetFunctionHandler();
  if (handler) {
    std::string url = context->GetFrame()->GetURL().ToString();
    if (!IsBridgeOrigin(url)) {
      Log(LOGSEVERITY_WARNING, "bound function call refused: " + name + " from " + OriginForLog(url));
      result.outcome = PageCall::kRefused;
      return result;
    }
  }
  result.outcome = PageCall::kRan;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  if (handler) {
    context->Enter();
    result.handled = handler->Execute(fn->GetFunctionName(), global, arguments, retval, exception);
    context->Exit();
  }
  result.retval = retval ? retval : CefV8Value::CreateUndefined();
  result.exception = exception.ToString();
  return result;
}

// ---- shared by engines ------------------------------------------------------------------------------

CefRefPtr<CefRenderProcessHandler> PageSideHandler() {
  CefRefPtr<CefApp> app = PageSideApp();
  return app ? app->GetRenderProcessHandler() : nullptr;
}

bool ParentUsable(const CefWindowInfo& window) {
  if (window.windowless_rendering_enabled || !window.parent_window || IsWindow(window.parent_window)) return true;
  Log(LOGSEVERITY_ERROR, "browser not created: its parent is not a window");
  return false;
}

void DeliverProcessMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, CefProcessId target,
                           CefRefPtr<CefProcessMessage> message) {
  if (target == PID_BROWSER) {
    if (client) client->OnProcessMessageReceived(browser, PID_RENDERER, message);
  } else if (CefRefPtr<CefRenderProcessHandler> page = PageSideHandler()) {
    page->OnProcessMessageReceived(browser, PID_BROWSER, message);
  }
}

namespace {
class Document final : public CefDOMDocument {
 public:
  Document(std::string title, std::string base) : title_(std::move(title)), base_(std::move(base)) {}
  CefString GetTitle() override { return title_; }
  CefString GetBaseURL() override { return base_; }

 private:
  std::string title_, base_;
  IMPLEMENT_REFCOUNTING(Document);
};
}  // namespace

CefRefPtr<CefDOMDocument> MakeDocument(const std::string& title, const std::string& baseUrl) {
  return new Document(title, baseUrl);
}

// ---- application objects ----------------------------------------------------------------------------

void SetPageSideApp(CefRefPtr<CefApp> application) {
  vek::MutexLock lock(g_app_mu);
  g_page_app = std::move(application);
}

CefRefPtr<CefApp> PageSideApp() {
  vek::MutexLock lock(g_app_mu);
  return g_page_app;
}

CefRefPtr<CefApp> BrowserSideApp() {
  vek::MutexLock lock(g_app_mu);
  return g_browser_app;
}

}  // namespace cef

// ---- records and small objects -----------------------------------------------------------------------

void CefWindowInfo::SetAsChild(HWND parent, const RECT& rect) {
  parent_window = parent;
  constexpr DWORD kTabStop = 0x00010000;
  style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | kTabStop;
  x = rect.left;
  y = rect.top;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  windowless_rendering_enabled = false;
}

void CefWindowInfo::SetAsPopup(HWND parent, const CefString& name) {
  parent_window = parent;
  window_name = name;
  style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
  x = y = width = height = 0;
  windowless_rendering_enabled = false;
}

void CefWindowInfo::SetAsWindowless(HWND parent, bool transparent) {
  parent_window = parent;
  windowless_rendering_enabled = true;
  transparent_painting_enabled = transparent;
}

CefRefPtr<CefDragData> CefDragData::Create() { return new CefDragData(); }

CefRefPtr<CefMenuModel> CefMenuModel::Create() { return new CefMenuModel(); }

bool CefMenuModel::Clear() {
  vek::MutexLock lock(mu_);
  items_.clear();
  return true;
}

int CefMenuModel::GetCount() const {
  vek::MutexLock lock(mu_);
  return static_cast<int>(items_.size());
}

bool CefMenuModel::AddItem(int commandId, const CefString& label) {
  vek::MutexLock lock(mu_);
  items_.emplace_back(commandId, label);
  return true;
}

bool CefMenuModel::AddSeparator() { return AddItem(-1, CefString()); }

int CefMenuModel::GetCommandIdAt(int index) const {
  vek::MutexLock lock(mu_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return -1;
  return items_[static_cast<size_t>(index)].first;
}

CefString CefMenuModel::GetLabelAt(int index) const {
  vek::MutexLock lock(mu_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return CefString();
  return items_[static_cast<size_t>(index)].second;
}

CefRefPtr<CefContextMenuParams> CefContextMenuParams::Create(int x, int y, const CefString& linkUrl, bool editable) {
  CefRefPtr<CefContextMenuParams> p = new CefContextMenuParams();
  p->x_ = x;
  p->y_ = y;
  p->link_ = linkUrl;
  p->editable_ = editable;
  return p;
}

// ---- script values ---------------------------------------------------------------------------------

CefV8Value::~CefV8Value() = default;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return new CefV8Value(Kind::Undefined); }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return new CefV8Value(Kind::Null); }
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  CefRefPtr<CefV8Value> v = new CefV8Value(Kind::Bool);
  v->number_ = value ? 1 : 0;
  return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) { return CreateDouble(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  CefRefPtr<CefV8Value> v = new CefV8Value(Kind::Number);
  v->number_ = value;
  return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  CefRefPtr<CefV8Value> v = new CefV8Value(Kind::String);
  v->text_ = value;
  return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateObject() { return new CefV8Value(Kind::Object); }
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  CefRefPtr<CefV8Value> v = new CefV8Value(Kind::Array);
  v->length_ = length < 0 ? 0 : length;
  return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler) {
  CefRefPtr<CefV8Value> v = new CefV8Value(Kind::Function);
  v->text_ = name;
  v->handler_ = std::move(handler);
  return v;
}

bool CefV8Value::IsInt() const {
  if (kind_ != Kind::Number || !std::isfinite(number_)) return false;
  if (number_ < -2147483648.0 || number_ > 2147483647.0) return false;
  if (std::trunc(number_) != number_) return false;
  return !(number_ == 0 && std::signbit(number_));  // -0 is not an integer value
}

int32_t CefV8Value::GetIntValue() const { return IsInt() ? static_cast<int32_t>(number_) : 0; }

bool CefV8Value::HasValue(const CefString& key) const {
  vek::MutexLock lock(mu_);
  return props_.count(key) != 0;
}

CefRefPtr<CefV8Value> CefV8Value::GetValue(const CefString& key) const {
  vek::MutexLock lock(mu_);
  auto it = props_.find(key);
  return it == props_.end() ? nullptr : it->second.first;
}

bool CefV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t attribute) {
  if (!IsObject() || !value) return false;
  vek::MutexLock lock(mu_);
  auto it = props_.find(key);
  if (it != props_.end() && (it->second.second & V8_PROPERTY_ATTRIBUTE_READONLY)) return false;
  props_[key] = {std::move(value), attribute};
  return true;
}

std::vector<CefString> CefV8Value::GetKeys() const {
  vek::MutexLock lock(mu_);
  std::vector<CefString> keys;
  for (const auto& p : props_) keys.push_back(p.first);
  return keys;
}

CefV8Context::CefV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : browser_(std::move(browser)), frame_(std::move(frame)), global_(CefV8Value::CreateObject()) {}

bool CefV8Context::IsValid() const { return valid_.load(); }

bool CefV8Context::Enter() {
  cef::t_context_stack.push_back(this);
  return true;
}

bool CefV8Context::Exit() {
  if (cef::t_context_stack.empty() || cef::t_context_stack.back() != this) return false;
  cef::t_context_stack.pop_back();
  return true;
}

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  if (cef::t_context_stack.empty()) return nullptr;
  return cef::t_context_stack.back();
}

// ---- browser creation, cookies, start-up --------------------------------------------------------------

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                                   const CefBrowserSettings& settings, CefRefPtr<CefRequestContext>) {
  cef::Engine::CreateParams p;
  p.window = windowInfo;
  p.client = std::move(client);
  p.url = url.ToString();
  p.settings = settings;
  bool ok = false;
  cef::WithEngine([&](cef::Engine& e) { ok = e.CreateBrowser(p); });
  return ok;
}

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager() {
  if (!cef::CurrentEngine()) return nullptr;
  return new cef::CookieManagerImpl();
}

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp>, void*) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->InitFromArgv(args.argc, args.argv);
  return cl->HasSwitch("type") ? 0 : -1;
}

bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application, void*) {
  {
    vek::WriterLock lock(cef::g_engine_mu);
    if (cef::g_running) return false;
    cef::g_running = true;  // claims start-up; cleared again when the engine does not start
    if (!cef::g_engine_owned) cef::g_engine_owned = cef::DefaultEngine(settings);
  }
  CefRefPtr<CefCommandLine> cl = CefCommandLine::GetGlobalCommandLine();
  cl->InitFromArgv(args.argc, args.argv);
  if (application) application->OnBeforeCommandLineProcessing(CefString(), cl);
  {
    vek::MutexLock lock(cef::g_app_mu);
    cef::g_browser_app = application;
  }
  cef::Engine* engine = nullptr;
  {
    vek::WriterLock lock(cef::g_engine_mu);
    engine = cef::g_engine_owned.get();
  }
  if (!engine->Start()) {
    vek::WriterLock lock(cef::g_engine_mu);
    cef::g_running = false;
    vek::MutexLock alock(cef::g_app_mu);
    cef::g_browser_app = nullptr;
    return false;
  }
  {
    vek::WriterLock lock(cef::g_engine_mu);
    cef::g_engine = engine;
  }
  if (application) {
    if (CefRefPtr<CefBrowserProcessHandler> h = application->GetBrowserProcessHandler()) h->OnContextInitialized();
  }
  return true;
}

void CefShutdown() {
  std::unique_ptr<cef::Engine> engine;
  {
    vek::WriterLock lock(cef::g_engine_mu);
    if (!cef::g_running || !cef::g_engine) return;
    cef::g_engine = nullptr;  // requests from now on are ignored
    engine = std::move(cef::g_engine_owned);
  }
  engine->Stop();
  engine.reset();
  {
    vek::MutexLock lock(cef::g_app_mu);
    cef::g_browser_app = nullptr;
    cef::g_page_app = nullptr;
  }
  vek::WriterLock lock(cef::g_engine_mu);
  cef::g_running = false;
}
