#pragma once
// The browser client of one browser control, and the process type of the browser layer.
//
// The browser calls the handler on its own thread. Decisions it must answer at once (pop-ups,
// context menu, drags, keys) are taken there; load, title and bridge events are carried to the
// owning control on the application's UI thread (the thread of CMainMessageLoopWin), where the
// owner is checked again, so an event for a control destroyed meanwhile is dropped.
#include <atomic>
#include <functional>

#include "platform/cef/cef_app.h"
#include "platform/base/mutex.h"

class CCefBrowserUI;

// 0 the browser process (no "type" switch), 1 a renderer ("type" is exactly "renderer"), 3 any
// other sub-process.
int GetCefProcessType(const CefMainArgs& args);

class CCefClientHandler : public CefClient,
                          public CefLifeSpanHandler,
                          public CefContextMenuHandler,
                          public CefLoadHandler,
                          public CefDragHandler,
                          public CefKeyboardHandler,
                          public CefDisplayHandler {
 public:
  // owner: the control (not a reference); frameWindow: the window of the owner's frame, which
  // receives the key releases of the page; renderHandler: the owner's render handler or none.
  CCefClientHandler(CCefBrowserUI* owner, HWND frameWindow, CefRefPtr<CefRenderHandler> renderHandler);

  // UI thread only: the owner is gone; every later event is dropped.
  void DetachOwner();
  // UI thread only: asks the browser layer to create the browser (no request context).
  static void CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                            const CefBrowserSettings& settings);

  // CefClient
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefLifeSpanHandler: every pop-up opens in the user's browser (http and https only).
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, cef_window_open_disposition_t targetDisposition,
                     bool userGesture, const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings, bool* noJavascriptAccess) override;
  // CefContextMenuHandler: no menu unless test.ini [cef] allow_right_click is "1".
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model) override;
  // CefLoadHandler
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;
  // CefDragHandler: link drags are cancelled.
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData, uint32_t mask) override;
  // CefKeyboardHandler
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent,
                     bool* isKeyboardShortcut) override;
  // CefDisplayHandler
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

  // Runs the event with the owner on the UI thread: at once there, else posted to the UI loop;
  // dropped whenever there is no owner (checked again on the UI thread).
  void RunOnUIThread(std::function<void(CCefBrowserUI*)> event);

 private:
  std::atomic<CCefBrowserUI*> owner_;
  std::atomic<HWND> frame_window_;
  std::atomic<bool> first_load_seen_{false};
  vek::Mutex render_lock_;
  CefRefPtr<CefRenderHandler> render_handler_ GUARDED_BY(render_lock_);  // guarded by render_lock_
  IMPLEMENT_REFCOUNTING(CCefClientHandler);
};
