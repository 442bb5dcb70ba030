#pragma once
// Internal to the headless engine: one open browser's record, kept on the engine's thread.
#include <deque>

#include "platform/cef/headless_engine.h"

namespace cef {

struct HeadlessEngine::Rec {
  int id = 0;
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefClient> client;
  bool windowless = false;
  bool ownWindow = false;
  HWND window = nullptr;
  HWND parent = nullptr;
  std::string windowName;
  DWORD style = 0;
  int popupOf = 0, devToolsOf = 0, devTools = 0;
  std::string title;
  std::vector<std::string> loads;
  std::deque<Load> pending;
  int reloads = 0;
  std::vector<Script> scripts;
  std::vector<InputEvent> input;
  bool editable = false, hidden = false, focused = false;
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;

  CefRefPtr<CefLoadHandler> load() { return client ? client->GetLoadHandler() : nullptr; }
  CefRefPtr<CefDisplayHandler> display() { return client ? client->GetDisplayHandler() : nullptr; }
  CefRefPtr<CefLifeSpanHandler> life() { return client ? client->GetLifeSpanHandler() : nullptr; }
  CefRefPtr<CefRenderHandler> render() { return client ? client->GetRenderHandler() : nullptr; }
  CefRefPtr<CefKeyboardHandler> keys() { return client ? client->GetKeyboardHandler() : nullptr; }
};


// Defined here so both halves of the engine can use it.
template <class R>
R HeadlessEngine::RunSync(std::function<R()> fn, R onTimeout, int timeoutMs) {
  if (OnEngineThread()) return fn();
  auto done = std::make_shared<std::promise<R>>();
  std::future<R> result = done->get_future();
  Post([fn = std::move(fn), done] { done->set_value(fn()); });
  if (result.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) return onTimeout;
  try {
    return result.get();
  } catch (const std::future_error&) {
    return onTimeout;  // the engine stopped before it got to the request
  }
}

}  // namespace cef
