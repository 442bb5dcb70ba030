/*
 * Turns a page-frame message into a call that opens its frame. The constant rows give each message
 * its opener and its forwarding and payload flags; an object copies the openers into its own
 * locked map, where they can be replaced or removed. Opener reads that map, while Find,
 * CarriesExtra and Forwarded read the rows and so do not see a replacement. What is handed out is
 * a function with the window openers already bound, to be called later with the request, the extra
 * record and the lParam.
 */
#include "client/mainframe/page_frame_openers.h"

#include <map>

#include "client/core/window_messages.h"
#include "client/mainframe/wnd_controller.h"
#include "platform/base/mutex.h"

namespace {

using R = const MainWndMsgParam&;
using E = const MainWndMsgExtra*;
using O = const WindowOpeners&;
using W = DuiLib::CWindowWnd*;

// A null frame passes through unplaced, so the caller can still recognise that nothing opened.
DuiLib::CWindowWnd* PlacedAtMainWindow(const WindowOpeners& openers, DuiLib::CWindowWnd* frame) {
  if (frame != nullptr) CWndController::PlaceAtMainWindow(frame->GetHWND(), openers.MainWindow());
  return frame;
}

// The study plan window for a 1303 request. An open one serves a request that keeps it (its
// follow-up, the refresh 1304, is posted by the dispatcher); for one that asks for a new window
// it is closed first, at once, so that no second window of the class exists.
DuiLib::CWindowWnd* StudyPlanWindow(const WindowOpeners& openers, const MainWndMsgParam& request) {
  if (HWND open = ::FindWindow("StudyPlanFrame", nullptr)) {
    // DuiLib keeps the window object's pointer in GWLP_USERDATA, which recovers the object from
    // the bare handle. The open window is returned where it stands, without being placed again.
    if (!request.recreate) return reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtr(open, GWLP_USERDATA));
    ::SendMessage(open, WM_CLOSE, 0, 0);
  }
  return PlacedAtMainWindow(openers, openers.OpenStudyPlan());
}

constexpr bool kForwarded = true;
constexpr bool kExtra = true;   // lParam: a MainWndMsgExtra
constexpr bool kPlain = false;  // lParam: a number (a flag for some rows), or nothing

// The one table of page-frame messages: message, forwarded by the main window, lParam, opener.
const PageFrameRow kRows[] = {
    {WM_OPEN_LISTEN_ITEM, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenListenItem(r); }},
    {WM_OPEN_SYMBOL_ITEM, kForwarded, kPlain,
     [](O o, R r, E, LPARAM l) -> W { return o.OpenSymbolItem(r.id, r.name, l != 0); }},
    {WM_OPEN_SYMBOL_LEARN, kForwarded, kPlain,
     [](O o, R r, E, LPARAM) -> W { return o.OpenSymbolLearn(r.id, r.name); }},
    // The essay question: essay, flag, homework, exam, module.
    // 1177 carries the homework id in name and the essay id in text2.
    {WM_OPEN_ESSAY_QUESTION, kForwarded, kPlain,
     [](O o, R r, E, LPARAM l) -> W { return o.OpenEssayPage(r.text2, l != 0, r.name, r.text3, r.sourceTitle); }},
    {WM_OPEN_FOLLOW_STUDY, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenFollowStudy(r); }},
    {WM_OPEN_FOLLOW_LIST, kForwarded, kPlain,
     [](O o, R r, E, LPARAM) -> W { return o.OpenFollowList(r.id, r.name); }},
    {WM_OPEN_FOLLOW_RESULT, kForwarded, kExtra,
     [](O o, R r, E e, LPARAM) -> W {
       // Without an extra record the text is empty and both flags are false, so the opener is
       // still called.
       return o.OpenFollowResult(r, e != nullptr ? e->text : CString(), e != nullptr && e->kind != 0,
                                  e != nullptr && e->flag != 0);
     }},
    {WM_OPEN_FOLLOW_ITEM, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenFollowItem(r); }},
    {WM_OPEN_LISTEN_LIST, kForwarded, kPlain,
     [](O o, R r, E, LPARAM) -> W { return o.OpenListenList(r.id, r.name); }},
    {WM_OPEN_WRITE_ITEM, kForwarded, kPlain, [](O o, R, E, LPARAM) -> W { return o.OpenWriteItem(0); }},
    {WM_OPEN_WRITE_ANSWER, kForwarded, kPlain, [](O o, R, E, LPARAM) -> W { return o.OpenWriteItem(1); }},
    {WM_OPEN_WRITE_SHEET, kForwarded, kPlain, [](O o, R, E, LPARAM) -> W { return o.OpenWriteNavi(0); }},
    {WM_OPEN_WRITE_REPORT, kForwarded, kPlain, [](O o, R, E, LPARAM) -> W { return o.OpenWriteNavi(1); }},
    {WM_OPEN_WRITE_HOME, kForwarded, kPlain, [](O o, R, E, LPARAM) -> W { return o.OpenWriteHomePage(); }},
    {WM_OPEN_WRITE_SELECT, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenWriteSelect(r); }},
    // Writing an essay: the flag is the lParam's low byte.
    {WM_OPEN_ESSAY_WRITING, kForwarded, kPlain,
     [](O o, R r, E, LPARAM l) -> W {
       // The cast drops the higher bytes: lParam 0x100 gives false here and 0x101 gives true,
       // whereas the essay question row tests the whole value. The essay also comes from subId and
       // the homework from text2, unlike that row's text2 and name.
       return o.OpenEssayPage(r.subId, static_cast<unsigned char>(l) != 0, r.text2, r.text3, CString());
     }},
    {WM_OPEN_SYMBOL_NAVI, kForwarded, kPlain,
     [](O o, R r, E, LPARAM l) -> W { return o.OpenSymbolNavi(r, l != 0 ? 1 : 0); }},
    {WM_OPEN_PRACTICE_ITEM, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenPracticeItem(r); }},
    {WM_OPEN_PRACTICE_LIST, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenPracticeList(r.id); }},
    {WM_OPEN_SPECIAL_ITEM, kForwarded, kPlain,
     [](O o, R r, E, LPARAM) -> W { return o.OpenSpecialItem(r.id, r.name); }},
    {WM_OPEN_VOICE_TEST, kForwarded, kExtra,
     [](O o, R r, E e, LPARAM) -> W {
       return o.OpenVoiceTest(e != nullptr ? e->text : CString(), r.id, r.subId, r.name);
     }},
    {WM_OPEN_EXAMINE_ITEM, kForwarded, kExtra,
     [](O o, R r, E e, LPARAM) -> W {
       // The flag is set by the exact text "yes", which OnOpenModuleWork sends for started work
       // outside mode 1; its result view sends kind 1 and sets no text, which gives false.
       return o.OpenExamineItem(r, e != nullptr ? e->kind : 0, e != nullptr && e->text == "yes");
     }},
    {WM_OPEN_PPT_COURSE, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenClassroom(r.id); }},
    {WM_OPEN_DUB_PRACTICE, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenDubPractice(r); }},
    {WM_OPEN_DUB_RESULT, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenDubResult(r); }},
    {WM_OPEN_WORD_PRAC, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenWordPrac(0, r); }},
    {WM_OPEN_WORD_RESULT, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenWordResult(0, r); }},
    {WM_OPEN_WORD_LIST, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenWordList(0, r); }},
    {WM_OPEN_WORD_DETAIL, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenWordDetail(0, r); }},
    {WM_OPEN_TEXT_LIST, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenTextList(r.id); }},
    // One study plan window: when another page controller is current, its frame map does not
    // know an open one, which is looked up by class.
    {WM_MAIN_STUDY_PLAN, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return StudyPlanWindow(o, r); }},
    {WM_OPEN_CC_PAPER, kForwarded, kPlain,
     [](O o, R r, E, LPARAM) -> W { return PlacedAtMainWindow(o, o.OpenCcPaper(r.id)); }},
    {WM_OPEN_CC_PAPER_PRAC, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenCcPaperPrac(r.setId); }},
    {WM_OPEN_FOLLOW_SENTENCE, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenFollowStudy(r); }},
    // The special-training window on the module the study centre's button carries.
    {WM_OPEN_ZXXL_DETAIL, kForwarded, kPlain, [](O o, R r, E, LPARAM) -> W { return o.OpenZxxlDetail(r.number3); }},
    {WM_OPEN_DUB_LIST, kForwarded, kPlain, [](O o, R, E, LPARAM) -> W { return o.OpenDubList(); }},
};

// A linear scan that returns the first match. Shipped keeps the last row of a message instead, so
// a message must have one row for the static queries and the table to agree.
const PageFrameRow* RowOf(UINT message) {
  for (const PageFrameRow& row : kRows) {
    if (row.message == message) return &row;
  }
  return nullptr;
}

}  // namespace

PageFrameOpeners::PageFrameOpeners() : table_(Shipped()) {}

std::map<UINT, PageFrameOpeners::HandedOpener> PageFrameOpeners::Shipped() {
  std::map<UINT, HandedOpener> t;
  for (const PageFrameRow& row : kRows) {
    // A row without an opener is left out, so that Opener reports it as absent instead of
    // returning a function that fails when called.
    if (row.open != nullptr) t[row.message] = row.open;
  }
  return t;
}

PageFrameOpener PageFrameOpeners::Over(HandedOpener open, const WindowOpeners& openers) {
  // Both captures are copies, so the returned function stays usable after the table changes or the
  // caller's openers object goes away.
  return [open = std::move(open), openers](R request, E extra, LPARAM lParam) {
    return open(openers, request, extra, lParam);
  };
}

std::span<const PageFrameRow> PageFrameOpeners::Rows() { return kRows; }

PageFrameOpener PageFrameOpeners::Find(UINT message, const WindowOpeners& openers) {
  const PageFrameRow* row = RowOf(message);
  if (row == nullptr || row->open == nullptr) return PageFrameOpener();
  return Over(row->open, openers);
}

PageFrameOpener PageFrameOpeners::Opener(UINT message, const WindowOpeners& openers) const {
  HandedOpener open;
  {
    // The lock covers just the lookup and the copy; the opener runs later without it, so it may
    // call back into this table without deadlock.
    vek::MutexLock lock(lock_);
    auto it = table_.find(message);
    // There is no fallback to the shipped row: after Set with an empty opener, the message opens
    // nothing until another Set or a Reset.
    if (it == table_.end()) return PageFrameOpener();
    open = it->second;
  }
  return Over(std::move(open), openers);
}

void PageFrameOpeners::Set(UINT message, PageFrameOpener opener) {
  vek::MutexLock lock(lock_);
  if (opener) {
    // The wrapper gives a replacement the table's signature and drops the openers argument, so the
    // replacement has to bring whatever it needs itself.
    table_[message] = [opener = std::move(opener)](O, R request, E extra, LPARAM lParam) {
      return opener(request, extra, lParam);
    };
  } else {
    table_.erase(message);
  }
}

void PageFrameOpeners::Reset() {
  vek::MutexLock lock(lock_);
  // Restores removed entries as well as replaced ones; functions already handed out keep their old
  // behaviour.
  table_ = Shipped();
}

bool PageFrameOpeners::CarriesExtra(UINT message) {
  const PageFrameRow* row = RowOf(message);
  // An unknown message gives false, so its lParam must not be treated as a record to free.
  return row != nullptr && row->carriesExtra;
}

bool PageFrameOpeners::Forwarded(UINT message) {
  const PageFrameRow* row = RowOf(message);
  return row != nullptr && row->forwarded;
}
