#pragma once
// CTeacherWndController: the class page, where a student joins a teacher's class or changes to
// another one. Step 0 takes a class number or the teacher's phone or number, step 1 lists the
// teacher's classes, step 2 asks for the student's name and number; the join or change request
// and the name update then run on threads of their own while the loading window shows, and the
// page returns to the page it was opened from ("Me" or "Homework").
#include <atomic>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"
#include "client/img_cache/img_cache_manager.h"

class ControllerMakers;

class ResourceRows;

class CTeacherWndController : public CWndController, public CImgCacheQueueInterface {
 public:
  // The key's kind, by its first character: '9' teacher number, 'C'/'c' class number, else phone.
  enum class Key { ClassNumber, TeacherPhone, TeacherNumber };
  // A class entry: id, 0x05, name, 0x05, class number.
  static constexpr char kFieldSeparator = '\x05';

  // The run's study context (the page's maker hands the main window's) gets the extra modules
  // and classes again after a join or change; none: they are not reloaded. Those two requests
  // send through the request services it is handed, and so do the class requests, with the token
  // of the run's signed-in session, whose name the name update changes (the maker hands the main
  // window's). A join or change updates the account's row in the run's resource rows (which
  // outlive the page and its jobs). A join or change then asks for the homework list again, which
  // keeps its to-do count in the run's count it is handed (which outlives the page and its jobs);
  // none: the list is not asked for.
  CTeacherWndController(DuiLib::CPaintManagerUI* paintManager, const WindowOpeners& openers,
                        const CString& accountId, CStudyContext* study, const JobServices::Requests& requests,
                        SignedInSessionRecord& session, ResourceRows& rows,
                        std::atomic<int>* homeworkToDo);
  ~CTeacherWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString&, int, DuiLib::TNotifyUI&) override {}
  void Refresh() override {}

  void SetChangeMode(bool change) { m_changeMode = change; }
  bool ChangeMode() const { return m_changeMode; }
  const CString& ReturnPage() const { return m_returnPage; }

  void InitPage();
  void OnClick(const CString& suffix);
  void SetTitle(int step);
  void ShowStep(int step);
  void LookUpClasses();
  void ShowClassList(const CString& teacher, const CString& school, const CString& cover,
                     const std::vector<CString>& entries);
  void ChooseClass();
  void ConfirmJoin();
  void ReturnToSource();

  static Key KeyKind(const CString& key);
  static bool IsClassKey(const CString& key);
  // "m/class/list": 0, the service's code, 80004 for an empty class list or -8888 for an
  // incomplete class (no entries then).
  int QueryClassList(const CString& key, CString& school, CString& teacher, CString& cover,
                     std::vector<CString>& entries, CString& message);
  // The body of a "m/class/list" reply: 0, 80004 or -8888 as above.
  static int ReadClassList(const CString& body, CString& school, CString& teacher, CString& cover,
                           std::vector<CString>& entries);
  // The "locked" value of a "m/class/check-lock" body; false when it has none.
  static bool ReadClassLock(const CString& body, int& locked);
  // "m/class/check-lock": the code; locked and the message from the reply.
  int CheckClassLock(const CString& classId, int& locked, CString& message);
  // What the jobs of the loading window read: a copy, so a job never reaches into the page.
  struct ClassJob {
    CString accountId;  // the page argument
    CString classId;
    CString className;
    CString studentName;
    CString studentNumber;
    bool changeMode = false;
    CStudyContext* study = nullptr;  // the run's (which outlives the jobs), refreshed after the request
    JobServices::Requests requests;  // the page's: the class request and the catalogue refreshes
    SignedInSessionRecord* session = nullptr;  // the run's (which outlives the jobs)
    ResourceRows* rows = nullptr;  // the run's (which outlive the jobs); null: no row is updated
    std::atomic<int>* homeworkToDo = nullptr;  // the run's (which outlives the jobs); null: no list request
  };
  ClassJob MakeJob() const;
  // The join ("m/class/add") or change ("m/class/change") request with the refreshes that
  // follow it: true on success.
  static bool JoinClass(const ClassJob& job);
  static bool ChangeClass(const ClassJob& job);
  // The jobs of the loading window: each closes it with 1 for success, 0 for failure, and
  // answers that value.
  static int RunClassJob(const ClassJob& job, const WindowOpeners& openers);
  static int UpdateUserName(const ClassJob& job, const WindowOpeners& openers);

 private:
  // The main window's window openers.
  const WindowOpeners m_openers;
  CStudyContext* m_study = nullptr;
  const JobServices::Requests m_requests;
  SignedInSessionRecord& m_session;
  ResourceRows& m_rows;
  std::atomic<int>* m_homeworkToDo = nullptr;
  static bool SendClassRequest(const char* route, const ClassJob& job);
  DuiLib::CControlUI* Find(const char* name) const;
  void Warn(const char* text, int displayMs, int width, int height) const;

  CString m_key;
  CString m_returnPage;
  CString m_classId;
  CString m_className;
  CString m_studentName;
  CString m_studentNumber;
  bool m_changeMode = false;
  DuiLib::CTabLayoutUI* m_steps = nullptr;
  DuiLib::CContainerUI* m_mainFrame = nullptr;
};

void RegisterTeacherController(ControllerMakers& makers);
