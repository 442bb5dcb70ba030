/*
 * Provides the shared working of a voice test window: volume sliders, tagged playback, a timed
 * recording, button states and the request to continue in the main window. InitWindow creates the
 * player, recorder and volume objects that the other methods use, so it has to run before any of
 * them. PlayTagged and StartRecording start an action and switch the pages; the media end message
 * and the record timer finish it, restore page 0 and call a hook that the derived window
 * overrides. The player's end callback only posts a message, so the follow-up work is done in the
 * window's message handling.
 */
#include "client/dialogs/voice_test_wnd_base.h"

#include <cstdlib>

#include "client/dialogs/examine_tip_box.h"
#include "client/account/volume_util.h"
#include "client/core/app_paths.h"
#include "client/core/forced_end.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/scoring/wavein_recorder.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

CSliderUI* SliderOf(CControlUI* control) {
  return control != nullptr ? static_cast<CSliderUI*>(control->GetInterface("Slider")) : nullptr;
}

}  // namespace

CVoiceTestWndBase::CVoiceTestWndBase(const CString& text1, const CString& text2, const CString& text3,
                                     const CString& text4, const ProgramConfigRecord& config,
                                     const WindowOpeners& openers)
    : m_texts{text1, text2, text3, text4}, m_config(config), m_openers(openers) {}

CVoiceTestWndBase::~CVoiceTestWndBase() {
  m_volume.reset();
  // The player is null if InitWindow never ran.
  if (m_player) {
    m_player->Stop();
    m_player->Release();
  }
  m_recorder.reset();  // stops a recording still running and writes it
}

CString CVoiceTestWndBase::LoadPath(const char* name) {
  CString path;
  path.Format("%s%s\\%s", AppPaths::GetAppDirectory().GetString(), "\\load", name);
  return path;
}

// A derived window calls this before its own setup, because button states and playback rely on the
// objects and paths made here.
void CVoiceTestWndBase::InitWindow() {
  m_player = std::make_unique<CMediaPlayer>();
  m_player->SetEndCallback(&CVoiceTestWndBase::OnPlayerEnded);
  m_recorder = std::make_shared<CWaveInRecorder>(m_hWnd);
  m_volume = std::make_unique<CVolumeUtil>();
  CSliderUI* mic = SliderOf(m_pm.FindControl("MicrophoneSlider"));
  CSliderUI* speaker = SliderOf(m_pm.FindControl("SpeakerSlider"));
  if (mic != nullptr) mic->SetValue(m_volume->GetMicVolume());
  if (speaker != nullptr) speaker->SetValue(m_volume->GetSpeakerVolume());
  m_recordPath.Format("%s%s\\record\\Test.wav", AppPaths::GetAppDirectory().GetString(), "\\userdata");
  // RecordExists looks only for the file, so an old one left in place would enable listening
  // before anything was recorded in this test.
  win::RemoveFile(win::ResolvePath(m_recordPath.str()));  // the recording of an earlier test
  CPathUtil::CreateDirectories(m_recordPath.Left(m_recordPath.ReverseFind('\\')));
  for (CSliderUI* slider : {mic, speaker}) {
    if (slider != nullptr) slider->SetChangeStep(3);
  }
}

bool CVoiceTestWndBase::RecordExists() const { return win::IsRegularFile(win::ResolvePath(m_recordPath.str())); }

// kButtonOn enables, kButtonIfRecorded enables only if the record file exists, and other values
// disable. For play and record, kButtonIfRecorded instead means leave the button as it is. With no
// recording yet, passing it for listen turns LisRecordBtn off, while passing it for play changes
// nothing.
void CVoiceTestWndBase::SetFourButtons(int play, int record, int listen, int exit) {
  const bool recorded = RecordExists();
  const auto set = [recorded](CControlUI* button, int value) {
    if (button != nullptr) button->SetEnabled(value == kButtonOn || (value == kButtonIfRecorded && recorded));
  };
  if (play != kButtonIfRecorded) set(m_pm.FindControl("PlayBtn"), play);
  if (record != kButtonIfRecorded) set(m_pm.FindControl("RecordBtn"), record);
  set(m_pm.FindControl("LisRecordBtn"), listen);
  set(m_pm.FindControl("ExitTestBtn"), exit);
}

void CVoiceTestWndBase::SetPages(int page) {
  for (const char* name : {"IconTab", "TextTab"}) {
    if (CTabLayoutUI* tab = FindTabLayout(name)) tab->SelectItem(page);
  }
}

// The tag travels with the player and comes back to OnPlayEnded, which is how the derived window
// tells which playback finished.
void CVoiceTestWndBase::PlayTagged(const char* tag, const CString& path) {
  m_player->SetMediaPath(tag);
  m_player->Open(path);
  m_player->Play(2);
  SetPages(1);
}

void CVoiceTestWndBase::StartPlayWave() {
  if (CControlUI* wave = m_pm.FindControl("PlayWave")) wave->SetVisible(true);
  ::SetTimer(m_hWnd, kTimerPlayWave, 80, nullptr);
}

void CVoiceTestWndBase::StartRecording(bool withWave) {
  // Without a wave the recorder gets no callback, so OnWaveSample is not called for this
  // recording.
  if (withWave) {
    m_recorder->Start(m_hWnd, m_recordPath, [this](short sample) { OnWaveSample(sample); });
  } else {
    m_recorder->Start(m_hWnd, m_recordPath, nullptr);
  }
  SetPages(2);
  ::SetTimer(m_hWnd, kTimerRecord, 1000, nullptr);
  // The first number is shown at once and the timer shows the following ones, so ten seconds start
  // at 9.
  m_countdown = 9;
  ShowCountdown(m_countdown);
}

void CVoiceTestWndBase::DrawWaveSample(short) { ++m_wavesDrawn; }

// Runs the tip box modally and posts the continue request only on kConfirm. The box is deleted
// here only if its window could not be created.
bool CVoiceTestWndBase::AskAndContinue() {
  auto* box = new CWndExamineTipBox(m_config);
  bool confirmed = false;
  if (box->Create(m_hWnd, "提示", WS_POPUP, 0, 0, 0, 0, 0) != nullptr) {
    box->CenterWindow();
    confirmed = box->ShowModal() == CWndExamineTipBox::kConfirm;
    if (confirmed) PostContinue();
  } else {
    delete box;
  }
  return confirmed;
}

// The texts are not used in order: the third becomes the id, the first the subId, the fourth the
// name and the second the option text. Both payloads are moved into the post, so the caller keeps
// no claim on them.
void PostVoiceTestContinue(HWND main, const CString (&texts)[4]) {
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = texts[2];
  request->subId = texts[0];
  request->name = texts[3];
  auto option = std::make_unique<MainWndMsgExtra>();
  option->text = texts[1];
  option->kind = 2;
  msgpayload::Post<WM_OPEN_EXAMINE_ITEM>(main, std::move(request), std::move(option));
}

void CVoiceTestWndBase::PostContinue() const { PostVoiceTestContinue(m_openers.MainWindow(), m_texts); }

void CVoiceTestWndBase::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_VALUECHANGED) {
    CSliderUI* slider = SliderOf(msg.pSender);
    // Slider changes that arrive before InitWindow has made m_volume are dropped, as are those
    // from controls that are not sliders.
    if (slider == nullptr || !m_volume) return;
    if (slider->GetName() == "SpeakerSlider") m_volume->SetSpeakerVolume(slider->GetValue());
    if (slider->GetName() == "MicrophoneSlider") m_volume->SetMicVolume(slider->GetValue());
    return;
  }
  FrameSkeleton::Notify(msg);
}

LRESULT CVoiceTestWndBase::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam == kTimerRecord) {
    // Counting from 9, the first nine ticks show 8 down to 0 and the tenth reaches -1 and ends the
    // recording. The recorder is stopped before OnRecordingEnded, so the hook finds the recording
    // finished when it sets the buttons.
    if (--m_countdown < 0) {
      ::KillTimer(m_hWnd, kTimerRecord);
      SetControlText("RecordCount", "");
      m_recorder->Stop();
      SetPages(0);
      OnRecordingEnded();
    } else {
      ShowCountdown(m_countdown);
    }
    return 0;
  }
  if (wParam == kTimerHideMain) {
    ::PostMessage(m_openers.MainWindow(), WM_HIDE_MAIN, 0, 0);
    ::KillTimer(m_hWnd, kTimerHideMain);
    return 0;
  }
  if (wParam == kTimerPlayWave) {
    CControlUI* control = m_pm.FindControl("PlayWave");
    auto* wave = control != nullptr ? static_cast<CProgressUI*>(control->GetInterface("Progress")) : nullptr;
    // The bar shows random values from 0 to 94 and is not derived from the sound being played.
    if (wave != nullptr) wave->SetValue(std::rand() % 95);
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CVoiceTestWndBase::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_MEDIA_END) {
    // The tag is read before the player is stopped and released, so it still names the playback
    // that ended. OnPlayEnded comes last, once the page and wave are reset, so the derived window
    // has the final say on the controls.
    const CString tag = m_player->GetMediaPath();
    m_player->Stop();
    m_player->Release();
    if (CControlUI* wave = m_pm.FindControl("PlayWave")) wave->SetVisible(false);
    SetPages(0);
    ::KillTimer(m_hWnd, kTimerPlayWave);
    OnPlayEnded(tag);
    return 1;
  }
  bHandled = FALSE;
  return 0;
}

// Takes over all system commands: SC_CLOSE first goes to ForcedEnd::ForceCloseProgram, and moving,
// minimizing and the rest get the default handling.
LRESULT CVoiceTestWndBase::OnSysCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  return HandleTerminatingSysCommand(m_hWnd, wParam, lParam);
}

LRESULT CVoiceTestWndBase::HandleTerminatingSysCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  if (wParam == SC_CLOSE) ForcedEnd::ForceCloseProgram();
  return ::DefWindowProc(window, WM_SYSCOMMAND, wParam, lParam);
}

// A static callback has no window at hand, so the target is found by its title, built the same way
// as the page title. If no such window is open the notice is dropped.
void CVoiceTestWndBase::OnPlayerEnded(CMediaPlayer* player) {
  if (player == nullptr) return;
  if (HWND window = ::FindWindow(nullptr, ProductTexts::PageTitle("-语音测试").GetString())) {
    ::PostMessage(window, WM_MEDIA_END, reinterpret_cast<WPARAM>(player), 0);
  }
}
