/*
 * Sets up the simulated test window, routes its messages and winds it down. The opener's ids and
 * resume flag must be set before creation, because InitControls uses them to choose the paper
 * reader, read the paper rows into m_sections and start the step flow. From then on control comes
 * back through timers, clicks and posted messages, which OnTimer, OnClick and HandleCustomMessage
 * pass to the step, display and result methods. The position in the test is m_section, counted
 * from 1, together with the step cursor of that section. Both the close button and the forced exit
 * end in ConfirmExit, which stops timers and recorder and brings the main window back.
 */
#include "client/exam/examine_sim_mode_wnd.h"

#include "client/account/volume_util.h"
#include "client/core/app_paths.h"
#include "client/core/common_frame_thread.h"
#include "client/core/data_folder.h"
#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/paper_root_record.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_download_mgr.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/task_resource.h"
#include "client/server/wrongbook_util.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/control_display.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

using namespace DuiLib;

CExamineSimModeWnd::CExamineSimModeWnd(const JobServices& services, const ProgramConfigRecord& config,
                                       CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers)
    : m_homeworkTime(homeworkTime), m_runState(run),
      m_services(services),
      m_openers(openers),
      m_volume(std::make_unique<CVolumeUtil>()) {
  m_version = config.Get().ExamSimModeVersion;
  // The engine host is asked to answer before the first recording.
  if (!m_services.scores.StreamScoreOn()) EngineUtil::SendHealthCheck(m_services.scores, m_openers.MainWindow());
}

// Work still running is stopped before the data goes: stream scoring is suspended if it is busy,
// an open recording is closed, and then the sections are dropped. The player may be null when
// InitControls has not run, hence the test.
CExamineSimModeWnd::~CExamineSimModeWnd() {
  if (m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
  if (m_recorder.IsRecording()) m_recorder.StopRecord();
  m_sections.clear();
  if (m_player) {
    m_player->Stop();
    m_player->Release();
  }
}

// The version is compared as text, so "1", an empty value and something like "02" all end at the
// default layout.
const char* CExamineSimModeWnd::LayoutFileOf(const CString& version) {
  if (version == "2") return "Layout\\Examine\\ExamineSimMode_UT.xml";
  if (version == "3") return "Layout\\Examine\\ExamineSimMode_HYT.xml";
  if (version == "4") return "Layout\\Examine\\ExamineSimMode_shenzhen.xml";
  if (version == "5") return "Layout\\Examine\\ExamineSimMode_yunnan.xml";
  return "Layout\\Examine\\ExamineSimMode.xml";
}

void CExamineSimModeWnd::RegisterMaker(FrameMakers& makers, const JobServices& services,
                                       const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers) {
  // The maker keeps references to the services, configuration, use-time keeper, run state and
  // openers, so these must outlive the registration. The arguments are read by position: 0 request
  // text, 1 set id, 2 homework id, 3 resume flag. A changed order in the opener would fill the
  // wrong fields.
  makers.Register("CExamineSimModeWnd", [&services, &config, &homeworkTime, &run, &openers](const FrameArgs& args) {
    auto* wnd = new CExamineSimModeWnd(services, config, homeworkTime, run, openers);
    wnd->SetRequestText(args.Get<CString>(0));
    wnd->SetSetId(args.Get<CString>(1));
    wnd->SetHomeworkId(args.Get<CString>(2));
    wnd->SetResume(args.Get<bool>(3));
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

const std::vector<std::string>& CExamineSimModeWnd::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

CString CExamineSimModeWnd::WindowTitle() const { return ProductTexts::Name() + "-模考模式"; }

// Sections are numbered from 1 while the vector starts at 0. With three sections, 1 gives the
// first and 3 the last, and 0 or 4 gives null, so a caller has to test the result.
SimSection* CExamineSimModeWnd::CurrentSection() {
  if (m_section < 1 || m_section > static_cast<int>(m_sections.size())) return nullptr;
  return m_sections[m_section - 1].get();
}

// Gives a default record when there is no current section or it has no steps, so callers need no
// null test.
ItemCtrlInfo CExamineSimModeWnd::CurrentStep() {
  SimSection* s = CurrentSection();
  if (s == nullptr || s->steps.IsEmpty()) return ItemCtrlInfo();
  return s->steps.GetCurrent();
}

void CExamineSimModeWnd::InitWindow() { InitControls(); }

// The order matters: the paths are needed by BuildItemList, the controls and the player by the
// step flow, and the sections by the resume search. OperFlow therefore runs after all of these are
// in place.
void CExamineSimModeWnd::InitControls() {
  m_runState.itemWindowKind.SetKind("Examine");
  m_paperReader = GetPaperDownloadMgr().GetReader(m_setId);
  m_cefContent = Find("CefContent");
  m_statusTxt = Find("StatusTxt");
  m_countDownTxt = Find("CountDownTxt");
  m_started = true;
  m_wait.ClearDone();

  m_player = std::make_unique<CMediaPlayer>();
  {
    // The player's end arrives on its event thread: only a post to the window of our title.
    const CString title = WindowTitle();
    // The title and handle are copied into the callback so that the event thread does not read
    // this object. The handle is the fallback when no window bears the title.
    HWND self = m_hWnd;
    m_player->SetOnEnd([title, self] {
      HWND target = ::FindWindow(nullptr, title.GetString());
      if (target == nullptr) target = self;
      ::PostMessage(target, WM_MEDIA_END, 1, 0);
    });
  }
  m_videoPlayer = Find("VedioPlayer");
  // Video is drawn in the host control's own window, so the player gets that handle once it
  // exists. Without one the player keeps its default output.
  if (auto* host = dynamic_cast<CPlayerWnd*>(m_videoPlayer)) {
    if (host->GetHostHwnd() != nullptr) m_player->SetHwnd(host->GetHostHwnd());
  }

  const std::string v = m_version.GetString();
  // Binds the controls of one layout version. Members belonging to other versions keep their null
  // value, so code that uses them must test for null first.
  auto bind = [this](std::initializer_list<std::pair<CControlUI**, const char*>> list) {
    for (const auto& [slot, name] : list) *slot = Find(name);
  };
  if (v == "2") {
    bind({{&m_recordingBtn, "RecordingBtn"}, {&m_playingBtn, "PlayingBtn"}, {&m_volGreen, "Vol_Green"},
          {&m_countDownDtl, "CountDownDtl"}, {&m_progressLabel, "ProgressLabel"}, {&m_recordIcon2, "RecordIcon2"}});
  } else if (v == "3") {
    bind({{&m_recordingBtn, "RecordingBtn"}, {&m_playingBtn, "PlayingBtn"}, {&m_verCountLayout, "VerCountLayout"},
          {&m_verWaveLayout, "VerWaveLayout"}, {&m_ctrlCountDown, "CtrlCountDown"}, {&m_ctrlWave, "CtrlWave"}});
  } else if (v == "4" || v == "5") {
    bind({{&m_countDownDtl, "CountDownDtl"}, {&m_progressLabel, "ProgressLabel"}, {&m_recordIcon2, "RecordIcon2"},
          {&m_playWave, "PlayWave"}});
  } else {
    bind({{&m_playIcon, "PlayIcon"}, {&m_recordIcon, "RecordIcon"}, {&m_listenText, "ListenText"},
          {&m_recordingText, "RecordingText"}, {&m_titleLab, "TitleLab"}, {&m_playWave, "PlayWave"},
          {&m_progressLabel, "ProgressLabel"}, {&m_countDownDtl, "CountDownDtl"}, {&m_recordIcon2, "RecordIcon2"}});
  }

  m_nextOpr = Find("NextOpr");
  const bool skip = DataFolder::GetTestIniValue("UI", "exam_sim_show_fast") == "1";
  if (m_nextOpr != nullptr) m_nextOpr->SetVisible(skip);

  m_appDir = AppPaths::GetAppDirectory();
  m_paperRoot = PaperRootRecord::FolderOf(m_services.scores.paperRoot,
                                          ProgramConfigRecord::DataFolder(m_services.requests.config));
  m_loadDir = m_appDir + "\\load";
  m_userDataDir = m_appDir + "\\userdata";
  m_defaultPage.Format("%s\\load\\default.html", m_appDir.GetString());
  m_section = 1;
  m_remaining = 0;
  BuildItemList();
  if (m_sections.empty()) {
    ::MessageBox(m_hWnd, "未获取到试题数据", "", MB_OK);
    ConfirmExit(false);
    return;
  }
  m_section = 1;
  if (m_resume) {
    // On resume BuildItemList has asked for rows from the first unanswered section, so the item to
    // continue with is looked for in the first built section. If the id is not positive or not
    // among its steps, a warning is shown and the flow still starts.
    const int itemId = CTblOpr::getNextUnansweredItemID(m_setId, m_services.tables.HomeworkTables());
    if (itemId <= 0 || !m_sections[0]->steps.SeekById(itemId)) {
      VEK_LOG(LOG_ERROR, "Fail to set start point in resume exam");
      m_openers.ShowWarning(m_hWnd, 0, "数据异常, 无法继续练习, 重新开始", 3000, -1, 100);
    }
  }
  OperFlow();
  // Version "1" stays in its window. The others go full screen unless the test setting is exactly
  // "0".
  if (v != "1" && DataFolder::GetTestIniValue("UI", "exam_sim_full_screen") != "0") {
    ControlDisplay::SetFullScreen(m_hWnd);
  }
  ShowUseTime(true);
  auto setSlider = [this](const char* name, int value) {
    if (auto* slider = dynamic_cast<CProgressUI*>(Find(name))) slider->SetValue(value);
  };
  // The sliders start at the current device volumes, and only in the versions listed here. Later
  // moves come back through Notify.
  if (v == "1" || v == "2" || v == "5") setSlider("SpeakerSlider", m_volume->GetSpeakerVolume());
  if (v == "5") setSlider("MicrophoneSlider", m_volume->GetMicVolume());
  WrongbookUtil::CheckMistakeForWindow(m_services.requests, m_hWnd, m_alive, m_setId,
                                       [this](const std::vector<CString>& ids) { m_wrongbookIds = ids; });
}

// Turns the paper's flat rows into sections with their steps. Rows with SecID 7, 7, 9 give two
// sections, TreeChild_1 with two steps and TreeChild_2 with one. An empty result leaves m_sections
// empty, which InitControls reports.
void CExamineSimModeWnd::BuildItemList() {
  m_sections.clear();
  const int firstSec = m_resume ? CTblOpr::getNextUnansweredSecID(m_setId, m_services.tables.HomeworkTables()) : 0;
  std::vector<PaperItemRow> rows;
  CTblOpr::getPaperItems(m_setId, rows, firstSec);
  const StepPaths paths(m_paperRoot, m_setId, m_userDataDir);
  int previousSec = 0;
  for (const PaperItemRow& row : rows) {
    // A section opens where SecID differs from the row before, so the rows of one section must be
    // neighbours: 7, 9, 7 would give three sections. The empty test lets the first row open a
    // section even if its SecID is 0, the starting value of previousSec.
    if (m_sections.empty() || row.SecID != previousSec) {
      auto s = std::make_unique<SimSection>();
      const int n = static_cast<int>(m_sections.size()) + 1;
      s->info.TreeName.Format("%s_%d", "TreeChild", n);
      s->info.Number = n;
      s->info.AnswerPagePath = paths.GetAnswerPagePath(n);
      s->info.SetID = m_setId;
      // The section's record is filled from its first row; later rows of the same section add only
      // a step.
      s->info.ItemPubID = row.ItemPublishID;
      s->info.SectionName = row.SectionName;
      s->info.Category = row.Category;
      s->info.SectionMaxScore = row.FullScore;
      s->info.SectionTotal = 0;
      s->info.PaperID = row.PaperID;
      s->info.SecID = row.SecID;
      s->info.ItemID = row.ItemID;
      s->info.HomeworkID = m_homeworkId;
      m_sections.push_back(std::move(s));
    }
    previousSec = row.SecID;
    m_sections.back()->steps.Append(row.Control);
  }
}

// Slider changes are used up here, and a change from any other kind of control is dropped. The
// remaining notifications go on to the base class.
void CExamineSimModeWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == "valuechanged") {
    auto* slider = dynamic_cast<CProgressUI*>(msg.pSender);
    if (slider == nullptr) return;
    const std::string name = slider->GetName();
    if (name == "SpeakerSlider") m_volume->SetSpeakerVolume(slider->GetValue());
    if (name == "MicrophoneSlider") m_volume->SetMicVolume(slider->GetValue());
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CExamineSimModeWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    CTblOpr::saveLastSelectMode(m_setId, 2, m_homeworkId);
    ConfirmExit(false);
  } else if (name == "NextOpr") {
    // The running step is stopped before the flow moves on, so that two steps do not run at once.
    StopCurrentStep();
    NextOperFlow();
  }
}

// Leaves the test, after a question unless forced or not yet started. It does not destroy the
// window itself: it shows and enables the main window, queues a refresh job for the paper and
// posts WM_RETURN_TO_MAIN.
void CExamineSimModeWnd::ConfirmExit(bool forced) {
  if (m_started && !forced) {
    // The test stands still under the question: the media paused, the count-down stopped, an
    // open recording held (it stays open, and what the microphone takes meanwhile is no part of
    // the answer); a cancel goes on where it stood.
    const bool player = m_player && m_player->IsPlaying();
    if (player) m_player->Pause();
    // Only the timer is stopped; m_counting stays set. After a cancel the timer starts again if
    // the member is still true, since messages handled under the question may have ended the
    // count-down meanwhile.
    const bool counting = m_counting;
    if (counting) ::KillTimer(m_hWnd, kTimerCountDown);
    const bool recording = m_recorder.IsRecording();
    if (recording) m_recorder.Hold(true);
    const int answer = m_openers.ShowConfirm(
        m_hWnd, "{p 10}{g 1}确定退出模拟考试？退出后将保存进度, 下次可继续练习{/g}{/p}", "", "", 0, 0, 0);
    // The window can be destroyed while the question is open, and then no member may be touched
    // any more.
    if (!::IsWindow(m_hWnd)) return;
    // The hold is lifted for both answers: a cancel records on, and a confirmed exit closes the
    // recording below.
    if (recording) m_recorder.Hold(false);
    if (answer != 1) {
      if (player && m_player->IsPaused()) m_player->Resume(2);
      if (counting && m_counting) ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
      return;
    }
  }
  ::KillTimer(m_hWnd, kTimerCountDown);
  m_counting = false;
  ::KillTimer(m_hWnd, kTimerLevel);
  if (m_recorder.IsRecording()) m_recorder.StopRecord();
  HWND main = m_openers.MainWindow();
  if (main != nullptr) {
    ::EnableWindow(main, TRUE);
    ::ShowWindow(main, SW_SHOWNORMAL);
    auto* refresh = new CCommonFrameThread(m_services.accounts, m_runState.mistakesToCorrect);
    refresh->window = main;
    refresh->mainWindow = main;
    refresh->paperId = m_setId;
    // An accepted job belongs to the thread pool. A refused one is still ours and must be deleted
    // here.
    if (!VekGlobal::GetThreadPool().PostRequest(refresh)) {
      VEK_LOG(LOG_ERROR, "pCommonThread PostRequest failed");
      delete refresh;
    }
    ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  }
}

// Exit without a question, reached by WM_EXIT_WITHOUT_ASKING. It stores select mode 3, where the
// close button stores 2.
void CExamineSimModeWnd::OnWaitCancel() {
  CTblOpr::saveLastSelectMode(m_setId, 3, m_homeworkId);
  ConfirmExit(true);
}

// Does nothing for a test without a homework id. A label already in the wanted state returns
// early, leaving the timer as it is.
void CExamineSimModeWnd::ShowUseTime(bool show) {
  if (!IsNonZeroText(m_homeworkId)) return;
  CControlUI* label = Find("UseTime");
  if (label != nullptr && label->IsVisible() == show) return;
  if (label != nullptr) label->SetVisible(show);
  if (show) {
    if (label != nullptr) label->SetText(ItemText::FormatMinSec(m_homeworkTime.GetStartTime()).GetString());
    ::SetTimer(m_hWnd, kTimerUseTime, 1000, nullptr);
  } else {
    ::KillTimer(m_hWnd, kTimerUseTime);
  }
}

// Timer ids not listed here are swallowed too, because bHandled is set before the switch.
LRESULT CExamineSimModeWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  switch (wParam) {
    case kTimerCountDown:
      OnCountDownTick();
      break;
    case kTimerResultWait:
      OnResultWaitTimeout();
      break;
    case kTimerLevel:
      OnLevelTimer();
      break;
    case kTimerUseTime:
      if (CControlUI* label = Find("UseTime")) {
        label->SetText(ItemText::FormatMinSec(m_homeworkTime.GetStartTime()).GetString());
      }
      break;
    default:
      break;
  }
  return 0;
}

LRESULT CExamineSimModeWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  switch (uMsg) {
    case WM_COPYDATA:
      return OnCopyData(wParam, lParam);
    case WM_MEDIA_END:
      OnMediaEnd();
      return 0;
    case WM_MIC_LEVEL:
      OnWaveLevel(wParam);
      return 0;
    case WM_MIC_SAMPLES:
      OnMicLevel(reinterpret_cast<const short*>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_CHOICE_ANSWER:
      OnGetChooseDetail(wParam, lParam);
      return 0;
    case WM_CHOICE_SCORED:
      OnUpdateChsTaskCount();
      return 0;
    case WM_SCORE_AGAIN:
      RetryFailedTasks();
      return 0;
    case WM_SCORE_CONFIRMED:
      ShowResults();
      return 0;
    case WM_EXIT_WITHOUT_ASKING:
      OnWaitCancel();
      return 0;
    default:
      // Hands an unknown message back as not handled, so that processing can go on elsewhere.
      bHandled = FALSE;
      return 0;
  }
}

void CExamineSimModeWnd::LoadPage(const CString& url) {
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_cefContent)) page->LoadUrl(url);
}

void CExamineSimModeWnd::RunPageScript(const CString& script) {
  if (script.IsEmpty()) return;
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_cefContent)) page->ExecuteJavaScript(script.GetString());
}

void CExamineSimModeWnd::ShowCountDownDialog(int seconds) {
  m_openers.ShowCountDown(m_hWnd, CString(), CString(), true, seconds, 2, m_cefContent);
}
