// The homework and reading-writing windows: the rules that decide whether a notice shows after a
// practice, the opening of a homework by its id, the essay window with its parameter block and
// the reading-writing windows.
#include "client/app/homework_windows.h"

#include <utility>

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "client/app/frame_factory.h"
#include "client/core/frame_state.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/ui/window_placement.h"
#include "platform/dui/dui.h"
#include "platform/win/codepage.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// Ids are compared as text, not as numbers, so "04" does not match "4"; letter case is ignored.
bool Is(const CString& value, const char* text) { return ::strcasecmp(value.GetString(), text) == 0; }
// An id counts as missing both when it is empty and when it is the text "0". The openers below
// test through this before they look a homework up.
bool NoId(const CString& id) { return id.IsEmpty() || id == "0"; }
// A frame that could not be created gives a null handle, so the result can be passed on without a
// separate check.
HWND HandleOf(const MadeFrame& made) { return made.window != nullptr ? made.window->GetHWND() : nullptr; }

RECT RectOf(HWND window) {
  // A null window or a failed query gives 0,0,0,0. Callers then work out a width and height of 0
  // instead of using an undefined rectangle.
  RECT r{};
  if (window == nullptr || !::GetWindowRect(window, &r)) r = RECT{0, 0, 0, 0};
  return r;
}

// A hidden pop-up under the product's short name that covers its owner.
FrameRequest CoverRequest(HWND owner, const char* frameClass, FrameArgs args) {
  const RECT own = RectOf(owner);
  FrameRequest r;
  r.frameClass = frameClass;
  r.args = std::move(args);
  r.owner = owner;
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kHiddenPopup;
  r.x = own.left;
  r.y = own.top;
  // The request takes a width and height, not a right and bottom edge: an owner spanning 100 to
  // 900 gives x 100 and width 800.
  r.width = own.right - own.left;
  r.height = own.bottom - own.top;
  return r;
}

// The step decides when its slot is filled, and the record passed in is then ignored. Without it
// the comparison is strict: a Point equal to AvgPoint is not below average.
bool BelowAverage(const CString& homeworkId, const tag_HomeworkItem& h, const HomeworkSteps& steps) {
  return steps.isBelowAvgPoint ? steps.isBelowAvgPoint(homeworkId) : h.Point < h.AvgPoint;
}

// Used for the fields of the essay block that are held in the ANSI code page. Text read from the
// tables is UTF-8 and has to pass through here before it goes into such a field.
std::string Ansi(const CString& utf8) { return win::Utf8ToAnsi(utf8.str()); }

// A page over the main window's rectangle, titled with the product's page title and the suffix.
FrameRequest MainPageRequest(HWND mainWindow, const char* frameClass, FrameArgs args, const char* suffix,
                             DWORD style) {
  // The owner is not set in this request, unlike in CoverRequest; the main window only supplies
  // the rectangle.
  const RECT main = RectOf(mainWindow);
  FrameRequest r;
  r.frameClass = frameClass;
  r.args = std::move(args);
  r.title = ProductTexts::PageTitle(suffix).str();
  r.style = style;
  r.x = main.left;
  r.y = main.top;
  r.width = main.right - main.left;
  r.height = main.bottom - main.top;
  return r;
}

// The reading-writing windows: main rectangle, overlapped, created visible and hidden at once.
CWindowWnd* OpenWriteFrame(const CFrameFactory& factory, HWND mainWindow, const char* frameClass, const char* suffix,
                           FrameArgs args = {}) {
  const RECT main = RectOf(mainWindow);
  MadeFrame made = factory.CreateFrame(MainPageRequest(mainWindow, frameClass, std::move(args), suffix,
                                                       frame_styles::kOverlapped));
  // Centring and hiding both go through the window pointer, so a failed creation has to leave
  // here.
  if (made.window == nullptr) return nullptr;
  WindowPlacement::CentreOn(made.window->GetHWND(), main);
  // The caller receives a window that is hidden and has not taken the focus; nothing in this file
  // shows it afterwards.
  made.window->ShowWindow(false, false);
  return made.window;
}

CWindowWnd* CreateEssayWindow(const CFrameFactory& factory, HWND mainWindow, FrameArgs args) {
  const RECT main = RectOf(mainWindow);
  // Its layout is larger than the main window: it stands centred on it.
  MadeFrame made = factory.CreateFrame(
      MainPageRequest(mainWindow, "CEssayPraticeFrame", std::move(args), "-作文题", frame_styles::kOverlapped));
  // A failed creation skips the centring and is passed to the caller as null.
  if (made.window != nullptr) WindowPlacement::CentreOn(made.window->GetHWND(), main);
  return made.window;
}

// Fills the block from the essay row, the homework or exam row (when read) and the homework.
EssayPracParam FillEssay(int mode, const CString& examId, const CString& homeworkId, const CString& essayId,
                         bool haveEssay, const EssayRow& essay, const EssayExRow* ex,
                         const tag_HomeworkItem* homework, const CString& title) {
  // The essay row supplies the fixed content, the homework or exam row (ex) the state of this
  // attempt, and the homework the marking fields. ex and homework may be null. With haveEssay
  // false, essay is a default row, and the id handed in is what still identifies the essay.
  EssayPracParam p;
  p.Mode = mode;
  p.ExamID = examId;
  p.HomeworkID = homeworkId;
  p.EssayID = haveEssay ? essay.EssayID : essayId;
  // The first name that is not empty wins: the title handed in, then the essay's Name, then its
  // BackendName.
  CString name = !title.IsEmpty() ? title : !essay.Name.IsEmpty() ? essay.Name : essay.BackendName;
  p.Title = Ansi(name);
  p.Cover = Ansi(essay.Cover);
  p.Instruction = Ansi(essay.Instruction);
  // Desc is copied as it stands, while the title, cover, instruction and draft around it are
  // converted to ANSI. A reader of the block must not treat them alike.
  p.Desc = essay.Desc;
  // With an ex row, Draft, Point, AvgPoint, SeqID and ActiveChildID all come from it, even where
  // its values are empty or 0; there is no fallback field by field. MaxScore and the child list
  // always come from the essay row.
  p.Draft = Ansi(ex != nullptr ? ex->Draft : essay.Draft);
  p.MaxScore = essay.MaxScore;
  p.Point = ex != nullptr ? ex->Point : essay.Point;
  p.AvgPoint = ex != nullptr ? ex->AvgPoint : essay.AvgPoint;
  p.SeqID = ex != nullptr ? ex->SeqID : essay.SeqID;
  // Without a homework these three fields keep the defaults of the block.
  if (homework != nullptr) {
    p.NeedMark = homework->NeedMark;
    p.HomeworkType = homework->Type;
    p.Marked = homework->Marked;
  }
  p.ActiveChildID = ex != nullptr ? ex->ActiveChildID : essay.ActiveChildID;
  p.HasChild = essay.HasChild;
  p.ChildIDList = essay.ChildIDList;
  return p;
}

}  // namespace

namespace HomeworkWindows {

// True when several attempts are asked for, or when more were made than asked. A PractiseCount of
// 3 gives true at any CompleteCount; a PractiseCount of 1 gives false after one attempt and true
// after two.
bool NeedsMultiplePractise(const tag_HomeworkItem& h) { return h.PractiseCount > 1 || h.CompleteCount > h.PractiseCount; }

void ShowHomeworkFeedback(const CFrameFactory& factory, HWND owner, const CString& homeworkId, int value,
                          const HomeworkSteps& steps) {
  tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
  CString id = homeworkId;
  // A part of a larger homework is reported under its parent, and only once the whole parent is
  // complete. The attempt and score rules in the other branch are not applied to it.
  if (!NoId(h.ParentHWID)) {
    id = h.ParentHWID;
    if (HomeworkList::GetHomework(id).Complete < 99.9999) return;
  } else {
    // A homework that asks for several attempts passes here whatever its progress; one that asks
    // for a single attempt must be complete.
    if (!(h.PractiseCount > 1 || h.Complete >= 99.9999)) return;
    if (Is(h.FirstColumnID, "4") || Is(h.FirstColumnID, "9")) {
      // For columns 4 and 9 the window shows only when all three hold: the score is below average,
      // Pass is not 0, and the required number of attempts has been made.
      if (!BelowAverage(homeworkId, h, steps) || h.Pass == 0 || h.CompleteCount < h.PractiseCount) return;
    }
  }
  // The owner stays on the desktop, 40 pixels above its bottom.
  RECT own = RectOf(owner);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const RECT work = win::WorkAreaRect();
  int top = std::max<int>(own.top, work.top);
  // Example: with a work area ending at 1040 and an owner 600 high, the top may be at most 400, so
  // an owner at 500 moves up to 400 and one at 300 stays.
  top = std::min<int>(top, work.bottom - height - 40);
  int left = std::max<int>(own.left, work.left);
  left = std::min<int>(left, work.right - width);
  ::SetWindowPos(owner, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  // The owner may just have moved, so its rectangle is read again before the size of the feedback
  // window is taken from it.
  own = RectOf(owner);
  FrameRequest r;
  r.frameClass = "CHomeworkFeedbackFrame";
  // h is still the record of the homework handed in, so the expiry flag is that homework's own
  // even when id has been switched to the parent.
  r.args = FrameArgs::Of(h.Expire == 1 ? 1 : 0, owner, id, value);
  r.owner = owner;
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kHiddenPopup;
  r.width = own.right - left;
  r.height = own.bottom - top;
  factory.CreateFrame(r);
}

// Answers 0 when the notice was shown and -1 when a rule held it back or the frame could not be
// created.
int ShowHomeworkFail(const CFrameFactory& factory, HWND owner, const CString& homeworkId, const HomeworkSteps& steps) {
  if (!FrameState::homeworkLaunched.load()) return -1;
  tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
  const double rate = h.DifficultyRate;
  const double average = h.AvgPoint;
  const bool scored = Is(h.FirstColumnID, "4") || Is(h.FirstColumnID, "9");
  // Columns 4 and 9 carry their own pass mark. For the others DifficultyRate is a fraction and
  // AvgPoint is out of 100: with a rate of 0.6, an average of 60 passes (60.0001 > 60) and 59 does
  // not. The small addition keeps rounding from failing an exact match.
  const bool passed = scored ? h.Pass == 1 : average + 0.0001 > rate * 100;
  // With several attempts required, both the count and the progress must be reached: 2 of 3
  // attempts is not full even at 100. With one or none required, the progress alone decides.
  const bool full = (h.PractiseCount >= 2 && h.CompleteCount >= h.PractiseCount && h.Complete > 99.9999) ||
                    (h.PractiseCount <= 1 && h.Complete > 99.9999);
  if (NoId(homeworkId) || passed || !full || h.Expire == 1) return -1;
  // While this flag is set, the notice is limited to the columns listed here; a column that
  // CheckResource accepts counts only for a homework of type 1.
  if (FrameState::skipHomeworkTiming.load()) {
    const bool allowed = Is(h.FirstColumnID, "1") || Is(h.FirstColumnID, "88") ||
                         (CResourceUtil::CheckResource(h.FirstColumnID) && h.Type == 1) ||
                         Is(h.FirstColumnID, "104");
    if (!allowed) return -1;
  }
  if (!scored) {
    // Once more attempts were made than required, the notice stays only while the score is still
    // below average. At exactly the required count this test does not apply.
    if (h.CompleteCount > h.PractiseCount && !BelowAverage(homeworkId, h, steps)) return -1;
    if (steps.practiceStateFlag && steps.practiceStateFlag()) return -1;
  }
  FrameRequest r = CoverRequest(owner, "CHomeworkFailFrame", FrameArgs::Of(rate, homeworkId));
  MadeFrame made = factory.CreateFrame(r);
  if (made.window == nullptr) return -1;
  // The notice is not modal: the call returns while it is still open, so the 0 says nothing about
  // how the user answered.
  made.window->ShowWindow(true, true);
  return 0;
}

// Answers -1 when the tip does not apply, 2 when the dialog ended with 11, and 1 for any other
// ending or when the frame could not be created.
int ShowHomeworkMultiPractiseTips(const CFrameFactory& factory, HWND owner, const CString& homeworkId) {
  if (NoId(homeworkId)) return -1;
  tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
  if (!(Is(h.FirstColumnID, "4") || Is(h.FirstColumnID, "9"))) return -1;
  if (h.Complete < 99.9999) return -1;
  if (!NeedsMultiplePractise(h)) return -1;
  // Only an exact match is stopped here: 3 of 3 attempts shows no tip, while 1 of 3 and 4 of 3
  // both do.
  if (h.CompleteCount == h.PractiseCount) return -1;
  const RECT own = RectOf(owner);
  FrameRequest r;
  r.frameClass = "CHomeworkMutilPractiseTipsFrame";
  r.args = FrameArgs::Of(homeworkId);
  r.owner = owner;
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kHiddenPopup;
  r.width = own.right - own.left;
  r.height = own.bottom - own.top;
  MadeFrame made = factory.CreateFrame(r);
  if (made.window == nullptr) return 1;
  made.window->CenterWindow();
  return made.window->ShowModal() == 11 ? 2 : 1;
}

int ShowCountDown(const CFrameFactory& factory, HWND owner, const CString& homeworkId, CString text, bool skipChecks,
                  int a, int b, CControlUI* anchor) {
  // With skipChecks the homework is not read at all, and the text is used as handed in, even when
  // empty.
  if (!skipChecks) {
    if (NoId(homeworkId)) return -1;
    tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
    const bool sentenceMode = Is(h.FirstColumnID, "9") && h.OnSentence == 1;
    const bool freeReading = Is(h.FirstColumnID, "9") && !sentenceMode;
    // Apart from column 9 outside sentence mode, the countdown belongs to the very first attempt
    // of a homework that asks for more than one. Any progress or finished attempt ends it.
    if (!freeReading && (h.Complete > 0.00001 || h.PractiseCount <= 1 || h.CompleteCount > 0)) return -1;
    // A text from the caller is kept. Column 9 outside sentence mode with at most one attempt
    // keeps its empty text, as there is no count worth announcing.
    if (text.IsEmpty() && !(freeReading && h.PractiseCount <= 1)) {
      char buffer[64];
      // A PractiseCount of 3 gives "老师要求读3遍哦". The seven characters take 21 bytes in UTF-8, so
      // even the longest int fits the buffer.
      std::snprintf(buffer, sizeof buffer, "老师要求读%d遍哦", h.PractiseCount);
      text = buffer;
    }
  }
  const RECT own = RectOf(owner);
  FrameRequest r;
  r.frameClass = "CCountDownFrame";
  r.args = FrameArgs::Of(text, a, b);
  r.owner = owner;
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kHiddenPopup;
  if (anchor != nullptr) {
    const RECT at = anchor->GetPos();
    // The control's position is relative to its window, so the owner's corner is added: an owner
    // at 100 and a control at 30 give 130.
    r.x = own.left + at.left;
    r.y = own.top + at.top;
    r.width = at.right - at.left;
    r.height = at.bottom - at.top;
  } else {
    r.width = own.right - own.left;
    r.height = own.bottom - own.top;
  }
  MadeFrame made = factory.CreateFrame(r);
  if (made.window == nullptr) return -1;
  // Centring would pull the window away from the control it is meant to cover, so it is done only
  // without an anchor.
  if (anchor == nullptr) made.window->CenterWindow();
  return static_cast<int>(made.window->ShowModal());
}

// Blocks until the tip is closed. The answer is 0 even when the frame could not be created, so it
// cannot be used to tell whether the tip was seen.
int ShowLimitTimeTip(const CFrameFactory& factory, HWND owner, const CString& text) {
  FrameRequest r = CoverRequest(owner, "CLimitTimeTipFrame", FrameArgs::Of(text));
  MadeFrame made = factory.CreateFrame(r);
  if (made.window != nullptr) made.window->ShowModal();
  return 0;
}

HWND CreateLoadingScoreWnd(const CFrameFactory& factory, HWND owner, const CString& setId, const CString& homeworkId,
                           bool flag) {
  VEK_LOG(LOG_INFO, "CreateLoadingScoreWnd setid[%s], homeworkid[%s]", setId.GetString(), homeworkId.GetString());
  const RECT own = RectOf(owner);
  FrameRequest r;
  r.frameClass = "CLoadingScoreWnd";
  r.args = FrameArgs::Of(setId, homeworkId, owner, flag);
  r.owner = owner;
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kOverlapped;
  r.width = own.right - own.left;
  r.height = own.bottom - own.top;
  r.fixedSize = true;
  MadeFrame made = factory.CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  ::SetWindowPos(HandleOf(made), nullptr, own.left, own.top, r.width, r.height, SWP_NOACTIVATE | SWP_NOZORDER);
  made.window->ShowWindow(true, true);
  // Kept so that GetLoadingScoreWnd can find the window later. A failed creation returns earlier
  // and leaves the stored handle as it was.
  FrameState::loadingScoreWnd.store(HandleOf(made));
  return HandleOf(made);
}

HWND GetLoadingScoreWnd() { return FrameState::loadingScoreWnd.load(); }

// Essay kinds are handed to the main window by a message, the reading-writing kind is prepared on
// a worker under a loading window. Any other homework answers 0 with nothing opened.
int OpenReadWriteHomework(const CString& homeworkId, HWND owner, const WindowOpeners& openers,
                          const HomeworkSteps& steps, WriteSharedData& shared) {
  tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
  const CString& first = h.FirstColumnID;
  // Column 10 is split by type: type 3 is an essay and goes this way, the other types fall through
  // to the preparation below.
  if (Is(first, "12") || Is(first, "8") || (Is(first, "10") && h.Type == 3)) {
    const CString essayId = CTblOpr::getEssayID(homeworkId);
    if (essayId.IsEmpty()) return -1;
    auto request = std::make_unique<PageJumpRequest>();
    request->moduleName = "Essay";
    request->text2 = "";
    request->text3 = "";
    request->targetId = essayId;
    request->homeworkId = homeworkId;
    // The request moves into the message, so it must be filled completely before this. The 0
    // returned next means posted, not opened.
    msgpayload::Post<WM_MAIN_OPEN_MODULE_WORK>(openers.MainWindow(), std::move(request), 1);
    return 0;
  }
  if (Is(first, "10")) {
    // The id, openers and steps are copied into the job because it can outlive this call. shared
    // is held by reference, so it must live until the job has ended.
    win::JobExecutor::Program().Run(
        [homeworkId, openers, steps, &shared] { PrepareReadWriteHomework(homeworkId, openers, steps, shared); });
    // The job is queued before the loading window shows, and its CloseLoading call is what ends
    // that window.
    return openers.ShowLoading(owner, 0, 0);
  }
  return 0;
}

void PrepareReadWriteHomework(const CString& homeworkId, const WindowOpeners& openers, const HomeworkSteps& steps,
                              WriteSharedData& shared) {
  // Stays 0 on success. A failure of either request sets -2, which skips the publishing and the
  // report window but still closes the loading window.
  int code = 0;
  if (steps.requestStruct && steps.requestStruct(homeworkId) != 0) code = -2;
  if (code == 0 && steps.reloadHomeworkInfo) {
    const std::shared_ptr<RWDataStruct::UISharedData> current = shared.Current(false);
    // held is a private copy, so the reload does not write into a record that readers share. It is
    // dropped afterwards; the row published below is read from the homework list again.
    tag_HomeworkItem held = current->homework ? *current->homework : tag_HomeworkItem{};
    if (steps.reloadHomeworkInfo(homeworkId, held) != 0) code = -2;
  }
  if (code == 0) {
    tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
    // The new data replaces the shared object as a whole: readers keep the copy they hold.
    auto data = std::make_shared<RWDataStruct::UISharedData>(*shared.Current(false));
    data->SetHomework(h);
    // Published before the message is posted, so the window that handles the message already finds
    // the new homework.
    shared.Replace(data);
    auto param = std::make_unique<MainWndMsgParam>();
    param->recreate = true;
    param->name = homeworkId;
    param->followUpMsg = WM_WRITE_REPORT_VIEW;
    param->followUpWParam = 2;
    msgpayload::Post<WM_OPEN_WRITE_REPORT>(openers.MainWindow(), std::move(param));
  }
  // Reached after success and failure alike; the code tells the loading window which of the two it
  // was.
  openers.CloseLoading(code);
}

// Takes only column 103 and parts of a column 112 parent. False means nothing was opened or
// changed, so the caller can try another way.
bool OpenHomeworkById(const CFrameFactory& factory, const CString& homeworkId, bool flag, HWND main,
                      const HomeworkSteps& steps) {
  if (NoId(homeworkId)) return false;
  tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
  bool parentIsCourse = false;
  if (!h.ParentHWID.IsEmpty()) parentIsCourse = HomeworkList::GetHomework(h.ParentHWID).FirstColumnID == "112";
  if (!(h.FirstColumnID == "103" || parentIsCourse)) return false;
  factory.NotePageRect(RectOf(main));
  auto request = std::make_unique<PageJumpRequest>();
  // A part opens the page of its parent, not its own; a homework of column 103 without such a
  // parent opens under its own id.
  request->homeworkId = parentIsCourse ? h.ParentHWID : homeworkId;
  request->flags[2] = flag ? 1 : 0;
  ::ShowWindow(main, SW_SHOW);
  msgpayload::Post<WM_MAIN_PAGE_JUMP>(main, std::move(request));
  // The timing is ended for the id handed in, even when the page opened is the parent's.
  if (!FrameState::skipHomeworkTiming.load() && steps.setEnd) steps.setEnd(homeworkId, 0, 0, 1);
  // The skip works once: this opening uses it up. The early returns above leave it set for a later
  // one.
  FrameState::skipHomeworkTiming.store(false);
  return true;
}

CWindowWnd* OpenHomeworkHomePage(const CFrameFactory& factory, const CString& text1, const CString& text2, bool flag,
                                 HWND mainWindow) {
  // The frame takes text2 before text1, the reverse of this function's parameters.
  return factory
      .CreateFrame(MainPageRequest(mainWindow, "CHomeworkHomePageFrame", FrameArgs::Of(text2, text1, flag),
                                   "-作业-首页", frame_styles::kHiddenOverlapped))
      .window;
}

CWindowWnd* OpenEssayPractice(const CFrameFactory& factory, const CString& essayId, bool flag, CWindowWnd** window,
                              const CString& homeworkId,
                              const CString& examId, const CString& module, HWND main, const HomeworkSteps& steps) {
  // Asked before the table is read, so that whatever the request stores is already in the row
  // loaded below.
  if (steps.getEssayInfo) steps.getEssayInfo(essayId);
  EssayRow essay;
  const bool haveEssay = EssayTbl::GetEssay(essayId, essay) > 0;
  // A missing essay row is accepted only for a homework of type 3; the window then opens with the
  // essay's id and otherwise default content.
  if (!haveEssay && HomeworkList::GetHomework(homeworkId).Type != 3) return nullptr;
  tag_HomeworkItem homework;
  bool haveHomework = false;
  std::shared_ptr<EssayExRow> ex;
  if (!NoId(homeworkId)) {
    auto hw = std::make_shared<EssayHwRow>();
    if (EssayTbl::LoadExRow(EssayTbl::kHomeworkTable, homeworkId, essayId, hw) > 0) ex = hw;
    haveHomework = HomeworkList::LoadHomework(homeworkId, homework);
  }
  // Runs after the homework lookup on purpose: when both rows exist, the exam's replaces the
  // homework's.
  if (!examId.IsEmpty()) {
    auto write = std::make_shared<EssayWriteRow>();
    if (EssayTbl::LoadExRow(EssayTbl::kExamTable, examId, essayId, write) > 0) ex = write;
  }
  // An exam id gives 1 even when there is a homework too, a homework alone gives 0, and neither
  // gives 2.
  const int mode = !examId.IsEmpty() ? 1 : NoId(homeworkId) ? 2 : 0;
  // The homework's name takes precedence over the essay's; an empty title lets FillEssay fall back
  // to the essay's own names.
  const CString title = haveHomework && !homework.Name.IsEmpty() ? homework.Name : CString();
  EssayPracParam param = FillEssay(mode, examId, homeworkId, essayId, haveEssay, essay, ex.get(),
                                   haveHomework ? &homework : nullptr, title);
  CWindowWnd* frame = CreateEssayWindow(factory, main, FrameArgs::Of(module, flag, param));
  // Written also when the creation failed, as null. The early return for a missing essay does not
  // touch it, so the caller has to initialise its pointer.
  if (window != nullptr) *window = frame;
  return frame;
}

CWindowWnd* OpenEssayPage(const CFrameFactory& factory, const CString& essayId, bool flag, const CString& homeworkId,
                          const CString& examId, const CString& module, HWND main, const HomeworkSteps& steps) {
  CWindowWnd* frame = nullptr;
  OpenEssayPractice(factory, essayId, flag, &frame, homeworkId, examId, module, main, steps);
  return frame;
}

// Unlike OpenEssayPractice, this asks the service for nothing and opens the window even when no
// essay row is found.
CWindowWnd* OpenEssayForExam(const CFrameFactory& factory, const CString& examId, const CString& essayId, bool flag,
                             const CString& title, HWND main) {
  EssayRow essay;
  const bool haveEssay = EssayTbl::GetEssay(essayId, essay) > 0;
  auto write = std::make_shared<EssayWriteRow>();
  const bool haveEx = !examId.IsEmpty() && EssayTbl::LoadExRow(EssayTbl::kExamTable, examId, essayId, write) > 0;
  // No homework is handed over, so the marking fields keep their defaults, and the caller's title
  // comes before the essay's names.
  EssayPracParam param = FillEssay(1, examId, "", essayId, haveEssay, essay, haveEx ? write.get() : nullptr, nullptr,
                                   title);
  return CreateEssayWindow(factory, main, FrameArgs::Of(CString(), flag, param));
}

CWindowWnd* OpenWriteHomePage(const CFrameFactory& factory, HWND main) {
  return OpenWriteFrame(factory, main, "CWriteHomePageFrame", "-读写同步-首页");
}

// Kind 0 is the practice page and 1 the answer page; any other kind creates nothing and answers
// null.
CWindowWnd* OpenWriteItem(const CFrameFactory& factory, int kind, HWND main) {
  if (kind == 0) return OpenWriteFrame(factory, main, "CWriteItemFrame", "-读写同步-练习页");
  if (kind == 1) return OpenWriteFrame(factory, main, "CWriteResultItemFrame", "-读写同步-答案页");
  return nullptr;
}

// The kinds have their own meaning here: 0 is the answer sheet and 1 the report.
CWindowWnd* OpenWriteNavi(const CFrameFactory& factory, int kind, HWND main) {
  if (kind == 0) return OpenWriteFrame(factory, main, "CWriteAnswerSheetFrame", "-读写同步-答题卡");
  if (kind == 1) return OpenWriteFrame(factory, main, "CWriteReportFrame", "-读写同步-报告");
  return nullptr;
}

CWindowWnd* OpenWriteSelect(const CFrameFactory& factory, MainWndMsgParam request, HWND main) {
  // Only the source title of the request reaches the frame; its other fields have no effect here.
  return OpenWriteFrame(factory, main, "CWriteSelectFrame", "-读写同步-大题选择", FrameArgs::Of(request.sourceTitle));
}

}  // namespace HomeworkWindows
