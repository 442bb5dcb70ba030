/*
 * Shows a confirmation box whose layout follows the configured simulation version and whose
 * buttons close it with a confirm or cancel code.
 */
#include "client/dialogs/examine_tip_box.h"

using namespace DuiLib;

namespace {
constexpr UINT kClassSaveBits = 0x0800;  // CS_SAVEBITS
}  // namespace

UINT CWndExamineTipBox::GetClassStyle() const { return kClassSaveBits | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW; }

const char* CWndExamineTipBox::LayoutFile() const {
  return m_config.Get().ExamSimModeVersion == "5" ? "Layout\\Examine\\ExamineTipBox2.xml"
                                                   : "Layout\\Examine\\ExamineTipBox.xml";
}

const std::vector<std::string>& CWndExamineTipBox::ClientClasses() const {
  // Static because the function returns a reference, which must stay valid after the call.
  static const std::vector<std::string> kClasses = {"ButtonUI"};
  return kClasses;
}

LRESULT CWndExamineTipBox::OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return SizingBorderOrCaptionHit(uMsg, wParam, lParam, bHandled);
}

void CWndExamineTipBox::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  // Both ways of declining give the same code, so the caller cannot tell them apart; other
  // controls leave the box open.
  if (name == "CloseBtn" || name == "CancelBtn") {
    Close(kCancel);
  } else if (name == "ConfirmBtn") {
    Close(kConfirm);
  }
}
