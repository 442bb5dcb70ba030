/*
 * Asks the services for the page's data off the UI thread and hands back closures that carry the
 * results. A request is a lambda that holds copies, shared pointers or pointers to data of the
 * run, so it reads nothing of the handler itself while it runs. It first lets the service's answer
 * be stored in a group, table or cache; where counts are wanted, it then reads them back from
 * there and binds them to the callback.
 */
#include "client/practice/study/skill_advance_handler.h"

#include <chrono>
#include <future>

#include "client/core/dub_data.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/resource_util.h"
#include "client/db/resource_rows.h"
#include "client/practice/dub/dub_util.h"
#include "client/practice/study/owned_requests.h"
#include "client/server/set_list.h"
#include "client/server/study_plan.h"

using dbutil::Sql;

CSkillAdvanceHandler::CSkillAdvanceHandler(HWND mainWindow, CControllerMgr& controllers, SPCache& studyPlans,
                                           DubData& dubs, const JobServices::Requests& requests)
    : m_mainWindow(mainWindow), m_controllers(controllers), m_studyPlans(studyPlans), m_dubs(dubs),
      m_requests(requests) {
  m_worker.Start();
}

CSkillAdvanceHandler::~CSkillAdvanceHandler() { m_worker.Stop(); }

void CSkillAdvanceHandler::Post(std::function<std::function<void()>()> request) {
  owned_requests::Post(m_worker, m_mainWindow, m_controllers, m_ownerName, std::move(request));
}

void CSkillAdvanceHandler::RequestStudyInfo(Callback callback) {
  // The shared pointer keeps the group alive for a request that is still running after the handler
  // let go of it.
  const std::shared_ptr<StudyInfoGroup> group = m_studyInfo;
  Post([group, requests = m_requests, callback = std::move(callback)]() -> std::function<void()> {
    RequestStudyInfoList(requests, group, 15, 0);
    return callback;
  });
}

void CSkillAdvanceHandler::CountSymbolSets(const CString& resId, int* completed, int* total) {
  *total = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from resourcedetail where type=%Q and resid=%Q", "6", resId).c_str());
  *completed = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from resourcedetail where completerate > 99.9999 and type=%Q and resid=%Q", "6", resId)
          .c_str());
}

void CSkillAdvanceHandler::RequestSymbolMission(CountsCallback callback) {
  Post([requests = m_requests, callback = std::move(callback)]() -> std::function<void()> {
    // The counts are taken from the local table, so this refresh has to run before them.
    CResourceUtil::GetSetListFromServer(requests, "", "6", 0, 0, 1);
    int completed = 0, total = 0;
    CountSymbolSets(ResourceRows::Of(requests).GetCurrentUserInfo().ResID, &completed, &total);
    if (!callback) return nullptr;
    return [callback, completed, total] { callback(completed, total); };
  });
}

void CSkillAdvanceHandler::RequestStudyPlan(CountCallback callback) {
  Post([plans = &m_studyPlans, requests = m_requests, callback = std::move(callback)]() -> std::function<void()> {
    CStudyPlanHandler::GetPlanListFromServer(requests, *plans, 1, 0, "", "");
    const int count = CStudyPlanHandler::GetUnfinishedCount(*plans);
    if (!callback) return nullptr;
    return [callback, count] { callback(count); };
  });
}

void CSkillAdvanceHandler::RequestDubList(Callback callback) {
  Post([dubs = &m_dubs, requests = m_requests, callback = std::move(callback)]() -> std::function<void()> {
    std::shared_ptr<const DubGroup> page;
    const CString parent = ResourceRows::Of(requests).GetCurrentUserInfo().ParentID;
    // Only a result of 0 replaces the stored works; after a failure they stay as they are, and the
    // callback is still handed back.
    if (DubUtil::FetchDubList(parent, kDubModule, 0, 0, 0, page, requests) == 0) {
      DubUtil::StoreDubList(*dubs, kDubModule, page);
    }
    return callback;
  });
}

bool CSkillAdvanceHandler::WaitIdleForTest(int timeoutMs) {
  // The promise is shared, so a marker task that runs after the timeout still has something to
  // set.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> reached = done->get_future();
  if (!m_worker.PostTask([done] { done->set_value(); })) return false;
  return reached.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
}
