#include "client/app/single_instance.h"

#include <atomic>

#include "client/core/product_texts.h"
#include "client/ui/control_display.h"
#include "platform/win/clock.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace {
std::atomic<HANDLE> g_instanceMutex{nullptr};
}  // namespace

bool CheckSingleInstance(int attempts, bool relogin) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    ::SetLastError(ERROR_SUCCESS);
    HANDLE mutex = ::CreateMutex(nullptr, TRUE, ProductTexts::Name());
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      g_instanceMutex.store(mutex);
      return true;
    }
    if (mutex != nullptr) ::CloseHandle(mutex);
    if (!relogin) {
      if (!ControlDisplay::BringRunningWindowToFront()) {
        ::MessageBox(nullptr, "应用程序正在运行, 请关闭后台进程, 或者重启电脑", ProductTexts::Name(), MB_ICONWARNING);
      }
      return false;
    }
  }
  return false;
}

void CloseInstanceMutex() {
  if (HANDLE mutex = g_instanceMutex.exchange(nullptr)) ::CloseHandle(mutex);
}
