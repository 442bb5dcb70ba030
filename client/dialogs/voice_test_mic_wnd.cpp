/*
 * Runs a microphone and speaker test in two styles: it plays a sample, records for a fixed time,
 * shows the input level live and plays the recording back. Button clicks start the player or
 * recorder, and timers end the recording. The recorder and player callbacks carry no window
 * pointer, so they look up the handle stored per style in s_windows and post messages, which
 * HandleCustomMessage turns into level drawing or the end of playback. PlayAudio and StopAudio
 * bracket each playback and share m_disabled, the list of controls to switch on again.
 */
#include "client/dialogs/voice_test_mic_wnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/dialogs/level_meter.h"
#include "client/dialogs/voice_test_wnd_base.h"
#include "client/account/volume_util.h"
#include "client/core/app_paths.h"
#include "client/core/data_folder.h"
#include "client/core/media_player.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/ui/sound_wave_ui.h"

using namespace DuiLib;

// Indexed by Style, HYT 0 and UT 1. Atomic because the callbacks read it from outside the window's
// own code while InitWindow and the destructor change it.
std::atomic<HWND> CWndExamineVoiceTestMic::s_windows[2] = {nullptr, nullptr};

namespace {

CSliderUI* SliderOf(CControlUI* control) {
  return control != nullptr ? static_cast<CSliderUI*>(control->GetInterface("Slider")) : nullptr;
}

}  // namespace

CWndExamineVoiceTestMic::CWndExamineVoiceTestMic(Style style, const CString& text1, const CString& text2,
                                                 const CString& text3, const CString& text4,
                                                 const WindowOpeners& openers)
    : m_style(style), m_openers(openers), m_texts{text1, text2, text3, text4} {}

CWndExamineVoiceTestMic::~CWndExamineVoiceTestMic() {
  // Player and recorder are stopped before the slot is cleared; a callback arriving meanwhile is
  // dropped by the IsWindow check.
  m_volume.reset();
  if (m_player) {
    m_player->Stop();
    m_player->Release();
    m_player.reset();
  }
  m_recorder.StopRecord();
  HWND own = m_remembered;  // the window is gone by now
  // Clears the slot only if it still holds this window's handle, so a newer window of the same
  // style stays registered. The handle is passed as a local copy because a failed exchange
  // overwrites it with the value found.
  s_windows[static_cast<int>(m_style)].compare_exchange_strong(own, nullptr);
}

// Sets the sliders to the current volumes, prepares the paths and timers, and registers the window
// for the callbacks at the end. Only UT looks up a microphone slider; for HYT mic stays null and
// is skipped.
void CWndExamineVoiceTestMic::InitWindow() {
  m_volume = std::make_unique<CVolumeUtil>();
  CSliderUI* speaker = SliderOf(m_pm.FindControl("SpeakerSlider"));
  CSliderUI* mic = IsUt() ? SliderOf(m_pm.FindControl("MicrophoneSlider")) : nullptr;
  if (speaker != nullptr) speaker->SetValue(m_volume->GetSpeakerVolume());
  if (mic != nullptr) mic->SetValue(m_volume->GetMicVolume());
  const CString app = AppPaths::GetAppDirectory();
  m_recordPath.Format("%s%s\\record\\Test.wav", app.GetString(), "\\userdata");
  m_samplePath.Format("%s%s\\%s", app.GetString(), "\\load", IsUt() ? "Original.wav" : "TestAudio_HYT.mp3");
  // Creates the folder part of the path, everything before the last backslash, so the recorder has
  // a place to write Test.wav.
  CPathUtil::CreateDirectories(m_recordPath.Left(m_recordPath.ReverseFind('\\')));
  for (CSliderUI* slider : {speaker, mic}) {
    if (slider != nullptr) slider->SetChangeStep(3);
  }
  ::SetTimer(m_hWnd, kTimerHideMain, 500, nullptr);
  if (IsUt()) {
    CString intro;
    intro.Format("%s%s\\PlayMusic.wav", app.GetString(), "\\load");
    PlayAudio(intro, "intro_audio_id");
  } else {
    // HYT opens without a playback, so these two stay off until a playback or recording ends and
    // switches on everything in m_disabled.
    SetButtonsEnabled(false, {"BtnClear", "BtnLisRecord"});
  }
  // Any value other than exactly "0" maximizes the window.
  if (DataFolder::GetTestIniValue("UI", "exam_sim_full_screen") != "0") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }
  m_remembered = m_hWnd;
  s_windows[static_cast<int>(m_style)] = m_hWnd;
}

// The two directions are not symmetric: disabling adds the named controls to m_disabled, while
// enabling ignores the names and restores the whole list. A control disabled twice is listed
// twice, which merely enables it twice.
void CWndExamineVoiceTestMic::SetButtonsEnabled(bool enabled, std::initializer_list<const char*> names) {
  if (enabled) {
    for (CControlUI* control : m_disabled) control->SetEnabled(true);
    m_disabled.clear();
    return;
  }
  for (const char* name : names) {
    if (CControlUI* control = m_pm.FindControl(name)) {
      m_disabled.push_back(control);
      control->SetEnabled(false);
    }
  }
}

void CWndExamineVoiceTestMic::PlayAudio(const CString& path, const char* tag) {
  if (!m_player) {
    m_player = std::make_unique<CMediaPlayer>();
    // The style is written into each lambda because a plain function pointer can capture nothing.
    // The unary plus converts both lambdas to that pointer type, which the conditional operator
    // needs to have a common type.
    m_player->SetEndCallback(IsUt() ? +[](CMediaPlayer* p) { OnPlayerEnded(Style::UT, p); }
                                    : +[](CMediaPlayer* p) { OnPlayerEnded(Style::HYT, p); });
  }
  // Ends a playback still running and empties m_disabled, so the list afterwards holds just what
  // this playback switches off.
  StopAudio();
  m_player->Open(path);
  m_player->SetMediaPath(tag);
  m_player->Play(2);
  SetButtonsEnabled(false, {"BtnPlay", "BtnRecord", "BtnClear", "BtnLisRecord"});
  if (IsUt()) SetButtonsEnabled(false, {"BtnUnClear"});
}

// Buttons are enabled even when nothing was playing, which lets callers use it as a plain reset.
void CWndExamineVoiceTestMic::StopAudio() {
  if (m_player && m_player->IsPlaying()) {
    m_player->Stop();
    m_player->Release();
  }
  SetButtonsEnabled(true);
}

void CWndExamineVoiceTestMic::SelectTab(int page) {
  if (CTabLayoutUI* tab = FindTabLayout("TabCtrlLayout")) tab->SelectItem(page);
  // Page 1 is the recording page, so its trace must not start with the levels of the previous
  // take.
  if (page == 1) ResetTrace();
}

CSoundWaveLabel2* CWndExamineVoiceTestMic::Trace() {
  CControlUI* control = m_pm.FindControl("SoundWave2");
  return control != nullptr ? static_cast<CSoundWaveLabel2*>(control->GetInterface("SoundWaveLabel2")) : nullptr;
}

void CWndExamineVoiceTestMic::ResetTrace() {
  if (CSoundWaveLabel2* trace = Trace()) trace->ReleaseSurface();
}

void CWndExamineVoiceTestMic::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_VALUECHANGED) {
    CSliderUI* slider = SliderOf(msg.pSender);
    if (slider == nullptr || !m_volume) return;
    if (slider->GetName() == "SpeakerSlider") m_volume->SetSpeakerVolume(slider->GetValue());
    if (IsUt() && slider->GetName() == "MicrophoneSlider") m_volume->SetMicVolume(slider->GetValue());
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CWndExamineVoiceTestMic::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnPlay") {
    PlayAudio(m_samplePath, "test_audio_id");
  } else if (name == "BtnRecord") {
    // One captureless callback per style, for the same reason as in PlayAudio: the style has to be
    // fixed in the code to find the right window.
    auto hyt = [](const char* data, int count) { OnRecordData(Style::HYT, data, count); };
    auto ut = [](const char* data, int count) { OnRecordData(Style::UT, data, count); };
    if (IsUt()) {
      SelectTab(1);
      m_recorder.StartRecord(m_recordPath, ut);
      ::SetTimer(m_hWnd, kTimerRecordEnd, 15000, nullptr);
    } else {
      // HYT has no pages to switch, so it shows the wave controls for the recording and disables
      // its buttons; OnTimer undoes both.
      for (const char* shown : {"SoundWave2", "VerWaveLayout"}) {
        if (CControlUI* control = m_pm.FindControl(shown)) control->SetVisible(true);
      }
      ResetTrace();
      m_recorder.StartRecord(m_recordPath, hyt);
      ::SetTimer(m_hWnd, kTimerRecordEnd, 5000, nullptr);
      SetButtonsEnabled(false, {"BtnPlay", "BtnRecord", "BtnLisRecord", "BtnClear"});
    }
  } else if (name == "BtnLisRecord") {
    PlayAudio(m_recordPath, "record_audio_id");
  } else if (name == "BtnClear" || name == "BtnClose") {
    // Both buttons only post the continue request to the main window; neither closes this window
    // here.
    if (IsUt()) StopAudio();
    PostVoiceTestContinue(m_openers.MainWindow(), m_texts);
  } else if (name == "BtnUnClear" && IsUt()) {
    SelectTab(0);
  }
}

LRESULT CWndExamineVoiceTestMic::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Window timers repeat, so this one is killed first or the recording would be ended again every
  // period. StopRecord must come before PlayAudio, since both use the file at m_recordPath.
  if (wParam == kTimerRecordEnd) {
    ::KillTimer(m_hWnd, kTimerRecordEnd);
    m_recorder.StopRecord();
    if (IsUt()) {
      SelectTab(2);
    } else {
      for (const char* hidden : {"SoundWave2", "VerWaveLayout"}) {
        if (CControlUI* control = m_pm.FindControl(hidden)) control->SetVisible(false);
      }
      SetButtonsEnabled(true);
    }
    PlayAudio(m_recordPath, "record_audio_id");
    return 0;
  }
  if (wParam == kTimerHideMain) {
    ::PostMessage(m_openers.MainWindow(), WM_HIDE_MAIN, 0, 0);
    ::KillTimer(m_hWnd, kTimerHideMain);
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CWndExamineVoiceTestMic::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_MEDIA_END) {
    StopAudio();
    return 0;
  }
  if (uMsg == WM_MIC_LEVEL) {
    OnLevel(static_cast<int>(wParam));
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

// Both styles feed the trace; only HYT goes on to resize the bar.
void CWndExamineVoiceTestMic::OnLevel(int level) {
  if (CSoundWaveLabel2* trace = Trace()) trace->AddLevel(level);
  if (IsUt()) return;
  if (CControlUI* bar = m_pm.FindControl("CtrlWave")) bar->SetFixedWidth(BarWidthOf(level));
}

// The inner division is integral: level 5 gives 5 * 2 = 10, level 24 gives 24 * 12 = 288, and
// level 25 gives 300, cut to 290. Levels 0 and 1 give 0, raised to 1.
int CWndExamineVoiceTestMic::BarWidthOf(int level) { return std::clamp(level * (level / 2), 1, kMaxBarWidth); }

int CWndExamineVoiceTestMic::LevelOf(const char* data, int count) {
  // A sample of 10000 gives 10000 * 1.4 / 32767 * 50, about 21; the factor 1.4 makes the level
  // reach its cap of 50 from about 23405 on.
  return PeakLevel(data, count, 1.4, 32767.0, kMaxLevel);
}

// The level is computed here, so the message carries one number and the sample buffer need not
// outlive the call. Posting leaves the drawing to the window's thread.
void CWndExamineVoiceTestMic::OnRecordData(Style style, const char* data, int count) {
  HWND window = RememberedWindow(style);
  if (!::IsWindow(window)) return;
  ::PostMessage(window, WM_MIC_LEVEL, static_cast<WPARAM>(LevelOf(data, count)), 0);
}

void CWndExamineVoiceTestMic::OnPlayerEnded(Style style, CMediaPlayer* player) {
  // The slot is null when no window of this style is registered; IsWindow then fails and the
  // notice is dropped.
  HWND window = RememberedWindow(style);
  if (player == nullptr || !::IsWindow(window)) return;
  ::PostMessage(window, WM_MEDIA_END, reinterpret_cast<WPARAM>(player), 0);
}
