/*
 * Runs two settings dialogs that read the current choice when they open and write it back on "OK".
 * The engine dialog compares its option button with the shared record and passes a changed choice
 * to StoreEngineChoice. The colour dialog previews a scheme through ApplyScheme as soon as a
 * sample is clicked, but keeps it as pending until "OK" makes it the stored one. The other buttons
 * close without writing.
 */
#include "client/dialogs/settings_frames.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/core/companion_programs.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/scoring/engine_util.h"

using namespace DuiLib;

namespace {

// Both arrays run in the order good, normal, bad, the same order as the control arrays in
// ApplyScheme.
struct Scheme {
  const char* colours[3];
  const char* labels[3];
};
// Schemes are numbered from 1, so scheme 2 is kSchemes[1].
const Scheme kSchemes[2] = {
    {{"#FF00CF6B", "#FFFFA70E", "#FFFA4F4F"}, {"绿色", "橙色", "红色"}},
    {{"#FF4E9FF2", "#FFC88D31", "#FFF2517E"}, {"蓝色", "褐色", "玫红色"}},
};

// GetInterface gives null for a control of another kind, so callers get null both for a missing
// name and for a wrong type.
COptionUI* FindOption(CPaintManagerUI& pm, const char* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

CButtonUI* FindButton(CPaintManagerUI& pm, const char* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CButtonUI*>(control->GetInterface("Button")) : nullptr;
}

void SetImages(CButtonUI* button, const char* normal, const char* hot, const char* pushed) {
  if (button == nullptr) return;
  button->SetAttribute("normalimage", normal);
  button->SetAttribute("hotimage", hot);
  button->SetAttribute("pushedimage", pushed);
}

void SetColour(CControlUI* control, const char* colour) {
  if (control != nullptr) control->SetAttribute("textcolor", colour);
}

}  // namespace

// The record, Config and the route take the new choice before the engine host is reset. Going
// online does not touch the host here.
void StoreEngineChoice(EngineChoiceRecord& choice, bool online, ScoreRouteRecord* route) {
  choice.SetOnline(online);
  CConfigTable::SetValueNow("Engine", "Online", online ? "1" : "0");
  EngineUtil::UseEngineChoice(online, route);
  if (!online) CompanionPrograms::ResetEngine();
}

// ---- practice-mode dialog ------------------------------------------------------------------------

void CEngineConfigFrame::InitWindow() {
  m_online = FindOption(m_pm, "online_engine");
  m_local = FindOption(m_pm, "local_engine");
  COptionUI* chosen = m_choice.Online() ? m_online : m_local;
  if (chosen != nullptr) chosen->Selected(true, true);
}

void CEngineConfigFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName().GetData();
  if (name == "OK") {
    const bool online = m_online != nullptr && m_online->IsSelected();
    // An unchanged choice is not stored again, which also spares the local engine a needless
    // reset. If the online option is missing from the layout, the choice counts as local.
    if (online != m_choice.Online()) StoreEngineChoice(m_choice, online, m_route);
    Close(1);
  } else if (name == "CloseBtn") {
    Close(1);
  }
}

// ---- colour dialog -------------------------------------------------------------------------------

void CSettingFrameWnd::InitWindow() {
  m_sample1 = FindButton(m_pm, "Sample1Btn");
  m_sample2 = FindButton(m_pm, "Sample2Btn");
  m_ok = m_pm.FindControl("OK");
  m_cancel = m_pm.FindControl("Cancel");
  m_textGood = m_pm.FindControl("SampleText_Good");
  m_textNormal = m_pm.FindControl("SampleText_Normal");
  m_textBad = m_pm.FindControl("SampleText_Bad");
  m_colorGood = m_pm.FindControl("Color_Good");
  m_colorNormal = m_pm.FindControl("Color_Normal");
  m_colorBad = m_pm.FindControl("Color_Bad");
  CString value;
  CConfigTable::GetValue("User", "ColorSample", value);
  // Text that does not start with a number reads as 0. ApplyScheme then leaves the layout's own
  // look in place.
  m_stored = std::atoi(value.GetString());
  m_pending = m_stored;
  ApplyScheme(m_stored);
}

// Repaints the samples without saving anything. The number becomes pending even when it is neither
// 1 nor 2, but only those two get past the check, which keeps the index into kSchemes in range.
void CSettingFrameWnd::ApplyScheme(int scheme) {
  m_pending = scheme;
  if (scheme != 1 && scheme != 2) return;
  if (scheme == 1) {
    // The chosen sample has one picture for all three states, so hovering does not change it. The
    // other sample gets back its normal and hover pictures.
    SetImages(m_sample1, "file='Assist/Icon_Sample1_Selected.png'", "file='Assist/Icon_Sample1_Selected.png'",
              "file='Assist/Icon_Sample1_Selected.png'");
    SetImages(m_sample2, "file='Assist/Icon_Sample2_Normal.png'", "file='Assist/Icon_Sample2_Hover.png'",
              "file='Assist/Icon_Sample2_Selected.png'");
  } else {
    SetImages(m_sample2, "file='Assist/Icon_Sample2_Selected.png'", "file='Assist/Icon_Sample2_Selected.png'",
              "file='Assist/Icon_Sample2_Selected.png'");
    SetImages(m_sample1, "file='Assist/Icon_Sample1_Normal.png'", "file='Assist/Icon_Sample1_Hover.png'",
              "file='Assist/Icon_Sample1_Selected.png'");
  }
  const Scheme& s = kSchemes[scheme - 1];
  CControlUI* texts[3] = {m_textGood, m_textNormal, m_textBad};
  CControlUI* labels[3] = {m_colorGood, m_colorNormal, m_colorBad};
  for (int i = 0; i < 3; ++i) {
    SetColour(texts[i], s.colours[i]);
    if (labels[i] != nullptr) labels[i]->SetText(s.labels[i]);
    SetColour(labels[i], s.colours[i]);
  }
  // The third label of scheme 2 has three characters where every other label has two, so it gets a
  // width of its own.
  if (scheme == 2 && m_colorBad != nullptr) m_colorBad->SetFixedWidth(100);
}

void CSettingFrameWnd::OnClick(TNotifyUI& msg) {
  // The buttons below are compared by pointer, so a null sender would otherwise match any button
  // the layout lacks.
  if (msg.pSender == nullptr) return;
  if (msg.pSender->GetName() == "SettingCloseBtn") {
    Close(1);
    return;
  }
  if (msg.pSender == m_sample1) {
    ApplyScheme(1);
  } else if (msg.pSender == m_sample2) {
    ApplyScheme(2);
  } else if (msg.pSender == m_ok) {
    // From here StoredScheme() reports the new scheme. Closing by another button leaves m_stored
    // as it was.
    m_stored = m_pending;
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_stored);
    ConfigItem item;
    item.Section = "User";
    item.Entry = "ColorSample";
    item.Value = text;
    CConfigTable::SetValue(item);
    Close(1);
  } else if (msg.pSender == m_cancel) {
    Close(1);
  }
}
