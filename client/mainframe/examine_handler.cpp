#include "client/mainframe/examine_handler.h"

#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "platform/win/window.h"

namespace {

// Posts the paper's request with the resume question's answer (and the mode it gave).
void PostPaper(HWND main, const std::string& paperId, const std::string& hostText, const std::string& answer,
               int mode) {
  if (answer == "cancel") return;
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(paperId.c_str(), &row, "", true, "");
  if (mode == 2) {
    MainRequests::PostOpenModuleItem(main, paperId, "", row.PaperName.GetString(), answer);
    return;
  }
  auto param = std::make_unique<MainWndMsgParam>();
  param->id = paperId.c_str();
  param->subId = row.PaperName;  // the paper's name; `name` carries the (empty) homework id
  param->sourceTitle = hostText.c_str();
  auto extra = std::make_unique<MainWndMsgExtra>();
  extra->text = answer.c_str();
  extra->kind = static_cast<unsigned char>(mode);
  msgpayload::Post<WM_OPEN_EXAMINE_ITEM>(main, std::move(param), std::move(extra));
}

}  // namespace

// Defined here rather than with the window openers: it reads the paper tables, which the core
// library does not link.
void OpenPaperWithResume(const WindowOpeners& openers, const std::string& paperId, const std::string& hostText) {
  int mode = 3;
  const std::string answer = openers.AskResumePractice(paperId, mode, "");
  PostPaper(openers.MainWindow(), paperId, hostText, answer, mode);
}
