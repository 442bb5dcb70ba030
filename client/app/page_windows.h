#pragma once
// The page windows of the factory: the windows in which the student works, each covering the
// main window's rectangle or the page rectangle (FrameState::PageRect), made by FrameMakers from
// what the page request carries. The request is taken by value, as the page controller passes
// it. The classroom's lesson services are a seam filled by the classroom feature (ListenClassSteps,
// the run's record in the application context, which the factory hands the classroom's opener;
// the answer sheet's notices get the homework module's steps likewise). Callers outside
// this folder reach the openers through the WindowOpeners they are handed
// (client/core/window_openers_front.h).
//
// The voice-test windows of the Shenzhen, Yunnan, HYT and UT looks are registered by the common
// dialogs (client/dialogs); the exam player's own for version "1" (CExamineVoiceTestWnd,
// window class "ExamineVoiceTestWnd") by the start-up with the exam feature's frames.
#include <functional>
#include <string>
#include <vector>

#include "client/core/classroom_pages.h"
#include "client/core/main_wnd_records.h"
#include "platform/mfc/cstring.h"

namespace DuiLib {
class CWindowWnd;
}
class ProgramConfigRecord;
struct HomeworkSteps;

// The classroom's lesson services, filled at start-up from its progress record.
struct ListenClassSteps {
  std::function<void(const CString& lessonId)> setCurrentLesson;
  std::function<void()> getCompleteRate;
  std::function<void(const CString& lessonId)> startLessonJob;
  std::function<bool(const CString& pageId, const CString& lessonId)> isPageComplete;  // empty: false
};

namespace PageWindows {
// The two mock-exam flags of the item windows: (mode 4 or 5) and (mode 5).
std::pair<bool, bool> MockExamFlags(int mode);

// The windows placed on the main window's rectangle (or owned by it) are handed its handle.
DuiLib::CWindowWnd* OpenPracticeList(const CString& text, HWND main);
DuiLib::CWindowWnd* OpenTextList(const CString& text, HWND main);
DuiLib::CWindowWnd* OpenPracticeItem(MainWndMsgParam request, HWND main);
DuiLib::CWindowWnd* OpenSpecialItem(const CString& paper, const CString& text, HWND main);
DuiLib::CWindowWnd* OpenListenList(const CString& text1, const CString& text2, HWND main);
DuiLib::CWindowWnd* OpenListenItem(MainWndMsgParam request, HWND main);
// The exam and voice-test windows are placed and chosen by the configuration's exam
// simulation version.
DuiLib::CWindowWnd* OpenExamineItem(MainWndMsgParam request, int examKind, bool resume,
                                    const ProgramConfigRecord& config, HWND main);
DuiLib::CWindowWnd* OpenVoiceTest(const CString& text1, const CString& text2, const CString& text3,
                                  const CString& text4, const ProgramConfigRecord& config, HWND main);
DuiLib::CWindowWnd* OpenFollowList(const CString& text1, const CString& text2);
DuiLib::CWindowWnd* OpenFollowStudy(MainWndMsgParam request);
DuiLib::CWindowWnd* OpenFollowItem(MainWndMsgParam request);
DuiLib::CWindowWnd* OpenFollowResult(MainWndMsgParam request, const CString& text, bool flagA, bool flagB);
DuiLib::CWindowWnd* OpenDubPractice(MainWndMsgParam request);
DuiLib::CWindowWnd* OpenDubResult(MainWndMsgParam request);
DuiLib::CWindowWnd* OpenDubList();
DuiLib::CWindowWnd* OpenWordPrac(int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenWordDetail(int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenWordResult(int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenWordList(int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenSymbolLearn(const CString& text1, const CString& text2, HWND main);
DuiLib::CWindowWnd* OpenSymbolItem(const CString& text1, const CString& text2, bool flag);
DuiLib::CWindowWnd* OpenSymbolNavi(MainWndMsgParam request, int kind, HWND main, const HomeworkSteps& steps);
DuiLib::CWindowWnd* OpenClassroom(const CString& lessonId, const ListenClassSteps& steps);
DuiLib::CWindowWnd* OpenStudyPlan();
// The special-training window: visible, titled with the product name, centred on the screen.
DuiLib::CWindowWnd* OpenZxxlDetail(int module);
DuiLib::CWindowWnd* OpenCcPaper(const CString& text);
DuiLib::CWindowWnd* OpenCcPaperPrac(const CString& text);
}  // namespace PageWindows
