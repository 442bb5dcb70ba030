// The layout displays of the simulated test window: per layout version, which controls show
// whether to listen or speak, the count-down and the level. A control the layout lacks is
// never touched.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "client/exam/examine_sim_mode_wnd.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void Show(CControlUI* c, bool visible) {
  if (c != nullptr) c->SetVisible(visible);
}

// The format must take exactly one int. The precision in "%.02d" pads to two digits: 5 shows as
// "05", 120 stays "120".
void Text(CControlUI* c, const char* format, int a) {
  if (c == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, format, a);
  c->SetText(text);
}

void Progress(CControlUI* c, int value) {
  // The cast gives null both for a missing control and for one that is not a progress bar, and
  // either is passed over.
  if (auto* p = dynamic_cast<CProgressUI*>(c)) p->SetValue(value);
}

int Uniform(int low, int high) {
  // The engine is static, so it is seeded once and its sequence runs on from call to call. Both
  // bounds can come up.
  static std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(low, high)(engine);
}

const char* const kGreenImage = "file='Examine/UT/Icon_Voice_Green.jpg' source='0,0,%d,32'";

// The same width cuts the picture and sizes the control, so the bar grows by showing more of the
// picture instead of stretching it. At 55 it shows the left 55 pixels.
void Green(CControlUI* c, int width) {
  if (c == nullptr) return;
  char image[128];
  std::snprintf(image, sizeof image, kGreenImage, width);
  c->SetBkImage(image);
  c->SetFixedWidth(width);
}

}  // namespace

void CExamineSimModeWnd::ResetLayoutState() {
  if (m_version == "2") {
    for (CControlUI* c : {m_recordingBtn, m_playingBtn, m_volGreen}) Show(c, false);
  } else if (m_version == "3") {
    for (CControlUI* c : {m_recordingBtn, m_playingBtn, m_verCountLayout, m_verWaveLayout, m_ctrlCountDown})
      Show(c, false);
  }
}

void CExamineSimModeWnd::ShowRecordStart() {
  if (m_version == "2") Show(m_volGreen, true);
}

// Versions "4" and "5" begin with the step's full time, while the others, except for a recording
// in the default layout, print m_remaining, which must be set before this call. A recording in the
// default layout counts up, so it starts at "0 / 30" for 30 seconds.
void CExamineSimModeWnd::ShowCountDownStart(const ItemCtrlInfo& step) {
  const bool record = step.PlayType == "action.record";
  const std::string v = m_version.GetString();
  if (v == "2") {
    Text(m_countDownTxt, "%.02d", m_remaining);
    Show(m_countDownTxt, true);
  } else if (v == "3") {
    Text(m_countDownTxt, "倒计时: %.2d", m_remaining);
    if (m_countDownTxt != nullptr) m_countDownTxt->SetFixedWidth(200);
    Show(m_countDownTxt, true);
  } else if (v == "4") {
    Text(m_countDownDtl, "倒计时: %d", step.PlayTime);
    Progress(m_progressLabel, 0);
  } else if (v == "5") {
    Text(m_countDownDtl, "%d", step.PlayTime);
    Progress(m_progressLabel, 0);
  } else if (record) {
    if (m_countDownDtl != nullptr) {
      char text[64];
      std::snprintf(text, sizeof text, "0 / %d", step.PlayTime);
      m_countDownDtl->SetText(text);
    }
    Progress(m_progressLabel, 0);
  } else {
    Text(m_countDownTxt, "%.02d", m_remaining);
    Show(m_countDownTxt, true);
  }
}

void CExamineSimModeWnd::ShowStepState(const ItemCtrlInfo& step) {
  const std::string type = step.PlayType.GetString();
  const bool record = type == "action.record";
  const bool media = type == "file.audio" || type == "file.video";
  const std::string v = m_version.GetString();
  // The level timer is stopped first and started again only for media steps. During a recording
  // its random widths would otherwise overwrite the green bar that OnMicLevel draws from the
  // microphone.
  if (v == "2") {
    ::KillTimer(m_hWnd, kTimerLevel);
    if (record) {
      for (CControlUI* c : {m_recordingBtn, m_volGreen, m_countDownDtl, m_progressLabel, m_recordIcon2}) Show(c, true);
      if (m_countDownDtl != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "0 / %d", step.PlayTime);
        m_countDownDtl->SetText(text);
      }
      Show(m_countDownTxt, false);
    } else if (media) {
      Show(m_playingBtn, true);
      Show(m_volGreen, true);
      if (step.PlayTime > 0) Show(m_countDownTxt, true);
      ::SetTimer(m_hWnd, kTimerLevel, 100, nullptr);
    }
  } else if (v == "3") {
    if (record || type == "wait") {
      for (CControlUI* c : {m_recordingBtn, m_verCountLayout, m_ctrlCountDown}) Show(c, true);
      if (m_ctrlCountDown != nullptr) {
        m_ctrlCountDown->SetBkColor(0xFFF00000);
        // The bar starts at full width and ShowCountDownTick shrinks it. It has to be shown anew
        // for each such step, because the tick hides it when the time is up.
        m_ctrlCountDown->SetFixedWidth(m_ctrlCountDown->GetMaxWidth());
      }
      if (record) Show(m_verWaveLayout, true);
    } else if (media) {
      Show(m_playingBtn, true);
    }
  } else if (v == "4") {
    // What an earlier step left is cleared first, so a step that is neither recording nor media
    // shows none of the three.
    for (CControlUI* c : {m_countDownDtl, m_progressLabel, m_playWave}) Show(c, false);
    ::KillTimer(m_hWnd, kTimerLevel);
    if (record) {
      Show(m_progressLabel, true);
      Show(m_countDownDtl, true);
    } else if (media) {
      Show(m_playWave, true);
      ::SetTimer(m_hWnd, kTimerLevel, 100, nullptr);
    }
  } else if (v == "5") {
    if (record) {
      SwitchRecordOrWaveTab(2);
    } else if (media) {
      SwitchRecordOrWaveTab(1);
    } else {
      // A step with a time goes to the count-down tab and one without to the idle tab.
      SwitchRecordOrWaveTab(step.PlayTime > 0 ? 2 : 0);
    }
  } else {
    if (m_titleLab != nullptr) {
      SimSection* s = CurrentSection();
      if (s != nullptr) m_titleLab->SetText(s->info.SectionName.GetString());
    }
    if (record) {
      ShowPlayState(2);
    } else if (type == "file.audio") {
      // For a video the play state is deliberately left out of the choice: neither test matches,
      // and the controls stay as the previous step set them.
      ShowPlayState(1);
    } else if (type != "file.video") {
      ShowPlayState(0);
    }
  }
}

// State 1 is listening, 2 recording and 0 neither. State 3 only adds the wave and its timer and
// leaves the other controls alone; other values change nothing.
void CExamineSimModeWnd::ShowPlayState(int state) {
  switch (state) {
    case 0:
      for (CControlUI* c : {m_playIcon, m_recordIcon, m_recordIcon2, m_recordingText, m_listenText, m_playWave,
                            m_countDownDtl, m_progressLabel})
        Show(c, false);
      ::KillTimer(m_hWnd, kTimerLevel);
      break;
    case 1:
      for (CControlUI* c : {m_playIcon, m_listenText, m_playWave}) Show(c, true);
      for (CControlUI* c : {m_recordIcon, m_recordIcon2, m_recordingText}) Show(c, false);
      ::SetTimer(m_hWnd, kTimerLevel, 100, nullptr);
      break;
    case 2:
      for (CControlUI* c :
           {m_recordIcon, m_recordIcon2, m_recordingText, m_playWave, m_countDownDtl, m_progressLabel})
        Show(c, true);
      for (CControlUI* c : {m_playIcon, m_listenText, m_countDownTxt}) Show(c, false);
      break;
    case 3:
      Show(m_playWave, true);
      ::SetTimer(m_hWnd, kTimerLevel, 100, nullptr);
      break;
    default:
      break;
  }
}

// The state is not the tab's index: 1 selects item 1, 2 selects item 0 and 0 selects item 2.
void CExamineSimModeWnd::SwitchRecordOrWaveTab(int state) {
  CTabLayoutUI* tab = FindTabLayout("TabRecordOrWave");
  if (state == 1) {
    if (tab != nullptr) tab->SelectItem(1);
  } else if (state == 2) {
    if (tab != nullptr) tab->SelectItem(0);
    // State 2 also serves plain timed steps, for which the progress bar is hidden because
    // ShowCountDownTick moves it only while recording.
    Show(m_progressLabel, CurrentStep().PlayType == "action.record");
  } else if (state == 0) {
    if (tab != nullptr) tab->SelectItem(2);
  }
}

void CExamineSimModeWnd::ShowCountDownTick(const ItemCtrlInfo& step) {
  const bool record = step.PlayType == "action.record";
  const int playtime = step.PlayTime;
  const std::string v = m_version.GetString();
  auto progress = [&] {
    // Share of the time gone, in whole percent: with 12 of 30 seconds left, 1200 / 30 is 40 and
    // the bar stands at 60. A time of 0 is skipped, as it would divide by zero.
    if (playtime != 0) Progress(m_progressLabel, 100 - m_remaining * 100 / playtime);
  };
  if (v == "3") {
    if ((record || step.PlayType == "wait") && m_ctrlCountDown != nullptr) {
      if (m_remaining > 0 && playtime != 0) {
        // Divided as floats, since an integer quotient would be 0 for most of the count. With 15
        // of 30 seconds left and a maximum width of 200, the bar is 100 wide.
        const float ratio = static_cast<float>(m_remaining) / static_cast<float>(playtime);
        m_ctrlCountDown->SetFixedWidth(static_cast<int>(ratio * static_cast<float>(m_ctrlCountDown->GetMaxWidth())));
      } else {
        m_ctrlCountDown->SetVisible(false);
      }
    }
    Text(m_countDownTxt, "倒计时: %.2d", m_remaining);
    if (m_countDownTxt != nullptr) m_countDownTxt->SetFixedWidth(200);
  } else if (v == "4") {
    if (record) {
      Text(m_countDownDtl, "倒计时: %.2d", m_remaining);
      progress();
    }
  } else if (v == "5") {
    Text(m_countDownDtl, "%d", m_remaining);
    if (record) progress();
  } else {
    // "1", "2" and any other version: the default layout.
    if (record) {
      if (m_countDownDtl != nullptr) {
        char text[64];
        // Shows the seconds gone, not those left: 12 left of 30 reads "18 / 30".
        std::snprintf(text, sizeof text, "%d / %d", playtime - m_remaining, playtime);
        m_countDownDtl->SetText(text);
      }
      progress();
    }
    Text(m_countDownTxt, "%.02d", m_remaining);
  }
}

void CExamineSimModeWnd::ShowCountDownEnd() {
  if (m_version == "2") {
    if (m_volGreen != nullptr) {
      // Picture and width both go back to zero, so the bar does not come up with its old level
      // when it is next shown.
      m_volGreen->SetBkImage("file='Examine/UT/Icon_Voice_Green.jpg' source='0,0,0,32'");
      m_volGreen->SetFixedWidth(0);
      m_volGreen->SetVisible(false);
    }
    for (CControlUI* c : {m_progressLabel, m_recordIcon2, m_countDownDtl}) Show(c, false);
  }
  Show(m_countDownTxt, false);
}

void CExamineSimModeWnd::ShowSkipReset() {
  if (m_version == "2") {
    Progress(m_progressLabel, 0);
    Show(m_progressLabel, false);
    Show(m_recordIcon2, false);
  } else if (m_countDownTxt != nullptr) {
    m_countDownTxt->SetText("");
  }
}

// These levels are random and merely animate the display; they are not measured from the sound.
// Versions "3" and "5" ignore the tick.
void CExamineSimModeWnd::OnLevelTimer() {
  if (m_version == "2") {
    Green(m_volGreen, Uniform(50, 59));
  } else if (m_version != "3" && m_version != "5") {
    Progress(m_playWave, Uniform(0, 94));
  }
}

void CExamineSimModeWnd::OnWaveLevel(WPARAM level) {
  if (m_version == "3") {
    const unsigned a = static_cast<unsigned>(level);
    // The integer division makes the curve start flat and climb in steps: 7 gives 7 * 0, raised to
    // 1; 20 gives 20 * 2 = 40; 48 gives 48 * 6 = 288, cut to 250.
    unsigned w = a * (a / 8);
    if (w > 249) w = 250;
    if (w < 2) w = 1;
    if (m_ctrlWave != nullptr) m_ctrlWave->SetFixedWidth(static_cast<int>(w));
  } else if (m_version == "1") {
    // The level is read as a signed int and its size taken in 64 bits, so neither the sign change
    // nor the product below can overflow. 24 gives 24 * 3 = 72, and 32 gives 128, cut to 95.
    const long long a = std::llabs(static_cast<long long>(static_cast<int>(level)));
    long long b = a * (a / 8);
    if (b > 94) b = 95;
    if (b < 2) b = 1;
    Progress(m_playWave, static_cast<int>(b));
  }
}

// Draws the loudest sample of the block as the width of the green bar. A null or empty block gives
// 0 and so an empty bar.
void CExamineSimModeWnd::OnMicLevel(const short* samples, int count) {
  int level = 0;
  for (int i = 0; samples != nullptr && i < count; ++i) {
    // The sample is widened to int first, so -32768 has a valid absolute value. A sample of 1000
    // gives 33; from 3277 on the result reaches 109, where it is capped below.
    const int value = static_cast<int>(std::abs(static_cast<int>(samples[i])) * 20.0 / 65535 * 109);
    if (value > level) level = value;
  }
  if (level > 109) level = 109;
  Green(m_volGreen, level);
}
