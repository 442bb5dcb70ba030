// The page windows: what each opener hands its frame from the page request, under which title
// and where the window is made.
#include "client/app/page_windows.h"

#include "client/app/frame_factory.h"
#include "client/app/homework_windows.h"
#include "client/core/data_folder.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/window_lookup.h"
#include "client/db/ppt_page_table.h"
#include "client/db/resource_tables.h"
#include "client/ui/window_placement.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

// Turns page requests into windows: each opener packs its values into FrameArgs by position, and
// the frame class named in the request receives them in that order. Nearly all go through Open,
// where Main takes the rectangle of the main window handed in, Page takes the factory's page
// rectangle, and Zero leaves position and size at the request's defaults. Some openers then
// centre, hide or resize the window. Each returns the window pointer, which is null when the
// factory made none.
enum class Place { Main, Page, Zero, MainCorner };

// A null or vanished window gives an empty rectangle at 0,0, so callers need no check of their
// own.
RECT RectOf(HWND window) {
  RECT r{};
  if (window == nullptr || !::GetWindowRect(window, &r)) r = RECT{0, 0, 0, 0};
  return r;
}

// An opener that asks for Place::Main must also pass main; with the default null the base
// rectangle is empty. No owner is set on the request here.
MadeFrame Open(const CFrameFactory& factory, const char* frameClass, FrameArgs args, const std::string& title,
               Place place, DWORD style = frame_styles::kOverlapped, HWND main = nullptr) {
  FrameRequest r;
  r.frameClass = frameClass;
  r.args = std::move(args);
  r.title = title;
  r.style = style;
  if (place == Place::Main || place == Place::Page) {
    const RECT base = place == Place::Main ? RectOf(main) : factory.PageRect();
    r.x = base.left;
    r.y = base.top;
    // The request wants a size, not edges: left 100 and right 1380 give a width of 1280.
    r.width = base.right - base.left;
    r.height = base.bottom - base.top;
    // A layout of another size stands centred on the rectangle.
    MadeFrame made = factory.CreateFrame(r);
    if (made.window != nullptr) WindowPlacement::CentreOn(made.window->GetHWND(), base);
    return made;
  }
  return factory.CreateFrame(r);
}

std::string P(const char* suffix) { return ProductTexts::PageTitle(suffix).str(); }
std::string S() { return ProductTexts::ShortName().str(); }
std::string B() { return ProductTexts::BareName().str(); }

// The request's subId serves as the title when it is filled; otherwise the paper's name is looked
// up in the database by the request's id.
CString TitleOf(const MainWndMsgParam& r) {
  return !r.subId.IsEmpty() ? r.subId : CResourceDetailTable::getPaperName(r.id);
}

void Hide(const MadeFrame& made) {
  if (made.window != nullptr) made.window->ShowWindow(false, false);
}
void Centre(const MadeFrame& made) {
  if (made.window != nullptr) made.window->CenterWindow();
}

// The developer switch of the mock-exam and voice-test windows of version "1": test.ini of the
// program folder, section "UI", "exam_sim_full_screen" "0" keeps them at 1024 x 768.
bool SimWindowsFullScreen() { return DataFolder::GetTestIniValue("UI", "exam_sim_full_screen") != "0"; }

// Gives a window the size centred on the main window inside the work area (smaller where the
// screen is), or the whole screen top-most.
void PlaceSimWindow(HWND main, HWND window, int width, int height, bool wholeScreen) {
  // Callers pass the handle on unchecked, so a window that was not made arrives here as null.
  if (window == nullptr) return;
  // Whole screen ignores width and height and also raises the window above the others; the sized
  // case below keeps the z-order.
  if (wholeScreen) {
    const RECT screen = win::ScreenRect();
    ::SetWindowPos(window, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0);
    return;
  }
  const RECT at = win::CentredInWorkArea(RectOf(main), width, height);
  ::SetWindowPos(window, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER);
}

}  // namespace


namespace PageWindows {

// The second flag implies the first: mode 4 gives {true, false}, mode 5 gives {true, true}, and
// other modes give {false, false}.
std::pair<bool, bool> MockExamFlags(int mode) { return {mode == 4 || mode == 5, mode == 5}; }

CWindowWnd* OpenPracticeList(const CFrameFactory& factory, const CString& text, HWND main) {
  return Open(factory, "CPracticeListFrame", FrameArgs::Of(text), P("-同步练习-列表页"), Place::Main,
              frame_styles::kOverlapped, main)
      .window;
}

CWindowWnd* OpenTextList(const CFrameFactory& factory, const CString& text, HWND main) {
  return Open(factory, "CTextListFrame", FrameArgs::Of(text), P("-课文-列表页"), Place::Main, frame_styles::kOverlapped,
              main).window;
}

CWindowWnd* OpenPracticeItem(const CFrameFactory& factory, MainWndMsgParam r, HWND main) {
  auto [sim, sim5] = MockExamFlags(r.mode);
  return Open(factory, "CPracticeItemFrameWnd",
              FrameArgs::Of(r.option3, TitleOf(r), r.id, r.name, r.sourceTitle, r.text4, r.number1, sim, sim5,
                            r.option1),
              P("-同步练习"), Place::Main, frame_styles::kOverlapped, main)
      .window;
}

// The frame gets the paper's database name ahead of the id it was looked up by.
CWindowWnd* OpenSpecialItem(const CFrameFactory& factory, const CString& paper, const CString& text, HWND main) {
  return Open(factory, "CSpecialItemFrameWnd", FrameArgs::Of(CResourceDetailTable::getPaperName(paper), paper, text),
              P("-专项训练"), Place::Main, frame_styles::kOverlapped, main)
      .window;
}

// Fills its own request instead of using Open, because it sets the main window as owner and a
// default height, which Open does not offer.
CWindowWnd* OpenListenList(const CFrameFactory& factory, const CString& text1, const CString& text2, HWND main) {
  FrameRequest q;
  q.frameClass = "CListenListFrame";
  q.args = FrameArgs::Of(text1, text2);
  q.owner = main;
  q.title = S();
  q.style = frame_styles::kOverlapped;
  q.height = CW_USEDEFAULT;
  MadeFrame made = factory.CreateFrame(q);
  Centre(made);
  return made.window;
}

CWindowWnd* OpenListenItem(const CFrameFactory& factory, MainWndMsgParam r, HWND main) {
  auto [sim, sim5] = MockExamFlags(r.mode);
  // The section selector's section type comes as the request's second number.
  MadeFrame made = Open(factory, "CListenItemFrameWnd",
                        FrameArgs::Of(r.id, r.name, r.subId, r.text4, sim, sim5, r.number1, r.number2),
                        P("-听说同步"), Place::Main, frame_styles::kOverlapped, main);
  Centre(made);
  return made.window;
}

// Kind 2 opens the simulation window, whose size depends on the configured version; other kinds
// open the item window, where the request's mode decides the mock-exam flags. The mode is not
// looked at for kind 2.
CWindowWnd* OpenExamineItem(const CFrameFactory& factory, MainWndMsgParam r, int examKind, bool resume,
                            const ProgramConfigRecord& config, HWND main) {
  MadeFrame made;
  if (examKind == 2) {
    const CString version = config.Get().ExamSimModeVersion;
    made = Open(factory, "CExamineSimModeWnd", FrameArgs::Of(r.subId, r.id, r.name, resume), P("-模考模式"), Place::Main,
                frame_styles::kOverlapped, main);
    HWND w = made.window != nullptr ? made.window->GetHWND() : nullptr;
    // Version "1" covers the whole screen unless the developer switch turns that off, while "4"
    // and "5" have fixed sizes. Another version keeps the place on the main window that Open gave
    // it.
    if (version == "1") {
      PlaceSimWindow(main, w, 1024, 768, SimWindowsFullScreen());
    } else if (version == "4") {
      PlaceSimWindow(main, w, 1000, 753, false);
    } else if (version == "5") {
      PlaceSimWindow(main, w, 1024, 768, false);
    }
  } else {
    auto [sim, sim5] = MockExamFlags(r.mode);
    FrameArgs args = FrameArgs::Of(TitleOf(r), r.id, r.name, r.text4, r.text5, resume, r.number1, r.sourceClass,
                                   r.sourceTitle, examKind == 1 || examKind == 5, sim, sim5);
    // The argument list differs in length: mode 4 or 5 hands over 12 values, other modes 14, with
    // true and the id list at the end. New values must not be put between these without changing
    // how the frame reads them.
    if (!sim) {
      args.Add(true);
      args.Add(r.idList);
    }
    made = Open(factory, "CExamineItemFrameWnd", std::move(args), P("-练习模式"), Place::Main, frame_styles::kOverlapped,
                main);
  }
  Centre(made);
  return made.window;
}

// The configured version picks the frame class. Versions "1", "4" and "5" are made without a
// rectangle and then sized by PlaceSimWindow; "2" and the fallback are laid over the main window
// at once.
CWindowWnd* OpenVoiceTest(const CFrameFactory& factory, const CString& text1, const CString& text2,
                          const CString& text3, const CString& text4, const ProgramConfigRecord& config, HWND main) {
  const CString version = config.Get().ExamSimModeVersion;
  // The order differs from the parameters: text3 comes first, then text1, text2 and text4. The
  // five frame classes share this one list.
  const FrameArgs args = FrameArgs::Of(text3, text1, text2, text4);
  const std::string title = P("-语音测试");
  MadeFrame made;
  // Captures made by reference, so it must be called after the branch has assigned the window;
  // before that it answers null.
  auto handle = [&made] { return made.window != nullptr ? made.window->GetHWND() : nullptr; };
  if (version == "1") {
    made = Open(factory, "CExamineVoiceTestWnd", args, title, Place::Zero);
    PlaceSimWindow(main, handle(), 1024, 768, SimWindowsFullScreen());
  } else if (version == "2") {
    made = Open(factory, "CWndExamineVoiceTestUT", args, title, Place::Main, frame_styles::kVoiceTest, main);
  } else if (version == "4") {
    made = Open(factory, "CExamineVoiceTestShenzhenWnd", args, title, Place::Zero, frame_styles::kVoiceTest);
    PlaceSimWindow(main, handle(), 1000, 753, false);
  } else if (version == "5") {
    made = Open(factory, "CExamineVoiceTestYunnanWnd", args, title, Place::Zero, frame_styles::kVoiceTest);
    PlaceSimWindow(main, handle(), 1024, 768, false);
  } else {
    // Also taken when the version is empty or unknown, so some voice test window is always asked
    // for.
    made = Open(factory, "CWndExamineVoiceTestHYT", args, title, Place::Main, frame_styles::kVoiceTest, main);
  }
  Centre(made);
  return made.window;
}

// The follow windows stand on the factory's page rectangle, so they need no main window handle.
CWindowWnd* OpenFollowList(const CFrameFactory& factory, const CString& text1, const CString& text2) {
  return Open(factory, "CFollowListFrame", FrameArgs::Of(text1, text2), P("-课文跟读"), Place::Page).window;
}

// The whole request travels as a single argument here, unlike the practice window below, which
// gets chosen fields.
CWindowWnd* OpenFollowStudy(const CFrameFactory& factory, MainWndMsgParam r) {
  return Open(factory, "CFollowFrameWnd", FrameArgs::Of(r), P("-课文跟读-学习页"), Place::Page, frame_styles::kPagePopup)
      .window;
}

CWindowWnd* OpenFollowItem(const CFrameFactory& factory, MainWndMsgParam r) {
  auto [sim, sim5] = MockExamFlags(r.mode);
  return Open(factory, "CFollowItemFrameWnd", FrameArgs::Of(r.id, r.name, r.text4, r.sourceTitle, sim, sim5, r.number2),
              P("-课文跟读-练习页"), Place::Page)
      .window;
}

CWindowWnd* OpenFollowResult(const CFrameFactory& factory, MainWndMsgParam r, const CString& text, bool flagA,
                             bool flagB) {
  auto [sim, sim5] = MockExamFlags(r.mode);
  // number2 goes ahead of number1, and the two flags come last after the caller's text. The values
  // are positional, so a swap of two of the same type would still compile.
  return Open(factory, "CFollowResultWnd",
              FrameArgs::Of(r.name, r.id, r.text4, sim, sim5, r.number2, r.number1, r.idList, r.option5, text, flagA,
                            flagB),
              P("-课文跟读-结果页"), Place::Page, frame_styles::kPagePopup)
      .window;
}

// The dubbing windows: the homework id, the dub list's module number and, for the result, the
// view-mode byte.
CWindowWnd* OpenDubPractice(const CFrameFactory& factory, MainWndMsgParam r) {
  return Open(factory, "CDubPracticeFrame", FrameArgs::Of(r.name, r.number5), S(), Place::Page).window;
}

CWindowWnd* OpenDubResult(const CFrameFactory& factory, MainWndMsgParam r) {
  return Open(factory, "CDubResultFrame", FrameArgs::Of(r.name, r.number5, r.option1), S(), Place::Page).window;
}

CWindowWnd* OpenDubList(const CFrameFactory& factory) {
  return Open(factory, "CDubListFrame", {}, B(), Place::Zero).window;
}

CWindowWnd* OpenWordPrac(const CFrameFactory& factory, int, MainWndMsgParam r) {
  // Both an empty name and "0" count as no id, while "17" counts as one. The frame gets this flag
  // beside the raw name and the full request.
  const bool hasId = !r.name.IsEmpty() && r.name != "0";
  return Open(factory, "CWordPracFrame", FrameArgs::Of(r.name, hasId, r), S(), Place::Page).window;
}

CWindowWnd* OpenWordDetail(const CFrameFactory& factory, int, MainWndMsgParam r) {
  return Open(factory, "CWordDetailFrame", FrameArgs::Of(r), S(), Place::Page).window;
}

CWindowWnd* OpenWordResult(const CFrameFactory& factory, int, MainWndMsgParam r) {
  return Open(factory, "CWordResultFrame", FrameArgs::Of(r.name, r), S(), Place::Page).window;
}

// This list gets just the name and the unit id, where the other word windows receive the full
// request. The unnamed int is ignored, as in those openers.
CWindowWnd* OpenWordList(const CFrameFactory& factory, int, MainWndMsgParam r) {
  return Open(factory, "CWordListFrame", FrameArgs::Of(r.name, r.wordContext.unitId), S(), Place::Page).window;
}

// The two texts are handed over in reverse order. The window is returned hidden, so it stays out
// of sight until something shows it.
CWindowWnd* OpenSymbolLearn(const CFrameFactory& factory, const CString& text1, const CString& text2, HWND main) {
  MadeFrame made = Open(factory, "CSymbolLearnWnd", FrameArgs::Of(text2, text1), P("-音标练习-学习页"), Place::Main,
                        frame_styles::kOverlapped, main);
  Hide(made);
  return made.window;
}

// Hidden and with swapped texts like the learning window, but made without a rectangle, so it
// needs no main window.
CWindowWnd* OpenSymbolItem(const CFrameFactory& factory, const CString& text1, const CString& text2, bool flag) {
  MadeFrame made = Open(factory, "CSymbolItemFrameWnd", FrameArgs::Of(text2, text1, flag), P("-音标练习-练习页"), Place::Zero);
  Hide(made);
  return made.window;
}

CWindowWnd* OpenSymbolNavi(const CFrameFactory& factory, MainWndMsgParam r, int kind, HWND main,
                           const HomeworkSteps& steps) {
  // The kind is handed over as one byte, so it has to lie within 0 to 255; 256 would arrive as 0.
  MadeFrame made = Open(factory, "CSymbolNaviFrame",
                        FrameArgs::Of(r.name, r.id, static_cast<unsigned char>(kind), r.idList, r.option1),
                        P("-音标练习-答题卡"), Place::Main, frame_styles::kOverlapped, main);
  Hide(made);
  // While the study plan is open the homework check below is left out, and the sheet is returned
  // at once.
  if (made.window == nullptr || WindowLookup::IsStudyPlanOpen()) return made.window;
  HWND sheet = made.window->GetHWND();
  // The result check runs once the answer sheet settled; it goes with the sheet's window (the
  // factory outlives its windows).
  CMessageWindow::PostDelayed(sheet, 100, [sheet, copy = r, steps, &factory] {
    // An answer of -1 from the fail check leads on to the feedback window; any other answer ends
    // the check. The request and the steps were copied into the task because it runs after this
    // opener has returned.
    if (HomeworkWindows::ShowHomeworkFail(factory, sheet, copy.name, steps) == -1)
      HomeworkWindows::ShowHomeworkFeedback(factory, sheet, copy.name, 3000, steps);
  });
  return made.window;
}

CWindowWnd* OpenClassroom(const CFrameFactory& factory, const CString& lessonId, const ListenClassSteps& steps) {
  // The steps are optional and run before the pages are read, with the lesson made current ahead
  // of the completion rate and the lesson job.
  if (steps.setCurrentLesson) steps.setCurrentLesson(lessonId);
  if (steps.getCompleteRate) steps.getCompleteRate();
  if (steps.startLessonJob) steps.startLessonJob(lessonId);
  std::vector<PptPageRow> rows;
  CPptPageTable::getPages(lessonId, rows);
  std::vector<std::pair<ClassroomPageEntry, CString>> pages;
  for (const PptPageRow& row : rows) {
    ClassroomPageEntry entry;
    entry.id = row.Id;
    entry.caption = row.Caption;
    entry.ppr = row.Ppr;
    entry.html = row.Html;
    // Without the completion step each page counts as not complete.
    entry.complete = steps.isPageComplete ? steps.isPageComplete(row.Id, lessonId) : false;
    // Each entry is paired with its row's PId, in the order the table gave the rows. A lesson
    // without rows still opens, with an empty page list.
    pages.emplace_back(entry, row.PId);
  }
  MadeFrame made = Open(factory, "CClassroomMainFrame", FrameArgs::Of(lessonId, pages), P("-听说课堂"), Place::Zero);
  Centre(made);
  return made.window;
}

CWindowWnd* OpenStudyPlan(const CFrameFactory& factory) {
  return Open(factory, "CStudyPlanFrame", {}, B(), Place::Zero).window;
}

CWindowWnd* OpenZxxlDetail(const CFrameFactory& factory, int module) {
  MadeFrame made = Open(factory, "CZxxlDetailFrame", FrameArgs::Of(module), ProductTexts::Name().str(), Place::Zero);
  Centre(made);
  // Shown explicitly and given the focus once it is centred, so it does not appear at its first
  // position and then jump.
  if (made.window != nullptr) made.window->ShowWindow(true, true);
  return made.window;
}

// Like the window after it, this takes one text and is made without a rectangle, so its size is
// not tied to the main window.
CWindowWnd* OpenCcPaper(const CFrameFactory& factory, const CString& text) {
  return Open(factory, "CCcPaperFrame", FrameArgs::Of(text), B(), Place::Zero).window;
}

CWindowWnd* OpenCcPaperPrac(const CFrameFactory& factory, const CString& text) {
  return Open(factory, "CCcPaperPracFrame", FrameArgs::Of(text), B(), Place::Zero).window;
}

}  // namespace PageWindows
