#pragma once
// The name request after a teacher added the student to a class: the student's name (required)
// and number are sent on a background thread while the loading window runs over this frame; on
// success the account's resource list is reloaded first. Closes with the loading window's
// result: 0 after a successful change, -1 after a failed one (its opener shows the toast).
#include <string>
#include <utility>

#include "client/account/account_job.h"
#include "client/frame/frame_skeleton.h"
#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"

class CUpgradeStuInfoFrame : public FrameSkeleton {
 public:
  // Its warning and loading windows open through the openers, its requests go through the
  // request services (copies; its job copies them too); the resource list's reload clears the
  // active item of the run's signed-in session (which outlives the frame and its job) when it is
  // no longer listed. Its job starts through the launcher (none: the program's executor; tests
  // hand their own).
  CUpgradeStuInfoFrame(std::string classText, std::string teacherText, std::string resourceId,
                       const WindowOpeners& openers, const JobServices::Requests& requests,
                       SignedInSessionRecord& session, account_job::Launcher launcher = {})
      : m_classText(std::move(classText)),
        m_teacherText(std::move(teacherText)),
        m_resId(std::move(resourceId)),
        m_openers(openers),
        m_requests(requests),
        m_session(session),
        m_launcher(std::move(launcher)) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "CCUpgradeStuInfoFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\Me\\Me_UpgradeStuInfoFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void Confirm();

  std::string m_classText;
  std::string m_teacherText;
  std::string m_resId;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  SignedInSessionRecord& m_session;
  const account_job::Launcher m_launcher;
};
