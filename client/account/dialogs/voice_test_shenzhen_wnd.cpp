/*
 * Runs a sound check: the sample plays once the window is up, the user can record a clip and hear
 * it, and the sliders set the volumes. Timers hide the main window, animate the playback wave and
 * count the recording down. The end of playback arrives through a static callback, which finds the
 * window by its title and posts kMsgPlayEnded, so the clean-up runs in the window's own message
 * handling. Leaving goes through a confirmation box, and a confirmed exit posts a request to the
 * main window.
 */
#include "client/account/dialogs/voice_test_shenzhen_wnd.h"

#include <cstdio>
#include <cstdlib>

#include "client/account/dialogs/examine_tip_box.h"
#include "client/account/volume_util.h"
#include "client/core/common_util.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/scoring/wavein_recorder.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

CSliderUI* SliderOf(CControlUI* control) {
  return control != nullptr ? static_cast<CSliderUI*>(control->GetInterface("Slider")) : nullptr;
}

// The "if recorded" state enables the button only when a recording exists; a state that is neither
// this nor kOn disables it.
void SetState(CControlUI* button, int value, bool recorded) {
  if (button == nullptr) return;
  button->SetEnabled(value == CExamineVoiceTestShenzhenWnd::kOn ||
                     (value == CExamineVoiceTestShenzhenWnd::kIfRecorded && recorded));
}

CString VoiceTestTitle() { return ProductTexts::PageTitle("-语音测试"); }

}  // namespace

CExamineVoiceTestShenzhenWnd::CExamineVoiceTestShenzhenWnd(const CString& text1, const CString& text2,
                                                           const CString& text3, const CString& text4)
    : m_texts{text1, text2, text3, text4} {}

// With m_volume gone, a late slider message is ignored by Notify. The player exists only if
// InitWindow ran, hence the check.
CExamineVoiceTestShenzhenWnd::~CExamineVoiceTestShenzhenWnd() {
  m_volume.reset();
  if (m_player) {
    m_player->Stop();
    m_player->Release();
  }
  m_recorder.reset();  // stops a recording still running and writes it
}

void CExamineVoiceTestShenzhenWnd::InitWindow() {
  m_player = std::make_unique<CMediaPlayer>();
  m_player->SetEndCallback(&CExamineVoiceTestShenzhenWnd::OnPlayerEnded);
  m_recorder = std::make_shared<CWaveInRecorder>(m_hWnd);
  m_volume = std::make_unique<CVolumeUtil>();
  CSliderUI* mic = SliderOf(m_pm.FindControl("MicrophoneSlider"));
  CSliderUI* speaker = SliderOf(m_pm.FindControl("SpeakerSlider"));
  if (mic != nullptr) mic->SetValue(m_volume->GetMicVolume());
  if (speaker != nullptr) speaker->SetValue(m_volume->GetSpeakerVolume());
  const CString app = CCommonUtil::GetAppDirectory();
  m_recordPath.Format("%s%s\\record\\Test.wav", app.GetString(), "\\userdata");
  m_samplePath.Format("%s%s\\demo.wav", app.GetString(), "\\load");
  // Removes the clip of an earlier run, so that the buttons depending on a recording reflect this
  // session only.
  win::RemoveFile(win::ResolvePath(m_recordPath.str()));
  CPathUtil::CreateDirectories(m_recordPath.Left(m_recordPath.ReverseFind('\\')));
  for (CSliderUI* slider : {mic, speaker}) {
    if (slider != nullptr) slider->SetChangeStep(3);
  }
  SetIdle();
  ::SetTimer(m_hWnd, kTimerHideMain, 500, nullptr);
  // Any value other than "0" leads to full screen.
  if (CCommonUtil::GetTestIniValue("UI", "exam_sim_full_screen") != "0") CCommonUtil::SetFullScreen(m_hWnd);
}

// Looks at the file on disk at each call, so the result follows recordings made in between. For
// the play and record buttons kIfRecorded means "leave as it is"; for the listen and exit buttons
// it means "enabled if the recording exists".
void CExamineVoiceTestShenzhenWnd::SetButtonStates(int play, int record, int listen, int exit) {
  const bool recorded = win::IsRegularFile(win::ResolvePath(m_recordPath.str()));
  if (play != kIfRecorded) SetState(m_pm.FindControl("PlayBtn"), play, recorded);
  if (record != kIfRecorded) SetState(m_pm.FindControl("RecordBtn"), record, recorded);
  SetState(m_pm.FindControl("LisRecordBtn"), listen, recorded);
  SetState(m_pm.FindControl("ExitTestBtn"), exit, recorded);
}

void CExamineVoiceTestShenzhenWnd::SetPages(int page) {
  for (const char* name : {"IconTab", "TextTab"}) {
    if (CTabLayoutUI* tab = FindTabLayout(name)) tab->SelectItem(page);
  }
}

// The tag tells OnPlayEnded what was playing: "1" is the sample, "2" the user's recording. It is
// stored in the player's media path field, while the file itself is given to Open.
void CExamineVoiceTestShenzhenWnd::PlayTagged(const char* tag, const CString& path) {
  SetBusy();
  m_player->SetMediaPath(tag);
  m_player->Open(path);
  m_player->Play(2);
  SetPages(1);
}

void CExamineVoiceTestShenzhenWnd::PlaySample() {
  PlayTagged("1", m_samplePath);
  if (CControlUI* wave = m_pm.FindControl("PlayWave")) wave->SetVisible(true);
  ::SetTimer(m_hWnd, kTimerPlayWave, 80, nullptr);
}

// Slider moves take effect at once and end here; other notifications go on to the base class.
// Sliders with other names change nothing.
void CExamineVoiceTestShenzhenWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_VALUECHANGED) {
    CSliderUI* slider = SliderOf(msg.pSender);
    if (slider == nullptr || !m_volume) return;
    if (slider->GetName() == "SpeakerSlider") m_volume->SetSpeakerVolume(slider->GetValue());
    if (slider->GetName() == "MicrophoneSlider") m_volume->SetMicVolume(slider->GetValue());
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CExamineVoiceTestShenzhenWnd::OnWindowInit(TNotifyUI&) { PlaySample(); }

void CExamineVoiceTestShenzhenWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "PlayBtn") {
    PlaySample();
  } else if (name == "RecordBtn") {
    SetBusy();
    m_waveCounter = 0;
    if (VekGlobal::showWaveForRecord.load()) {
      // The callback holds a raw this, so the recorder must not outlive the window object; the
      // destructor resets it for that reason.
      m_recorder->Start(m_hWnd, m_recordPath, [this](short sample) { OnWaveSample(sample); });
    } else {
      m_recorder->Start(m_hWnd, m_recordPath, nullptr);
    }
    SetPages(2);
    ::SetTimer(m_hWnd, kTimerRecord, 1000, nullptr);
    // The timer ticks once a second. The label starts at 9, the first nine ticks show 8 down to 0,
    // and the tenth brings the counter to -1 and ends the recording, about ten seconds in all.
    m_countdown = 9;
    SetControlText("RecordCount", "剩余9秒");
  } else if (name == "LisRecordBtn") {
    if (!CCommonUtil::IsRecordExpired(m_recordPath, m_hWnd)) return;
    PlayTagged("2", m_recordPath);
  } else if (name == "ExitTestBtn" || name == "CloseBtn") {
    AskAndContinue();
  }
}

// Both the exit and the close button come here. The exam request is posted only on kConfirm; any
// other answer returns the user to the idle window. The recorder is stopped in either case.
void CExamineVoiceTestShenzhenWnd::AskAndContinue() {
  SetBusy();
  auto* box = new CWndExamineTipBox;
  if (box->Create(m_hWnd, "提示", WS_POPUP, 0, 0, 0, 0, 0) != nullptr) {
    box->CenterWindow();
    if (box->ShowModal() == CWndExamineTipBox::kConfirm) PostContinue();
  } else {
    // A box whose window was never created is deleted by hand here.
    delete box;
  }
  SetIdle();
  m_recorder->Stop();
}

void CExamineVoiceTestShenzhenWnd::PostContinue() const {
  // The texts in OpenVoiceTest's order: second, option, first, third.
  auto* request = new MainWndMsgParam;
  request->id = m_texts[2];
  request->subId = m_texts[0];
  request->name = m_texts[3];
  auto* option = new MainWndMsgExtra;
  option->text = m_texts[1];
  option->kind = 2;
  // Once posted, both objects belong to the receiver of the message. If posting fails nobody will
  // receive them, so they are freed here.
  if (!::PostMessage(VekGlobal::mainWindow.load(), kMsgOpenExam, reinterpret_cast<WPARAM>(request),
                     reinterpret_cast<LPARAM>(option))) {
    delete request;
    delete option;
  }
}

void CExamineVoiceTestShenzhenWnd::OnWaveSample(short sample) {
  // Lets every second sample through: counter values 0, 2 and 4 pass, 1 and 3 are dropped. The
  // counter restarts with each recording.
  if (m_waveCounter++ % 2 != 0) return;
  ++m_wavesDrawn;  // the live waveform control draws it when the skin has one
  (void)sample;
}

LRESULT CExamineVoiceTestShenzhenWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam == kTimerRecord) {
    if (--m_countdown < 0) {
      ::KillTimer(m_hWnd, kTimerRecord);
      SetControlText("RecordCount", "");
      // The recording is stopped before the buttons are refreshed, since their state can depend on
      // the finished file.
      m_recorder->Stop();
      SetPages(0);
      SetIdle();
    } else {
      char text[32];
      std::snprintf(text, sizeof text, "剩余%d秒", m_countdown);
      SetControlText("RecordCount", text);
    }
    return 0;
  }
  // Works as a one-shot: the timer is killed on its first tick, so the main window is told to hide
  // once, about half a second after this window opens.
  if (wParam == kTimerHideMain) {
    ::PostMessage(VekGlobal::mainWindow.load(), kMsgHideMain, 0, 0);
    ::KillTimer(m_hWnd, kTimerHideMain);
    return 0;
  }
  if (wParam == kTimerPlayWave) {
    CControlUI* control = m_pm.FindControl("PlayWave");
    auto* wave = control != nullptr ? static_cast<CProgressUI*>(control->GetInterface("Progress")) : nullptr;
    // The bar shows a random value from 0 to 94 at each tick; it is an animation and does not
    // follow the sound.
    if (wave != nullptr) wave->SetValue(std::rand() % 95);
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CExamineVoiceTestShenzhenWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == kMsgPlayEnded) {
    OnPlayEnded();
    return 1;
  }
  // Leaves other messages to the regular handling.
  bHandled = FALSE;
  return 0;
}

void CExamineVoiceTestShenzhenWnd::OnPlayEnded() {
  // The tag is read into a copy before the player is stopped and released.
  const CString tag = m_player->GetMediaPath();
  m_player->Stop();
  m_player->Release();
  if (CControlUI* wave = m_pm.FindControl("PlayWave")) wave->SetVisible(false);
  SetPages(0);
  ::KillTimer(m_hWnd, kTimerPlayWave);
  if (tag == "1" || tag == "2") SetIdle();
}

LRESULT CExamineVoiceTestShenzhenWnd::OnSysCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  return HandleTerminatingSysCommand(m_hWnd, wParam, lParam);
}

// A close from the system menu ends the whole program, not just this window; other commands get
// the default handling.
LRESULT CExamineVoiceTestShenzhenWnd::HandleTerminatingSysCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  if (wParam == SC_CLOSE) CCommonUtil::ForceCloseProgram();
  return ::DefWindowProc(window, WM_SYSCOMMAND, wParam, lParam);
}

// A static callback has no window object at hand, so it searches by exact title: the window must
// have been created with the text VoiceTestTitle returns. If it is already gone, nothing is
// posted.
void CExamineVoiceTestShenzhenWnd::OnPlayerEnded(CMediaPlayer* player) {
  if (player == nullptr) return;
  if (HWND window = ::FindWindow(nullptr, VoiceTestTitle().GetString())) {
    ::PostMessage(window, kMsgPlayEnded, reinterpret_cast<WPARAM>(player), 0);
  }
}
