#pragma once
// The pieces of the step player that the three step-playing windows share: the exam item window
// and the special training (both on CStepItemFrameWnd) and the simulated test
// (CExamineSimModeWnd): the page of a second-format paper's "view.html" step, the recording that
// a synchronised video carries, opening a step's video with its retries, the wait for the scores
// at the end of a paper, the retry of the tasks left unscored and the word to the loading-score
// window.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/db/practice_item_info.h"
#include "client/exam/result_wait.h"
#include "client/ui/item_cursor.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

class WindowOpeners;

class CMediaPlayer;
class CPaperV2Reader;
struct ScoreReplyState;
struct TaskResource;

// What a page step of a second-format paper shows: the reader's item view and the setData call of
// its data and answers.
struct StepView {
  CString url;
  CString setData;
};
// With fillAnswers the stored fill-in answers go into the data first, when the data asks for them
// ("content_fill_answer_enable").
StepView ReaderStepView(CPaperV2Reader& reader, const ItemCtrlInfo& step, const CString& setId,
                        const CString& homeworkId, bool fillAnswers);

// A step's media file: the material text of the item view of a second-format paper (reader set),
// else the file in the paper's material folder (empty for a name that is not plain).
CString StepMediaPath(CPaperV2Reader* reader, const CString& paperRoot, const CString& setId,
                      const CString& userDataDir, const ItemCtrlInfo& step);

// A video step that plays while the next step records ("file.video" with Synchro "1").
bool IsSynchroVideo(const ItemCtrlInfo& step);
// Where stepping back stops: a page, or a video that is not synchronised.
bool IsBackStop(const ItemCtrlInfo& step);
// A recording step right after a synchronised video: it runs with the video, without a count-down.
bool IsSynchronisedRecording(const ItemCursor& steps, const ItemCtrlInfo& step);

// Opening a step's video: Opened; or, when the player cannot open it (logged), Retrying while the
// attempt is below the third (retry runs retryDelayMs (100 ms unless given) later on the UI thread, skipped once the window is
// gone), else Failed after the warning "视频播放失败".
enum class VideoOpen { Opened, Retrying, Failed };
VideoOpen OpenStepVideo(const WindowOpeners& openers, HWND window, CMediaPlayer& player, const CString& path,
                        int attempt, std::function<void()> retry, unsigned retryDelayMs = 100);

// The end of a paper's steps: the result wait timer (the exam's score wait time of the run's score
// services given) starts and the
// loading-score window opens, told whether every task has its score already. When every
// recording has answered, some failed and every choice is stored, the retry offer (1218, -1)
// reaches the loading-score window a second later and false is returned: the window no longer
// waits. True otherwise.
bool StartResultWait(const WindowOpeners& openers, const JobServices::Scores& scores, HWND window, UINT_PTR timer,
                     const CString& pubNo, const CString& homeworkId, const TaskCounts& counts);

// Sends every unscored task of the sections again as a file task; a task whose reply counted it
// failed lowers voiceFailed (never below 0). send gets the section's number (1-based) and the
// task. The number of tasks sent, or -1 after a message box when a section or a task record is
// missing (the tasks before it have been sent).
int RetryUnscoredTasks(HWND window, const std::vector<PracticeItemInfo*>& sections, int& voiceFailed,
                       const std::function<void(int section, const std::shared_ptr<TaskResource>& task)>& send);

// The reply handler's state of a window's sections and counts (the reject threshold from the
// client settings of the configuration handed; none handed: the default).
ScoreReplyState ReplyStateOf(std::vector<PracticeItemInfo*> sections, const CString& pubNo, const CString& homeworkId,
                             const CString& paperItemId, const CString& paperItemType, const TaskCounts& counts,
                             bool waiting, const ProgramConfigRecord* config);

// The text of a scoring reply (the COPYDATASTRUCT of WM_COPYDATA) up to its first NUL; no value for
// a null record or one without data.
std::optional<CString> CopyDataText(LPARAM lParam);

// Posts 1218 with the result to the loading-score window ("CLoadingScoreWnd") when there is one:
// 0 the results are in, -1 offer the retry.
void PostLoadingScoreResult(LPARAM result);
