// The study plan's operations on the windows: opening a plan's homework through the main window
// and the remark window.
#include "client/practice/study/study_plan_open.h"

#include <memory>
#include <utility>

#include "client/core/frame_state.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/db/homework_list.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/paper/paper_util.h"
#include "client/practice/study/sp_ex_info_frame.h"
#include "client/server/study_plan.h"
#include "platform/win/job_executor.h"

namespace {

constexpr const char* kGradedReadingInfo = "{p 10}{g 1}分级阅读作业不支持在电脑端练习\n请在手机端查看练习{/g}{/p}";
constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW

void Warn(const WindowOpeners& openers, HWND over, const char* text) {
  openers.ShowWarning(over, 0, text, 3000, 0, 100);
}

// A homework preparation on a background thread while the loading window shows over the owner:
// its answer (0 = success), -1 when the preparation is not installed.
int Prepared(const WindowOpeners& openers, HWND owner, std::function<int()> preparation) {
  // An uninstalled feed arrives here as a null function; -1 sends it down the caller's failure
  // path without starting a job or showing the loading window.
  if (!preparation) return -1;
  // The job is queued before ShowLoading because that call runs modally: queued afterwards,
  // nothing would close the loading window. The job owns copies of the openers and the
  // preparation, and the number it hands to CloseLoading is what ShowLoading returns.
  win::JobExecutor::Program().Run(
      [openers, preparation = std::move(preparation)] { openers.CloseLoading(preparation()); });
  return openers.ShowLoading(owner, 0, 0);
}

}  // namespace

// The homework comes by value for the same reason: its fields are still read after modal windows
// have run. The paper is prepared first, then the request is filled by kind of homework and
// posted. Type is tested before FirstColumnID, so a homework of type 5 takes the "Dub" branch even
// if its first column is "127".
bool StudyPlanOpen::OpenHomework(HWND owner, tag_HomeworkItem homework, bool viewResult,
                                 const JobServices& services, const WindowOpeners& openers) {
  // The windows below run modally, and the plan window (with its handler) may go meanwhile:
  // nothing of the handler is touched here.
  if (homework.FirstColumnID == "119") {
    openers.ShowInfo(owner, kGradedReadingInfo, "我知道了", -1, -1, 0, true, true);
    return false;
  }
  // The paper comes before everything else, so a failed download leaves the global result flag as
  // it was and posts nothing.
  if (!CPaperUtil::PrepareHomeworkPaper(owner, homework.HomeworkID, services, openers)) {
    Warn(openers, owner, "下载试题失败, 请重试");
    return false;
  }
  FrameState::homeworkResultView = viewResult;
  auto request = std::make_unique<PageJumpRequest>();
  request->homeworkId = homework.HomeworkID;
  // The same text as the plan window's class name, which is how that window is found.
  request->text6 = "StudyPlanFrame";
  request->senderWnd = owner;
  const CString id = homework.HomeworkID;
  const HWND main = openers.MainWindow();
  // The preparation under the loading window; a failure discards the request.
  auto prepare = [&](std::function<int()> preparation) {
    // Only 0 counts as success; -1 for an uninstalled feed and any other code give the same
    // warning and stop the opening before the post.
    if (Prepared(openers, owner, std::move(preparation)) == 0) return true;
    Warn(openers, main, "试题信息同步失败, 请重试");
    return false;
  };
  // The default for the types that leave it alone; the "Dub", "127" and last branches replace it.
  LPARAM flag = viewResult ? 1 : 0;
  if (homework.Type == 4) {
    auto feed = HomeworkPageFeeds::prepareReadWrite;
    // The feed is copied to a local and tested, so an empty one turns into a null function rather
    // than a call through nothing.
    if (!prepare(feed ? std::function<int()>([feed, id, viewResult] { return feed(id, viewResult); }) : nullptr))
      return false;
    request->moduleName = ModuleNames::GetModuleNameByType("10");
    request->text2 = CStringUtil::Utf8ToAnsiString(homework.Name.GetString());
    request->text3 = homework.SetID;
  } else if (homework.Type == 2 || homework.Type == 3) {
    // No extra preparation here: the essay is opened by the id looked up from the homework, and
    // the flag keeps telling result from practice.
    request->moduleName = "Essay";
    request->targetId = CTblOpr::getEssayID(id);
  } else if (homework.Type == 5) {
    auto feed = HomeworkPageFeeds::prepareDubbing;
    if (!prepare(feed ? std::function<int()>([feed, id] { return feed(id, false); }) : nullptr)) return false;
    request->moduleName = "Dub";
    flag = 0;
  } else if (homework.FirstColumnID == "127") {
    auto feed = HomeworkPageFeeds::prepareScoreDetails;
    if (!prepare(feed ? std::function<int()>([feed, id] { return feed(id); }) : nullptr)) return false;
    request->moduleName = "Word";
    // This module takes the result choice in flags[0], so the message flag is cleared below.
    request->flags[0] = viewResult;
    request->flags[1] = false;
    flag = 0;
  } else {
    // Scores are fetched only to view a result of an openable type; practice goes straight on to
    // the request.
    if (HomeworkItemDb::IsResourceTypeOpenable(id) && viewResult) {
      auto feed = HomeworkPageFeeds::prepareScores;
      if (!prepare(feed ? std::function<int()>([feed, id, viewResult] { return feed(id, viewResult); }) : nullptr))
        return false;
    }
    request->moduleName = ModuleNames::GetModuleNameByType(homework.FirstColumnID);
    request->text2 = CStringUtil::Utf8ToAnsiString(homework.Name.GetString());
    request->text3 = homework.SetID;
    // Here the flag tells whether the homework is untouched, not whether the result is viewed:
    // Complete 0 gives 1, Complete 35 gives 0. The result choice travels in
    // FrameState::homeworkResultView.
    flag = homework.Complete < 0.0001 ? 1 : 0;
  }
  // The main window frees the request.
  return msgpayload::Post<WM_MAIN_OPEN_MODULE_WORK>(main, std::move(request), flag);
}

void StudyPlanOpen::ShowRemark(HWND parent, const CString& text) {
  auto* frame = new CSPExInfoFrame(text);
  if (frame->Create(parent, ProductTexts::ShortName().GetString(), kOverlapped, 0) == nullptr) {
    // A frame whose window was not created is still owned here and has to be deleted by hand.
    delete frame;
    return;
  }
  frame->CenterWindow();
  frame->ShowModal();
}

CStudyPlanHandler::WindowOperations StudyPlanOpen::Operations(const JobServices& services,
                                                              const WindowOpeners& openers) {
  CStudyPlanHandler::WindowOperations operations;
  // The lambda holds copies of the services and the openers, so the operations can be kept by the
  // handler after the arguments of this call are gone.
  operations.openHomework = [services, openers](HWND owner, tag_HomeworkItem homework, bool viewResult) {
    return OpenHomework(owner, std::move(homework), viewResult, services, openers);
  };
  operations.showRemark = &StudyPlanOpen::ShowRemark;
  return operations;
}
