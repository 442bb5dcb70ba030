// Cross-process windows (in progress).
#include "platform/win/ipc.h"

#include "platform/win/window_internal.h"

namespace win::detail::ipc {

bool Publish(HWND, const std::string&, const std::string&) { return true; }
void Unpublish(HWND) {}
bool IsProxy(HWND) { return false; }
HWND FindRemote(const char*, const char*) { return nullptr; }
std::vector<HWND> EnumRemote() { return {}; }
bool RemoteAlive(HWND) { return false; }
bool GetRemoteInfo(HWND, RemoteInfo*) { return false; }
LRESULT RemoteSend(HWND, UINT, WPARAM, LPARAM, UINT, bool* ok) {
  *ok = false;
  return 0;
}
BOOL RemotePost(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

UINT RegisteredMessage(const std::string& name) {
  std::lock_guard<std::mutex> lk(S().mu);
  auto key = Lower(name);
  auto it = S().registeredMessages.find(key);
  if (it != S().registeredMessages.end()) return it->second;
  UINT v = static_cast<UINT>(0xC000 + S().registeredMessages.size());
  S().registeredMessages[key] = v;
  return v;
}

}  // namespace win::detail::ipc
