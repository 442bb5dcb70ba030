#pragma once
// The page side of the bridge: every bridge name is bound as a global function of each new
// script context; a call is packed into a process message named like the function and sent to
// the browser side (CProcessMessageHandler). The functions return undefined: a page cannot tell
// whether a call had an effect.
#include "platform/cef/cef_v8.h"

class V8Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;

 private:
  IMPLEMENT_REFCOUNTING(V8Handler);
};

// The process message of one call: each argument as the first kind that fits of string,
// integer (a whole number within 32 bits), double, boolean, else its string value (empty).
CefRefPtr<CefProcessMessage> PackBridgeCall(const CefString& name, const CefV8ValueList& arguments);

// Binds every bridge name on the context's global object with one handler for the context.
void BindBridgeFunctions(CefRefPtr<CefV8Context> context);

// Reads a document's base URL and title, keeping neither.
class CDomVisitor : public CefDOMVisitor {
 public:
  void Visit(CefRefPtr<CefDOMDocument> document) override;

 private:
  IMPLEMENT_REFCOUNTING(CDomVisitor);
};

// A message from the browser side: "get_dom" visits the main frame's document. Always reports
// the message as not handled.
bool HandleBrowserMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
