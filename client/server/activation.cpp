// The activation of a resource item and the reloads that follow it.

#include <atomic>

#include "client/core/log.h"
#include "client/core/main_thread.h"
#include "client/core/message_window.h"
#include "client/core/run_state.h"
#include "client/core/score_tips.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "client/server/activation.h"
#include "client/server/catalogue.h"
#include "client/server/config_package.h"
#include "client/server/set_list.h"
#include "client/server/tips_records.h"
#include "client/server/vek_global_config.h"
#include "client/server/wrongbook_util.h"
#include "platform/win/window.h"

namespace {

// Only queues the message and returns without waiting for the window to handle it.
void Post(HWND main, UINT message, LPARAM lParam = 0) { ::PostMessage(main, message, 0, lParam); }

}  // namespace

int CUserUtil::ActivateUser(const JobServices::Requests& requests, const CString& itemId, ProgramConfigRecord& config,
                            RunState& run, ScoreRouteRecord& route, CStudyContext& study,
                            SignedInSessionRecord& session, const ActivationSteps& steps) {
  CResourceUtil::ClearSetTables(true, requests.columnMarks);
  const CString resId = ResourceRows::Of(requests).GetResourceIdOf(itemId);
  // Leaves before the session is touched, so a failure keeps the former item active, though the
  // set tables are empty by then.
  if (CResourceUtil::GetColumns(requests, resId) != 0) return -1;
  run.homeworkToDo.store(0);
  session.SetResourceItemId(itemId);
  // Comes after SetResourceItemId so that the account is saved with the new item in place.
  CUserTable::saveUser(session.Account());
  ClearAccountTables();
  CResourceUtil::DownloadConfig(ResourceRows::Of(requests), requests.Transfer());
  // Has to run before LoadResourceLists, which reads the route filled here to decide on the cloud
  // login.
  VekGlobal::GetAllConfig(config, run, route);
  if (steps.reloadAdverts) steps.reloadAdverts();
  TipsRecords::SetRecentResource(requests, itemId);
  CResourceUtil::LoadResourceLists(requests, run.mistakesToCorrect, route, study, steps);
  if (steps.itemActivated) steps.itemActivated();
  return 0;
}

void CUserUtil::ClearAccountTables() {
  CTblOpr::clearUserScores();
  // Recordings still waiting for their upload stay queued; only finished or missed rows go.
  CRecDataForUpload::clearFinished();
  CTblOpr::clearMarkLog();
}

// The mode selects what opens: 0 the home page, 1 the message window. With another value only the
// common refresh is done.
int CUserUtil::RefreshAfterActivation(void* page, int mode, const JobServices& services) {
  if (page == nullptr) {
    ::MessageBox(nullptr, "[UesResUI Fail]", "", MB_OK);
    return -1;
  }
  const HWND main = services.MainWindow();
  const ActivationSteps* steps = services.accounts.activation;
  // Either the whole set of steps or just this one may be missing, and the rest of the refresh
  // goes on regardless.
  if (steps != nullptr && steps->updateMainOptions) steps->updateMainOptions(page);
  ScoreTips::RefreshScoreTips(services.accounts, main);
  Post(main, WM_HOMEWORK_BADGE);
  Post(main, WM_MESSAGE_DOT, 1);
  Post(main, WM_WRONGBOOK_BADGES);
  MainThread::StartMainTimers(main);
  if (mode == 0) {
    Post(main, WM_SHOW_HOME_PAGE);
    Post(main, WM_MESSAGE_LAYOUT, 1);
  } else if (mode == 1) {
    Post(main, WM_OPEN_MESSAGE_WINDOW);
  }
  Post(main, WM_COMPLETE_PROFILE);
  return 0;
}

// No result is checked between the steps, so the returned 1 does not tell whether the lists were
// loaded.
int CResourceUtil::LoadResourceLists(const JobServices::Requests& requests, std::atomic<int>& mistakesToCorrect,
                                     const ScoreRouteRecord& route, CStudyContext& study,
                                     const ActivationSteps& steps) {
  mistakesToCorrect.store(WrongbookUtil::GetToCorrectCount(requests));
  GetClassList(requests, "", study);
  GetExpandModules(requests, ResourceRows::Of(requests).GetCurrentUserInfo().ParentResID, study);
  RefreshCommonLists(requests, study, steps);
  if (steps.loadStudyPlan) steps.loadStudyPlan();
  GetGradeList(requests, "", study);
  if (!route.StreamEngineOn() && steps.cloudEngineLogin) {
    // The task can run after this method has returned, so it owns a copy of the step instead of a
    // reference into steps. The test above matters too, because calling an empty std::function
    // throws.
    const auto login = steps.cloudEngineLogin;
    CMessageWindow::Post(nullptr, [login] { login(); });
  }
  return 1;
}

void CResourceUtil::RefreshCommonLists(const JobServices::Requests& requests, CStudyContext& study,
                                      const ActivationSteps& steps) {
  GetSetListFromServer(requests, "", "108", 0, 0, 1);
  const CString classNumber = ResourceRows::Of(requests).GetCurrentUserInfo().ClassID;
  // Both "" and "0" count as having no class and skip the homework request, while a number such as
  // "57" makes it if the step is filled.
  if (!classNumber.IsEmpty() && classNumber != "0" && steps.loadHomeworkList) steps.loadHomeworkList();
  GetBookList(requests, "", study);
}
