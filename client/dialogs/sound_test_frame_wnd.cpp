/*
 * Drives a sound test dialog through four states: ready, recording, recorded and playing. Clicks
 * start and stop the recorder or the player, while one-second timers count down and end a
 * recording or playback by themselves. The recorder and player callbacks touch no controls: they
 * look the dialog up by title and post messages, which HandleCustomMessage turns into level and
 * button updates on the window's own thread. The volume buttons and sliders meet in AdjustSlider
 * before the value goes to the volume object. Once shown, the dialog also drags the overlay and
 * the main window along with it.
 */
#include "client/dialogs/sound_test_frame_wnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/dialogs/level_meter.h"
#include "client/account/volume_util.h"
#include "client/core/app_paths.h"
#include "client/core/media_player.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "client/mainframe/wnd_controller.h"

using namespace DuiLib;

namespace {

// The static callbacks find the dialog by this text alone, so it must stay equal to the window's
// title or no level or end message arrives.
constexpr char kDialogTitle[] = "SoundTestWnd";
constexpr char kLayerClass[] = "NorvVekTransLayoutFrameWnd";
constexpr char kLayerTitle[] = "TransLayoutFrameWnd";
constexpr char kMainClass[] = "NorvVekMainWndForPC";

CSliderUI* SliderOf(CControlUI* control) {
  return control != nullptr ? static_cast<CSliderUI*>(control->GetInterface("Slider")) : nullptr;
}

CProgressUI* ProgressOf(CControlUI* control) {
  return control != nullptr ? static_cast<CProgressUI*>(control->GetInterface("Progress")) : nullptr;
}

void Show(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

void Enable(CControlUI* control, bool enabled) {
  if (control != nullptr) control->SetEnabled(enabled);
}

void Text(CControlUI* control, const CString& text) {
  if (control != nullptr) control->SetText(text.GetString());
}

}  // namespace

CSoundTestFrameWnd::CSoundTestFrameWnd(const WindowOpeners& openers) : m_openers(openers) {}

// Player and recorder are stopped while the members they belong to still exist.
CSoundTestFrameWnd::~CSoundTestFrameWnd() {
  StopPlayer();
  m_volume.reset();
  m_recorder.StopRecord();
}

void CSoundTestFrameWnd::InitWindow() {
  m_bigListen = m_pm.FindControl("BigListenBtn");
  m_listenBtn = m_pm.FindControl("ListenBtn");
  m_listenTxt = m_pm.FindControl("ListenTxt");
  m_listenGif = m_pm.FindControl("ListenGif");
  m_phoneRaise = m_pm.FindControl("PhoneRaiseBtn");
  m_phoneReduce = m_pm.FindControl("PhoneReduceBtn");
  m_speakerRaise = m_pm.FindControl("SpeakerRaiseBtn");
  m_speakerReduce = m_pm.FindControl("SpeakerReduceBtn");
  m_micSlider = SliderOf(m_pm.FindControl("MicrophoneSlider"));
  m_speakerSlider = SliderOf(m_pm.FindControl("SpeakerSlider"));
  m_record = m_pm.FindControl("RecordBtn");
  m_stopRecord = m_pm.FindControl("StopRecordBtn");
  m_play = m_pm.FindControl("PlayBtn");
  m_stop = m_pm.FindControl("StopBtn");
  m_status = m_pm.FindControl("StatusTxt");
  m_ok = m_pm.FindControl("OK");
  m_cancel = m_pm.FindControl("Cancel");
  m_volumeLabel = m_pm.FindControl("VolumeLabel");
  m_level = ProgressOf(m_pm.FindControl("ProVolumn"));
  // The listen area's decorations leave the clicks to "BigListenBtn" under them.
  for (CControlUI* decoration : {m_listenBtn, m_listenTxt, m_listenGif}) {
    if (decoration != nullptr) decoration->SetMouseEnabled(false);
  }
  // The volume object must exist before the sliders, which start at the volumes it reports.
  m_volume = std::make_unique<CVolumeUtil>();
  if (m_micSlider != nullptr) {
    m_micSlider->SetChangeStep(3);
    m_micSlider->SetValue(m_volume->GetMicVolume());
  }
  if (m_speakerSlider != nullptr) {
    m_speakerSlider->SetChangeStep(3);
    m_speakerSlider->SetValue(m_volume->GetSpeakerVolume());
  }
  const CString app = AppPaths::GetAppDirectory();
  m_recordPath.Format("%s%s\\record\\Test.wav", app.GetString(), "\\userdata");
  m_demoPath.Format("%s%s\\demo.wav", app.GetString(), "\\load");
  m_player = std::make_unique<CMediaPlayer>();
  // The callback is static and gets no dialog pointer, hence the lookup by title in OnPlayerEnded.
  m_player->SetEndCallback(&CSoundTestFrameWnd::OnPlayerEnded);
  m_countdown = kSeconds;
}

void CSoundTestFrameWnd::Notify(TNotifyUI& msg) {
  // Slider changes end here; all other notifications, clicks included, go through the base class.
  if (msg.sType == DUI_MSGTYPE_VALUECHANGED) {
    OnValueChanged(msg);
    return;
  }
  FrameSkeleton::Notify(msg);
}

// Only the middle part of the name counts, so the close control may carry any prefix or number.
bool CSoundTestFrameWnd::IsCloseControl(const std::string& name) {
  CString prefix, middle;
  int number = 0;
  CWndController::SplitControlName(CString(name), prefix, middle, number);
  return middle == "SoundTestCloseBtn";
}

// A null class or title matches any window in FindWindow, so callers name the layer by either one.
// The close is posted, so the dialog does not wait for the layer, and without a layer only the
// dialog closes.
void CSoundTestFrameWnd::CloseLayerAndDialog(const char* layerClass, const char* layerTitle) {
  if (HWND layer = ::FindWindow(layerClass, layerTitle)) ::PostMessage(layer, WM_CLOSE, 0, 0);
  Close(1);
}

void CSoundTestFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (IsCloseControl(name)) {
    CloseLayerAndDialog(kLayerClass, nullptr);
  } else if (name == "PhoneRaiseBtn" || name == "PhoneReduceBtn") {
    AdjustMicVolume(name == "PhoneRaiseBtn" ? Adjust::Raise : Adjust::Lower, 0);
  } else if (name == "SpeakerRaiseBtn" || name == "SpeakerReduceBtn") {
    AdjustSpeakerVolume(name == "SpeakerRaiseBtn" ? Adjust::Raise : Adjust::Lower, 0);
  } else if (name == "RecordBtn") {
    Show(m_volumeLabel, true);
    // This must come before the status text below, because SetStateButtons empties the status
    // while recording or playing.
    SetStateButtons(State::Recording);
    // Cuts the file name off at the last backslash, so the folder exists before the recorder is
    // given the path.
    CPathUtil::CreateDirectories(m_recordPath.Left(m_recordPath.ReverseFind('\\')));
    m_recorder.StartRecord(m_recordPath, &CSoundTestFrameWnd::OnRecordData);
    ::SetTimer(m_hWnd, kTimerRecord, 1000, nullptr);
    EnableOkCancel(false);
    Text(m_status, "录音中 00:10");
    if (m_status != nullptr) m_status->SetFixedWidth(200);
    // Stopping by hand leaves the count where it was, so each start sets it back to ten.
    m_countdown = kSeconds;
  } else if (name == "StopRecordBtn") {
    SetStateButtons(State::Recorded);
    ::KillTimer(m_hWnd, kTimerRecord);
    m_recorder.StopRecord();
    Show(m_volumeLabel, false);
    EnableOkCancel(true);
  } else if (name == "PlayBtn") {
    SetStateButtons(State::Playing);
    PlayFile(m_recordPath);
    m_countdown = kSeconds;
    ::SetTimer(m_hWnd, kTimerPlay, 1000, nullptr);
    EnableOkCancel(false);
    Text(m_status, "录音播放中 00:10");
  } else if (name == "StopBtn") {
    SetStateButtons(State::Recorded);
    EnableOkCancel(true);
    StopPlayer();
    ::KillTimer(m_hWnd, kTimerPlay);
  } else if (name == "OK") {
    // Shown before the dialog closes, since the notice is given the dialog's handle.
    m_openers.ShowWarning(m_hWnd, 1, "语音测试成功!", 3000, 0, 100);
    CloseLayerAndDialog(nullptr, kLayerTitle);
  } else if (name == "Cancel") {
    // Cancel does not close the dialog; it returns to the ready state for another recording.
    StopPlayer();
    m_recorder.StopRecord();
    SetStateButtons(State::Ready);
  } else if (name == "BigListenBtn") {
    PlayFile(m_demoPath);
    // The demonstration has no timer of its own. OnPlayEnded enables the controls and swaps the
    // picture back when the player reports the end.
    SetAllEnabled(false);
    Show(m_listenGif, true);
    Show(m_listenBtn, false);
  }
}

// The slider already stands at the new value here, so Set only passes that value on to the volume.
void CSoundTestFrameWnd::OnValueChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.pSender == m_speakerSlider) {
    AdjustSpeakerVolume(Adjust::Set, m_speakerSlider->GetValue());
  } else if (msg.pSender == m_micSlider) {
    AdjustMicVolume(Adjust::Set, m_micSlider->GetValue());
  }
}

// Raise and Lower ignore the value passed in: they move the slider by its step and return the new
// position, kept within 0 to 100. With a step of 3, raising from 98 gives 100 and lowering from 2
// gives 0. Set returns the value unchanged.
int CSoundTestFrameWnd::AdjustSlider(CSliderUI* slider, Adjust mode, int value) {
  if (slider == nullptr) return value;
  if (mode == Adjust::Raise) {
    value = std::min(100, slider->GetValue() + slider->GetChangeStep());
    slider->SetValue(value);
  } else if (mode == Adjust::Lower) {
    value = std::max(0, slider->GetValue() - slider->GetChangeStep());
    slider->SetValue(value);
  }
  return value;
}

void CSoundTestFrameWnd::AdjustSpeakerVolume(Adjust mode, int value) {
  value = AdjustSlider(m_speakerSlider, mode, value);
  if (m_volume) m_volume->SetSpeakerVolume(value);
}

void CSoundTestFrameWnd::AdjustMicVolume(Adjust mode, int value) {
  value = AdjustSlider(m_micSlider, mode, value);
  if (m_volume) m_volume->SetMicVolume(value);
}

// One of the four buttons is visible in each state. Recording and playing clear the status text,
// which the caller or the next timer tick fills in.
void CSoundTestFrameWnd::SetStateButtons(State state) {
  Show(m_record, state == State::Ready);
  Show(m_stopRecord, state == State::Recording);
  Show(m_play, state == State::Recorded);
  Show(m_stop, state == State::Playing);
  switch (state) {
    case State::Ready: Text(m_status, "录音"); break;
    case State::Recorded: Text(m_status, "录音回放"); break;
    default: Text(m_status, ""); break;
  }
}

void CSoundTestFrameWnd::SetAllEnabled(bool enabled) {
  // The list needs a single element type, hence the casts of the two sliders. Hidden state buttons
  // are switched too, so they have the right state when they appear.
  for (CControlUI* control : {m_bigListen, m_phoneRaise, m_phoneReduce, m_speakerRaise, m_speakerReduce,
                              static_cast<CControlUI*>(m_micSlider), static_cast<CControlUI*>(m_speakerSlider),
                              m_record, m_stopRecord, m_play, m_stop, m_ok, m_cancel}) {
    Enable(control, enabled);
  }
}

void CSoundTestFrameWnd::EnableOkCancel(bool enabled) {
  Enable(m_ok, enabled);
  Enable(m_cancel, enabled);
}

// The player object itself is kept, so PlayFile can open another file with it.
void CSoundTestFrameWnd::StopPlayer() {
  if (!m_player) return;
  m_player->Stop();
  m_player->Release();
}

void CSoundTestFrameWnd::PlayFile(const CString& path) {
  if (!m_player) return;
  m_player->Open(path);
  m_player->Play(2);
}

// The count drops before it is shown: the first tick shows nine seconds and the tenth reaches zero
// and ends the step. Other timers are passed on unhandled.
LRESULT CSoundTestFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam == kTimerRecord) {
    --m_countdown;
    CString status;
    status.Format("录音中 %s", CTimeUtil::FormatMinSec(m_countdown).GetString());
    Text(m_status, status);
    if (m_countdown <= 0) {
      m_recorder.StopRecord();
      SetStateButtons(State::Recorded);
      Show(m_volumeLabel, false);
      ::KillTimer(m_hWnd, kTimerRecord);
      m_countdown = kSeconds;
      // Turns "OK" and "Cancel" back on, which the start of the recording had switched off.
      SetAllEnabled(true);
    }
    return 0;
  }
  if (wParam == kTimerPlay) {
    --m_countdown;
    CString time = CTimeUtil::FormatMinSec(m_countdown);
    // Keeps the last five characters of a longer text: "00:00:07" would be shown as "00:07".
    if (time.GetLength() > 5) time = time.Right(5);
    CString status;
    status.Format("录音播放中 %s", time.GetString());
    Text(m_status, status);
    if (m_countdown <= 0) {
      StopPlayer();
      SetStateButtons(State::Recorded);
      ::KillTimer(m_hWnd, kTimerPlay);
      m_countdown = kSeconds;
      SetAllEnabled(true);
    }
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CSoundTestFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_MEDIA_END) {
    OnPlayEnded();
    return 1;
  }
  if (uMsg == WM_MIC_LEVEL) {
    OnLevel(static_cast<int>(wParam));
    return 0;
  }
  // Moves and shows are only observed; they stay unhandled so that the normal processing still
  // takes place.
  if (uMsg == WM_MOVE) OnMove();
  if (uMsg == WM_SHOWWINDOW && wParam != 0) OnShown();
  bHandled = FALSE;
  return 0;
}

// Serves both the demonstration and the playback of a recording. A recording that ends early
// leaves "StopBtn" visible and its timer running, so "OK" and "Cancel" are switched off again
// until the count runs out or "StopBtn" is clicked.
void CSoundTestFrameWnd::OnPlayEnded() {
  StopPlayer();
  SetAllEnabled(true);
  if (m_stop != nullptr && m_stop->IsVisible()) EnableOkCancel(false);
  Show(m_listenGif, false);
  Show(m_listenBtn, true);
}

void CSoundTestFrameWnd::OnLevel(int level) {
  // Scales 0 to 148 to a percentage in whole numbers: 74 gives 50 and 148 gives 100.
  if (m_level != nullptr) m_level->SetValue(level * 100 / kMaxLevel);
}

void CSoundTestFrameWnd::PlaceOn(HWND dialog, const RECT& main) {
  RECT own{};
  // The dialog keeps its present size; only its position is worked out from the main window.
  if (dialog == nullptr || !::GetWindowRect(dialog, &own)) return;
  const RECT at = win::CentredInWorkArea(main, own.right - own.left, own.bottom - own.top);
  ::SetWindowPos(dialog, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSoundTestFrameWnd::OnShown() {
  RECT own{};
  // If the rectangle cannot be read, the dialog counts as not anchored and OnMove does nothing.
  m_anchored = ::GetWindowRect(m_hWnd, &own) != FALSE;
  m_anchor = POINT{own.left, own.top};
}

void CSoundTestFrameWnd::OnMove() {
  RECT own{};
  if (!m_anchored || !::GetWindowRect(m_hWnd, &own)) return;
  const int dx = own.left - m_anchor.x, dy = own.top - m_anchor.y;
  // The anchor follows every move, so each message carries only the latest step. From (100, 100)
  // to (112, 95) the other windows shift by 12 and -5.
  m_anchor = POINT{own.left, own.top};
  if (dx == 0 && dy == 0) return;
  // The overlay and the main window under it go where the dialog is dragged, as far as it went.
  for (HWND window : {::FindWindow(kLayerClass, nullptr), ::FindWindow(kMainClass, nullptr)}) {
    RECT rect{};
    // Either window may be absent; the other is still moved.
    if (window == nullptr || !::GetWindowRect(window, &rect)) continue;
    ::SetWindowPos(window, nullptr, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// With the factor 5 over 65535 a sample of 13107 already reaches the full 148, so ordinary speech
// can move the bar visibly.
int CSoundTestFrameWnd::LevelOf(const char* data, int count) { return PeakLevel(data, count, 5.0, 65535.0, kMaxLevel); }

// Posting keeps the capture thread from waiting for the window. The level travels inside the
// message, so the sample block need not outlive this call.
void CSoundTestFrameWnd::OnRecordData(const char* data, int count) {
  HWND dialog = ::FindWindow(nullptr, kDialogTitle);
  if (dialog == nullptr) return;
  ::PostMessage(dialog, WM_MIC_LEVEL, static_cast<WPARAM>(LevelOf(data, count)), 0);
}

// The player pointer is only passed along as a value; the dialog's handler does not use it and
// stops its own m_player.
void CSoundTestFrameWnd::OnPlayerEnded(CMediaPlayer* player) {
  if (player == nullptr) return;
  if (HWND dialog = ::FindWindow(nullptr, kDialogTitle)) {
    ::PostMessage(dialog, WM_MEDIA_END, reinterpret_cast<WPARAM>(player), 0);
  }
}
