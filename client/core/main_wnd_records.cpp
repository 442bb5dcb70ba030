#include "client/core/main_wnd_records.h"

#include "client/core/vek_global.h"
#include "platform/win/window.h"

bool PostPageRequest(UINT message, std::unique_ptr<MainWndMsgParam> request, std::unique_ptr<MainWndMsgExtra> extra) {
  const HWND main = VekGlobal::mainWindow.load();
  if (main == nullptr || !::IsWindow(main)) return false;
  if (!::PostMessage(main, message, reinterpret_cast<WPARAM>(request.get()), reinterpret_cast<LPARAM>(extra.get()))) {
    return false;  // the unique pointers free both records
  }
  // The receiver owns them now.
  request.release();
  extra.release();
  return true;
}
