/*
 * Carries calls from page script to the browser process. BindBridgeFunctions puts one function per
 * bridge name on the context's global object; calling it lands in V8Handler::Execute, which packs
 * the arguments and sends them on as a process message. HandleBrowserMessage takes the opposite
 * direction and starts a DOM visit on request.
 */
#include "client/ui/bridge_render.h"

#include "client/ui/process_message_handler.h"

CefRefPtr<CefProcessMessage> PackBridgeCall(const CefString& name, const CefV8ValueList& arguments) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetSize(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    const CefRefPtr<CefV8Value>& value = arguments[i];
    // A null value becomes an empty string, so later arguments keep their positions. Int is tested
    // before double: 3 travels as an int, 3.5 as a double.
    if (!value)
      list->SetString(i, CefString());
    else if (value->IsString())
      list->SetString(i, value->GetStringValue());
    else if (value->IsInt())
      list->SetInt(i, value->GetIntValue());
    else if (value->IsDouble())
      list->SetDouble(i, value->GetDoubleValue());
    else if (value->IsBool())
      list->SetBool(i, value->GetBoolValue());
    else
      list->SetString(i, value->GetStringValue());
  }
  return message;
}

bool V8Handler::Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                        CefRefPtr<CefV8Value>&, CefString&) {
  CefRefPtr<CefProcessMessage> message = PackBridgeCall(name, arguments);
  if (CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext())
    if (CefRefPtr<CefBrowser> browser = context->GetBrowser()) browser->SendProcessMessage(PID_BROWSER, message);
  // Marks the call as handled; no return value is set, so the script gets no result from it.
  return true;
}

void BindBridgeFunctions(CefRefPtr<CefV8Context> context) {
  if (!context) return;
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  if (!global) return;
  // One handler serves all names; Execute tells them apart by the name it is given.
  CefRefPtr<CefV8Handler> handler = new V8Handler;
  for (const std::string& name : BridgeNames())
    global->SetValue(name, CefV8Value::CreateFunction(name, handler), V8_PROPERTY_ATTRIBUTE_NONE);
}

void CDomVisitor::Visit(CefRefPtr<CefDOMDocument> document) {
  if (!document) return;
  CefString base = document->GetBaseURL();
  CefString title = document->GetTitle();
  (void)base;
  (void)title;
}

bool HandleBrowserMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  if (browser && message && message->GetName() == CefString("get_dom"))
    if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) frame->VisitDOM(new CDomVisitor);
  return false;
}
