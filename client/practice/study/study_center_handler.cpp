/*
 * Resolves which textbook and unit are current, and turns each service request into a closure for
 * one worker thread. A request closure takes its ids, request services and callback by value and
 * the study context by pointer, never the handler itself. It makes the service call on the worker
 * and returns a second closure for the UI thread, or null when nothing is to follow. Book comes
 * before unit throughout: the stored unit is looked up per book, so the unit getters and setter
 * resolve the book first.
 */
#include "client/practice/study/study_center_handler.h"

#include <chrono>
#include <future>
#include <utility>

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/resource_util.h"
#include "client/db/resource_rows.h"
#include "client/exam/level_tips.h"
#include "client/paper/controller_mgr.h"
#include "client/practice/study/owned_requests.h"
#include "client/server/catalogue.h"
#include "client/server/set_list.h"
#include "client/server/user_account.h"

CStudyCenterHandler::CStudyCenterHandler(HWND mainWindow, CControllerMgr& controllers, CStudyContext& study,
                                         const WindowOpeners& openers, const JobServices::Requests& requests, const SignedInSessionRecord* session)
    : m_mainWindow(mainWindow), m_controllers(controllers), m_study(study), m_openers(openers), m_requests(requests), m_session(session) {
  m_worker.Start();
}

// Stopping in the body ends the worker while the other members still exist.
CStudyCenterHandler::~CStudyCenterHandler() { m_worker.Stop(); }

// ---- current book and unit ---------------------------------------------------------------------

int CStudyCenterHandler::GetCurrentBookId() {
  CStudyContext* context = &m_study;
  // The held id is checked against the list again on each call, because the context's books can
  // change under it.
  if (m_bookId > 0 && context->FindBook(m_bookId)) return m_bookId;
  m_bookId = CUserUtil::GetCurrentBook(m_requests.AccountName());
  if (context->FindBook(m_bookId)) return m_bookId;
  const std::vector<BookPtr> books = context->GetBooks();
  // With 12 stored but not listed, a list holding only book 7 gives 7, while 7 and 9 give 0. A
  // held 0 fails the first test, so the next call reads the stored setting again. The fallback is
  // held but not written to the settings.
  m_bookId = books.size() == 1 ? books.front()->id : 0;
  return m_bookId;
}

BookPtr CStudyCenterHandler::GetCurrentBook() { return m_study.FindBook(GetCurrentBookId()); }

// The held unit is not touched here; GetCurrentUnitId lets go of it once the context's units no
// longer include it.
void CStudyCenterHandler::SetCurrentBook(int bookId) {
  CUserUtil::SetCurrentBook(bookId, m_requests.AccountName());
  m_bookId = bookId;
  CStudyContext* context = &m_study;
  const CString resId = context->GetBookResourceId(bookId);
  context->SetCurrentValue(resId);
  context->SetTbBookResId(resId);
}

int CStudyCenterHandler::GetCurrentUnitId() {
  CStudyContext* context = &m_study;
  if (m_unitId != 0 && context->FindUnit(m_unitId)) return m_unitId;
  // With unit 5 held, 8 stored and only units 3 and 4 listed in that order, both checks fail and 3
  // is held.
  m_unitId = CUserUtil::GetCurrentUnit(GetCurrentBookId(), m_requests.AccountName());
  if (m_unitId != 0 && context->FindUnit(m_unitId)) return m_unitId;
  const UnitPtr first = context->FirstUnit();
  m_unitId = first ? first->unit_id : 0;
  return m_unitId;
}

// The unit is filed under whichever book is current now, so when both change, SetCurrentBook has
// to come first.
void CStudyCenterHandler::SetCurrentUnit(int unitId) {
  CUserUtil::SetCurrentUnit(GetCurrentBookId(), unitId, m_requests.AccountName());
  m_unitId = unitId;
}

UnitPtr CStudyCenterHandler::GetCurrentUnit() { return m_study.FindUnit(GetCurrentUnitId()); }

UnitPtr CStudyCenterHandler::GetPrevUnit(int unitId) {
  return m_study.PreviousUnit(unitId != 0 ? unitId : GetCurrentUnitId());
}

UnitPtr CStudyCenterHandler::GetNextUnit(int unitId) {
  return m_study.NextUnit(unitId != 0 ? unitId : GetCurrentUnitId());
}

void CStudyCenterHandler::Reset() {
  m_bookId = 0;
  m_unitId = 0;
}

// False also when the active item has no user row or its grade is not in the grade list.
bool CStudyCenterHandler::IsGraduateGrade() const {
  const CString active = m_session != nullptr ? m_session->ResourceItemId() : CString();
  const std::optional<ResourceRow> user = ResourceRows::Of(m_requests).FindUserInfo(active);
  if (!user) return false;
  const GradePtr grade = m_study.FindGrade(user->grade_id);
  return grade && grade->is_graduate == 1;
}

// ---- requests ----------------------------------------------------------------------------------

void CStudyCenterHandler::Post(std::function<std::function<void()>()> request) {
  owned_requests::Post(m_worker, m_mainWindow, m_controllers, m_ownerName, std::move(request));
}

void CStudyCenterHandler::RequestUnitList(int bookId, Callback callback) {
  // Resolved before queuing, on the calling thread, so a later change of book does not alter a
  // request already waiting.
  const int book = bookId != 0 ? bookId : GetCurrentBookId();
  Post([study = &m_study, requests = m_requests, book, callback = std::move(callback)]() -> std::function<void()> {
    if (CResourceUtil::GetSetUnitList(requests, "", book, 1, 0, 0, *study) != 0) return nullptr;
    return callback;
  });
}

// Unlike RequestUnitList, a 0 here is passed on as it is, not replaced by the current book or
// unit.
void CStudyCenterHandler::RequestUnitInfo(int bookId, int unitId, Callback callback) {
  Post([study = &m_study, requests = m_requests, bookId, unitId, callback = std::move(callback)]() -> std::function<void()> {
    // The result is ignored so that a caller chaining its next step on the callback still goes on
    // after a failure.
    CResourceUtil::GetSetUnitInfo(requests, "", bookId, unitId, 1, *study);
    return callback;
  });
}

void CStudyCenterHandler::RequestModuleList(Callback callback) {
  const int book = GetCurrentBookId();
  const int unit = GetCurrentUnitId();
  Post([study = &m_study, requests = m_requests, book, unit, callback = std::move(callback)]() -> std::function<void()> {
    if (CResourceUtil::GetModuleList(requests, "", book, unit, *study) != 0) return nullptr;
    return callback;
  });
}

void CStudyCenterHandler::RequestColumns(const CString& gradeResId, int kind, Callback callback) {
  Post([study = &m_study, requests = m_requests, gradeResId, kind, callback = std::move(callback)]() -> std::function<void()> {
    if (CResourceUtil::GetColumnsV2(requests, gradeResId, kind, *study) != 0) return nullptr;
    // Sent only once the first request has succeeded. Its own result is not checked, so a failure
    // here still lets the callback run.
    if (kind == 2) CResourceUtil::GetColumns(requests, gradeResId);
    return callback;
  });
}

void CStudyCenterHandler::RequestModuleSets(const CString& moduleType, const CString& setIds, int scoreFlag,
                                            ModuleSetsCallback callback) {
  const int book = GetCurrentBookId();
  const int unit = GetCurrentUnitId();
  const WindowOpeners openers = m_openers;
  Post([study = &m_study, requests = m_requests, moduleType, setIds, scoreFlag, book, unit, openers,
        callback = std::move(callback)]() -> std::function<void()> {
    CResourceUtil::GetSetListFromServer(requests, "", moduleType, book, unit, 1, study);
    // The loading window goes whatever the request gave (it copes with a window not shown yet).
    openers.CloseLoading(0);
    // Calling an empty std::function would throw, so a request made without a callback ends here,
    // after the loading window has been closed.
    if (!callback) return nullptr;
    return [callback, moduleType, setIds, scoreFlag] { callback(moduleType, setIds, scoreFlag); };
  });
  m_openers.ShowLoading(m_mainWindow, 0, 0);
}

void CStudyCenterHandler::RequestPredictScore(const CString& text, bool testVersion, PredictCallback callback) {
  Post([requests = m_requests, text, testVersion, callback = std::move(callback)]() -> std::function<void()> {
    // Starts as "none", so the callback gets a defined code even if the query leaves it unset.
    int code = kPredictScoreNone;
    const double score = QueryPredictScore(requests, text, code, testVersion);
    if (!callback) return nullptr;
    return [callback, score, code] { callback(score, code); };
  });
}

// The worker runs tasks in order, so this marker running means the earlier ones are done. That
// covers the worker's part only: callbacks handed to the UI thread may still be waiting. The
// promise is shared because after a timeout the marker can still run once this function has
// returned.
bool CStudyCenterHandler::WaitIdleForTest(int timeoutMs) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> reached = done->get_future();
  if (!m_worker.PostTask([done] { done->set_value(); })) return false;
  return reached.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
}
