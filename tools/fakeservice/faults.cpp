#include "tools/fakeservice/faults.h"

namespace fake {

namespace {
constexpr int kHangMs = 15 * 60 * 1000;  // cut short when the server stops
}

bool ParseFault(const std::string& text, Fault* fault, std::string* error, const std::string& mount) {
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
    *error = "a fault is route=kind: " + text;
    return false;
  }
  const std::string route = text.substr(0, eq);
  const std::string kind = text.substr(eq + 1);
  Fault f;
  if (kind == "500") {
    f.kind = FaultKind::kServerError;
  } else if (kind == "malformed") {
    f.kind = FaultKind::kMalformed;
  } else if (kind == "hang") {
    f.kind = FaultKind::kHang;
  } else if (kind == "drop") {
    f.kind = FaultKind::kDrop;
  } else {
    *error = "unknown fault kind \"" + kind + "\" (500, malformed, hang, drop)";
    return false;
  }
  if (route.find_first_of(" \t\r\n?#") != std::string::npos) {
    *error = "a fault's route is a path without blanks or a query: " + route;
    return false;
  }
  if (route[0] == '/') {
    f.pattern = route;
  } else {
    std::string base = mount.empty() || mount[0] != '/' ? "/" + mount : mount;
    if (base.back() != '/') base += '/';
    f.pattern = base + route;
  }
  *fault = f;
  return true;
}

Reply FaultReply(FaultKind kind) {
  switch (kind) {
    case FaultKind::kServerError:
      return Reply::Text(500, "internal server error");
    case FaultKind::kMalformed:
      return Reply::Json(200, R"([{"code":0,"msg":"","body":{"token":"cut-off)");
    case FaultKind::kHang: {
      Reply r = Reply::Text(504, "gave up waiting");
      r.delayMs = kHangMs;
      return r;
    }
    case FaultKind::kDrop: {
      Reply r = Reply::Json(200, std::string(4096, ' '));
      r.breakAfter = 0;
      return r;
    }
  }
  return Reply::Text(500, "internal server error");
}

void ApplyFault(HttpServer& server, const Fault& fault) { server.Override(fault.pattern, FaultReply(fault.kind)); }

const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kServerError: return "500";
    case FaultKind::kMalformed: return "malformed";
    case FaultKind::kHang: return "hang";
    case FaultKind::kDrop: return "drop";
  }
  return "?";
}

}  // namespace fake
