/*
 * Puts the remark into its text control and closes the window from its button.
 */
#include "client/practice/study/sp_ex_info_frame.h"

using namespace DuiLib;

void CSPExInfoFrame::InitWindow() { SetControlText("TxtInfo", m_text.GetString()); }

void CSPExInfoFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnClose") Close(kClosed);
}
