#pragma once
// The student-information frame: the student number and the parent's phone of the student's
// current class, opened modal by the Me page over the main window. It asks the service at once
// how many name changes remain (the tip label and the name edit follow the count); a confirmed
// change is sent on a background thread while the loading window runs over the main window.
// Closes with 1 after a confirmed or unchanged edit, 2 after "BtnClose".
//
// The shared resource record (the opener's, it outlives the frame) is written only on the UI
// thread: the job posts the new values to the frame's window, which applies them and writes
// the record's row before the loading window is ended.
#include <utility>

#include "client/account/account_job.h"
#include "client/frame/frame_skeleton.h"
#include "client/db/resource_tables.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"

class CChgStudentInfoFrame : public FrameSkeleton {
 public:
  // Its loading window and toast open through the openers, its change request goes through the
  // request services (copies; its job copies them too); its jobs start through the launcher (none:
  // the program's executor; tests hand their own).
  CChgStudentInfoFrame(ResourceRow* row, const WindowOpeners& openers, const JobServices::Requests& requests,
                       account_job::Launcher launcher = {})
      : m_row(row), m_openers(openers), m_requests(requests), m_launcher(std::move(launcher)) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvChgStudentInfoFrame"; }
  void Notify(DuiLib::TNotifyUI& msg) override;

  // The tip and the name edit for a remaining count of name changes.
  void ShowNameChangeCount(int count);

 protected:
  const char* LayoutFile() const override { return "Layout\\ChgStudentInfoFrame.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteNcCalcSize | kRouteNcHitTest | kRouteNcActivate; }
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void Confirm();
  // Starts the change request; on success the new values reach the record on the UI thread.
  // With endLoading the loading window is ended with the reply code.
  void StartJob(const CString& number, const CString& phone, bool endLoading);

  ResourceRow* m_row = nullptr;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  const account_job::Launcher m_launcher;
  DuiLib::CControlUI* m_tip = nullptr;
  DuiLib::CControlUI* m_error = nullptr;
  DuiLib::CControlUI* m_name = nullptr;
  DuiLib::CControlUI* m_number = nullptr;
  DuiLib::CControlUI* m_phone = nullptr;
};
