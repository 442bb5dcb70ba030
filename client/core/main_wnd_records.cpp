#include "client/core/main_wnd_records.h"

#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "platform/win/window.h"

bool PostPageRequest(UINT message, std::unique_ptr<MainWndMsgParam> request, std::unique_ptr<MainWndMsgExtra> extra) {
  const HWND main = VekGlobal::mainWindow.load();
  if (main == nullptr || !::IsWindow(main)) {
    if (request) FreeUndeliveredFollowUp(*request);
    return false;
  }
  if (!::PostMessage(main, message, reinterpret_cast<WPARAM>(request.get()), reinterpret_cast<LPARAM>(extra.get()))) {
    if (request) FreeUndeliveredFollowUp(*request);
    return false;  // the unique pointers free both records
  }
  // The receiver owns them now.
  request.release();
  extra.release();
  return true;
}

void FreeUndeliveredFollowUp(MainWndMsgParam& request) {
  if (request.followUpMsg != 0 && request.followUpWParam != 0) {
    msgpayload::Drain(nullptr, nullptr, request.followUpMsg, static_cast<WPARAM>(request.followUpWParam), 0);
  }
  request.followUpWParam = 0;
}
