// A page's call of a bridge function: the arguments a page passes are packed on the page side
// and dispatched on the browser side, where no target window exists, so every payload is made
// and freed. Input: a byte choosing the function, then arguments, each a kind byte (string,
// integer, double, boolean, undefined, object) and its data (strings: a length byte and bytes).
#include <cstring>

#include "client/ui/bridge_render.h"
#include "client/ui/process_message_handler.h"
#include "fuzz/fuzz_util.h"

namespace {

CefRefPtr<CefV8Value> NextArgument(vekfuzz::Input& in) {
  switch (in.byte() % 6) {
    case 0:
      return CefV8Value::CreateString(in.take(in.byte()));
    case 1: {
      std::string b = in.take(4);
      b.resize(4, '\0');
      int32_t v;
      std::memcpy(&v, b.data(), 4);
      return CefV8Value::CreateInt(v);
    }
    case 2: {
      std::string b = in.take(8);
      b.resize(8, '\0');
      double v;
      std::memcpy(&v, b.data(), 8);
      return CefV8Value::CreateDouble(v);
    }
    case 3:
      return CefV8Value::CreateBool(in.byte() & 1);
    case 4:
      return CefV8Value::CreateUndefined();
    default:
      return CefV8Value::CreateObject();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::vector<std::string>& names = BridgeNames();
  const std::string name = names[in.byte() % names.size()];
  // The advert click is handed to a delayed task of the UI thread; this target has none.
  if (name == "UploadAdClickInfo") return 0;
  CefV8ValueList args;
  while (!in.empty() && args.size() < 16) args.push_back(NextArgument(in));

  CefRefPtr<CefProcessMessage> message = PackBridgeCall(name, args);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  if (message->GetName().ToString() != name || list->GetSize() != args.size()) __builtin_trap();
  for (size_t i = 0; i < args.size(); ++i) {
    const CefValueType type = list->GetType(i);
    if (args[i]->IsString() && type != VTYPE_STRING) __builtin_trap();
    if (args[i]->IsInt() && (type != VTYPE_INT || list->GetInt(i) != args[i]->GetIntValue())) __builtin_trap();
    if (args[i]->IsObject() && (type != VTYPE_STRING || !list->GetString(i).empty())) __builtin_trap();
  }
  CefRefPtr<CProcessMessageHandler> handler = new CProcessMessageHandler;
  handler->OnProcessMessageReceived(message->Copy());
  return 0;
}
