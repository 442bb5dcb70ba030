#include "client/mainframe/page_frame_openers.h"

#include <map>

#include "client/core/frame_util.h"
#include "client/core/window_messages.h"
#include "client/mainframe/wnd_controller.h"
#include "platform/base/mutex.h"

namespace {

using R = const MainWndMsgParam&;
using E = const MainWndMsgExtra*;
using W = DuiLib::CWindowWnd*;

DuiLib::CWindowWnd* PlacedAtMainWindow(DuiLib::CWindowWnd* frame) {
  if (frame != nullptr) CWndController::PlaceAtMainWindow(frame->GetHWND());
  return frame;
}

// The study plan window for a 1303 request. An open one serves a request that keeps it (its
// follow-up, the refresh 1304, is posted by the dispatcher); for one that asks for a new window
// it is closed first, at once, so that no second window of the class exists.
DuiLib::CWindowWnd* StudyPlanWindow(const MainWndMsgParam& request) {
  if (HWND open = ::FindWindow("StudyPlanFrame", nullptr)) {
    if (!request.recreate) return reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtr(open, GWLP_USERDATA));
    ::SendMessage(open, WM_CLOSE, 0, 0);
  }
  return PlacedAtMainWindow(FrameUtil::OpenStudyPlan());
}

constexpr bool kForwarded = true;
constexpr bool kExtra = true;   // lParam: a MainWndMsgExtra
constexpr bool kPlain = false;  // lParam: a number (a flag for some rows), or nothing

// The one table of page-frame messages: message, forwarded by the main window, lParam, opener.
const PageFrameRow kRows[] = {
    {WM_OPEN_LISTEN_ITEM, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenListenItem(r); }},
    {WM_OPEN_SYMBOL_ITEM, kForwarded, kPlain,
     [](R r, E, LPARAM l) -> W { return FrameUtil::OpenSymbolItem(r.id, r.name, l != 0); }},
    {WM_OPEN_SYMBOL_LEARN, kForwarded, kPlain,
     [](R r, E, LPARAM) -> W { return FrameUtil::OpenSymbolLearn(r.id, r.name); }},
    // The essay question: essay, flag, homework, exam, module.
    // 1177 carries the homework id in name and the essay id in text2.
    {WM_OPEN_ESSAY_QUESTION, kForwarded, kPlain,
     [](R r, E, LPARAM l) -> W { return FrameUtil::OpenEssayPage(r.text2, l != 0, r.name, r.text3, r.sourceTitle); }},
    {WM_OPEN_FOLLOW_STUDY, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenFollowStudy(r); }},
    {WM_OPEN_FOLLOW_LIST, kForwarded, kPlain,
     [](R r, E, LPARAM) -> W { return FrameUtil::OpenFollowList(r.id, r.name); }},
    {WM_OPEN_FOLLOW_RESULT, kForwarded, kExtra,
     [](R r, E e, LPARAM) -> W {
       return FrameUtil::OpenFollowResult(r, e != nullptr ? e->text : CString(), e != nullptr && e->kind != 0,
                                          e != nullptr && e->flag != 0);
     }},
    {WM_OPEN_FOLLOW_ITEM, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenFollowItem(r); }},
    {WM_OPEN_LISTEN_LIST, kForwarded, kPlain,
     [](R r, E, LPARAM) -> W { return FrameUtil::OpenListenList(r.id, r.name); }},
    {WM_OPEN_WRITE_ITEM, kForwarded, kPlain, [](R, E, LPARAM) -> W { return FrameUtil::OpenWriteItem(0); }},
    {WM_OPEN_WRITE_ANSWER, kForwarded, kPlain, [](R, E, LPARAM) -> W { return FrameUtil::OpenWriteItem(1); }},
    {WM_OPEN_WRITE_SHEET, kForwarded, kPlain, [](R, E, LPARAM) -> W { return FrameUtil::OpenWriteNavi(0); }},
    {WM_OPEN_WRITE_REPORT, kForwarded, kPlain, [](R, E, LPARAM) -> W { return FrameUtil::OpenWriteNavi(1); }},
    {WM_OPEN_WRITE_HOME, kForwarded, kPlain, [](R, E, LPARAM) -> W { return FrameUtil::OpenWriteHomePage(); }},
    {WM_OPEN_WRITE_SELECT, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenWriteSelect(r); }},
    // Writing an essay: the flag is the lParam's low byte.
    {WM_OPEN_ESSAY_WRITING, kForwarded, kPlain,
     [](R r, E, LPARAM l) -> W {
       return FrameUtil::OpenEssayPage(r.subId, static_cast<unsigned char>(l) != 0, r.text2, r.text3, CString());
     }},
    {WM_OPEN_SYMBOL_NAVI, kForwarded, kPlain,
     [](R r, E, LPARAM l) -> W { return FrameUtil::OpenSymbolNavi(r, l != 0 ? 1 : 0); }},
    {WM_OPEN_PRACTICE_ITEM, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenPracticeItem(r); }},
    {WM_OPEN_PRACTICE_LIST, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenPracticeList(r.id); }},
    {WM_OPEN_SPECIAL_ITEM, kForwarded, kPlain,
     [](R r, E, LPARAM) -> W { return FrameUtil::OpenSpecialItem(r.id, r.name); }},
    {WM_OPEN_VOICE_TEST, kForwarded, kExtra,
     [](R r, E e, LPARAM) -> W {
       return FrameUtil::OpenVoiceTest(e != nullptr ? e->text : CString(), r.id, r.subId, r.name);
     }},
    {WM_OPEN_EXAMINE_ITEM, kForwarded, kExtra,
     [](R r, E e, LPARAM) -> W {
       return FrameUtil::OpenExamineItem(r, e != nullptr ? e->kind : 0, e != nullptr && e->text == "yes");
     }},
    {WM_OPEN_PPT_COURSE, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenClassroom(r.id); }},
    {WM_OPEN_DUB_PRACTICE, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenDubPractice(r); }},
    {WM_OPEN_DUB_RESULT, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenDubResult(r); }},
    {WM_OPEN_WORD_PRAC, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenWordPrac(0, r); }},
    {WM_OPEN_WORD_RESULT, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenWordResult(0, r); }},
    {WM_OPEN_WORD_LIST, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenWordList(0, r); }},
    {WM_OPEN_WORD_DETAIL, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenWordDetail(0, r); }},
    {WM_OPEN_TEXT_LIST, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenTextList(r.id); }},
    // One study plan window: when another page controller is current, its frame map does not
    // know an open one, which is looked up by class.
    {WM_MAIN_STUDY_PLAN, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return StudyPlanWindow(r); }},
    {WM_OPEN_CC_PAPER, kForwarded, kPlain,
     [](R r, E, LPARAM) -> W { return PlacedAtMainWindow(FrameUtil::OpenCcPaper(r.id)); }},
    {WM_OPEN_CC_PAPER_PRAC, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenCcPaperPrac(r.setId); }},
    {WM_OPEN_FOLLOW_SENTENCE, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenFollowStudy(r); }},
    // The special-training window on the module the study centre's button carries.
    {WM_OPEN_ZXXL_DETAIL, kForwarded, kPlain, [](R r, E, LPARAM) -> W { return FrameUtil::OpenZxxlDetail(r.number3); }},
    {WM_OPEN_DUB_LIST, kForwarded, kPlain, [](R, E, LPARAM) -> W { return FrameUtil::OpenDubList(); }},
};

const PageFrameRow* RowOf(UINT message) {
  for (const PageFrameRow& row : kRows) {
    if (row.message == message) return &row;
  }
  return nullptr;
}

using Table = std::map<UINT, PageFrameOpener>;

Table ShippedTable() {
  Table t;
  for (const PageFrameRow& row : kRows) {
    if (row.open != nullptr) t[row.message] = row.open;
  }
  return t;
}

vek::Mutex& TableMutex() {
  static vek::Mutex mutex;
  return mutex;
}

Table& CurrentTable() REQUIRES(TableMutex()) {
  static Table table = ShippedTable();
  return table;
}

}  // namespace

std::span<const PageFrameRow> PageFrameOpeners::Rows() { return kRows; }

PageFrameOpener PageFrameOpeners::Find(UINT message) {
  vek::MutexLock lock(TableMutex());
  auto it = CurrentTable().find(message);
  return it != CurrentTable().end() ? it->second : PageFrameOpener();
}

void PageFrameOpeners::Set(UINT message, PageFrameOpener opener) {
  vek::MutexLock lock(TableMutex());
  if (opener) {
    CurrentTable()[message] = std::move(opener);
  } else {
    CurrentTable().erase(message);
  }
}

void PageFrameOpeners::Reset() {
  vek::MutexLock lock(TableMutex());
  CurrentTable() = ShippedTable();
}

bool PageFrameOpeners::CarriesExtra(UINT message) {
  const PageFrameRow* row = RowOf(message);
  return row != nullptr && row->carriesExtra;
}

bool PageFrameOpeners::Forwarded(UINT message) {
  const PageFrameRow* row = RowOf(message);
  return row != nullptr && row->forwarded;
}
