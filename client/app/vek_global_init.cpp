// VekGlobal's start-up sequence and its release at exit, and the start-up job that runs it.

#include "client/app/vek_global_init.h"

#include <mutex>

#include "client/app/device_identity.h"
#include "client/app/vek_global_thread.h"
#include "client/core/client_config.h"
#include "client/core/companion_programs.h"
#include "client/core/data_folder.h"
#include "client/core/engine_choice_record.h"
#include "client/core/log.h"
#include "client/core/machine_facts.h"
#include "client/core/machine_info.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/reference_lists.h"
#include "client/core/score_tips.h"
#include "client/core/thread_pool.h"
#include "client/core/timer_config_record.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/failure_records.h"
#include "client/db/homework_item_db.h"
#include "client/db/resource_util.h"
#include "client/db/stored_scoring.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/db/vek_global_db.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/stream_hosts.h"
#include "client/scoring/stream_login.h"
#include "client/server/account_switches.h"
#include "client/server/activation.h"
#include "client/server/common_package.h"
#include "client/server/resource_list.h"
#include "client/server/set_list.h"
#include "client/server/srv_interface.h"
#include "client/server/tips_records.h"
#include "client/server/user_account.h"
#include "client/server/vek_global_config.h"
#include "platform/crypt/protect.h"
#include "platform/http/http_client.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

namespace {

// 51 rounds of 100 ms bound the wait at exit to about 5.1 seconds.
constexpr int kReleaseWaitRounds = 51;
constexpr DWORD kReleaseWaitStepMs = 100;

// Lets a caller leave a start-up step unset: calling an empty std::function would throw.
void Run(const std::function<void()>& step) {
  if (step) step();
}

// Step 33: the active user's school facts from the service, named from the reference lists; the
// resource lists are loaded when the rows' active item has no family yet.
void GetSchoolInfo(const JobServices::Requests& requests, RunState& run, SignedInSessionRecord& session,
                   const ResourceRows& rows, ReferenceLists* lists, const StartupSteps& steps) {
  CUserUtil::SendPolicyUploadInfo(requests);
  const UserRow info = CUserUtil::GetUserInfo(requests, "");
  // Starts from the session's row, so fields not copied below, such as the account and its token,
  // keep their values. The changes stay in this copy until SetAccount.
  UserRow user = session.Account();
  user.Cover = info.Cover;
  user.Name = info.Name;
  user.School_year_id = info.School_year_id;
  user.Grade_id = info.Grade_id;
  user.City_id = info.City_id;
  user.Province_id = info.Province_id;
  user.UserType = info.UserType;
  user.partner_user_id = info.partner_user_id;
  user.can_change_name = info.can_change_name;
  if (lists != nullptr) {
    // The names must be looked up before the period is removed, because the school year's name
    // decides whether the primary school period goes.
    lists->FindAreaNames(user.Province_id, user.City_id, user.ProvinceName, user.CityName);
    lists->FindNameById(user.School_year_id, user.Grade_id, user.SchoolYearName, user.GradeName);
    const CString primary = "小学";
    if (user.SchoolYearName != primary) lists->RemovePeriod(primary);
  }
  if (rows.GetCurrentUserInfo().ParentID.IsEmpty() && steps.loadResourceLists)
    steps.loadResourceLists(run.mistakesToCorrect);
  user.last_change_phone = info.last_change_phone;
  user.can_change_phone = info.can_change_phone;
  user.old_phone = info.old_phone;
  // The session gets the row before the table does, and the special mark is derived from the user
  // type just fetched.
  session.SetAccount(user);
  session.SetSpecial(IsSpecialUserType(user.UserType));
  CUserTable::saveUser(user);
  VEK_LOG(LOG_INFO, "GetSchoolInfo completed");
}

// Posts the stream sign-in to the UI thread and returns without waiting for it. The MAC address,
// the scoring pointer and the login step are captured by value, but session, rows and config by
// reference, so those records and the scoring settings must live until the message has run.
void LoginStreamScoreOnUiThread(const std::string& macAddress, const SignedInSessionRecord& session,
                                const ResourceRows& rows, const ProgramConfigRecord& config,
                                const ScoringSettingsRecord* scoring, const StartupSteps& steps) {
  CMessageWindow::Post(nullptr, [macAddress, &session, &rows, &config, scoring, login = steps.loginStreamScore] {
    if (!login) return;
    // The values are read when the message runs, not when it is posted, so the sign-in uses the
    // account and version of that moment.
    const ProgramConfig values = config.Get();
    const StreamLoginValues v =
        CurrentStreamLoginValues(macAddress, session.Account(), rows, values.testVersion, values.version, scoring);
    login(v.test, v.account, v.version, v.mac, v.alternate);
  });
}

}  // namespace

// The pool job around InitInstance. The two finished marks are set after InitInstance returns, so
// whoever sees them set can count on the sequence having run.
int CVekGlobalThread::Execute() {
  VEK_LOG(LOG_DEBUG, "CVekGlobalThread::Execute() >>");
  VekGlobal::InitInstance(false, services_, config_, run_, facts_, timers_, engineChoice_, session_, scoreRoute_, steps_,
                          activation_);
  // The pool thread lives on; what the crypto library keeps for it does not have to.
  secret::ReleaseThreadState();
  VekGlobal::GetTlmInfo()->initFinished.store(1);
  SetFinished(1);
  VEK_LOG(LOG_DEBUG, "CVekGlobalThread::Execute() <<");
  // The job owns itself, so it must have been made with new, and no member may be touched after
  // this line.
  delete this;
  return 0;
}

// Runs the whole start-up in one fixed order on the calling thread; later steps read what earlier
// ones left in the records passed in. With paper_check true, the step that activates the account
// or clears the set tables is left out. The steps are optional hooks, and an unset one is skipped.
bool VekGlobal::InitInstance(bool paper_check, const JobServices& services, ProgramConfigRecord& config, RunState& run,
                             MachineFactsRecord& facts, TimerConfigRecord& timers, EngineChoiceRecord& engineChoice,
                             SignedInSessionRecord& session, ScoreRouteRecord& scoreRoute, const StartupSteps& steps,
                             const ActivationSteps& activation) {
  // Holds initRunning true for the whole call; the destructor clears it on every way out, an
  // exception included.
  struct Running {
    Running() { initRunning.store(true); }
    ~Running() { initRunning.store(false); }
  } running;
  const std::uint64_t start = GetTickCount64();
  DataFolder::EnsureUserXmlFolder();
  // The HTTP library and the database come up before the steps that ask the service or use tables.
  HttpClient::InitLibrary();
  GetSqlite();
  VEK_LOG(LOG_INFO, "Init CppSQLite3DB completed");
  GetNativeLogger();
  VEK_LOG(LOG_INFO, "Init CNativeLogger completed");
  GetThreadPool();
  VEK_LOG(LOG_INFO, "Init ThreadPool completed");
  // The stream sign-in near the end reads the MAC address from this record.
  facts.Update([](MachineFacts& f) {
    f.macAddress = SystemInfo::GetMacAddress();
    f.physicalMemoryGiB = MachineInfo::GetTotalMemoryGB();
  });
  // The current-resource record is a value that always exists (empty until an item is chosen).

  ClientConfig::GetSystemConfig(services);
  scoreRoute.SetStreamEngineOn(config.clientSettings.Get().pc_use_vek_score_stream);
  // The stored choice is fixed in the record here; the engine set-up, the engine reset and the
  // event at the end all read it from there.
  engineChoice.SetOnline(StoredScoring::IsOnlineEngine(services.requests.scoringSettings));
  VEK_LOG(LOG_INFO, "g_use_online_engine [%d]", engineChoice.Online() ? 1 : 0);
  // The online choice scores on the online routes from the first answer: no engine host starts
  // to answer the engine-host route.
  EngineUtil::UseEngineChoice(engineChoice.Online(), &scoreRoute);
  if (!engineChoice.Online()) {
    CompanionPrograms::ResetEngine();
    VEK_LOG(LOG_INFO, "CompanionPrograms::ResetEngine completed");
  }
  CRecDataForUpload::removeAbandoned();

  CResourceUtil::GetResListFromServer(services.requests, session);
  VEK_LOG(LOG_INFO, "CResourceUtil::GetResListFromServer completed");
  // A working copy: it goes back into the session only when the check reports a changed user, and
  // the activation below uses the same value.
  CString itemId = session.ResourceItemId();
  if (AccountSwitches::CheckActiveUserChanged(ResourceRows::Of(services.requests), itemId)) {
    session.SetResourceItemId(itemId);
    TipsRecords::SetRecentResource(services.requests, itemId);
  }
  // The exchange comes first in the condition inside, so the signed-in mark is used up by this
  // run, whatever the ticket flag says. A second run without a new sign-in or a ticket then takes
  // the other branch and only clears the set tables.
  if (!paper_check) {
    // A student who has just signed in (perhaps after another one on this computer) gets their
    // own item made the active one, and with it local tables that hold nothing of whoever used
    // the client before: their scores come from the service. An automatic sign-in continues
    // the account the tables belong to.
    if (run.signedIn.exchange(false) || session.Get().byTicket) {
      CStudyContext none;  // a run whose services hold no study context reloads into an empty one
      CStudyContext& study = services.accounts.study != nullptr ? *services.accounts.study : none;
      // Any result other than 0 is a failure. The account tables are then emptied, so rows of an
      // earlier user are not shown to this one; the start-up goes on.
      if (CUserUtil::ActivateUser(services.requests, itemId, config, run, scoreRoute, study, session, activation) != 0) {
        VEK_LOG(LOG_ERROR, "InitInstance: the item %s of the signed-in account was not activated", itemId.GetString());
        CUserUtil::ClearAccountTables();
      }
    } else {
      CResourceUtil::ClearSetTables(false, services.requests.columnMarks);
    }
  }

  Run(steps.fetchAdvertLists);
  Run(steps.downloadConfig);
  VEK_LOG(LOG_INFO, "CResourceUtil::DownloadConfig completed");
  // The installation's stream servers (config.ini, which the configuration package just brought
  // on a first start), before any stream sign-in (this one's below, or a re-login).
  ApplyConfigStreamSettings(config.Get().dataFolder);
  HomeworkItemDb::LoadWebViewZoom(&config);
  GetAllConfig(config, run, scoreRoute);
  VEK_LOG(LOG_INFO, "GetAllConfig completed");
  ScoreTips::RefreshScoreTips(services.accounts, services.MainWindow());
  VEK_LOG(LOG_INFO, "ScoreTips::RefreshScoreTips completed");
  CompanionPrograms::CloseTLMLog();
  VEK_LOG(LOG_INFO, "CompanionPrograms::CloseTLMLog completed");
  // Uses the session's account name, so it has to follow the account activation above.
  CompanionPrograms::StartTLMLog(session.AccountName().c_str(), config.Get());
  VEK_LOG(LOG_INFO, "CompanionPrograms::StartTLMLog completed");

  // The name is worked out from config first and only stored inside Update, so the record is not
  // read from within its own change. The object store's name below follows the same pattern.
  const CString serverName = CSrvInterface::GetServerName(&config);
  config.Update([&serverName](ProgramConfig& c) { c.serverName = serverName; });
  VEK_LOG(LOG_INFO, "CSrvInterface::GetServerName completed %s", serverName.GetString());
  const CString ossName = CSrvInterface::GetOSSName(&config);
  config.Update([&ossName](ProgramConfig& c) { c.ossName = ossName; });
  VEK_LOG(LOG_INFO, "CSrvInterface::GetOSSName completed %s", ossName.GetString());
  timers.Set(CSrvInterface::LoadTimerConfig());
  VEK_LOG(LOG_INFO, "CSrvInterface::LoadTimerConfig completed");
  const std::string systemName = SystemInfo::GetSystemName();
  facts.Update([&systemName](MachineFacts& f) { f.osDescription = systemName; });
  VEK_LOG(LOG_INFO, "SystemInfo::GetSystemName() %s", systemName.c_str());
  GetTlmInfo();
  VEK_LOG(LOG_INFO, "Init CTlmInfo completed");
  Run(steps.initAdvertInfo);
  VEK_LOG(LOG_INFO, "Init CAdvertInfo completed");
  Run(steps.restoreListenClass);
  CUserOperTable::insert("Startup", "", "");
  VEK_LOG(LOG_INFO, "CUserOperTable::insert(USER_OPER_STARTUP) completed");
  FailureRecords::UploadTLM_Crash();
  VEK_LOG(LOG_INFO, "FailureRecords::UploadTLM_Crash completed");
  // The lists are optional. When present, periods and areas must be loaded before GetSchoolInfo,
  // which turns the user's ids into names with them.
  ReferenceLists* lists = services.accounts.referenceLists;
  if (lists != nullptr) lists->GetPeriodInfo();
  VEK_LOG(LOG_INFO, "GetPeriodInfo completed");
  if (lists != nullptr) lists->GetAreaInfo();
  VEK_LOG(LOG_INFO, "GetAreaInfo completed");
  GetSchoolInfo(services.requests, run, session, ResourceRows::Of(services), lists, steps);
  TipsRecords::GetTipsFromServer(services.requests, "zh_cn");
  VEK_LOG(LOG_INFO, "GetTipsFromServer completed");

  // The suffix goes into the stored name, so "x" becomes "x_hd" for the download below and for
  // later readers of the record.
  if (GetEnvType() == 2) config.Update([](ProgramConfig& c) { c.commonPackageName += "_hd"; });
  CommonPackage::DownloadFileFromBackEnd(services.requests, config.Get().commonPackageName, "common");
  VEK_LOG(LOG_INFO, "CommonPackage::DownloadFileFromBackEnd completed");
  DataFolder::UpdateVekUpdate(config.Get().dataFolder, services.papers);
  VEK_LOG(LOG_INFO, "DataFolder::UpdateVekUpdate completed");
  VEK_LOG(LOG_INFO, "InitInstance() cost: %dms", static_cast<int>(GetTickCount64() - start));

  // Placed after the object store's name and the system name are recorded, since the dump job
  // needs both for its policy address and its feedback.
  Run(steps.startDumpUpload);
  // The window is found by its title and may be gone already, in which case nobody is told.
  // Posting keeps this thread from waiting for the UI thread.
  if (HWND startup = ::FindWindow(nullptr, ProductTexts::PageTitle("-启动").GetString()); startup != nullptr) {
    ::PostMessage(startup, WM_STARTUP_DONE, 100, 0);
  }
  // The route is asked again instead of reusing the setting read above, because the account
  // activation and GetAllConfig were both given scoreRoute in between.
  if (scoreRoute.StreamEngineOn()) {
    LoginStreamScoreOnUiThread(facts.Get().macAddress, session, ResourceRows::Of(services), config,
                               services.requests.scoringSettings, steps);
  }
  Run(steps.reloadListenCompleteRate);
  services.requests.TrackEvent(engineChoice.Online() ? "Event_Engine_Online" : "Event_Engine_Offline", "", "");
  Run(steps.loadWordDict);
  return true;
}

// Takes the client's shared state down in order: uploads get time to end, the last records are
// written, then the database and the in-memory rows go, and the helper processes are stopped.
void VekGlobal::ReleaseInstance(const JobServices& services, const RunState& run, const StartupSteps& steps) {
  const std::uint64_t start = GetTickCount64();
  // Leaves as soon as both uploads have ended. If either is still running after the last round,
  // the release goes on regardless.
  for (int round = 0; round < kReleaseWaitRounds; ++round) {
    if (run.scoreUploadEnded.load() && run.fileUploadEnded.load()) break;
    Sleep(kReleaseWaitStepMs);
  }
  // Only result files that no upload waits for are deleted.
  DataFolder::CleanUserXml(services.tables);
  VEK_LOG(LOG_INFO, "CleanAllEngineXML");
  // Has to be written before ReleaseDatabase below, as it is a row of a table.
  CUserOperTable::insert("Shutdown", "", "");
  if (steps.releaseDataReport) {
    steps.releaseDataReport();
    VEK_LOG(LOG_DEBUG, "CDataReport delete completely");
  }
  ReleaseDatabase();
  VEK_LOG(LOG_DEBUG, "g_Sqlite delete completely");
  ReleaseTlmInfo();
  VEK_LOG(LOG_DEBUG, "g_TlmInfo delete completely");
  Run(steps.releaseAdvertInfo);
  VEK_LOG(LOG_DEBUG, "g_AdvertInfo delete completely");
  // An empty row stands for no current item; it is set before the list of rows is cleared.
  ResourceRows::Of(services).SetCurrentUserInfo(ResourceRow());
  Run(steps.clearPaperProgress);
  ResourceRows::Of(services).ClearResourceRows();
  VEK_LOG(LOG_INFO, "Clean resource list");
  CompanionPrograms::StopHelperProcesses();
  VEK_LOG(LOG_INFO, "Kill All Process");
  VEK_LOG(LOG_INFO, "ReleaseInstance() cost:%dms", static_cast<int>(GetTickCount64() - start));
  if (services.accounts.referenceLists != nullptr) services.accounts.referenceLists->ClearReferenceLists();
}

bool VekGlobal::SignalWorkerStop() {
  Sleep(100);
  return true;
}
