/*
 * Fills one page of the info box and closes it on its button. Texts set before creation wait in
 * the members until InitWindow finds the page's controls; later calls write to those controls at
 * once.
 */
#include "client/frame/info_frame.h"

#include <cstdio>

using namespace DuiLib;

const std::vector<std::string>& CInfoFrame::ClientClasses() const {
  static const std::vector<std::string> kClasses = {"ButtonUI", "OptionUI"};
  return kClasses;
}

void CInfoFrame::SetTexts(const std::string& message, const std::string& button) {
  m_messageText = message;
  m_buttonText = button;
  if (m_message != nullptr && m_button != nullptr) {
    m_message->SetText(m_messageText.c_str());
    m_button->SetText(m_buttonText.c_str());
  }
}

void CInfoFrame::SetMessagePadding(const RECT& padding) {
  if (m_message == nullptr) return;
  char value[64];
  // A padding of left 10, top 5, right 10, bottom 5 becomes "10,5,10,5".
  std::snprintf(value, sizeof value, "%d,%d,%d,%d", static_cast<int>(padding.left), static_cast<int>(padding.top),
                static_cast<int>(padding.right), static_cast<int>(padding.bottom));
  m_message->SetAttribute("textpadding", value);
}

void CInfoFrame::InitWindow() {
  CTabLayoutUI* tabs = FindTabLayout("tbInfo");
  char name[32];
  std::snprintf(name, sizeof name, "layout_%d", m_page);
  CControlUI* page = m_pm.FindControl(name);
  if (tabs == nullptr || page == nullptr) return;
  // The search is limited to the chosen page, because each page can have its own "message" and
  // "confirm".
  m_message = m_pm.FindSubControlByName(page, "message");
  m_button = m_pm.FindSubControlByName(page, "confirm");
  if (m_message != nullptr && m_button != nullptr) {
    m_message->SetText(m_messageText.c_str());
    m_button->SetText(m_buttonText.c_str());
  } else {
    // Both pointers are set or neither is, so a page lacking one control keeps its own texts, yet
    // it is still selected below.
    m_message = m_button = nullptr;
  }
  tabs->SelectItem(page);
}

void CInfoFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "confirm") Close(1);
}
