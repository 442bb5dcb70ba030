/*
 * Gives the word windows their common handling of score replies, system commands and window
 * lookup. ReadScoreReply matches an engine reply to the handler's current task, stops the result
 * timer, writes the points into that task and saves the result XML under the recording's name.
 * SysCommand puts the caller's close action in place of the default one and keeps the maximise and
 * restore buttons in step with the window. FrameOf gets from a window handle to its frame object
 * after checking the class name.
 */
#include "client/practice/Word/word_window_util.h"

#include <cstdlib>
#include <string>

#include "client/core/app_paths.h"
#include "client/core/file_util.h"
#include "client/core/log.h"
#include "client/practice/Word/word_handler.h"
#include "client/scoring/score_error_text.h"
#include "client/ui/item_cursor.h"
#include "platform/dui/dui.h"
#include "platform/win/copydata.h"

namespace {

// A recording's file name that can stand in a path: no separators, no "..", not empty.
bool IsPlainName(const CString& name) {
  const std::string text = name.GetString();
  return !text.empty() && text.find_first_of("/\\:") == std::string::npos && text.find("..") == std::string::npos;
}

}  // namespace

namespace WordWindow {

CString IdText(int id) {
  CString text;
  text.Format("%d", id);
  return text;
}

int UserDataNumber(DuiLib::CControlUI* control) {
  // A missing control and user data without a leading number both give 0, so callers cannot tell
  // these from a stored 0.
  return control != nullptr ? std::atoi(control->GetUserData().c_str()) : 0;
}

DuiLib::COptionUI* AsOption(DuiLib::CControlUI* control) {
  return control != nullptr ? static_cast<DuiLib::COptionUI*>(control->GetInterface("Option")) : nullptr;
}

bool IsRefusedReply(const EngineScoreMessage& message) {
  // 28682 and 28684 carry no score; nor does an answer the engine could not judge (its host
  // ended or was stopped with the task, busy, no model), whose recording is kept.
  return message.msgcode == 28682 || message.msgcode == 28684 || IsUnjudgedCode(message.msgcode);
}

// True means the reply belongs to the current task, not that it was scored: a refused reply also
// returns true and leaves the task's score fields untouched. The task is handed out even when the
// result is false.
bool ReadScoreReply(HWND owner, const CWordBaseHandler& handler, const JobServices::Scores& scores, LPARAM lParam,
                    EngineScoreMessage& message, std::shared_ptr<TaskResource>& task) {
  const std::string text = win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
  const bool parsed = WordUtil::ReadScoreMessage(text, message, scores.hostWatch);
  task = handler.GetCurrentTask();
  // A late reply for an earlier task has another id and is dropped before the timer is touched, so
  // the wait for the current answer goes on.
  if (!parsed || !task || task->id.IsEmpty() || task->id != message.id) {
    VEK_LOG(LOG_ERROR, "Fail to find task, taskid:%s", message.id.GetString());
    return false;
  }
  ::KillTimer(owner, CWordBaseHandler::kResultTimer);
  if (IsRefusedReply(message)) return true;
  double score = 0;
  // Any other kind of reply keeps the score at 0 but still marks the task as scored.
  if (message.task == "resultmark") {
    score = scores.AdjustedScore("", "127", task->category, message.resultfs);
    score = AdjustAndRoundScore(score, 2, false, 0, 0);
  }
  task->scored = true;
  // An adjusted score of 4.2 becomes 84 points, the scale on which StarCount gives a star per 20.
  task->point = AdjustAndRoundScore(score * 20, 2, false, 0, 0);
  const CString file = task->recordFile;
  // The last four characters are cut as the extension, so "a1.wav" is saved as "a1.xml". The name
  // becomes part of a path and must therefore be plain; a refused name loses only the XML, as the
  // points are already set.
  if (file.GetLength() > 4 && IsPlainName(file)) {
    CString path;
    path.Format("%s\\userdata\\xml\\%s.xml", AppPaths::GetAppDirectory().GetString(),
                file.Left(file.GetLength() - 4).GetString());
    CFileUtil::SaveResultXml(path, message.resultxml);
  } else if (file.GetLength() > 4) {
    VEK_LOG(LOG_WARNING, "recording name refused for the result file: %s", file.GetString());
  }
  return true;
}

LRESULT SysCommand(HWND window, WPARAM command, const std::function<LRESULT()>& defaultProc,
                   const std::function<void()>& close, DuiLib::CControlUI* maxBtn, DuiLib::CControlUI* restoreBtn) {
  if (command == win::SC_CLOSE) {
    close();
    return 0;
  }
  const bool wasZoomed = ::IsZoomed(window) != FALSE;
  const LRESULT result = defaultProc();
  const bool zoomed = ::IsWindow(window) && ::IsZoomed(window) != FALSE;
  // The buttons change only when the command really switched the maximised state, so moving or
  // similar commands leave them alone.
  if (wasZoomed != zoomed) {
    if (maxBtn != nullptr) maxBtn->SetVisible(!zoomed);
    if (restoreBtn != nullptr) restoreBtn->SetVisible(zoomed);
  }
  return result;
}

DuiLib::CWindowWnd* FrameOf(HWND window, const char* windowClass) {
  if (window == nullptr || !::IsWindow(window)) return nullptr;
  char name[128] = {};
  ::GetClassName(window, name, sizeof(name));
  // The class must match before the cast: the user data is read as a CWindowWnd pointer, which
  // holds only for windows of the expected class.
  if (std::string(name) != windowClass) return nullptr;
  return reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtr(window, GWLP_USERDATA));
}

}  // namespace WordWindow
