#pragma once
// The menu under the student's avatar in the main window: the profile and logging out. The main
// window arms it (message 1239) when the pointer leaves the avatar button; from then on the
// menu closes at the first tick of its one-second timer at which the pointer is not over it.
#include "client/frame/frame_skeleton.h"
#include "client/core/window_openers_front.h"

class SignedInSessionRecord;

class CMeInfoFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kCloseTimer = 1;

  // The run's signed-in session (its account's kind and mail; it outlives the menu); the logout
  // runs through the openers (a copy).
  CMeInfoFrame(const SignedInSessionRecord& session, const WindowOpeners& openers)
      : m_session(session), m_openers(openers) {}
  ~CMeInfoFrame() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "MeInfoFrame"; }
  // CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS.
  UINT GetClassStyle() const override { return 2059; }
  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  bool IsArmed() const { return m_armed; }

 protected:
  const char* LayoutFile() const override { return "Layout\\MeInfoFrame.xml"; }
  unsigned Routes() const override {
    return kRouteCreate | kRouteSize | kRouteNcHitTest | kRouteNcActivate | kRouteTimer;
  }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void Hover(DuiLib::TNotifyUI& msg, bool enter);

  const SignedInSessionRecord& m_session;
  bool m_armed = false;
  const WindowOpeners m_openers;
  DuiLib::CControlUI* m_profilePic = nullptr;
  DuiLib::CControlUI* m_logout = nullptr;
  DuiLib::CControlUI* m_profileStatus = nullptr;
  DuiLib::CControlUI* m_profileArrow = nullptr;
};
