#pragma once
// The activation of a resource item (CUserUtil::ActivateUser, RefreshAfterActivation) and the
// reloads that follow it (CResourceUtil::LoadResourceLists, RefreshCommonLists), with the steps
// whose operations belong to parts of the client still to come: the start-up fills the run's
// (AppContext::activationSteps) once and they are handed to what calls them (the job services'
// accounts carry them to the main window's refresh); an empty step is skipped.
#include <atomic>
#include <functional>

#include "client/core/job_services.h"
#include "client/db/resource_util.h"

class CStudyContext;
class ProgramConfigRecord;
struct RunState;

struct ActivationSteps {
  std::function<void()> loadStudyPlan;       // the study plan's list request (1, 0, "", "")
  std::function<void()> cloudEngineLogin;    // the cloud evaluation login unless logged in (UI thread)
  std::function<void()> loadHomeworkList;    // the homework list of the active item's class
  std::function<void(void* page)> updateMainOptions;  // the main window's module options
  std::function<void()> itemActivated;       // after a successful activation (the dump name)
  std::function<void()> reloadAdverts;       // the run's recommended adverts reloaded (or made)
};

namespace CResourceUtil {

// The mistake count (into the run's count of mistakes to correct), classes, extra modules, common
// lists, study plan, grades and (with the run's stream engine off in route) the cloud login queued
// to the UI thread (a copy of the step); the catalogues are read into the run's study context.
// The plan, the homework list and the login are the activation steps handed. Always 1.
int LoadResourceLists(const JobServices::Requests& requests, std::atomic<int>& mistakesToCorrect,
                      const ScoreRouteRecord& route, CStudyContext& study, const ActivationSteps& steps);
// The set list of column "108", the homework list (a class number other than "" and "0") and
// the book list (into the run's study context).
void RefreshCommonLists(const JobServices::Requests& requests, CStudyContext& study, const ActivationSteps& steps);

}  // namespace CResourceUtil

namespace CUserUtil {

// Makes the item the active one: set tables emptied, its columns fetched (-1 when that fails:
// the active item stays), then the active item stored, the account's tables cleared
// (ClearAccountTables), the configuration package, configuration, adverts, recent resource and
// the resource lists reloaded. 0. The configuration is read into the run's record (the run's
// state's flags as the load leaves them, the forced engine route into the route record); the
// catalogues are reloaded into the run's study context. The active item is the session's given
// (the run's), whose row is stored. The adverts' reload and the activated item's note are the
// steps handed (the run's activation steps).
int ActivateUser(const JobServices::Requests& requests, const CString& itemId, ProgramConfigRecord& config,
                 RunState& run, ScoreRouteRecord& route, CStudyContext& study, SignedInSessionRecord& session,
                 const ActivationSteps& steps);
// Empties what the local database keeps of the account that used the client last: its scores,
// resume points, choices, word practice and answers (CTblOpr::clearUserScores), the finished or
// missed upload rows and the mark log. Recordings still waiting for their upload stay queued
// under the account that made them (the upload loops send only the active account's rows), so
// a student who signs in after another never loses what they recorded and never sends it under
// someone else's token.
void ClearAccountTables();

// Refreshes the main window after an activation (page: the window-kit page): messages 1154,
// 1248, 1268, the main timers, mode 0: 1237 and 1249, mode 1: 1251, then 1285. -1 with the box
// "[UesResUI Fail]" when page is missing. The score tips are refreshed through the services, and
// the main options through the activation steps of their accounts (services.accounts.activation;
// none: skipped).
int RefreshAfterActivation(void* page, int mode, const JobServices& services);

}  // namespace CUserUtil
