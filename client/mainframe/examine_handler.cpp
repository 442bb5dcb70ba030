#include "client/mainframe/examine_handler.h"

#include "client/core/frame_util.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "platform/win/window.h"

bool OpenPaperWithResume(const CString& paperNumber, const CString& homeworkId) {
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(paperNumber, &row, homeworkId, false, "");
  int mode = 0;
  const std::string answer = FrameUtil::AskResumePractice(paperNumber.GetString(), mode, homeworkId.GetString());
  if (answer == "cancel") return false;
  auto* param = new MainWndMsgParam;
  param->id = paperNumber;
  param->subId = row.PaperName;
  HWND main = VekGlobal::mainWindow.load();
  if (mode == 2) {
    if (main != nullptr && ::PostMessage(main, WM_OPEN_VOICE_TEST, reinterpret_cast<WPARAM>(param), 0)) return true;
    delete param;
    return false;
  }
  auto* extra = new MainWndMsgExtra;
  extra->text = answer.c_str();
  extra->kind = static_cast<unsigned char>(mode);
  if (main != nullptr &&
      ::PostMessage(main, WM_OPEN_EXAMINE_ITEM, reinterpret_cast<WPARAM>(param), reinterpret_cast<LPARAM>(extra))) {
    return true;
  }
  delete param;
  delete extra;
  return false;
}
