#pragma once
// CLoginFrame: the login window of the client (window class "NorvLoginWnd", layout
// "Layout\Login.xml"). It signs a student in with a phone number and password, registers a new
// account, resets a password, verifies a new computer and signs partner accounts of the two
// education clouds in; a sign-in stores the account as the active user (record, Config
// System/ActiveUser, User table, stored user list files), opens the start-up window and closes
// the login window with 1. At start a job on a worker refreshes the service settings and runs the
// developer's score-rule self-test (test.ini sections "test_score_adjust", "test_color_adjust").
//
// The pages are the items of "TabCtrlLayout": 0 login, 1 register or reset password, 2 risk
// verification, 3 risk code, 5 device limit reached, 6 device rebind, 7 e-mail tip, 8 and 9 the
// partner account's missing or invalid phone, 10 the choice of education cloud. The mode says
// which page is active (kMode...).
//
// Sources: login_frame.cpp (window, login page, login request and the stored account),
// login_frame_pages.cpp (registration, reset, verification codes and device pages),
// login_frame_edu.cpp (partner login, start-up job and the self-test).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/account/user_info_file.h"
#include "client/core/job_services.h"
#include "client/core/login_page_settings.h"
#include "client/core/machine_facts.h"
#include "client/core/program_config.h"
#include "client/core/run_state.h"
#include "client/core/service_hosts.h"
#include "client/core/signed_in_session.h"
#include "client/core/thread_pool.h"
#include "client/core/user_row.h"
#include "client/core/window_openers_front.h"
#include "client/ui/frame_makers.h"
#include "client/ui/sign_in_return_origins.h"
#include "platform/mfc/cstring.h"

// The verification code's count-down timer.
inline constexpr UINT_PTR kCodeCountdownTimer = 1005;

class CLoginFrame : public FrameSkeleton, public ThreadRequest {
 public:
  enum Mode {
    kModeLogin = 1,
    kModeReset = 2,
    kModeRegister = 3,
    kModeRisk = 4,
    kModeRiskCode = 5,
    kModeDeviceLimit = 6,
    kModeDeviceRebind = 7,
  };

  // Imports the ".require" user list files, loads the active account of the User table and
  // fetches the tips table. The services (the run's, kept by reference) carry the settings'
  // request of the start-up job. The run's state (kept by reference) takes the upload loops' ended
  // flags when the window ends the program; a sign-in writes the kind of account into the run's
  // session (kept by reference). The sign-in requests carry the device id of the run's machine
  // facts, and the help and education-cloud pages follow the test switch of the run's
  // configuration (both kept by reference). Opening the web login sets the run's sign-in return
  // origins (kept by reference) to the sign-in's return pages. Its windows (the announcements, the privacy page, the partner's
  // web login, the loading and warning boxes, the start-up it hands over to) open through the
  // openers (a copy; the jobs it starts copy them too). Its start-up job (the settings' request
  // and the score-rule self-test) is handed to the launcher (none: the client's thread pool; tests
  // hand one that keeps the job to run it themselves).
  using JobLauncher = std::function<void(std::function<void()> job)>;
  CLoginFrame(const JobServices& services, RunState& run, SignedInSessionRecord& session,
              const WindowOpeners& openers,
              const MachineFactsRecord& facts, const ProgramConfigRecord& config,
              SignInReturnOrigins& signInOrigins, JobLauncher startupLauncher = {});
  ~CLoginFrame() override;

  // The start message the login page shows once (WindowOpeners::OpenLogin hands it over).
  void SetStartMessage(int show, const CString& message);

  // Registers the frame class "CLoginFrame" in the registry handed (the start message pair, as
  // WindowOpeners::OpenLogin hands it over); each frame gets the services, the run's state, the
  // session and the openers (a copy of them), the machine's facts, the configuration and the sign-in return origins, which must outlive the registration,
  // and the start-up job's launcher (a copy each). The release job CloseProgram runs is the
  // start-up's global release.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, RunState& run,
                            SignedInSessionRecord& session, const WindowOpeners& openers,
                            const MachineFactsRecord& facts, const ProgramConfigRecord& config,
                            SignInReturnOrigins& signInOrigins, JobLauncher startupLauncher = {});

  // ---- window ---------------------------------------------------------------------------------
  LPCTSTR GetWindowClassName() const override { return "NorvLoginWnd"; }
  LPCTSTR GetSuperClassName() const override { return nullptr; }
  // The frame is never queued as a job.
  int Execute() override { return 1; }
  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;

  // ---- state, for the windows around it and for tests -------------------------------------------
  int Mode() const { return mode_; }
  bool EduFlow() const { return eduFlow_; }
  int CountdownSeconds() const { return countdown_; }
  int DeviceLimit() const { return deviceLimit_; }
  int LastLoginCode() const { return lastLoginCode_; }
  const CString& VerifyAccount() const { return verifyAccount_; }
  HWND WebLoginWindow() const { return webLoginWnd_; }
  // The tab item shown now (-1 without the tab layout).
  int CurrentTab();

  // ---- login page ------------------------------------------------------------------------------
  void ShowLoginPage();
  void DoLogin();
  void CloseProgram();
  void ShowRegisterAfterPrivacy();

  // ---- registration, reset and device verification --------------------------------------------
  void ShowRegisterPage();
  void ShowResetPage();
  void ShowRiskPage();
  void ShowRiskCodePage();
  void ShowDeviceLimitPage();
  void ShowDeviceRebindPage();
  void ToggleEmailTip();

  // ---- education clouds ------------------------------------------------------------------------
  void ShowEduChoicePage();
  void ShowEduNoPhonePage();
  void ShowEduInvalidPhonePage(const CString& phone);
  void OpenEduCloudLogin(int region);

  // The developer's self-test of the score rules through the run's score services (on the
  // start-up job's worker).
  static void TestScoreAdjust(const JobServices::Scores& scores);
  static void TestColorAdjust(const JobServices::Scores& scores);
  // The class of a colour value: "good" above 80 when scaled by 20, "middle" above 60, else "bad".
  static const char* ColorClass(double value);

  // The partner reply body's "raw_phone", "login" and "user_id" (texts; numbers in decimal).
  struct PartnerReply {
    CString rawPhone;
    CString login;
    CString userId;
  };
  static PartnerReply ParsePartnerReply(const CString& body);
  // Fills the account record from a sign-in reply body ("token", "name", "grade_id", ...):
  // members present replace the field ("cover", "name", "email" and "recent_account_id" are
  // emptied when absent); hasUserType tells whether "user_type" was there. False, the record
  // unchanged, when the body is not JSON.
  static bool ReadLoginReply(const CString& body, UserRow& row, bool* hasUserType = nullptr);

 protected:
  const char* LayoutFile() const override { return "Layout\\Login.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnLink(DuiLib::TNotifyUI& msg) override;

 private:
  // Controls of the page shown now, looked up again for every page (null when it lacks one).
  struct PageControls {
    DuiLib::CControlUI* page = nullptr;
    DuiLib::CControlUI* account = nullptr;
    DuiLib::CControlUI* password = nullptr;
    DuiLib::CControlUI* code = nullptr;
    DuiLib::CControlUI* realName = nullptr;
    DuiLib::CControlUI* info = nullptr;
    DuiLib::CControlUI* getCode = nullptr;
  };

  // Runs a job on a worker: the start-up job through the frame's launcher, the partner login on
  // the client's thread pool.
  void LaunchWorker(std::function<void()> job, bool startup) const;
  DuiLib::CControlUI* Find(const char* name);
  DuiLib::CControlUI* FindInPage(const char* name);
  void SelectTab(int index);
  void SetVisible(DuiLib::CControlUI* control, bool visible);
  void SetVisible(const char* name, bool visible);
  // The info label shows plain text, or marked-up text with html.
  void ShowInfo(const CString& text, bool html = false);
  void FocusControl(DuiLib::CControlUI* control);
  CString TextOf(DuiLib::CControlUI* control);
  void SetOption(DuiLib::COptionUI* option, bool selected);
  void SetHeadImage(const CString& image);

  void InitControls();
  void StartStartupJob();
  void BindPage(const char* pageName);
  void OnKillFocus(DuiLib::TNotifyUI& msg);
  void OnLinkText(DuiLib::TNotifyUI& msg, const CString& link);
  void EnsureServerAddress();
  void RequestLogin(const CString& account, const CString& password);
  void OnLoginReply(const CString& account, const CString& password, const CString& body, const CString& msg, int code);
  void SaveLoginUser(const CString& account, const CString& password, const CString& body);
  void ShowVersionLabel();
  void StartDeviceVerification(const CString& account, const CString& password, int code);
  // Hands over to the start-up window and closes with 1.
  void FinishSignIn();

  void OnGetCode();
  void SendCode(const CString& account);
  void OnCountdownTick();
  void StopCountdown();
  void OnSubmitRegister();
  void RegisterOrReset(const CString& account, const CString& password, const CString& code, const CString& name);
  void OnSubmitRiskCode();
  void OnValidateChannel(bool byPhone);
  void OnGoVerify();
  void RebindCode(const CString& account, const CString& password, const CString& code);
  void QueryAccountEmail(const CString& account, const CString& password, CString& mail);
  void RefreshChangePhoneEntrance();
  void ApplyChangePhoneEntrance(int value);
  void OpenPhoneHelpPage();
  CString VerifyDestination() const;

  void OnEduButtons(LPARAM value);
  void OnEduLoginData(WPARAM wParam);
  CString RegionName() const;

  DuiLib::CTabLayoutUI* tab_ = nullptr;
  PageControls cur_;
  DuiLib::COptionUI* autoLogin_ = nullptr;
  DuiLib::COptionUI* savePwd_ = nullptr;
  DuiLib::CControlUI* registerBtn_ = nullptr;
  DuiLib::CControlUI* findPwd_ = nullptr;
  DuiLib::CControlUI* title_ = nullptr;
  DuiLib::CControlUI* emailTip_ = nullptr;
  DuiLib::COptionUI* opLogin_ = nullptr;
  DuiLib::COptionUI* opRegister_ = nullptr;
  DuiLib::CControlUI* chooseLayout_ = nullptr;

  // Shared with the start-up job, which may outlive the window.
  std::shared_ptr<std::atomic<bool>> serverAddressLoaded_ = std::make_shared<std::atomic<bool>>(false);
  int countdown_ = 0;
  bool quitOnDestroy_ = false;
  int mode_ = kModeLogin;
  CString verifyAccount_;
  CString verifyPassword_;
  int deviceLimit_ = 0;
  CString deviceName_;
  int lastLoginCode_ = 0;
  int verifyByPhone_ = 1;
  CString startMessage_;
  int showStartMessage_ = 0;
  HWND webLoginWnd_ = nullptr;
  bool eduFlow_ = false;
  CString partnerLogin_;
  CString partnerUserId_;
  // Written by the start-up job, read when message 1294 arrives; shared so that the job may
  // outlive the window.
  std::shared_ptr<std::atomic<bool>> firstRegionEnabled_ = std::make_shared<std::atomic<bool>>(true);
  bool secondRegionEnabled_ = true;
  int eduRegion_ = 0;
  CUserInfoFile userInfoFile_;
  const JobServices& services_;
  RunState& run_;
  SignedInSessionRecord& session_;
  const WindowOpeners openers_;
  const MachineFactsRecord& facts_;
  const ProgramConfigRecord& config_;
  SignInReturnOrigins& signInOrigins_;
  const JobLauncher startupLauncher_;
  // The e-mail tip and the partner page texts as the layout holds them (each with one "%s").
  CString emailTipTemplate_;
  CString eduNoPhoneTemplate_;
  CString eduInvalidPhoneTemplate_;
  int previousTab_ = 0;
};

