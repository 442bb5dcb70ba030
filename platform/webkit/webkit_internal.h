#pragma once
// Internal to the WebKit engine: one open browser's record (UI thread) and the signal handlers.
#include "platform/webkit/webkit_engine.h"

namespace cef {

struct WebKitEngine::Rec {
  WebKitEngine* engine = nullptr;
  int id = 0;
  CefRefPtr<CefClient> client;
  CefRefPtr<CefBrowser> browser;
  HWND window = nullptr;  // the browser's window (a pop-up's top-level window, else the child)
  HWND host = nullptr;    // the child window the view is laid over (none when windowless)
  bool ownTopLevel = false;
  bool windowless = false;
  bool closing = false;
  WebKitWebView* view = nullptr;          // one reference held here
  GtkWidget* offscreen = nullptr;         // windowless: the off-screen window holding the view
  WebKitUserContentManager* ucm = nullptr;
  GCancellable* cancel = nullptr;          // pending snapshots and cookie calls of this browser
  std::string key;                         // what the bridge script sends with every call
  std::vector<std::string> boundNames;     // in the current user script
  int64_t mainFrameId = 0;
  bool contextFresh = false;  // a context was made for the load about to start
  bool loadFailed = false;    // the current load reported an error (no load end follows)
  std::string title;
  int viewWidth = 0, viewHeight = 0;

  CefRefPtr<CefLoadHandler> load() { return client ? client->GetLoadHandler() : nullptr; }
  CefRefPtr<CefDisplayHandler> display() { return client ? client->GetDisplayHandler() : nullptr; }
  CefRefPtr<CefLifeSpanHandler> life() { return client ? client->GetLifeSpanHandler() : nullptr; }
  CefRefPtr<CefRenderHandler> render() { return client ? client->GetRenderHandler() : nullptr; }
  CefRefPtr<CefKeyboardHandler> keys() { return client ? client->GetKeyboardHandler() : nullptr; }
  CefRefPtr<CefRequestHandler> requests() { return client ? client->GetRequestHandler() : nullptr; }
  CefRefPtr<CefContextMenuHandler> menus() { return client ? client->GetContextMenuHandler() : nullptr; }
  CefRefPtr<CefFrame> main() { return browser ? browser->GetMainFrame() : nullptr; }
};

// Connects the web view's signals to the record (webkit_signals.cpp).
struct WebKitSignals {
  static void Connect(WebKitEngine::Rec& rec);
  static void OnBridgeMessage(WebKitEngine::Rec& rec, JSCValue* value, WebKitScriptMessageReply* reply);
};

// The name of the script message handler of the bridge.
constexpr char kBridgeHandler[] = "vekBridge";

}  // namespace cef
