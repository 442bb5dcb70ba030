#pragma once
// CMeWndController: the Me page (the student's profile, its sub-pages for the safe e-mail, the
// phone and the password, the class block and the partner account of the teaching-and-
// examination platform). The page and its display are me_wnd_controller.cpp; the editing
// operations behind its buttons (name, head picture, password, phone, e-mail, student
// information, account closure, logout, partner unbinding) are me_wnd_editing.cpp.
//
// The controller is registered alive under its name ("CMeController_<ms>") for as long as it
// lives; the partner query and the delayed display ask for that name before touching it. The
// head-picture job is the controller's own ThreadRequest part: the destructor takes a queued
// job back from the pool and waits for a running one, so the pool never runs a deleted page.
#include <atomic>

#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "client/core/reference_lists.h"
#include "client/core/thread_pool.h"
#include "client/mainframe/wnd_controller.h"
#include "client/img_cache/img_cache_manager.h"
#include "platform/base/mutex.h"

class ControllerMakers;

class CControllerMgr;
class FrameMakers;
struct UserRow;

class CMeWndController : public CWndController, public ThreadRequest, public CImgCacheQueueInterface {
 public:
  // The page kind of the base (9) and the base of the controller's name.
  static constexpr int kPageKind = 9;
  static constexpr const char* kBaseName = "CMeController";

  // The main window's paint manager, the run's services the profile changes are sent with
  // (null: none, each slot unavailable), its window openers, the run's registry the page is
  // alive in and the run's signed-in session whose row the page shows and changes (both
  // outliving the page and its jobs), the run's configuration whose object-store address the
  // head picture is uploaded with (null: none, the upload fails), and the run's registry of frame
  // makers the student information and unregistering frames are made from (null: neither opens).
  CMeWndController(DuiLib::CPaintManagerUI* paintManager, const JobServices* services, const WindowOpeners& openers,
                   CControllerMgr& controllers, SignedInSessionRecord& session, const ProgramConfigRecord* config,
                   const FrameMakers* makers);
  ~CMeWndController() override;

  // ---- the page (me_wnd_controller.cpp) ------------------------------------------------------
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void Refresh() override {}

  // Finds the page's controls (remembering what it found) and fills the profile; false when a
  // step fails, so that a later notification tries again.
  bool InitPage(DuiLib::TNotifyUI& msg);
  bool IsInitialised() const { return m_initialised; }
  // The district window's choice while the Me page is current.
  void SetAreaText(const CString& area, const CString& provinceId, const CString& cityId);
  // One tick of the verification-code count-down (timer 1041 of the main window).
  void OnCodeTimer();
  // Profile sub-pages: 0 information, 1 e-mail binding, 2 e-mail help, 3 phone, 4 password.
  void ShowSubPage(int index);
  void ShowProfile();
  void ShowAccount();
  void ShowClassInfo();
  void ShowPartnerAccount();
  void FitNameWidth();
  void ShowEmailHelp(bool show);
  // Starts the count-down on the request button: "60 s", disabled, timer 1041 every second.
  void StartCountDown(DuiLib::CControlUI* button);
  int CountDown() const { return m_countDown; }

  // The controller's unique name, registered with CControllerMgr while it lives.
  const CString& ControllerName() const { return m_name; }

  // ---- editing (me_wnd_editing.cpp) ---------------------------------------------------------
  void OnClick(const CString& suffix, DuiLib::TNotifyUI& msg);
  void BeginNameEdit();
  void FocusNameEdit();
  void EndNameEdit();
  void SaveName();
  void PickHeadImage();
  // The head-picture job (pool thread).
  int Execute() override;
  void ChangePassword();
  void OpenPhoneChange();
  bool CheckPhoneInputs();
  bool CheckPhoneCode();
  void RequestPhoneCode();
  void ChangePhone();
  void RequestEmailCode();
  void BindEmail();
  void OpenStudentInfo();
  void OpenUnRegister();
  void OnPartnerAccountAction();

  // "code/send" (purposes: 1 login, 4 phone change, 5 e-mail binding, 7 account closure): the
  // reply code.
  int SendVerifyCode(const CString& email, const CString& phone, int purpose);
  // "user/bind-email" with the logged-in token: the reply code.
  int RequestBindEmail(const CString& email, const CString& code);
  // The whole text is an e-mail address of the form the service accepts.
  static bool IsEmailAddress(const CString& text);
  // The picked head file is an existing regular file ending in ".png" or ".bmp".
  static bool IsHeadPictureFile(const CString& path);
  // The head job's steps: the upload with the profile change, and the local copy.
  int UploadMyHeadPic(const CString& file);
  int SaveHeadToLocal(const CString& file);

 private:
  // The main window's window openers.
  const WindowOpeners m_openers;
  JobServices m_services;
  CControllerMgr& m_controllers;
  SignedInSessionRecord& m_session;
  const ProgramConfigRecord* m_config;
  const FrameMakers* m_makers;
  void OnItemSelect(const CString& suffix, DuiLib::TNotifyUI& msg);
  void OnPeriodSelected(const CString& periodName);
  bool InitProfileControls();
  void FillPeriodGradeLists();
  // The run's school periods (its services' reference lists; none when not handed).
  std::vector<PeriodInfo> PeriodList() const;
  void QueryPartnerAccount();
  void ShowEmailTipBox();
  CString FilledEmailWarning();
  // The new address is one to bind: a well-formed address other than the account's own mail;
  // else the reason shows in "Me_EmailTip" and false.
  bool NewEmailAccepted(const CString& address) const;
  DuiLib::CControlUI* Find(const char* name) const;
  DuiLib::CControlUI* FindInMainFrame(const char* name) const;
  void SetText(const char* name, const CString& text) const;
  CString TextOf(const char* name) const;
  void StopCountDown();
  void CodeChangeDone(const char* tip, const char* codeButton, CString UserRow::*field, const CString& value);

  CString m_name;
  bool m_initialised = false;
  bool m_initialising = false;  // InitPage runs: the notifications it raises are its own
  DuiLib::CTabLayoutUI* m_mainTab = nullptr;
  DuiLib::CTabLayoutUI* m_profileTab = nullptr;
  DuiLib::CContainerUI* m_mainFrame = nullptr;
  DuiLib::CContainerUI* m_scrollFrame = nullptr;
  DuiLib::CTabLayoutUI* m_infoSwitch = nullptr;
  DuiLib::CEditUI* m_nameEdit = nullptr;
  DuiLib::CTabLayoutUI* m_periodSwitch = nullptr;
  DuiLib::CComboUI* m_periodList = nullptr;
  DuiLib::CComboUI* m_gradeList = nullptr;
  int m_countDown = 0;

  // The head job: written on the UI thread before it is queued, read by the job.
  vek::Mutex m_jobLock;
  CString m_jobCommand GUARDED_BY(m_jobLock);
  CString m_pickedFile GUARDED_BY(m_jobLock);
  HWND m_jobMain GUARDED_BY(m_jobLock) = nullptr;
  std::atomic<bool> m_jobBusy{false};
  std::atomic<bool> m_jobPosted{false};  // the pool may still hold the job
};

void RegisterMeController(ControllerMakers& makers);
