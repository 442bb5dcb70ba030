/*
 * Passes page requests to the main window with their ownership, and frees a follow-up's record
 * when its message will not be posted.
 */
#include "client/core/main_wnd_records.h"

#include "client/core/message_payload.h"
#include "platform/win/window.h"

bool PostPageRequest(HWND main, UINT message, std::unique_ptr<MainWndMsgParam> request,
                     std::unique_ptr<MainWndMsgExtra> extra) {
  // A handle whose window is gone counts as no main window.
  if (main != nullptr && !::IsWindow(main)) main = nullptr;
  // The receiver owns both once posted; a failed post frees them (and the request's follow-up).
  return msgpayload::PostOwned(main, message, Payload::kRequest, reinterpret_cast<WPARAM>(request.release()),
                               Payload::kExtra, reinterpret_cast<LPARAM>(extra.release()));
}

void FreeUndeliveredFollowUp(MainWndMsgParam& request) {
  if (request.followUpMsg != 0 && request.followUpWParam != 0) {
    msgpayload::Drain(nullptr, nullptr, request.followUpMsg, static_cast<WPARAM>(request.followUpWParam), 0);
  }
  // Cleared so that a second call cannot free the record again.
  request.followUpWParam = 0;
}
