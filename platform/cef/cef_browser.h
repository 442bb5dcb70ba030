#pragma once
// Browsers, frames and browser hosts as the application sees them, with the records used to
// create browsers and the small objects the handlers are shown (DOM, drag data, context menu).
//
// Browsers are created asynchronously on the browser engine's own thread; the objects below may
// be used from any thread, and every request they make runs later on that thread.
#include <string>
#include <vector>

#include "platform/cef/cef_values.h"
#include "platform/base/mutex.h"

class CefBrowser;
class CefBrowserHost;
class CefClient;
class CefDOMVisitor;
class CefV8Context;

// How a browser is shown: a child window of a frame, a top-level pop-up window, or windowless
// (the page is rendered into pixel buffers handed to the client's render handler).
struct VEK_EXPORT CefWindowInfo {
  DWORD ex_style = 0;
  CefString window_name;
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // zero size: the engine's default
  HWND parent_window = nullptr;
  bool windowless_rendering_enabled = false;
  bool transparent_painting_enabled = false;
  HWND window = nullptr;  // the browser's window, once it exists

  void SetAsChild(HWND parent, const RECT& rect);
  void SetAsPopup(HWND parent, const CefString& name);
  void SetAsWindowless(HWND parent, bool transparent);
};

struct CefBrowserSettings {
  int default_font_size = 0;  // 0: the engine's default
};

// Process-wide start-up settings.
struct CefSettings {
  bool multi_threaded_message_loop = false;
  bool windowless_rendering_enabled = false;
  bool no_sandbox = true;
  CefString cache_path;
  CefString locale;
  CefString log_file;
  cef_log_severity_t log_severity = LOGSEVERITY_WARNING;
};

// Storage shared by browsers; the layer has one global context, passed as none.
class VEK_EXPORT CefRequestContext : public virtual CefBase {};

class VEK_EXPORT CefDOMDocument : public virtual CefBase {
 public:
  virtual CefString GetTitle() = 0;
  virtual CefString GetBaseURL() = 0;
};

class VEK_EXPORT CefDOMVisitor : public virtual CefBase {
 public:
  // The document is valid only during this call.
  virtual void Visit(CefRefPtr<CefDOMDocument> document) = 0;
};

class VEK_EXPORT CefFrame : public virtual CefBase {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  virtual CefString GetName() = 0;
  virtual int64_t GetIdentifier() = 0;
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual void LoadURL(const CefString& url) = 0;
  virtual void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) = 0;
  virtual void VisitDOM(CefRefPtr<CefDOMVisitor> visitor) = 0;
  // Page side: the frame's current script context (none before the first document exists).
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
};

class VEK_EXPORT CefBrowser : public virtual CefBase {
 public:
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void StopLoad() = 0;
  // None once the browser has closed.
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  // Sends a message to the other side (the page side from the browser, the browser from the
  // page side); delivered asynchronously. False when the browser has closed.
  virtual bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) = 0;
};

class VEK_EXPORT CefBrowserHost : public virtual CefBase {
 public:
  enum MouseButtonType { MBT_LEFT = ::MBT_LEFT, MBT_MIDDLE = ::MBT_MIDDLE, MBT_RIGHT = ::MBT_RIGHT };

  // Starts creating a browser; the client's handlers hear of it on the engine's thread.
  // False when the browser layer is not running or the description is unusable.
  static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                            const CefBrowserSettings& settings, CefRefPtr<CefRequestContext> requestContext);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // force: close without asking the page.
  virtual void CloseBrowser(bool forceClose) = 0;
  // The browser's own window; for a windowless browser, the window it was created for.
  virtual HWND GetWindowHandle() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual bool IsWindowRenderingDisabled() = 0;
  virtual void SetFocus(bool focus) = 0;
  // Windowless input and painting.
  virtual void WasResized() = 0;
  virtual void WasHidden(bool hidden) = 0;
  virtual void Invalidate(cef_paint_element_type_t type) = 0;
  virtual void SendKeyEvent(const CefKeyEvent& event) = 0;
  virtual void SendMouseClickEvent(const CefMouseEvent& event, MouseButtonType type, bool mouseUp, int clickCount) = 0;
  virtual void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) = 0;
  virtual void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) = 0;
  virtual void SendFocusEvent(bool setFocus) = 0;
  virtual void SendCaptureLostEvent() = 0;
  // Developer tools for this browser, in a new browser shown as windowInfo says.
  virtual void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings, const CefPoint& inspectElementAt) = 0;
  virtual void CloseDevTools() = 0;
};

// What is being dragged onto a page.
class VEK_EXPORT CefDragData : public virtual CefBase {
 public:
  static CefRefPtr<CefDragData> Create();
  bool IsLink() const { return !link_url_.empty(); }
  bool IsFile() const { return !files_.empty(); }
  CefString GetLinkURL() const { return link_url_; }
  void SetLinkURL(const CefString& url) { link_url_ = url; }
  void AddFile(const CefString& path) { files_.push_back(path); }
  std::vector<CefString> GetFileNames() const { return files_; }

 private:
  CefDragData() = default;
  CefString link_url_;
  std::vector<CefString> files_;
  IMPLEMENT_REFCOUNTING(CefDragData);
};

// The items of a page's context menu, before it is shown.
class VEK_EXPORT CefMenuModel : public virtual CefBase {
 public:
  static CefRefPtr<CefMenuModel> Create();
  bool Clear();
  int GetCount() const;
  bool AddItem(int commandId, const CefString& label);
  bool AddSeparator();
  int GetCommandIdAt(int index) const;  // -1 past the end
  CefString GetLabelAt(int index) const;

 private:
  CefMenuModel() = default;
  mutable vek::Mutex mu_;
  std::vector<std::pair<int, CefString>> items_ GUARDED_BY(mu_);  // separators have id -1
  IMPLEMENT_REFCOUNTING(CefMenuModel);
};

enum cef_menu_id_t { MENU_ID_BACK = 100, MENU_ID_FORWARD = 101, MENU_ID_RELOAD = 102, MENU_ID_VIEW_SOURCE = 132 };

class VEK_EXPORT CefContextMenuParams : public virtual CefBase {
 public:
  static CefRefPtr<CefContextMenuParams> Create(int x, int y, const CefString& linkUrl, bool editable);
  int GetXCoord() const { return x_; }
  int GetYCoord() const { return y_; }
  CefString GetLinkUrl() const { return link_; }
  bool IsEditable() const { return editable_; }

 private:
  CefContextMenuParams() = default;
  int x_ = 0, y_ = 0;
  CefString link_;
  bool editable_ = false;
  IMPLEMENT_REFCOUNTING(CefContextMenuParams);
};

// Lets a handler that shows its own context menu report the chosen command.
class VEK_EXPORT CefRunContextMenuCallback : public virtual CefBase {
 public:
  virtual void Continue(int commandId, uint32_t eventFlags) = 0;
  virtual void Cancel() = 0;
};

struct CefPopupFeatures {
  int x = 0, y = 0, width = 0, height = 0;
  bool xSet = false, ySet = false, widthSet = false, heightSet = false;
};
