#include "client/practice/study/study_center_handler.h"

#include <chrono>
#include <future>
#include <utility>

#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/resource_util.h"
#include "client/db/user_util.h"
#include "client/exam/level_tips.h"
#include "client/paper/controller_mgr.h"
#include "client/practice/study/owned_requests.h"
#include "client/server/catalogue.h"
#include "client/server/set_list.h"
#include "client/server/user_account.h"

CStudyCenterHandler::CStudyCenterHandler(HWND mainWindow, CControllerMgr& controllers)
    : m_mainWindow(mainWindow), m_controllers(controllers) {
  m_worker.Start();
}

CStudyCenterHandler::~CStudyCenterHandler() { m_worker.Stop(); }

// ---- current book and unit ---------------------------------------------------------------------

int CStudyCenterHandler::GetCurrentBookId() {
  CStudyContext* context = CStudyContext::GetInstance();
  if (m_bookId > 0 && context->FindBook(m_bookId)) return m_bookId;
  m_bookId = CUserUtil::GetCurrentBook();
  if (context->FindBook(m_bookId)) return m_bookId;
  const std::vector<BookPtr> books = context->GetBooks();
  m_bookId = books.size() == 1 ? books.front()->id : 0;
  return m_bookId;
}

BookPtr CStudyCenterHandler::GetCurrentBook() { return CStudyContext::GetInstance()->FindBook(GetCurrentBookId()); }

void CStudyCenterHandler::SetCurrentBook(int bookId) {
  CUserUtil::SetCurrentBook(bookId);
  m_bookId = bookId;
  CStudyContext* context = CStudyContext::GetInstance();
  const CString resId = context->GetBookResourceId(bookId);
  context->SetCurrentValue(resId);
  context->SetTbBookResId(resId);
}

int CStudyCenterHandler::GetCurrentUnitId() {
  CStudyContext* context = CStudyContext::GetInstance();
  if (m_unitId != 0 && context->FindUnit(m_unitId)) return m_unitId;
  m_unitId = CUserUtil::GetCurrentUnit(GetCurrentBookId());
  if (m_unitId != 0 && context->FindUnit(m_unitId)) return m_unitId;
  const UnitPtr first = context->FirstUnit();
  m_unitId = first ? first->unit_id : 0;
  return m_unitId;
}

void CStudyCenterHandler::SetCurrentUnit(int unitId) {
  CUserUtil::SetCurrentUnit(GetCurrentBookId(), unitId);
  m_unitId = unitId;
}

UnitPtr CStudyCenterHandler::GetCurrentUnit() { return CStudyContext::GetInstance()->FindUnit(GetCurrentUnitId()); }

UnitPtr CStudyCenterHandler::GetPrevUnit(int unitId) {
  return CStudyContext::GetInstance()->PreviousUnit(unitId != 0 ? unitId : GetCurrentUnitId());
}

UnitPtr CStudyCenterHandler::GetNextUnit(int unitId) {
  return CStudyContext::GetInstance()->NextUnit(unitId != 0 ? unitId : GetCurrentUnitId());
}

void CStudyCenterHandler::Reset() {
  m_bookId = 0;
  m_unitId = 0;
}

bool CStudyCenterHandler::IsGraduateGrade() {
  const std::optional<ResourceRow> user = CUserUtil::FindUserInfo(VekGlobal::ActiveResourceItemId());
  if (!user) return false;
  const GradePtr grade = CStudyContext::GetInstance()->FindGrade(user->grade_id);
  return grade && grade->is_graduate == 1;
}

// ---- requests ----------------------------------------------------------------------------------

void CStudyCenterHandler::Post(std::function<std::function<void()>()> request) {
  owned_requests::Post(m_worker, m_mainWindow, m_controllers, m_ownerName, std::move(request));
}

void CStudyCenterHandler::RequestUnitList(int bookId, Callback callback) {
  const int book = bookId != 0 ? bookId : GetCurrentBookId();
  Post([book, callback = std::move(callback)]() -> std::function<void()> {
    if (CResourceUtil::GetSetUnitList("", book, 1, 0, 0) != 0) return nullptr;
    return callback;
  });
}

void CStudyCenterHandler::RequestUnitInfo(int bookId, int unitId, Callback callback) {
  Post([bookId, unitId, callback = std::move(callback)]() -> std::function<void()> {
    CResourceUtil::GetSetUnitInfo("", bookId, unitId, 1);
    return callback;
  });
}

void CStudyCenterHandler::RequestModuleList(Callback callback) {
  const int book = GetCurrentBookId();
  const int unit = GetCurrentUnitId();
  Post([book, unit, callback = std::move(callback)]() -> std::function<void()> {
    if (CResourceUtil::GetModuleList("", book, unit) != 0) return nullptr;
    return callback;
  });
}

void CStudyCenterHandler::RequestColumns(const CString& gradeResId, int kind, Callback callback) {
  Post([gradeResId, kind, callback = std::move(callback)]() -> std::function<void()> {
    if (CResourceUtil::GetColumnsV2(gradeResId, kind) != 0) return nullptr;
    if (kind == 2) CResourceUtil::GetColumns(gradeResId);
    return callback;
  });
}

void CStudyCenterHandler::RequestModuleSets(const CString& moduleType, const CString& setIds, int scoreFlag,
                                            ModuleSetsCallback callback) {
  const int book = GetCurrentBookId();
  const int unit = GetCurrentUnitId();
  Post([moduleType, setIds, scoreFlag, book, unit, callback = std::move(callback)]() -> std::function<void()> {
    CResourceUtil::GetSetListFromServer("", moduleType, book, unit, 1);
    // The loading window goes whatever the request gave (it copes with a window not shown yet).
    FrameUtil::CloseLoading(0);
    if (!callback) return nullptr;
    return [callback, moduleType, setIds, scoreFlag] { callback(moduleType, setIds, scoreFlag); };
  });
  FrameUtil::ShowLoading(m_mainWindow, 0, 0);
}

void CStudyCenterHandler::RequestPredictScore(const CString& text, PredictCallback callback) {
  Post([text, callback = std::move(callback)]() -> std::function<void()> {
    int code = kPredictScoreNone;
    const double score = QueryPredictScore(text, code);
    if (!callback) return nullptr;
    return [callback, score, code] { callback(score, code); };
  });
}

bool CStudyCenterHandler::WaitIdleForTest(int timeoutMs) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> reached = done->get_future();
  if (!m_worker.PostTask([done] { done->set_value(); })) return false;
  return reached.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
}
