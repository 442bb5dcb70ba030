#include "client/account/upgrade_stu_info_frame.h"

#include "client/account/account_job.h"
#include "client/core/window_openers_front.h"
#include "client/db/resource_util.h"
#include "client/server/resource_list.h"
#include "client/server/student_info.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

void CUpgradeStuInfoFrame::InitWindow() {
  SetControlText("info", "<l 10><f 1>" + m_teacherText + "老师将你加入到" + m_classText +
                             ",姓名务必使用真实名称，便于老师识别</f></l>");
}

void CUpgradeStuInfoFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && std::string(msg.pSender->GetName()) == "confirm") Confirm();
}

void CUpgradeStuInfoFrame::Confirm() {
  CControlUI* nameEdit = m_pm.FindControl("name");
  CControlUI* numberEdit = m_pm.FindControl("number");
  const CString name = nameEdit != nullptr ? nameEdit->GetText() : "";
  const CString number = numberEdit != nullptr ? numberEdit->GetText() : "";
  if (name.IsEmpty()) {
    m_openers.ShowWarning(m_hWnd, 0, "请输入姓名", 3000, 0, 100);
    return;
  }
  const CString resId = m_resId.c_str();
  account_job::Start(m_launcher, [resId, name, number, openers = m_openers, requests = m_requests,
                                   session = &m_session] {
    int count = 0;
    if (CResourceUtil::ChangeStudentInfo(requests, resId, name, number, "", count) != 0) {
      openers.CloseLoading(-1);
      return;
    }
    CResourceUtil::GetResListFromServer(requests, *session);
    openers.CloseLoading(0);
  });
  const int result = m_openers.ShowLoading(m_hWnd, 0, 0);
  Close(static_cast<UINT>(result));
}
