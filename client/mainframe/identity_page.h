#pragma once
// IdentityPage: the main window's identity and district pages: which of "LyIdentity",
// "LyMain" and "LyDistrictSelect" shows, the school period and grade options built from the
// period list (IdentityPeriods), the exam-target and district labels, the profile sent to the
// service under the loading window, and the skip buttons' setting.
#include <functional>

#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/identity_periods.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct JobServices;

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

class IdentityPage {
 public:
  // The main window's paint manager, the run's services the profile is sent with and the run's
  // signed-in session whose row the choices change (all outlive the part).
  IdentityPage(DuiLib::CPaintManagerUI& pm, const JobServices& services, const WindowOpeners& openers,
               SignedInSessionRecord& session)
      : pm_(pm), services_(services), openers_(openers), session_(session) {}

  // The main window's handle (window initialisation).
  void Bind(HWND main) { main_ = main; }
  // "BtnIdentifyNext" (once the identity layout is built into the main layout).
  void BindNextButton();

  // Exactly one of "LyIdentity" (0), "LyMain" (1), "LyDistrictSelect" (2) visible; nothing unless
  // all three exist.
  void ShowLayout(int kind);
  void ShowIdentityLayout() { ShowLayout(0); }
  // The period options ("LyPeriod") and the grade pages ("tbPeriod") from the period list.
  void Build();
  // The school period last chosen (0 before any).
  int SelectedPeriod() const { return periods_.Selected(); }
  // A period option: its grade page shown, the grade choice cleared.
  void OnPeriodSelected(int period);
  // A grade option: "BtnIdentifyNext" enabled, the exam target for the grade.
  void OnGradeSelected(const CString& gradeText);
  // "LbFuture": the exam the student is heading for and where.
  void UpdateExamTarget(const CString& gradeText);
  // "BtnIdentifyNext": any period but primary goes on to the district layout; primary sends
  // the grade at once.
  void ConfirmIdentity();
  // A district chosen outside the Me page: the active user's district and names, the labels.
  void ApplyDistrict(const CString& provinceId, const CString& cityId, const CString& provinceName,
                     const CString& cityName);
  // "BtnStartToLearn" enabled (a district was chosen).
  void EnableStart();
  void RefreshDistrictLabels();
  // "BtnStartToLearn": the profile sent under the loading window; sent runs on the UI thread once
  // the service took it. The loading window's result (-1: not queued).
  int SendProfile(std::function<void()> sent);
  // "BtnJumpIdentity", "BtnJumpDistrict": remembered per student, then the main layout.
  void RememberSkipped();
  // Bit 0: the school year and grade; bit 1: the district (clear: the district is dropped).
  int UpdateUserInfo(int flags);

 private:
  DuiLib::CPaintManagerUI& pm_;
  const JobServices& services_;
  const WindowOpeners openers_;
  SignedInSessionRecord& session_;
  HWND main_ = nullptr;
  DuiLib::CControlUI* next_ = nullptr;
  // The identity page's periods and the one chosen last.
  IdentityPeriods periods_;
};
