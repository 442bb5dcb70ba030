// The requests posted to the main window. Each heap record belongs to the
// main window once posted; a post that fails frees it (msgpayload).
#include <memory>

#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

// The post returns before the main window reads the text, so a heap copy travels instead of a
// pointer to the caller's string.
void MainRequests::PostMainMessage1246(HWND main, const std::string& text, bool flag) {
  msgpayload::Post<WM_MAIN_TAB_REQUEST>(main, std::make_unique<CString>(text), flag ? 1 : 0);
}

// The order crosses here: t3 becomes subId and t2 becomes name.
void MainRequests::PostOpenModuleItem(HWND main, const std::string& t1, const std::string& t2, const std::string& t3,
                                   const std::string& t4) {
  auto param = std::make_unique<MainWndMsgParam>();
  param->id = t1;
  param->subId = t3;
  param->name = t2;
  auto extra = std::make_unique<MainWndMsgExtra>();
  extra->text = t4;
  extra->kind = 2;
  msgpayload::Post<WM_OPEN_VOICE_TEST>(main, std::move(param), std::move(extra));
}

// The null check matters because PostMessage with a null handle posts to the calling thread's own
// queue instead of failing.
void MainRequests::ShowMainAndWrongbook(HWND main) {
  if (main == nullptr) return;
  ::EnableWindow(main, TRUE);
  ::ShowWindow(main, SW_SHOW);
  ::PostMessage(main, WM_MAIN_WRONGBOOK, 0, 0);
}

// followUpWParam stays 0, so the follow-up carries no record that would need freeing.
void MainRequests::PostStudyPlanRequest(HWND main) {
  auto param = std::make_unique<MainWndMsgParam>();
  param->recreate = false;
  param->closeOthers = true;
  param->followUpMsg = WM_STUDY_PLAN_FOLLOW_UP;
  msgpayload::Post<WM_MAIN_STUDY_PLAN>(main, std::move(param));
}

// Looks the window up by its class name; true means the request was attempted, not that it
// arrived.
bool MainRequests::ActivateStudyPlan(HWND main, const std::string&, const std::string&) {
  if (::FindWindow("StudyPlanFrame", nullptr) == nullptr) return false;
  PostStudyPlanRequest(main);
  return true;
}
