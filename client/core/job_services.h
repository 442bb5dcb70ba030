#pragma once
// The services the client's background jobs and helpers reach outside the core: the signed
// service request, the log collector, downloads, the local tables they read and write, and the
// neighbours that own papers, scores and accounts. The start-up fills them once before any job
// runs, in the run's application context, whose makers hand them to the windows, helpers and
// jobs at construction; tests fill them with fakes. A service that is not filled counts as
// unavailable: requests fail, lookups find nothing, writes do nothing.
//
// The slots are grouped by concern, each group a small record of its own, so that a reader that
// uses one concern (a download job, the choice grading, a score judge) is handed that group.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/choice_row.h"
#include "client/core/event_reports.h"
#include "client/core/machine_facts.h"
#include "client/core/main_window_record.h"
#include "client/core/network_test.h"
#include "client/core/program_config.h"
#include "client/core/score_route_record.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/signed_in_session.h"
#include "client/core/study_context.h"
#include "client/core/transfer_inputs.h"
#include "client/core/transfer_lookups.h"
#include "client/core/vek_global.h"
#include "client/core/user_row.h"
#include "platform/mfc/cstring.h"

class CAICloudEngine;
class CColumnMarks;
class CcPaperItemList;
class EngineHostWatch;
class PaperDownloads;
class HomeworkPracticeState;
class PaperRootRecord;
class PaperStateCache;
class ReferenceLists;
class ResourceRows;
class ServiceTextsRecord;
class WordHomeworkProgress;
struct HomeworkContext;
struct ActivationSteps;
struct ScoreDetailEntry;
struct PaperImportJobs;

// The fields of an item row the helpers use.
struct ItemInfo {
  int PaperID = 0;
  int SecID = 0;
  int ItemID = 0;
  int Item_order = 0;
  CString PublishID;
};

struct JobServices {
  struct Tables;

  // The service: the signed request, the log collector's events, the network check.
  struct Requests {
    // The signed service request: true when a reply envelope arrived; code 0 is success.
    std::function<bool(const CString& route, std::vector<CString> params, CString& body, int& code, CString& msg)>
        sendRequest;
    // The run's receiver of event reports (AppContext::events, which the start-up binds to the log
    // collector); not filled: a report is dropped.
    const EventReports* events = nullptr;
    void TrackEvent(const CString& type, const CString& error, const CString& setId,
                    const CString& linkType = "") const {
      if (events != nullptr) events->TrackEvent(type, error, setId, linkType);
    }
    std::function<bool()> isNetworkAvailable;
    // The run's network test (AppContext::networkTest), which the network checks of the holders
    // of these services ask (CNetCheck, client/server/net_check.h); not filled: the system's.
    const NetworkTest* network = nullptr;
    // The run's look-ups of a download's host (AppContext::transferLookups): its resolver and the
    // service's look-up of a host it does not find; not filled: the system's resolver, no look-up.
    const TransferLookups* lookups = nullptr;
    // The run's signed-in session (AppContext::session), whose token and account name the
    // requests carry; not filled: none signed in (both "").
    const SignedInSessionRecord* session = nullptr;
    std::string Token() const { return session != nullptr ? session->Token() : std::string(); }
    std::string AccountName() const { return session != nullptr ? session->AccountName() : std::string(); }
    // The run's study context (the same as Accounts::study), whose current resource the requests
    // of the study pages carry ("resource_id", CResourceUtil::GetResourceValue); not filled: none
    // is chosen.
    const CStudyContext* study = nullptr;
    // The signed request through sendRequest (false when it is not filled). With raiseOn91007 a
    // reply code of 91007 is thrown as an int after the outputs are set, as the request layer's own
    // form does.
    bool Send(const CString& route, std::vector<CString> params, CString& body, int& code, CString& msg,
              bool raiseOn91007 = false) const {
      if (!sendRequest) return false;
      const bool replied = sendRequest(route, std::move(params), body, code, msg);
      if (raiseOn91007 && replied && code == 91007) throw 91007;
      return replied;
    }

    // ---- the program's configuration of the requests ----
    // The run's configuration (AppContext::config): the signed requests' version, the essay
    // marking's host (its test switch and the service address), the upload's object store. Not
    // filled: an empty version, the production hosts, no object store.
    const ProgramConfigRecord* config = nullptr;
    // What a download of the holder of these services is handed: copies of their network test,
    // their configuration's post switch and their look-ups.
    TransferInputs Transfer() const { return TransferInputs::Of(network, config, lookups); }

    // ---- the run's scoring settings ----
    // The run's scoring settings (AppContext::scoringSettings), whose loose-mode list the file
    // scoring's "loose" parameter and the scoring tasks' score pattern follow. Not filled: every
    // category is strict.
    const ScoringSettingsRecord* scoringSettings = nullptr;
    bool LooseMode(const CString& category) const {
      return ScoringSettingsRecord::IsLooseMode(scoringSettings, category);
    }
    CString ScorePattern(const CString& category) const {
      return ScoringSettingsRecord::ScorePattern(scoringSettings, category);
    }

    // ---- the account's resource rows ----
    // The run's resource rows (the same as Accounts::rows), whose active item the requests of the
    // study pages carry ("resource_id", "parent_resource_id"), read through ResourceRows::Of; not
    // filled: no rows.
    ResourceRows* rows = nullptr;

    // ---- the score tables in use ----
    // The run's tables (the same as JobServices::tables), whose score tables in use the set list
    // reads the progress stored on this machine from (HomeworkTables); not filled: the ordinary
    // tables.
    const Tables* tables = nullptr;
    bool HomeworkTables() const;

    // ---- the catalogue's stores of the run ----
    // The run's grade-and-unit practice data (AppContext::ccPaper): the unit, set and structure
    // requests replace its lists, the practice's pages and the home page read them
    // (CcPaperItemList::Of). Not filled: the replies are kept nowhere and the pages read nothing.
    CcPaperItemList* ccPaper = nullptr;
    // The run's column marks (AppContext::columnMarks), emptied with the set tables
    // (CResourceUtil::ClearSetTables); not filled: there are none to empty.
    CColumnMarks* columnMarks = nullptr;

    // ---- the run's homework records ----
    // The homework list's page in view (HomeworkContext, client/db/homework_context.h,
    // AppContext::homeworkPage): the list request publishes each page it loads into it, the
    // homework tab shows it. Not filled: a loaded page is stored, never published.
    HomeworkContext* homeworkPage = nullptr;
    // Told the to-do and to-be-resubmitted counts of every first to-do page the list request
    // loads (offset 0, status 0 or 1), on the loading thread; the homework services point it at
    // the homework badge's counts. Not filled: nobody is told.
    std::function<void(int todoCount, int overtimeCount)> firstPageCounts;
    // The practice record of the homework being worked on (HomeworkPracticeState,
    // client/db/homework_practice_state.h, AppContext::homeworkPractice): the info request loads
    // its reply into it; the homework page, the follow-reading windows and the item windows read
    // and write it. Not filled: a reply is not kept and a reader sees a new record.
    HomeworkPracticeState* homeworkPractice = nullptr;
    // The homework's scored entities from the service ("m/homework/info" over the run's request
    // services, preferLast taking the last completed attempt; 0 on success), which the score
    // synchronisation reads; the homework services fill it. Not filled: every call fails with -1.
    std::function<int(const CString& homeworkId, std::vector<ScoreDetailEntry>& entries, bool preferLast)>
        homeworkInfo;
    // The progress of the current word homework (WordHomeworkProgress,
    // client/core/word_homework_progress.h, AppContext::words.progress): the dubbing score
    // synchronisation writes the attempt that completed the homework into it, and the run's word
    // set follows it. Not filled: the attempt is kept nowhere and the set's pass stays as it was.
    WordHomeworkProgress* wordProgress = nullptr;

    // ---- the service's tips and announcements ----
    // The run's texts from the service (ServiceTextsRecord, client/core/service_texts_record.h,
    // AppContext::serviceTexts): the tips and announcement requests fill its tips table and
    // announcements, the login window shows its tips, the login and main windows show and empty
    // its announcements. Not filled: what the requests bring is kept nowhere, and there are no
    // tips or announcements to show.
    ServiceTextsRecord* texts = nullptr;
  };

  // Papers and packages: downloads, their digests and links, the paper model's reload and the
  // updater package's check.
  struct Papers {
    // Paper downloads (with retries) and the download window's cancel and in-progress flags.
    std::function<bool(const CString& url, const CString& path, const CString& pubNo, bool cancellable)> downloadFile;
    std::function<bool()> downloadCancelRequested;
    std::function<void()> clearDownloadFlags;
    // Package digests (FileMD5) and the resource detail rows of papers.
    std::function<int(const CString& pubNo, const CString& md5)> insertFileMD5;
    std::function<int(const CString& pubNo, const CString& md5)> updateFileMD5;
    std::function<CString(const CString& pubNo)> getFileMD5;
    std::function<bool(const CString& pubNo, CString& link)> getResourceLink;  // false: no row
    std::function<void(const CString& pubNo)> clearPaperNew;
    // Reloading a paper into the paper model.
    std::function<void(const CString& pubNo)> reloadPaper;
    // The run's running paper downloads and their percents (PaperDownloads,
    // client/core/paper_downloads.h, AppContext::paperDownloads): a paper's transfer records its
    // percent there and leaves when it ends, the download job and the main window's paper rows
    // remove a finished paper, the download manager counts them against its limit, the download
    // window and the classroom tab ask whether a paper runs. Not filled: no download is counted or
    // found running.
    PaperDownloads* downloads = nullptr;
    // The run's paper state cache (AppContext::paperStates), which the download manager's
    // acquisitions check and note papers in; none: each acquisition keeps one of its own.
    PaperStateCache* states = nullptr;
    // The run's paper package import jobs (AppContext::paperImports, client/server/package_check.h):
    // the unzips and the courseware import the download window and the lesson windows start; not
    // filled: every import fails.
    const PaperImportJobs* importJobs = nullptr;
    // The updater package's signature check; not filled: no package is trusted.
    std::function<bool(const CString& path)> verifyUpdaterPackage;
  };

  // The local tables of items, choice answers and waiting result files.
  struct Tables {
    std::function<bool(int itemId, ItemInfo& out)> getItemRow;
    std::function<std::vector<int>(int secId)> getItemIdsOfSection;
    std::function<bool(const CString& pubNo, const CString& entityId, const CString& order, ChoiceRow& out)>
        getChoiceRow;
    std::function<void(const ChoiceRow& row)> updateChoice;
    std::function<void(const ChoiceRow& row)> queueChoiceUpload;
    std::function<void(const CString& homeworkId)> syncChooseToHistory;
    // Names of result XML files still waiting for upload; false when they cannot be read.
    std::function<bool(std::vector<CString>& names)> getPendingXmlPaths;

    // ---- the score tables in use ----
    // The run's switch of the homework's score tables (&RunState::homeworkScoreTables), which a
    // homework's practice sets and an ordinary one clears; not filled: a change is not kept.
    std::atomic<bool>* homeworkScoreTables = nullptr;
    void UseHomeworkTables(bool on) const {
      if (homeworkScoreTables != nullptr) homeworkScoreTables->store(on);
    }
    // The tables in use, which the score statements are handed: true while the homework's are;
    // not filled: the ordinary ones.
    bool HomeworkTables() const { return homeworkScoreTables != nullptr && homeworkScoreTables->load(); }
  };

  // Scores: their synchronisation, reset and mark types, and the run's score-adjustment rules
  // (ScoreAdjust, owned by the application context) that the item windows' judges apply.
  struct Scores {
    std::function<int(const CString& pubNo, const CString& homeworkId)> syncPaperScores;
    std::function<void(const CString& pubNo)> setMarkType;
    std::function<int(const CString& setId, const CString& homeworkId)> resetScore;  // may throw int
    // The engine-version score adjustment of a word score list (entries word 0x01 score, joined
    // by 0x02); not filled: the list comes back unchanged.
    std::function<CString(const CString& engineVersion, const CString& wordScores)> adjustWordScores;
    // A total score rescaled by the rule of its parent resource (empty: the active account's),
    // set type and category; not filled: the score unchanged.
    std::function<double(const CString& resId, const CString& setType, const CString& category, double score)>
        adjustScore;
    // The colour-class value of a word score under an engine version's rule; not filled: the score.
    std::function<double(const CString& engineVersion, double score)> wordColorValue;

    // The adjusted total, the score itself when adjustScore is not filled.
    double AdjustedScore(const CString& resId, const CString& setType, const CString& category, double score) const {
      return adjustScore ? adjustScore(resId, setType, category, score) : score;
    }

    // ---- the cloud scoring route ----
    // The run's cloud route facade (CAICloudEngine, client/scoring/ai_cloud_task.h; the
    // application context owns it): the scoring routes and the windows that score on the cloud
    // route send their tasks and audio through it. Not filled: the cloud route is unavailable and
    // a task sent on it is refused (logged), never counted as sent.
    CAICloudEngine* cloud = nullptr;
    // The machine's facts (AppContext::facts), whose address the stream engine's re-login sends;
    // not filled: an empty address.
    const MachineFactsRecord* facts = nullptr;
    // The run's paper root folder (AppContext::paperRoot, PaperRootRecord::FolderOf): the item
    // windows copy it when they are created, the file scoring sends back only resource texts inside
    // it. Not filled: the default folder (the data folder, else the program folder's "\Paper").
    const PaperRootRecord* paperRoot = nullptr;
    // The run's forced engine route (ScoreRouteRecord, AppContext::scoreRoute); not filled: none.
    ScoreRouteRecord* route = nullptr;
    int EngineRoute() const { return route != nullptr ? route->EngineRoute() : 0; }
    // With stream scoring on: the stream engine (true) or the cloud engine (the run's switch in
    // the route record); not filled: the cloud engine.
    bool StreamEngineOn() const { return route != nullptr && route->StreamEngineOn(); }
    // The run's working scoring wait times (the route record's); not filled: the defaults.
    ScoreWaitTimes WaitTimes() const { return route != nullptr ? route->ActiveWaits() : ScoreWaitTimes{}; }
    // The time of the last "domark" sent to the engine host, seconds since the epoch (the route
    // record's); not filled: 0, and a task's time is not kept.
    std::int64_t LastTaskTime() const { return route != nullptr ? route->LastTaskTime() : 0; }
    void NoteTaskSent(std::int64_t seconds) const {
      if (route != nullptr) route->SetLastTaskTime(seconds);
    }
    // The run's watch of the engine host's tasks (EngineHostWatch, client/scoring/engine_host_watch.h;
    // AppContext::hostWatch): the scoring routes and the item and practice windows tell it of the
    // tasks they send or could not send and of the replies they read. Not filled: nothing is
    // watched, and a task whose host is lost is answered by the asking window's own wait.
    EngineHostWatch* hostWatch = nullptr;

    // ---- score while recording ----
    // The run's switch in the route record (ScoreRouteRecord::StreamScoreOn): on, the answers are
    // scored on the online routes while recorded; off, through the engine host. Not filled: off,
    // and a window's switching it on changes nothing.
    bool StreamScoreOn() const { return route != nullptr && route->StreamScoreOn(); }
    void SetStreamScoreOn(bool on) const {
      if (route != nullptr) route->SetStreamScoreOn(on);
    }
    // ---- the signed-in account of the scoring ----
    // The run's signed-in session (AppContext::session), whose account and active item the stream
    // engine's re-login sends and whose token the stream tasks' score pattern carries; not filled:
    // none signed in (the default row, the token "").
    const SignedInSessionRecord* session = nullptr;
    std::string Token() const { return session != nullptr ? session->Token() : std::string(); }

    // ---- the program's configuration ----
    // The run's configuration (AppContext::config), whose test switch the stream engine's re-login
    // sends and the word windows' pass score follows; not filled: the production service.
    const ProgramConfigRecord* config = nullptr;
    bool TestVersion() const { return config != nullptr && config->Get().testVersion; }
    // The build's version of the configuration (the mark log's memo; "" when not filled).
    std::string Version() const { return config != nullptr ? config->Get().version : std::string(); }

    // ---- the scoring's service requests ----
    // The run's request services (a copy of JobServices::requests, which the start-up fills them
    // with): the online file scoring sends its "audio/mark" request through them with their
    // session's token, and the word windows handed only score services send their word requests
    // through them. Not filled: no request is sent (as without a reply).
    Requests requests;
  };

  // The account: its changes, its grade, its active resource and its mistakes to correct.
  struct Accounts {
    std::function<int(const UserRow& change)> changeUserInfo;
    std::function<void(int schoolYearId, int gradeId)> storeCurrentUserGrade;
    // The active resource entry's id (empty when none).
    std::function<CString()> activeResourceId;
    // The wrongbook's mistakes still to correct (its summary request); not filled: 0.
    std::function<int()> mistakesToCorrect;

    // ---- the run's study context ----
    // The run's study context (CStudyContext, MainFrameFeeds::study of the application context):
    // the item windows' judges, the paper rows and checks, the word list and the activation's
    // reloads read its current resource and catalogue through the services they are handed. Not
    // filled: no resource is chosen.
    CStudyContext* study = nullptr;
    // The current resource id of the study context ("" when not filled or none was chosen).
    CString CurrentResource() const { return study != nullptr ? study->GetCurrentValue() : CString(); }

    // ---- the account's resource rows ----
    // The run's resource rows (ResourceRows, client/db/resource_rows.h, AppContext::resourceRows):
    // the signed-in account's resource items and the active one, read through ResourceRows::Of by
    // the windows, pages, controllers and jobs handed these services. Not filled: no rows.
    ResourceRows* rows = nullptr;

    // ---- the run's activation steps ----
    // The steps of an activation that belong to the program (ActivationSteps,
    // client/server/activation.h, AppContext::activationSteps): the main window's refresh after an
    // activation updates its options through them. Not filled: the step is skipped.
    const ActivationSteps* activation = nullptr;

    // ---- the run's reference lists ----
    // The school periods with their grades and the provinces with their cities
    // (ReferenceLists, client/core/reference_lists.h, AppContext::referenceLists): the start-up
    // reads them and names the signed-in account's grade and city from them, the Me page and the
    // identity page offer and look up the grades. Not filled: the lists are empty and nothing is
    // found.
    ReferenceLists* referenceLists = nullptr;

    // ---- the score tips page ----
    // The run's flag of the score tips page (&RunState::scoreTipsPage), which the score tips'
    // refresh notes whether the grading page is installed in; not filled: it is noted nowhere.
    std::atomic<bool>* scoreTipsPage = nullptr;
  };

  // The settings' consumers: the environment type, the scoring time limits, the score-adjust
  // rules, the module list.
  struct Settings {
    // The environment type (Config "System"/"EnvType"); not filled: 3.
    std::function<int()> envType;
    std::function<void(const int limitsMs[9])> applyScoreTimeouts;
    std::function<void(const CString& rules)> setScoreAdjustRules;
    std::function<void(const CString& rules)> setColorAdjustRules;
    std::function<void()> loadStudyItemInfo;
    // The run's scoring settings (AppContext::scoringSettings), into which the settings' read puts
    // the loose-mode list and the online engine default; not filled: they are kept nowhere.
    ScoringSettingsRecord* scoringSettings = nullptr;
  };

  Requests requests;
  Papers papers;
  Tables tables;
  Scores scores;
  Accounts accounts;
  Settings settings;

  // ---- the classroom's lessons -----------------------------------------------------------------
  // The completion rate of each classroom lesson with progress, from the run's classroom record
  // (filled by the homework services' install); the synchronised-learning card sums them. Not
  // filled: no lessons.
  std::function<std::vector<double>()> classroomRates;

  // ---- the run's release ------------------------------------------------------------------------
  // What leaving the client releases (the start-up fills it over the run's context: the global
  // release, then the pool thread's crypto state dropped); the main window's exit and the login
  // window's close hand it to the release job (CReleaseResThread::PostAndWait). Not filled:
  // nothing to release, the job returns at once.
  std::function<void()> release;

  // ---- the run's main window ------------------------------------------------------------------
  // The run's main window's record (&AppContext::mainWindow, set by InstallJobServices), read by
  // the jobs and helpers that post to the main window; not filled: no main window.
  const MainWindowRecord* mainWindow = nullptr;
  HWND MainWindow() const { return mainWindow != nullptr ? mainWindow->Get() : nullptr; }
};

inline bool JobServices::Requests::HomeworkTables() const { return tables != nullptr && tables->HomeworkTables(); }
