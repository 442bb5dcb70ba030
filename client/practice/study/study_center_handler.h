#pragma once
// CStudyCenterHandler: the data access of the study centre page and of its book, grade and unit
// selector. It keeps the student's current textbook and unit (choosing them when none is set),
// walks the book's units, and runs every service request of those two windows on a worker of its
// own, one at a time in the order asked. The data live in the run's study context
// (client/core/study_context.h), which the handler is handed and hands the catalogue requests to
// fill; the selector reads it through the handler (Study()).
//
// Results come back as tasks of the UI-thread task window with the main window as guard, and a
// callback runs only while the owner (the page controller that named itself with SetOwnerName)
// is alive (CControllerMgr::IsActive), so a result that arrives after the page was left is
// dropped. The unit list, the module list and the columns call back only on success; the unit
// information, the module sets and the predicted score whatever the request gave. No request is
// cancelled by a newer one.
//
// Held by shared pointer: the study centre's controller makes it, the selector borrows it. The
// held ids and the owner name are read and set on the UI thread only.
#include <functional>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/core/study_records.h"
#include "client/core/study_context.h"
#include "client/core/thread_worker.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CControllerMgr;

class CStudyCenterHandler {
 public:
  using Callback = std::function<void()>;
  // (module type, set ids, score flag), as RequestModuleSets was given them.
  using ModuleSetsCallback = std::function<void(const CString& moduleType, const CString& setIds, int scoreFlag)>;
  // (score, code): 0 a score, 1 no prediction in the student's region, 2 none yet or failed.
  using PredictCallback = std::function<void(double score, int code)>;

  // The main window (the answers' guard), the run's registry of living controllers and its study
  // context, which outlive the handler and its answers, the window openers of its loading
  // window and the request services its catalogue requests send through; the run's signed-in session (its active resource item; null: none signed in), which
  // outlives the handler.
  CStudyCenterHandler(HWND mainWindow, CControllerMgr& controllers, CStudyContext& study,
                      const WindowOpeners& openers, const JobServices::Requests& requests, const SignedInSessionRecord* session);
  ~CStudyCenterHandler();
  CStudyCenterHandler(const CStudyCenterHandler&) = delete;
  CStudyCenterHandler& operator=(const CStudyCenterHandler&) = delete;

  void SetOwnerName(const CString& name) { m_ownerName = name; }
  const CString& OwnerName() const { return m_ownerName; }
  CStudyContext& Study() const { return m_study; }
  const WindowOpeners& Openers() const { return m_openers; }

  // ---- current book and unit ----------------------------------------------------------------
  // The held book while the book list has it; else the stored "current_book" while the list has
  // it; else 0 for two or more books (the student chooses), the only book's id, or 0 without
  // books. The result is held.
  int GetCurrentBookId();
  BookPtr GetCurrentBook();
  // Stores "current_book", holds the id and makes the book's resource the study context's
  // current one (also its textbook selection).
  void SetCurrentBook(int bookId);
  // The held unit while the unit list has it; else the stored "current_unit" of the current
  // book while the list has it; else the first unit (0 without units). The result is held.
  int GetCurrentUnitId();
  // Stores "current_unit" for the current book and holds the id.
  void SetCurrentUnit(int unitId);
  UnitPtr GetCurrentUnit();
  // The unit before / after the unit (0: the current one); none at either end or for an id the
  // list does not have.
  UnitPtr GetPrevUnit(int unitId = 0);
  UnitPtr GetNextUnit(int unitId = 0);
  // The held ids back to 0; the stored settings stay.
  void Reset();
  // The active resource item's grade is a graduation grade ("is_graduate" 1 in the grade list).
  bool IsGraduateGrade() const;

  // ---- requests -------------------------------------------------------------------------------
  // "g/set/unit-list" of the book (0: the current one), which replaces the context's units.
  void RequestUnitList(int bookId, Callback callback);
  // "g/set/unit-info" of the unit with "is_need_score" 1.
  void RequestUnitInfo(int bookId, int unitId, Callback callback);
  // "g/set/module-list" of the current book and unit.
  void RequestModuleList(Callback callback);
  // "g/set/column-v2" of the grade and kind (1 mock test, 2 special training); kind 2 also
  // "m/set/column" of the grade.
  void RequestColumns(const CString& gradeResId, int kind, Callback callback);
  // The module's sets of the current book and unit ("g/set/list-v2", or "g/set/list" when either
  // id is below 1) while the loading window shows over the main window, which the worker closes
  // whatever the request gave. The set ids travel to the callback only.
  void RequestModuleSets(const CString& moduleType, const CString& setIds, int scoreFlag, ModuleSetsCallback callback);
  // The active account's predicted score, from the test service's host when testVersion (the run's
  // configuration's switch) is set.
  void RequestPredictScore(const CString& text, bool testVersion, PredictCallback callback);

  // Test hook: waits (bounded) until the worker has run every task queued so far.
  bool WaitIdleForTest(int timeoutMs);

 private:
  // Queues the request on the worker; its result task runs the callback on the UI thread while
  // the owner is alive.
  void Post(std::function<std::function<void()>()> request);

  HWND m_mainWindow = nullptr;
  CControllerMgr& m_controllers;
  CStudyContext& m_study;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  const SignedInSessionRecord* const m_session;
  int m_bookId = 0;
  int m_unitId = 0;
  CString m_ownerName;
  CThreadWorker m_worker{1024};
};
