#pragma once
// What the word windows share: reading a scoring route's reply (WM_COPYDATA) for the handler's
// current task, the system commands of a word window with a maximise and a restore button, and
// finding the frame of the window that opened another.
#include <functional>
#include <memory>

#include "client/core/job_services.h"
#include "client/practice/Word/word_data.h"
#include "client/scoring/task_resource.h"
#include "platform/win/window.h"

namespace DuiLib {
class CControlUI;
class COptionUI;
class CWindowWnd;
}
class CWordBaseHandler;

namespace WordWindow {

// The reply of a WM_COPYDATA (lParam) for the handler's current task. False, with the log line
// "Fail to find task, taskid:%s", for a text that is not a reply or whose id is not the current
// task's (an emptied task id matches nothing). Otherwise the owner's timer 1004 is killed and,
// unless "msgcode" is 28682 or 28684 (the engine refused the recording: task left unscored), the
// task gets its point (the "resultmark" engine score adjusted under key "127", x 20, two
// decimals; 0 for another message) and its scored flag, and the result XML is saved as
// "<program>\userdata\xml\<recording name without .wav>.xml" for a plain recording name.
// The total goes through scores.adjustScore (the window's score services).
bool ReadScoreReply(HWND owner, const CWordBaseHandler& handler, const JobServices::Scores& scores, LPARAM lParam,
                    EngineScoreMessage& message, std::shared_ptr<TaskResource>& task);

// True for the engine's refusals that carry no score (28682, 28684) and for an answer the engine
// could not judge (IsUnjudgedCode, client/scoring).
bool IsRefusedReply(const EngineScoreMessage& message);

// WM_SYSCOMMAND of a word window: SC_CLOSE runs close; any other command runs defaultProc and,
// when it changed whether the window is maximised, "MaxBtn" shows exactly while it is not and
// "RestoreBtn" exactly while it is. The result of defaultProc (0 for SC_CLOSE).
LRESULT SysCommand(HWND window, WPARAM command, const std::function<LRESULT()>& defaultProc,
                   const std::function<void()>& close, DuiLib::CControlUI* maxBtn, DuiLib::CControlUI* restoreBtn);

// A material or word id as the controls' user data hold it ("%d"), and back (atoi; 0 without a
// control).
CString IdText(int id);
int UserDataNumber(DuiLib::CControlUI* control);
// The control as an option, or null.
DuiLib::COptionUI* AsOption(DuiLib::CControlUI* control);

// The frame object of a window that still exists and is of the window class named (the frame
// objects of the window kit sit in their windows' user data); null otherwise.
DuiLib::CWindowWnd* FrameOf(HWND window, const char* windowClass);

}  // namespace WordWindow
