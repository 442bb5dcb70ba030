// Message 1177: a page asks to open a work of a module. The request becomes the page-frame
// message of the frame to open, which the current page controller turns into that frame.
#include "client/core/frame_state.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/window_lookup.h"
#include "client/mainframe/module_work.h"

#include "client/core/main_wnd_records.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/wnd_controller.h"
#include "client/mainframe/one_of.h"

std::function<void(const CString&, int, int)> ModuleWorkFeeds::startHomeworkTime;

void ModuleWorkFeeds::Reset() {
  startHomeworkTime = nullptr;
}

namespace {

// The guard is needed because calling an empty std::function throws std::bad_function_call;
// without a supplied timekeeper the work still opens.
void StartHomeworkTime(const CString& homeworkId, int a, int b) {
  if (ModuleWorkFeeds::startHomeworkTime) ModuleWorkFeeds::startHomeworkTime(homeworkId, a, b);
}

using mainframe::OneOf;

}  // namespace

// Finished work withholds practise-again for the three named modules and for first column 103;
// other work gets true at whatever completion. With "Listen" and column "9", 99.5 gives true and
// 100.0 gives false, while "Follow" with column "9" and 100.0 still gives true. The 99.9999 limit
// absorbs rounding in a double that should have reached 100.
bool PractiseAgainFor(const CString& module, const CString& firstColumnId, double complete) {
  if (!OneOf(module, {"Listen", "Practice", "Symbol"}) && firstColumnId != "103") return true;
  return !(complete > 99.9999);
}

LRESULT CMainFrameWnd::OnOpenModuleWork(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  // The message carries a heap request that this handler owns; its fields are copied out first so
  // that it can be deleted before the calls below.
  auto* request = reinterpret_cast<PageJumpRequest*>(wParam);
  if (request == nullptr) return 0;
  const CString module = request->moduleName;
  const CString paperName = request->text2;
  const CString paperNumber = request->text3;
  const CString essayId = request->targetId;
  const CString homeworkId = request->homeworkId;
  const CString sixth = request->text6;
  const bool flag1 = request->flags[0];
  const bool flag2 = request->flags[1];
  const HWND sender = request->senderWnd;
  delete request;
  const int mode = static_cast<int>(lParam);

  auto out = std::make_unique<MainWndMsgParam>();
  out->sourceTitle = sixth;
  out->name = homeworkId;
  out->senderWnd = static_cast<int>(reinterpret_cast<std::intptr_t>(sender));
  out->option3 = flag2;

  // PageRouter::ReturnToHomework reads this id back to stop the timing when the student returns,
  // so it is stored before the work opens.
  if (auto* homework = dynamic_cast<CHomeworkWndController*>(m_pages.Current())) homework->SetCurrentHomeworkId(homeworkId);
  RECT rect{};
  if (sender != nullptr && ::IsWindow(sender) && ::GetWindowRect(sender, &rect)) m_openers.NotePageRect(rect);
  // Essay, EssaySpec and Dub skip the resource check, so examResource stays false and they cannot
  // be drawn into the examine branch below.
  const bool examResource =
      !OneOf(module, {"Essay", "EssaySpec", "Dub"}) && CheckResource(module);
  const bool resultView = FrameState::homeworkResultView.load();
  if (!resultView) StartHomeworkTime(homeworkId, 0, 0);

  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(homeworkId, homework);
  const bool sentence = homework.FirstColumnID == "9" && homework.OnSentence == 1;
  FrameState::practiseAgain = PractiseAgainFor(module, homework.FirstColumnID, homework.Complete) &&
                              !WindowLookup::IsStudyPlanOpen();

  const HWND self = GetHWND();
  // Both helpers move the request away and leave out null, so a branch must finish filling it
  // first and post once.
  auto post = [&](UINT message, LPARAM param) { msgpayload::Post(self, message, std::move(out), param); };
  auto postWithExtra = [&](UINT message, std::unique_ptr<MainWndMsgExtra> extra) {
    msgpayload::Post(self, message, std::move(out), std::move(extra));
  };

  // Order matters: Practice is matched before examResource, whereas Listen, Symbol, Follow or
  // Write go to the examine branch when CheckResource returned true for them.
  if (module == "Practice") {
    out->id = paperNumber;
    out->recreate = true;
    post(WM_OPEN_PRACTICE_ITEM, 0);
  } else if (OneOf(module, {"Examine", "ListenExam", "UnitExam", "ListenSync"}) || examResource) {
    out->id = paperNumber;
    out->subId = paperName;
    auto extra = std::make_unique<MainWndMsgExtra>();
    if (resultView) {
      extra->kind = 1;
      postWithExtra(WM_OPEN_EXAMINE_ITEM, std::move(extra));
    } else {
      const bool finished = mode == 1;
      // Mode 1 or no progress gives "no". For example, mode 0 with Complete 50 gives "yes", while
      // mode 1 with the same 50 gives "no".
      extra->text = finished || homework.Complete < 0.0001 ? "no" : "yes";
      // Reopening started work in mode 1 makes a second timing call with a = 1, except for first
      // column 103 and for children of a 112 homework; parent is read only after LoadHomework
      // succeeded.
      if (finished && homework.Complete > 0.0001 && homework.FirstColumnID != "103") {
        tag_HomeworkItem parent;
        const bool childOf112 = !homework.ParentHWID.IsEmpty() &&
                                HomeworkList::LoadHomework(homework.ParentHWID, parent) &&
                                parent.FirstColumnID == "112";
        if (!childOf112) StartHomeworkTime(homeworkId, 1, 0);
      }
      // Mock work gets kind 2 and goes to the voice test, whose opener receives the text; other
      // work gets kind 3 and goes to the examine frame, whose opener receives both.
      extra->kind = homework.Mock == 1 ? 2 : 3;
      const UINT message = extra->kind == 2 ? WM_OPEN_VOICE_TEST : WM_OPEN_EXAMINE_ITEM;
      postWithExtra(message, std::move(extra));
    }
  } else if (module == "Listen") {
    out->id = paperNumber;
    post(WM_OPEN_LISTEN_ITEM, 0);
  } else if (module == "Symbol") {
    out->id = paperNumber;
    if (resultView) {
      out->recreate = true;
      post(WM_OPEN_SYMBOL_NAVI, 1);
    } else {
      post(WM_OPEN_SYMBOL_ITEM, 0);
    }
  } else if (module == "Essay" || module == "EssaySpec") {
    out->text2 = essayId;
    post(WM_OPEN_ESSAY_QUESTION, mode);
  } else if (module == "Follow") {
    out->recreate = true;
    out->id = paperNumber;
    if (resultView) {
      auto extra = std::make_unique<MainWndMsgExtra>();
      extra->text = ProductTexts::Name();
      extra->kind = sentence ? 1 : 0;  // flag A
      extra->flag = 0;                 // flag B
      if (sentence) out->option5 = true;
      postWithExtra(WM_OPEN_FOLLOW_RESULT, std::move(extra));
    } else {
      post(sentence ? WM_OPEN_FOLLOW_SENTENCE : WM_OPEN_FOLLOW_ITEM, mode);
    }
  } else if (module == "Write") {
    out->recreate = true;
    if (resultView) {
      // The report and sheet rows pass nothing of the request to their opener, so the view to show
      // travels as a follow-up message.
      out->followUpMsg = WM_WRITE_REPORT_VIEW;
      out->followUpWParam = 2;
      post(WM_OPEN_WRITE_REPORT, 0);
    } else if (mode != 1) {
      post(WM_OPEN_WRITE_ITEM, 0);
    } else {
      out->id.Empty();
      out->text1.Empty();
      out->followUpMsg = WM_WRITE_REPORT_VIEW;
      out->followUpWParam = 2;
      post(WM_OPEN_WRITE_SHEET, 0);
    }
  } else if (ModuleNames::IsDubType(homework.FirstColumnID)) {
    if (resultView) out->option1 = true;
    post(resultView ? WM_OPEN_DUB_RESULT : WM_OPEN_DUB_PRACTICE, 0);
  } else if (homework.FirstColumnID == "127") {
    out->option1 = flag1;
    post(resultView ? WM_OPEN_WORD_RESULT : WM_OPEN_WORD_PRAC, 0);
  } else {
    // Nothing is posted on this path; the unique_ptr frees the request when the handler returns.
    const CString name = ResourceRows::Of(m_services).GetCurrentUserInfo().Name;
    ::MessageBox(nullptr, "试题类型未定义", name.GetString(), MB_ICONWARNING);
  }
  return 0;
}
