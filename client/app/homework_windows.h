#pragma once
// The homework and reading-writing windows of the factory: the essay parameter block, and the operations of the homework module the openers call
// (HomeworkSteps, filled by that module like the job services; an empty slot answers as noted).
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

#include "client/core/main_wnd_records.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_list.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CWindowWnd;
class CControlUI;
}  // namespace DuiLib

struct HomeworkSteps {
  // The service's structure of a homework: 0 on success (empty: 0).
  std::function<int(const CString& homeworkId)> requestStruct;
  // Reloads the homework's information into the record: 0 on success (empty: 0).
  std::function<int(const CString& homeworkId, tag_HomeworkItem& record)> reloadHomeworkInfo;
  // The essay from the service; its answer is not used (empty: nothing asked).
  std::function<void(const CString& essayId)> getEssayInfo;
  // The homework's last score is below its average (empty: Point < AvgPoint of the record).
  std::function<bool(const CString& homeworkId)> isBelowAvgPoint;
  // Ends the homework's use timing (empty: nothing).
  std::function<void(const CString& homeworkId, int a, int b, int c)> setEnd;
  // The current homework practice reports its flag set (empty: false).
  std::function<bool()> practiceStateFlag;
};

class CHomeworkSteps {
 public:
  static HomeworkSteps Current();
  static void Install(const HomeworkSteps& steps);
};

// RWDataStruct and GetUISharedData, the read-write windows' shared data, come with the read-write
// helpers (client/practice/Write/write_shared_data.h).

// EssayPracParam, the essay window's parameter block, comes with the window.

// The homework openers of the factory (frame classes by FrameMakers).
namespace HomeworkWindows {
bool NeedsMultiplePractise(const tag_HomeworkItem& h);
void ShowHomeworkFeedback(HWND owner, const CString& homeworkId, int value);
int ShowHomeworkFail(HWND owner, const CString& homeworkId);
int ShowHomeworkMultiPractiseTips(HWND owner, const CString& homeworkId);
int ShowCountDown(HWND owner, const CString& homeworkId, CString text, bool skipChecks, int a, int b,
                  DuiLib::CControlUI* anchor);
int ShowLimitTimeTip(HWND owner, const CString& text);
HWND CreateLoadingScoreWnd(HWND owner, const CString& setId, const CString& homeworkId, bool flag);
HWND GetLoadingScoreWnd();
// The reading-writing homework's opening; its preparation runs on a worker behind the openers'
// loading window, which the preparation closes with its answer (the factory hands its own).
int OpenReadWriteHomework(const CString& homeworkId, HWND owner, const WindowOpeners& openers);
void PrepareReadWriteHomework(const CString& homeworkId, const WindowOpeners& openers);
// The openers below place their window on the main window's rectangle (or post to it): they are
// handed its handle.
bool OpenHomeworkById(const CString& homeworkId, bool flag, HWND main);
DuiLib::CWindowWnd* OpenHomeworkHomePage(const CString& text1, const CString& text2, bool flag, HWND main);
DuiLib::CWindowWnd* OpenEssayPractice(const CString& essayId, bool flag, DuiLib::CWindowWnd** window,
                                      const CString& homeworkId, const CString& examId, const CString& module,
                                      HWND main);
DuiLib::CWindowWnd* OpenEssayPage(const CString& essayId, bool flag, const CString& homeworkId,
                                  const CString& examId, const CString& module, HWND main);
DuiLib::CWindowWnd* OpenEssayForExam(const CString& examId, const CString& essayId, bool flag,
                                     const CString& title, HWND main);
DuiLib::CWindowWnd* OpenWriteHomePage(HWND main);
DuiLib::CWindowWnd* OpenWriteItem(int kind, HWND main);
DuiLib::CWindowWnd* OpenWriteNavi(int kind, HWND main);
DuiLib::CWindowWnd* OpenWriteSelect(MainWndMsgParam request, HWND main);  // hands over text 9
}  // namespace HomeworkWindows
