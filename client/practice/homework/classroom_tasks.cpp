// The lesson window's speaking tasks: "classRecord" starts a recording of the selected page's task
// (with the stream or cloud scoring on the online route), "classStopRecord" covers the window with
// the shield and the loading window and ends the scoring on a job, timer 1057 moves a task the
// engine host did not answer to the online route once and ends the wait the second time, and the
// one "resultmark" reply becomes the result page's scripts (CWebResultWnd) or a warning.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/item_text.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/mic_recorder.h"
#include "client/core/program_config.h"
#include "client/core/score_adjust.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/db/parse_paper.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/wnd_controller.h"
#include "client/paper/paper_util.h"
#include "client/practice/homework/blackboard_frame.h"
#include "client/practice/homework/class_task_list.h"
#include "client/practice/homework/classroom_main_frame.h"
#include "client/practice/homework/web_result_wnd.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/stream_listener.h"
#include "client/ui/item_cursor.h"
#include "livegrade/livegrade.h"
#include "platform/win/copydata.h"

namespace {

constexpr char kBreakTab[] = "<br><tab>";
// Four characters of "<br>" and five of "<tab>", without the terminating null. WordArguments
// compares and erases by this count, so it has to change together with the text above.
constexpr int kBreakTabLength = 9;

// 1: "RidiruVI"; the engine route 2 asks for "EnginePEXA".
CString EngineLabel(const JobServices::Scores& scores) { return scores.EngineRoute() == 2 ? "EnginePEXA" : "RidiruVI"; }

// Milliseconds for timer 1057. A configured value of 0 or less counts as not set and gives 120000,
// two minutes. StartRecord and the first run of OnScoreTimer both use it, so a task moved online
// gets a full wait of its own.
int ScoreWaitMs(const JobServices::Scores& scores) {
  const int wait = scores.WaitTimes().read_chapter;
  return wait > 0 ? wait : 120000;
}

// A backslash starts an escape inside a script string, so paths go to the page with forward
// slashes, which Windows file paths accept as well.
CString Slashed(CString path) {
  path.Replace("\\", "/");
  return path;
}

// "%.0lf" of score × 20: the page shows 0-100, the engine scores 0-5.
std::string Percent(double score) {
  // A score of 4.2 becomes "84"; 3.47 gives 69.4 and becomes "69".
  char text[64];
  std::snprintf(text, sizeof text, "%.0lf", score * 20);
  return text;
}

// The reference content: the whole file without a leading byte-order mark; empty when missing.
CString ReadContent(const CString& dataFolder, const CString& lesson, const CString& pprName) {
  CString base = pprName;
  // Only a ".ppr" ending in lower case is cut: "a_1.ppr" leads to "a_1.txt", while a name without
  // that ending is used whole.
  if (base.GetLength() >= 4 && base.Right(4) == ".ppr") base = base.Left(base.GetLength() - 4);
  CString path;
  path.Format("%s%s\\Score_Content\\%s.txt", dataFolder.GetString(), lesson.GetString(), base.GetString());
  if (!LocalFiles::FileExists(path)) return CString();
  std::string text = LocalFiles::ReadFileText(path).str();
  // The length limit lets a text shorter than three bytes compare as unequal instead of failing,
  // so an empty file stays empty.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return CString(text.c_str());
}

}  // namespace

// Builds the argument list for the page's showEssay_2 from word entries: 0x02 separates the
// entries and 0x01 the word from its score. Line break and tab marks glued to a word become
// arguments of their own, before or after it, so the page receives them in reading order. With no
// usable entry the result is empty, and JudgeResult then leaves the script out.
CString CClassroomMainFrame::WordArguments(const CString& merged) {
  CString args;
  for (const CString& entry : CStringUtil::SplitByChar(merged, '\x02')) {
    const std::vector<CString> fields = CStringUtil::SplitByChar(entry, '\x01');
    if (fields.size() < 2) continue;
    std::string word = fields[0].GetString();
    const double score = std::atof(fields[1].GetString());
    bool after = false;
    // For "<br><tab>Hello" with score 4.5 the arguments are "<br>", "<tab>" and then the word's
    // own, which carries "Hello" and "90". The mark has to be removed before the dictionary
    // lookup, which would otherwise search for it as part of the word.
    if (word.compare(0, kBreakTabLength, kBreakTab) == 0) {
      CWndController::AppendJsStringArg(args, "<br>");
      CWndController::AppendJsStringArg(args, "<tab>");
      word.erase(0, kBreakTabLength);
    } else if (word.size() >= static_cast<std::size_t>(kBreakTabLength) &&
               word.compare(word.size() - kBreakTabLength, kBreakTabLength, kBreakTab) == 0) {
      word.erase(word.size() - kBreakTabLength);
      after = true;
    }
    // The trimmed lower-case form serves only the lookup; the page gets the word as it was
    // written.
    CString core = CStringUtil::TrimToWordCore(CString(word.c_str()));
    core.MakeLower();
    // A fresh row for each entry keeps one word's spelling and audio from showing up at the next.
    // The lookup's result is not tested, so a word is listed whether or not it was found.
    WordDictRow dict;
    CWordDictTable::GetWordInfo(core, dict);
    char percent[64];
    std::snprintf(percent, sizeof percent, "%.0f", score * 20);
    // The word's fields are joined first and then appended as one string, so a word takes a single
    // argument of the page's function, just as a break or a tab does.
    CWndController::AppendJsStringArg(args, CWndController::JoinJsArguments(CString(word.c_str()), dict.Spell_EN,
                                                                          dict.Spell_US, dict.AudioUrl_EN,
                                                                          dict.AudioUrl_US, percent, "100", dict.Trans));
    if (after) {
      CWndController::AppendJsStringArg(args, "<br>");
      CWndController::AppendJsStringArg(args, "<tab>");
    }
  }
  return args;
}

namespace {

// The text is passed as a value for %s and not as part of the format, so a percent sign in it is
// kept as it is.
std::string Call(const char* format, const std::string& a) {
  CString s;
  s.Format(format, a.c_str());
  return s.GetString();
}

std::string Call(const char* format, const std::string& a, const std::string& b) {
  CString s;
  s.Format(format, a.c_str(), b.c_str());
  return s.GetString();
}

}  // namespace

// Empty without a window; a title longer than 511 characters is cut to fit the buffer with its
// terminating null.
CString CClassroomMainFrame::WindowTitle() const {
  char title[512] = {};
  if (m_hWnd != nullptr) ::GetWindowText(m_hWnd, title, static_cast<int>(sizeof title));
  return CString(title);
}

// Prepares the task in a local object and publishes it in m_task only when page, ppr name,
// category and names have passed. On the online route the stream is started next, then the
// recorder and last the wait timer, so the wait covers the speaking time as well as the scoring.
void CClassroomMainFrame::StartRecord(const CString& htmlId) {
  // A new task replaces the current one; one that records nothing leaves none to score.
  m_task.reset();
  auto current = std::make_shared<ClassSpeakingTask>();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Without a list or a selected page there is nothing to look the html id up in, and m_task stays
  // empty.
  std::shared_ptr<ClassPageNode> page = m_list != nullptr ? FindPage(ItemIdAt(m_list->GetCurSel())) : nullptr;
  if (!page) return;
  CString pprName;
  CString category;
  ClassTaskList::Find(page->tasks, htmlId, pprName, category);
  if (pprName.IsEmpty() || category.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "ppr/category info is empty");
    return;
  }
  // The html id names the recording and the ppr name the reference file and the ppr path.
  if (!CParsePaper::IsPlainName(htmlId) || !CParsePaper::IsPlainName(pprName)) {
    VEK_LOG(LOG_ERROR, "speaking task %s: not a plain name, nothing recorded", htmlId.GetString());
    return;
  }
  ClassSpeakingTask& t = *current;
  t.htmlId = htmlId;
  t.pprName = pprName;
  t.task.category = category;
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. The fixed widths write month
  // 3 as "03", so names of one html id sort by time; two starts within the same second give the
  // same name.
  t.task.recordFile.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d.wav", htmlId.GetString(), local.tm_year + 1900,
                           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  t.task.wavPath.Format("%s%s\\record\\%s", AppPaths::GetAppDirectory().GetString(), "\\userdata",
                        t.task.recordFile.GetString());
  t.task.pprPath.Format("%s\\%s\\ppr\\%s", ProgramConfigRecord::DataFolder(m_services.requests.config).GetString(),
                        m_lesson.GetString(), pprName.GetString());
  // Read when recording starts and kept in the task, so the result is later shown against the
  // content as it was at this moment.
  t.content = ReadContent(ProgramConfigRecord::DataFolder(m_services.requests.config), m_lesson, pprName);
  t.task.id = EngineUtil::MakeTaskId("SCORE", -1);
  // From here OnClassStopRecord finds a task. The reference t still points into the same object,
  // so the engine type and resource id set below reach m_task too.
  m_task = current;

  if (m_services.scores.StreamScoreOn()) {
    // A stream still busy with an earlier task is suspended before the new one starts.
    if (m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
    // "<lesson>_<entity>_<order>.ppr" → "<entity>_<order>".
    CString entityKey = pprName.Left(pprName.GetLength() - (pprName.Right(4) == ".ppr" ? 4 : 0));
    entityKey.Replace((m_lesson + "_").GetString(), "");
    t.task.engineType = "RidiruVI";
    const CString params = m_services.requests.ScorePattern(ResourceRows::Of(m_services).GetCurrentUserInfo().ResID);
    VEK_LOG(LOG_DEBUG, "Send task to engine(online stream)[%s], mode=%s", "RidiruVI", params.GetString());
    const CString region = EngineUtil::GetEngineRegion("RidiruVI", m_services.scores);
    if (m_services.scores.StreamEngineOn()) {
      auto listener = std::make_shared<CEngineStreamListenerImpl>(m_hWnd, m_lesson, t.task, m_services.scores);
      // The member keeps a reference of its own to the listener, next to the one handed to the
      // stream.
      m_streamListener = listener;
      lgr::StartStreamScore(category.GetString(), t.task.pprPath.GetString(), region.GetString(),
                            m_lesson.GetString(), entityKey.GetString(), params.GetString(), listener);
    } else {
      // The cloud stream addresses the task by a resource id, where the engine stream above takes
      // the ppr path and the entity key. Without a cloud object nothing is streamed, but the
      // recording and the timer still start.
      t.task.resourceId = CTblOpr::getPprResId(m_lesson, entityKey, m_services.scores.Version());
      if (m_services.scores.cloud != nullptr) {
        m_services.scores.cloud->FileTaskContext(t.task.id, t.task.spareText);
        m_services.scores.cloud->StartStreamTask(m_hWnd, t.task.resourceId, category, t.task.id, t.task.wavPath,
                                                 region);
      }
    }
  }
  // Created at the first task and reused afterwards; jobs share ownership of it through their own
  // pointer.
  if (!m_recorder) m_recorder = std::make_shared<CMicRecorder>();
  m_recorder->StartRecord(t.task.wavPath, EngineUtil::StreamAudioCallback(m_services.scores));
  ::SetTimer(m_hWnd, kScoreTimer, static_cast<UINT>(ScoreWaitMs(m_services.scores)), nullptr);
}

// Returns false, and leaves the recording running, when no audio name came, no task is current or
// the name is not plain. True means that StopRecord was called, not that a score will follow.
bool CClassroomMainFrame::OnClassStopRecord(const CString& audioName) {
  if (audioName.IsEmpty() || !m_task) return false;
  // JudgeResult later puts this name into the path of the reference audio, so one that is not
  // plain is refused here.
  if (!CParsePaper::IsPlainName(audioName)) {
    VEK_LOG(LOG_ERROR, "speaking task %s: the audio %s is not a plain name, not scored", m_task->htmlId.GetString(),
            audioName.GetString());
    return false;
  }
  m_task->audioName = audioName;
  StopRecord();
  return true;
}

// Covers the window first and then leaves stopping and scoring to a job, so the user cannot work
// in the lesson while the result is pending. Returns -1 without a task, otherwise 0, even when no
// shield could be created.
int CClassroomMainFrame::StopRecord() {
  if (!m_task) return -1;
  DuiLib::CWindowWnd* shield = m_openers.CreateBoardFrame(m_hWnd);
  m_shield = shield != nullptr ? shield->GetHWND() : nullptr;
  if (m_shield != nullptr) {
    ::ShowWindow(m_shield, SW_SHOW);
    ::SetForegroundWindow(m_shield);
  }
  // The job works on its own copy: a new "classRecord" may replace the current task meanwhile.
  auto task = std::make_shared<const ClassSpeakingTask>(*m_task);
  std::shared_ptr<CMicRecorder> recorder = m_recorder;
  const HWND window = m_hWnd;
  const HWND shieldWindow = m_shield;
  const CString lesson = m_lesson;
  const WindowOpeners openers = m_openers;
  const JobServices::Scores scores = m_services.scores;
  // The job captures copies and shared pointers but not the frame itself, so it does not touch
  // members that the UI thread may change. The recorder has to stop before the scoring call, which
  // may hand the finished wav file to an engine.
  RunScoringJob("ClassStopRecord", [recorder, window, lesson, task, shieldWindow, openers, scores] {
    if (recorder) recorder->StopRecord();
    StopRecordAndScore(window, lesson, task, shieldWindow, openers, scores);
  });
  // Without a shield the loading window is placed over the lesson window itself.
  m_openers.ShowLoading(m_shield != nullptr ? m_shield : m_hWnd, 0, 0);
  return 0;
}

// Chooses the scoring route: the cloud stream is finished, a busy engine stream is stopped, an
// engine stream that is not busy falls back to scoring the wav file, and off the online route the
// task text goes to the engine host's window. It works from its arguments alone, because
// StopRecord runs it on a job and OnScoreTimer directly. Results arrive separately and not as a
// return value.
void CClassroomMainFrame::StopRecordAndScore(HWND window, const CString& lesson,
                                             const std::shared_ptr<const ClassSpeakingTask>& task, HWND shield,
                                             const WindowOpeners& openers,
                                             const JobServices::Scores& scores) {
  if (!task) return;
  const CString label = EngineLabel(scores);
  const TaskResource& t = task->task;
  if (scores.StreamScoreOn()) {
    if (!scores.StreamEngineOn()) {
      if (scores.cloud != nullptr) scores.cloud->FinishStreamTask();
      return;
    }
    if (lgr::IsStreamScoreBusy()) {
      lgr::StopStreamScore();  // the listener answers
      return;
    }
    // The stream ended before the recording did: the wav file goes to the online file scoring.
    TaskResource file;
    // Fails when the ppr name does not split into its three parts. No request is sent then, so the
    // loading window and the shield have to be taken down here.
    if (!FileScoringTask(*task, label, scores, file)) {
      // This may run on a job's thread, so the window work is posted to the thread of the lesson
      // window.
      CMessageWindow::Post(window, [window, shield, openers] {
        openers.CloseLoading(-1);
        openers.ShowWarning(window, 0, "数据异常", 3000, 0, 100);
        if (shield != nullptr) ::PostMessage(shield, WM_CLOSE, 0, 0);
      });
      return;
    }
    // The flag follows the engine label: 1 for "RidiruVI", 0 for "EnginePEXA".
    const int practice = label == "RidiruVI" ? 1 : 0;
    RunScoringJob("ClassFileScore",
                  [practice, file, window, scores] { FileScoreEngine::ScoreFile(practice, file, window, scores); });
    return;
  }
  HWND engine = EngineUtil::FindEngineWindow();
  char title[512] = {};
  ::GetWindowText(window, title, static_cast<int>(sizeof title));
  if (engine == nullptr) {
    // Timer 1057 moves the task online; a host that runs but does not answer (stopped) gets the
    // task's answer sooner.
    if (scores.hostWatch != nullptr) scores.hostWatch->NotSent("", title, t.category);
    return;
  }
  // The lesson window does not match replies by id: it sends none.
  const CString text = EngineUtil::BuildDomarkText("", title, t.wavPath, t.pprPath, t.category,
                                                   EngineUtil::GetEngineRegion(label, scores));
  EngineUtil::SendTaskText(engine, text, scores.hostWatch);
  scores.NoteTaskSent(static_cast<std::int64_t>(std::time(nullptr)));
  VEK_LOG(LOG_DEBUG, "Send task to engine[%s],  wavefile:%s, pprfile:%s, id:%s ", label.GetString(),
          t.wavPath.GetString(), task->pprName.GetString(), "");
}

// Describes the recording for file scoring, which needs set, entity and order instead of the ppr
// path. The out parameter is written only after the name has split, so on false it keeps its old
// content.
bool CClassroomMainFrame::FileScoringTask(const ClassSpeakingTask& task, const CString& engineLabel,
                                          const JobServices::Scores& scores, TaskResource& out) {
  CString setId;
  CString entityId;
  CString order;
  if (!ClassTaskList::SplitPprName(task.pprName, setId, entityId, order)) return false;
  out = TaskResource{};
  out.id = task.task.id;
  out.wavPath = task.task.wavPath;
  out.category = task.task.category;
  out.region = EngineUtil::GetEngineRegion(engineLabel, scores);
  out.setId = setId;
  out.entityId = entityId;
  // atoi turns the order into a number: "02" gives 2, and text without leading digits gives 0.
  out.order = std::atoi(order.GetString());
  return true;
}

// Runs when a wait ends without a reply. The timer is stopped first because a window timer
// repeats. Off the online route this switches over, waits once more and sends the recording again;
// on the online route, also when the task began there, it gives up and uncovers the window.
void CClassroomMainFrame::OnScoreTimer() {
  ::KillTimer(m_hWnd, kScoreTimer);
  if (!m_services.scores.StreamScoreOn()) {
    // The engine host did not answer: the online routes from now on, for the whole client.
    ::SetTimer(m_hWnd, kScoreTimer, static_cast<UINT>(ScoreWaitMs(m_services.scores)), nullptr);
    m_services.scores.SetStreamScoreOn(true);
    // Comes after the switch, since the timeouts are chosen by the route that is now on.
    EngineUtil::ApplyScoreTimeouts(m_services.scores.StreamScoreOn(), m_services.scores.route);
    if (m_task) {
      // The route is already switched, so this call takes the online branch and does not look for
      // the engine host again.
      StopRecordAndScore(m_hWnd, m_lesson, std::make_shared<const ClassSpeakingTask>(*m_task), m_shield, m_openers,
                                   m_services.scores);
    }
    return;
  }
  // The task stays: only a result releases it.
  m_openers.CloseLoading(0);
  m_openers.ShowWarning(m_shield, 0, "引擎评分超时!", 3000, 0, 100);
  if (m_shield != nullptr) ::PostMessage(m_shield, WM_CLOSE, 0, 0);
  m_shield = nullptr;
}

// Turns a reply into scripts for the result page or into a warning, without touching any window;
// OnCopyData acts on the outcome. Nothing here sets success to true: it keeps its initial value
// unless a branch clears it, so each branch with nothing to show has to clear it.
ClassTaskOutcome CClassroomMainFrame::JudgeResult(const CString& text, const ClassSpeakingTask& task,
                                                  const CString& lesson, const JobServices::Scores& scores) {
  ClassTaskOutcome out;
  ClassTaskList::Reply reply;
  if (!ClassTaskList::ReadReply(text, reply)) {
    out.success = false;
    return out;
  }
  // A reply read: the engine host's task is answered and no longer watched.
  if (reply.task == "resultmark" && scores.hostWatch != nullptr) scores.hostWatch->Answered(reply.id);
  // An error code ends the judging before score and xml are read.
  if (reply.msgcode != 0) {
    VEK_LOG(LOG_ERROR, "ppt_id:%s, taskid: %s, Error:Engine return error code %d, err msg %s", lesson.GetString(),
            reply.id.GetString(), reply.msgcode, reply.msgstr.GetString());
    out.success = false;
    out.warning = reply.msgcode == 28676 ? "请正常朗读!" : reply.msgcode == 28673 ? "声音太小" : "引擎返回错误!";
    // An answer the engine could not judge (its host gone or stopped, busy, no model): what
    // happened, that the recording is kept, and what to do.
    if (IsUnjudgedCode(reply.msgcode)) out.warning = ScoreErrorText(reply.msgcode);
    return out;
  }
  if (reply.task != "resultmark") return out;
  const CString& category = task.task.category;
  const double score =
      AdjustAndRoundScore(scores.AdjustedScore("", "108", category, reply.resultfs), 2, false, 0, 0);
  // The trimmed copy only serves the test for emptiness; the parser below gets the reply's xml
  // unchanged.
  CString xml = reply.resultxml;
  xml.Trim();
  if (xml.IsEmpty()) {
    out.success = false;
    out.warning = "请正常朗读";
    return out;
  }
  ScoreResultDetail detail;
  CPaperUtil::ParseResult("", reply.resultxml, category, detail, "", u"", scores.adjustWordScores);
  const CString recording = Slashed(task.task.wavPath);
  // A word reading takes this branch even without word scores. It then shows the dimension scores
  // and the recording, and only the word list is missing.
  if (!detail.wordScores.IsEmpty() || category == "read_word") {
    const int rateScale = ResourceRows::Of(scores.requests).GetCurrentUserInfo().rate_scale;
    double integrity = AdjustAndRoundScore(detail.integrityScore, 2, true, 0, rateScale);
    double fluency = AdjustAndRoundScore(detail.fluencyScore, 2, true, 0, rateScale);
    double accuracy = AdjustAndRoundScore(detail.accuracyScore, 2, true, 0, rateScale);
    const double standard = AdjustAndRoundScore(detail.standardScore, 2, true, 0, rateScale);
    // Has to run before the values are formatted. It receives the raw and the adjusted total with
    // three of the dimensions; the standard score is not among them.
    ScoreAdjust::AdjustDimensionScore(ProgramConfigRecord::ClientSettings(scores.requests.config).mutil_dimension_adjust,
                                      reply.resultfs, score, integrity, fluency, accuracy);
    CString data;
    // The page expects total, integrity, accuracy, fluency and standard in this order. Accuracy
    // comes before fluency here but after it in the call above, so a swap would show plausible but
    // wrong numbers.
    data.Format("setData('%s','%s', '%s', '%s', '%s')", Percent(score).c_str(), Percent(integrity).c_str(),
                Percent(accuracy).c_str(), Percent(fluency).c_str(), Percent(standard).c_str());
    out.scripts.push_back(data.GetString());
    int paragraphs = 0;
    // Combines the word scores with the reference content into the separated entries that
    // WordArguments splits again. The paragraph count is required by the call and not used
    // afterwards.
    const CString args = WordArguments(ItemText::ConvertRoleText(detail.wordScores, task.content, paragraphs));
    if (!args.IsEmpty()) out.scripts.push_back(Call("showEssay_2(%s)", args.GetString()));
    CString audio;
    audio.Format("%s%s\\html\\pc-class\\audio\\%s", ProgramConfigRecord::DataFolder(scores.requests.config).GetString(),
                 lesson.GetString(), task.audioName.GetString());
    out.scripts.push_back(
        Call("setResultRecord(%s,%s)", ScriptStringLiteral(recording), ScriptStringLiteral(Slashed(audio))));
    return out;
  }
  // These categories have no word list to show: the page gets the total, zeros for the four
  // dimensions, and the answer and sample audio named in the reference content.
  if (category == "simple_expression" || category == "topic") {
    ClassTaskList::Content content;
    // Without readable reference content there is no answer to show, so the outcome is a warning
    // although a score exists.
    if (!ClassTaskList::ReadContent(task.content, content)) {
      out.success = false;
      out.warning = "请正常朗读";
      return out;
    }
    CString audio;
    audio.Format("%s\\%s\\material\\%s", ProgramConfigRecord::DataFolder(scores.requests.config).GetString(),
                 lesson.GetString(), content.audio.GetString());
    out.scripts.push_back(Call("setData('%s','0', '0', '0', '0')", Percent(score)));
    out.scripts.push_back(Call("setAnswerPart(%s)", ScriptStringLiteral(content.choice)));
    out.scripts.push_back(
        Call("setRecordPart(%s,%s)", ScriptStringLiteral(content.content), ScriptStringLiteral(Slashed(audio))));
    out.scripts.push_back(Call("setResultRecord(%s,'')", ScriptStringLiteral(recording)));
    return out;
  }
  // Other categories without word scores have no result page here.
  out.success = false;
  out.warning = "请正常朗读";
  return out;
}

// Ends the wait for a task, shows the result or the warning over the shield, and closes the shield
// last. A null pointer is judged as an empty text.
void CClassroomMainFrame::OnCopyData(const COPYDATASTRUCT* data) {
  ::KillTimer(m_hWnd, kScoreTimer);
  const CString text(data != nullptr ? win::CopyDataText(data).c_str() : "");
  const ClassTaskOutcome outcome =
      JudgeResult(text, m_task ? *m_task : ClassSpeakingTask{}, m_lesson, m_services.scores);
  // Released only after JudgeResult has used it, and before a window opens, so that a recording
  // started meanwhile is not dropped afterwards.
  m_task.reset();
  m_openers.CloseLoading(0);
  // The modal result window below runs its own message loop, in which a new task may set m_shield
  // again. The local copy makes sure that the shield closed at the end is the one of this reply.
  const HWND shield = m_shield;
  m_shield = nullptr;
  if (outcome.success) {
    auto* result = new CWebResultWnd(outcome.scripts, ProgramConfigRecord::DataFolder(m_services.requests.config));
    if (result->Create(shield, CWebResultWnd::Title().c_str(),
Blackboard::kPopupStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, CW_USEDEFAULT) != nullptr) {
      result->CenterWindow();
      result->ShowModal();
    } else {
      delete result;
    }
  } else {
    m_openers.ShowWarning(shield, 0, outcome.warning, 3000, 0, 100);
  }
  if (shield != nullptr) ::PostMessage(shield, WM_CLOSE, 0, 0);
}
