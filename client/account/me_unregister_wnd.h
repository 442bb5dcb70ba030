#pragma once
// Closing the account for good: a notice page, then the verification page where the student
// requests a text-message code, types it and confirms. "user/close" is sent under the
// account-closing flag (CSrvInterface::accountClosed: a 20004 reply is passed through and the
// logout skips "user/logout"); on success a UI-thread task deletes the account's stored row and
// runs the logout sequence, which restarts into the login window. Modal result 2 after
// "BtnClose". Neither the code, the token nor the account is ever logged.
#include "client/frame/frame_skeleton.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"

class SignedInSessionRecord;

class CMeUnRegisterWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kCountDownTimer = 10001;
  static constexpr int kCountDownSeconds = 60;

  // The run's signed-in session (its account and token; it outlives the window); the logout after
  // the account is closed runs through the openers (a copy); the code and the closing request go
  // through the run's request services (a copy).
  CMeUnRegisterWnd(const SignedInSessionRecord& session, const WindowOpeners& openers,
                   const JobServices::Requests& requests)
      : m_session(session), m_openers(openers), m_requests(requests) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "MeUnRegisterWnd"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\Me\\Me_UnRegister.xml"; }
  unsigned Routes() const override {
    return kRouteCreate | kRouteNcCalcSize | kRouteNcHitTest | kRouteNcActivate | kRouteTimer;
  }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void RequestCode();
  void Confirm();
  void SetTip(const char* text);

  const SignedInSessionRecord& m_session;
  int m_secondsLeft = 0;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  DuiLib::CTabLayoutUI* m_page = nullptr;
  DuiLib::CControlUI* m_account = nullptr;
  DuiLib::CControlUI* m_tip = nullptr;
  DuiLib::CControlUI* m_code = nullptr;
  DuiLib::CControlUI* m_codeButton = nullptr;
  DuiLib::CControlUI* m_confirm = nullptr;
};
