#pragma once
// The homework and reading-writing windows of the factory: the essay parameter block, and the
// openers, some of which call the operations of the homework module they are handed
// (HomeworkSteps, client/app/homework_steps.h).
// Callers outside this folder reach the openers through the window openers they are handed
// (client/core/window_openers_front.h).
//
// The reading-writing frames come with the reading-writing feature (client/practice/Write), which
// registers their makers: the home page CWriteHomePageFrame, the part selection
// CWriteSelectFrame, the practice window CWriteItemFrame, the answer view CWriteResultItemFrame,
// the answer sheet CWriteAnswerSheetFrame and the report CWriteReportFrame.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "client/app/homework_steps.h"
#include "client/core/main_wnd_records.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_list.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CWindowWnd;
class CControlUI;
}  // namespace DuiLib

// RWDataStruct and WriteSharedData, the read-write windows' shared record and the run's holder
// of it, come with the read-write helpers (client/practice/Write/write_shared_data_holder.h).

// EssayPracParam, the essay window's parameter block, comes with the window.

// The homework openers of the factory they are handed (frame classes of its registry of frame
// makers).
class CFrameFactory;

namespace HomeworkWindows {
bool NeedsMultiplePractise(const tag_HomeworkItem& h);
// The notices after a practice ask the homework module's steps handed (its average and its
// practice's flag).
void ShowHomeworkFeedback(const CFrameFactory& factory, HWND owner, const CString& homeworkId, int value,
                          const HomeworkSteps& steps);
int ShowHomeworkFail(const CFrameFactory& factory, HWND owner, const CString& homeworkId, const HomeworkSteps& steps);
int ShowHomeworkMultiPractiseTips(const CFrameFactory& factory, HWND owner, const CString& homeworkId);
int ShowCountDown(const CFrameFactory& factory, HWND owner, const CString& homeworkId, CString text, bool skipChecks,
                  int a, int b, DuiLib::CControlUI* anchor);
int ShowLimitTimeTip(const CFrameFactory& factory, HWND owner, const CString& text);
HWND CreateLoadingScoreWnd(const CFrameFactory& factory, HWND owner, const CString& setId, const CString& homeworkId,
                           bool flag);
HWND GetLoadingScoreWnd();
// The reading-writing homework's opening; its preparation runs on a worker behind the openers'
// loading window, which the preparation closes with its answer (the factory hands its own). The
// preparation requests the structure and the information through the steps handed (the worker
// keeps a copy) and publishes the homework in the run's shared read-write record handed (which
// outlives the worker).
int OpenReadWriteHomework(const CString& homeworkId, HWND owner, const WindowOpeners& openers,
                          const HomeworkSteps& steps, WriteSharedData& shared);
void PrepareReadWriteHomework(const CString& homeworkId, const WindowOpeners& openers, const HomeworkSteps& steps,
                              WriteSharedData& shared);
// The openers below place their window on the main window's rectangle (or post to it): they are
// handed its handle. The opening by id ends the homework's use timing through the steps handed;
// the essay window's opener asks them for the essay first.
// The homework page opens over the main window's rectangle, noted as the page rectangle of the
// factory's record.
bool OpenHomeworkById(const CFrameFactory& factory, const CString& homeworkId, bool flag, HWND main,
                      const HomeworkSteps& steps);
DuiLib::CWindowWnd* OpenHomeworkHomePage(const CFrameFactory& factory, const CString& text1, const CString& text2,
                                         bool flag, HWND main);
DuiLib::CWindowWnd* OpenEssayPractice(const CFrameFactory& factory, const CString& essayId, bool flag,
                                      DuiLib::CWindowWnd** window,
                                      const CString& homeworkId, const CString& examId, const CString& module,
                                      HWND main, const HomeworkSteps& steps);
DuiLib::CWindowWnd* OpenEssayPage(const CFrameFactory& factory, const CString& essayId, bool flag,
                                  const CString& homeworkId, const CString& examId, const CString& module, HWND main,
                                  const HomeworkSteps& steps);
DuiLib::CWindowWnd* OpenEssayForExam(const CFrameFactory& factory, const CString& examId, const CString& essayId,
                                     bool flag, const CString& title, HWND main);
DuiLib::CWindowWnd* OpenWriteHomePage(const CFrameFactory& factory, HWND main);
DuiLib::CWindowWnd* OpenWriteItem(const CFrameFactory& factory, int kind, HWND main);
DuiLib::CWindowWnd* OpenWriteNavi(const CFrameFactory& factory, int kind, HWND main);
DuiLib::CWindowWnd* OpenWriteSelect(const CFrameFactory& factory, MainWndMsgParam request,
                                    HWND main);  // hands over text 9
}  // namespace HomeworkWindows
