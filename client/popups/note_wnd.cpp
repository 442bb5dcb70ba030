#include "client/popups/note_wnd.h"

#include "client/core/message_window.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

const std::vector<std::string>& CNoteWnd::ClientClasses() const {
  static const std::vector<std::string> classes = {"ButtonUI", "OptionUI"};
  return classes;
}

void CNoteWnd::InitWindow() {
  m_msg = m_pm.FindControl("msg");
  if (!m_pendingText.empty()) SetText(m_pendingText);
  // After the opener has placed and shown the window: the layout then sets the final place.
  if (!m_pendingLayout.empty()) {
    CMessageWindow::Post(m_hWnd, [this, alive = m_pm.AliveToken()] {
      if (*alive) ShowLayout(m_pendingLayout);
    });
  }
}

void CNoteWnd::SetText(const std::string& text) {
  if (m_msg != nullptr) m_msg->SetText(text.c_str());
}

void CNoteWnd::ShowLayout(const std::string& name) {
  if (name.empty()) return;
  if (m_msg != nullptr) m_msg->SetVisible(false);
  auto* box = static_cast<CContainerUI*>(m_pm.FindControl("layout_msg"));
  if (box == nullptr || box->GetInterface("Container") == nullptr) return;
  const std::string file = "Layout\\" + name + ".xml";
  CDialogBuilder builder;
  CDialogBuilderCallbackEx cb;
  CControlUI* built = builder.Create(file.c_str(), nullptr, &cb, &m_pm);
  if (built == nullptr) return;
  box->Add(built);
  const int width = built->GetFixedWidth(), height = built->GetFixedHeight();
  RECT anchor{};
  if (m_anchor != nullptr) ::GetWindowRect(m_anchor, &anchor);
  ::MoveWindow(m_hWnd, anchor.left + m_x - width, anchor.top + m_y + 20, width, height, TRUE);
  ::ShowWindow(m_hWnd, SW_SHOW);
}
