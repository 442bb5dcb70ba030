/*
 * Fills the confirm box when its window is created and turns a click on one of its buttons into a
 * close code. The setters only store values that InitWindow reads once, so they have to be called
 * before the window is created.
 */
#include "client/frame/confirm_frame.h"

#include "platform/mfc/cstring.h"

using namespace DuiLib;

namespace {

std::string Trimmed(const std::string& text) {
  CString value(text);
  value.Trim();
  return value.str();
}

// The button looks: 0 green, 1 white; any other value keeps the layout's look.
void ApplyLook(CControlUI* button, int look) {
  // A look other than 0 or 1 returns before any attribute is set, which leaves the button as the
  // layout drew it.
  if (button == nullptr || (look != 0 && look != 1)) return;
  const char* tone = look == 0 ? "Green" : "White";
  button->SetAttribute("textcolor", look == 0 ? "#FFFFFFFF" : "#FF00CF69");
  const char* states[][2] = {{"normalimage", "Normal"}, {"hotimage", "Hover"}, {"pushedimage", "Pushed"}};
  for (const auto& state : states) {
    // Look 1 in the "hotimage" state gives file='Common\Icon_White_Button_Hover.png'
    // corner='5,5,5,5'.
    std::string image = std::string("file='Common\\Icon_") + tone + "_Button_" + state[1] + ".png' corner='5,5,5,5'";
    button->SetAttribute(state[0], image.c_str());
  }
}

}  // namespace

void CConfirmFrame::InitWindow() {
  CControlUI* message = m_pm.FindControl("Message");
  const std::string text = Trimmed(m_message);
  if (message != nullptr) {
    // A message of blanks alone trims to empty and keeps the layout's text.
    if (!text.empty()) message->SetText(text.c_str());
    message->SetFixedWidth(kMessageWidth);
  }
  if (CTabLayoutUI* tab = FindTabLayout("TabButton")) tab->SelectItem(m_mode != 0 ? 1 : 0);
  // The compact page returns here, so the looks have no effect on it, and an empty button text
  // does replace the layout's.
  if (m_mode != 0) {
    SetControlText("OKButton2", m_okText);
    SetControlText("CancelButton2", m_cancelText);
    ResizeWindow(kCompactWidth, kCompactHeight);
    return;
  }
  if (const std::string ok = Trimmed(m_okText); !ok.empty()) SetControlText("OKButton", ok);
  if (const std::string cancel = Trimmed(m_cancelText); !cancel.empty()) SetControlText("CancelButton", cancel);
  ApplyLook(m_pm.FindControl("OKButton"), m_okLook);
  ApplyLook(m_pm.FindControl("CancelButton"), m_cancelLook);
}

void CConfirmFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  // The close is posted, not sent, so the box is still there while this notification unwinds;
  // wParam carries the result.
  if (name == "CancelButton" || name == "CancelButton2") {
    ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
  } else if (name == "OKButton" || name == "OKButton2") {
    ::PostMessage(m_hWnd, WM_CLOSE, 1, 0);
  }
}
