#include "client/popups/remark_wnd.h"

#include "client/ui/control_display.h"
#include "platform/win/codepage.h"

using namespace DuiLib;

const std::vector<std::string>& CRemarkWnd::ClientClasses() const {
  static const std::vector<std::string> classes = {"ButtonUI", "OptionUI"};
  return classes;
}

void CRemarkWnd::InitWindow() {
  m_title = m_pm.FindControl("title");
  m_msg = m_pm.FindControl("msg");
  m_mainFrame = m_pm.FindControl("mainFrame");
}

int CRemarkWnd::LinesOf(const std::string& utf8) {
  // UTF-16 units: one per character, two for a character beyond the basic plane.
  int units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units / 19 + 1;
}

void CRemarkWnd::SetRemark(const std::string& text) {
  if (m_msg == nullptr || m_mainFrame == nullptr || m_title == nullptr) return;
  const int lines = LinesOf(text);
  m_msg->SetText(text.c_str());
  const std::string shown = m_msg->GetText();
  int font = -1;
  if (auto* label = static_cast<CLabelUI*>(m_msg->GetInterface("Label"))) font = label->GetFont();
  const SIZE measured = ControlDisplay::MeasureText(&m_pm, shown.c_str(), font);
  const int msgHeight = measured.cy * lines;
  m_msg->SetFixedHeight(msgHeight);
  auto* box = static_cast<CContainerUI*>(m_pm.FindControl("layout_msg"));
  if (box != nullptr && box->GetInterface("Container") != nullptr) {
    const RECT inset = box->GetInset();
    m_height = inset.top + inset.bottom + msgHeight + m_title->GetFixedHeight();
  }
}
