#pragma once
// The page windows of the factory they are handed: the windows in which the student works, each
// covering the main window's rectangle or the page rectangle (the run's main window record's, which
// the factory reads: CFrameFactory::PageRect), made from the
// factory's registry of frame makers from what the page request carries. The request is taken by
// value, as the page controller passes it. The classroom's lesson services are a seam filled by
// the classroom feature (ListenClassSteps, the run's record in the application context, which the
// factory hands the classroom's opener;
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

class CFrameFactory;

namespace PageWindows {
// The two mock-exam flags of the item windows: (mode 4 or 5) and (mode 5).
std::pair<bool, bool> MockExamFlags(int mode);

// The windows placed on the main window's rectangle (or owned by it) are handed its handle.
DuiLib::CWindowWnd* OpenPracticeList(const CFrameFactory& factory, const CString& text, HWND main);
DuiLib::CWindowWnd* OpenTextList(const CFrameFactory& factory, const CString& text, HWND main);
DuiLib::CWindowWnd* OpenPracticeItem(const CFrameFactory& factory, MainWndMsgParam request, HWND main);
DuiLib::CWindowWnd* OpenSpecialItem(const CFrameFactory& factory, const CString& paper, const CString& text, HWND main);
DuiLib::CWindowWnd* OpenListenList(const CFrameFactory& factory, const CString& text1, const CString& text2, HWND main);
DuiLib::CWindowWnd* OpenListenItem(const CFrameFactory& factory, MainWndMsgParam request, HWND main);
// The exam and voice-test windows are placed and chosen by the configuration's exam
// simulation version.
DuiLib::CWindowWnd* OpenExamineItem(const CFrameFactory& factory, MainWndMsgParam request, int examKind, bool resume,
                                    const ProgramConfigRecord& config, HWND main);
DuiLib::CWindowWnd* OpenVoiceTest(const CFrameFactory& factory, const CString& text1, const CString& text2,
                                  const CString& text3,
                                  const CString& text4, const ProgramConfigRecord& config, HWND main);
DuiLib::CWindowWnd* OpenFollowList(const CFrameFactory& factory, const CString& text1, const CString& text2);
DuiLib::CWindowWnd* OpenFollowStudy(const CFrameFactory& factory, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenFollowItem(const CFrameFactory& factory, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenFollowResult(const CFrameFactory& factory, MainWndMsgParam request, const CString& text,
                                     bool flagA, bool flagB);
DuiLib::CWindowWnd* OpenDubPractice(const CFrameFactory& factory, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenDubResult(const CFrameFactory& factory, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenDubList(const CFrameFactory& factory);
DuiLib::CWindowWnd* OpenWordPrac(const CFrameFactory& factory, int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenWordDetail(const CFrameFactory& factory, int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenWordResult(const CFrameFactory& factory, int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenWordList(const CFrameFactory& factory, int first, MainWndMsgParam request);
DuiLib::CWindowWnd* OpenSymbolLearn(const CFrameFactory& factory, const CString& text1, const CString& text2,
                                    HWND main);
DuiLib::CWindowWnd* OpenSymbolItem(const CFrameFactory& factory, const CString& text1, const CString& text2, bool flag);
DuiLib::CWindowWnd* OpenSymbolNavi(const CFrameFactory& factory, MainWndMsgParam request, int kind, HWND main,
                                   const HomeworkSteps& steps);
DuiLib::CWindowWnd* OpenClassroom(const CFrameFactory& factory, const CString& lessonId, const ListenClassSteps& steps);
DuiLib::CWindowWnd* OpenStudyPlan(const CFrameFactory& factory);
// The special-training window: visible, titled with the product name, centred on the screen.
DuiLib::CWindowWnd* OpenZxxlDetail(const CFrameFactory& factory, int module);
DuiLib::CWindowWnd* OpenCcPaper(const CFrameFactory& factory, const CString& text);
DuiLib::CWindowWnd* OpenCcPaperPrac(const CFrameFactory& factory, const CString& text);
}  // namespace PageWindows
