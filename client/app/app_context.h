#pragma once
// AppContext: the run's application context, the record of what the client's parts use from
// outside themselves: the services of the jobs and helpers (the signed service request, the
// local tables, the paper model, the neighbours that own scores and accounts; JobServices) and
// what the features feed the main window (MainFrameFeeds), the window openers, the program
// configuration (ProgramConfigRecord), the run's shared flags (RunState) and the signed-in session (SignedInSessionRecord). The start-up (VekMain) makes one
// before the first window and keeps it to the program's end; the frame makers and the feature
// registrations get it by reference and hand each window, controller and job the part it uses
// at construction: a window made by a maker copies the services then, so what the start-up or a
// test set before the window opens is what its jobs use. Tests make their own, with fakes in it.
#include <memory>

#include "client/app/frame_factory.h"
#include "client/app/homework_steps.h"
#include "client/app/page_windows.h"
#include "client/app/paper_readiness.h"
#include "client/app/vek_global_thread.h"
#include "client/core/cc_paper_items.h"
#include "client/core/column_marks.h"
#include "client/core/engine_choice_record.h"
#include "client/core/event_reports.h"
#include "client/core/homework_time.h"
#include "client/core/job_services.h"
#include "client/core/machine_facts.h"
#include "client/core/network_test.h"
#include "client/core/paper_downloads.h"
#include "client/core/paper_root_record.h"
#include "client/core/paper_state_cache.h"
#include "client/core/program_config.h"
#include "client/core/reference_lists.h"
#include "client/core/run_state.h"
#include "client/core/timer_config_record.h"
#include "client/core/transfer_lookups.h"
#include "client/core/signed_in_session.h"
#include "client/core/score_adjust.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/service_texts_record.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_context.h"
#include "client/db/homework_practice_state.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_feeds.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/score_sync/score_utils.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_host_watch.h"
#include "client/server/homework_struct.h"
#include "client/server/package_check.h"
#include "client/server/signed_requester.h"
#include "client/ui/frame_makers.h"
#include "client/ui/sign_in_return_origins.h"

struct AppContext {
  // The run's registry of frame makers: the start-up registers every frame class's maker in it
  // (InstallFrameMakers) and hands it to the window factory, which makes its frames from it and
  // registers the notices' overlay in it on first use; the main window's menu, its pages and the
  // drop-down menu's sound test are handed it by their makers. Tests make their own.
  FrameMakers frameMakers;
  // The run's registry of page controller makers: the start-up registers every page controller's
  // maker in it (InstallFrameMakers) and hands it to the main window by its maker, whose page
  // router makes and recognises the pages' controllers from it; the word detail window is handed
  // it by its maker. Tests make their own.
  ControllerMakers controllerMakers;
  // The run's window factory: the start-up hands it the context's records (its Use… setters) and
  // points the openers at it; the context outlives every window it opens. Tests that open windows
  // make their own factory.
  CFrameFactory frameFactory;
  JobServices services;
  MainFrameFeeds feeds;
  // The window openers over the run's window factory (frameFactory), set once the start-up handed
  // the factory its records; the main window and its parts get them at construction, and the frame
  // makers (which keep them by reference) hand each window they make a copy.
  WindowOpeners openers;
  // The run's main window's handle: the main window notes it when created; the openers carry it
  // (WindowOpeners::MainWindow), so the windows, pages and jobs handed them read it there.
  MainWindowRecord mainWindow;
  // The run's network test: holds none in the product (the system's test is asked); the request
  // services carry it (services.requests.network, which the job services' install points here), and
  // through them the windows, helpers and jobs check the network. Tests hold their own.
  NetworkTest networkTest;
  // The run's look-ups of a download's host: the system's resolver and, for a host it does not
  // find, the service's "system/hostname" through the run's request services (the job services'
  // install fills it and points services.requests.lookups here). Tests hold their own.
  TransferLookups transferLookups;

  // ---- the run's program configuration -----------------------------------------------------
  // Loaded by the start-up job (and again by an activation); the main window, its page router,
  // the factory's exam and voice-test openers, the menu and the windows that read it get it by
  // reference from their makers.
  ProgramConfigRecord config;

  // ---- the run's signed-in session ----------------------------------------------------------
  // Written by the ticket login (VekMain's loginByUrl step), the login window's replies and the start-up
  // job's user/info; the main window, its title bar, the homework page, the account windows and the
  // service's requests read it and its account row, handed to them.
  SignedInSessionRecord session;

  // The run's own state that its windows, pages and jobs are handed at construction (each named
  // where it is handed; nothing here is reached through a process-wide accessor):
  // the homework use-time keeper, handed to the homework module's start and stop, the item
  // windows and homework pages (through their makers), the main window and the score recorder.
  CHomeworkTime homeworkTime;

  // ---- the run's shared flags --------------------------------------------------------------
  // The closing flag (set by the main window's exit; read by its timers, start-up watchers and
  // score upload loop), the upload loops' ended flags (written by the main window's loops and
  // the login window's exit, waited for by the release) and the item windows' flag (read by the
  // page router, cleared by each load of the configuration). Handed to the main window, the
  // login window (through its maker), the start-up job, the paper check's start and the release.
  RunState run;
  // ---- the machine's facts and the timer periods ---------------------------------------------
  // Gathered by the start-up (its order and the global initialisation) and then only read: the
  // facts by the log collector's telemetry, the log upload and feedback windows, the menu's log
  // upload and the dump upload; the timer periods by the main window and its adverts.
  MachineFactsRecord facts;
  TimerConfigRecord timers;
  // The school periods with their grades and the provinces with their cities: read by the
  // start-up from the program folder's "config" files (and emptied by the release), read by the Me
  // page, the identity page (through the account services, services.accounts.referenceLists, which
  // the job services' install points here) and the district panel (through its maker).
  ReferenceLists referenceLists;
  // The scoring engine chosen (online or the local engine host): read by the start-up from the
  // stored choice, shown and changed by the practice-mode and application-configuration dialogs,
  // set to the local engine host by the paper check.
  EngineChoiceRecord engineChoice;
  // The scoring settings of the client settings (the loose-mode list, the online engine default):
  // written by the settings' read (services.settings.scoringSettings), read by the scoring routes,
  // windows and handlers through their request services (services.requests.scoringSettings) and by
  // the start-up's stored engine choice and stream login.
  ScoringSettingsRecord scoringSettings;
  // The texts from the service: the tips table (filled by the global initialisation's and the login
  // window's tips request) and the normal and urgent announcements (filled by the configuration
  // step's announcement check), shown by the login window (its tips) and shown and emptied by the
  // login and main windows, all through their request services (services.requests.texts, which
  // the job services' install points here).
  ServiceTextsRecord serviceTexts;
  // ---- the run's score-adjustment rules ----------------------------------------------------
  // Loaded from the settings' rule texts (services.settings.setScoreAdjustRules and
  // setColorAdjustRules); the job services' score slots (services.scores.adjustScore,
  // adjustWordScores, adjustDimensions, wordColorValue) read it, and through them the item
  // windows' judges and the login window's self-test. The start-up binds the slots to it.
  ScoreAdjust scoreAdjust;

  // ---- the run's word stores ---------------------------------------------------------------
  // The set in practice (its words, questions and passes) and the unit's word list: filled by the
  // word requests of the word tab's controller and windows and by the word homework's structure
  // feed and score details; handed by reference to the word windows, their handlers and jobs
  // (through their makers), the word tab's and the study centre's controllers (the list) and the
  // homework home page (the set).
  WordStores words;

  // ---- the account's resource rows ---------------------------------------------------------
  // The signed-in account's resource items and the active one (its id the session's
  // CurResItemID): rebuilt by the resource list's reload, read by the main window's pages, the
  // item windows and their jobs through the job services (services.accounts.rows, which the
  // job services' install points here), by the cloud route's handler (the facade below is made
  // with it) and by the free readers left (CUserUtil, which the start-up installs it for).
  ResourceRows resourceRows{&session};

  // ---- the run's scoring route -------------------------------------------------------------
  // The cloud route's facade (its task list and handler): logged in by the activation's cloud
  // step and the engine batch test's window, logged out by the main window's exit and the
  // shutdown; the scoring routes and windows reach it through their score services
  // (services.scores.cloud, which the start-up points here), the window factory's shutdown and
  // the engine batch test's maker are handed it. Its handler's mark-log rows carry the build version
  // of the configuration above.
  CAICloudEngine cloud{resourceRows, &config};
  // The forced engine route (config.ini Engine/Route), read into it by each load of the program's
  // configuration (the start-up job, the activation); the route dispatch, the item windows and the
  // practice windows read it through their score services (services.scores.route). It keeps the
  // run's scoring wait times and the time of the last engine host task too.
  ScoreRouteRecord scoreRoute;
  // The watch of the engine host's tasks, started by the start-up with the route record above
  // (its restarts follow the score-while-recording switch); the scoring routes and the item and
  // practice windows reach it through their score services (services.scores.hostWatch).
  EngineHostWatch hostWatch;

  // ---- the run's signed service request ----------------------------------------------------
  // Made over the session, the configuration and the openers above (InstallSignedRequester,
  // client/app/install_services.h: by the job services' install and again by the start-up once the
  // openers exist); the job services' request slot (services.requests.sendRequest) sends through
  // it, so every window, helper and job handed the request services does.
  SignedRequester requester;

  // ---- the run's event reports -------------------------------------------------------------
  // The receiver of the run's event reports: bound by the start-up to the log collector
  // (LogCollector::InstallLogCollector, over the facts, configuration, session and rows above),
  // reached through the request services (services.requests.events, which the job services'
  // install points here) and handed by the start-up to the paper import jobs, the downloads and
  // the crash report of the last start. Before it is bound a report is dropped.
  EventReports events;

  // ---- the run's step tables -----------------------------------------------------------------
  // The homework module's operations that the homework openers call (HomeworkSteps,
  // client/app/homework_steps.h) and the classroom's lesson services that its opener calls
  // (ListenClassSteps, client/app/page_windows.h): filled by the homework services' install at
  // start-up (InstallHomeworkServices) and handed to the window factory (UseHomeworkSteps,
  // UseListenClassSteps), which hands them to the openers; the homework page's preparations keep
  // the homework steps by reference. The paper checks (PaperReadiness) the factory's download
  // retry and resume question ask: left empty until the paper package feature fills them.
  HomeworkSteps homeworkSteps;
  ListenClassSteps listenClassSteps;
  PaperReadiness paperReadiness;
  // The classroom's record in memory (the lesson used last, the page last loaded or saved, the
  // lessons' progress): written by the lesson opener's steps and the lesson window, read by the
  // classroom tab, the study centre's lesson list and the learning card's rates, all handed it by
  // reference (InstallHomeworkServices, the frame and controller makers).
  ListenClassState listenClass;
  // The start-up's steps of other parts (StartupSteps, client/app/vek_global_thread.h) and an
  // activation's (ActivationSteps, client/server/activation.h): filled once by the start-up
  // (InstallStartupSteps, InstallActivationSteps); the start-up job's and the paper check's
  // initialisation, the release and the start-up's resource lists are handed them, and the job
  // services' accounts point at the activation's (services.accounts.activation).
  StartupSteps startupSteps;
  ActivationSteps activationSteps;
  // The run's data-report object: made by the start-up's steps (InstallStartupSteps, which make a
  // new one in place of an earlier) and deleted by the global release's step of it.
  std::unique_ptr<CDataReport> dataReport;
  // Where a homework's structure reply hands a dubbing or words homework (HomeworkStructFeeds,
  // client/server/homework_struct.h): filled by the homework services' install (the word and
  // dubbing modules' feeds), handed to the structure request of the homework steps.
  HomeworkStructFeeds homeworkStructFeeds;

  // ---- the run's grade-and-unit practice data and column marks -----------------------------
  // The practice's columns, units and sets: replaced by the catalogue's unit, set and structure
  // requests, read by the practice's selection, unit chooser and practice pages and by the home
  // page (its handler and controller); the column marks, emptied with the set tables by the
  // activation and the start-up job. Both are handed through the request services
  // (services.requests.ccPaper, columnMarks, which the job services' install points here).
  CcPaperItemList ccPaper;
  CColumnMarks columnMarks;

  // ---- the run's paper root folder ---------------------------------------------------------
  // Where the papers are unpacked (by default the data folder the start-up chose): the item
  // windows copy it at creation and the file scoring checks its resource texts against it, both
  // handed it through the score services (services.scores.paperRoot, pointed here by the job
  // services' install).
  PaperRootRecord paperRoot;
  // The run's paper state cache (which papers need a download, which were found complete): handed
  // through the paper services (services.papers.states, InstallPaperServices) to the download
  // manager's acquisitions and the local-paper import's reload, and by its maker to the paper
  // check window, whose acquisitions use it.
  PaperStateCache paperStates;
  // The run's running paper downloads and their percents: recorded by the paper transfers the job
  // services' download slot makes (services.papers.downloadFile) and the download window's follow
  // packages, read and emptied through the paper services (services.papers.downloads, pointed here
  // by the job services' install) by the download job, the download manager, the download window,
  // the main window's paper rows and the classroom tab.
  PaperDownloads paperDownloads;
  // The run's paper package import jobs (the unzips and the courseware import), filled by the job
  // services' install (InstallPaperImportJobs) and handed through the paper services
  // (services.papers.importJobs) to the download window's unpacking and the lesson windows.
  PaperImportJobs paperImports;

  // ---- the run's homework records ----------------------------------------------------------
  // The homework list's page in view: published by the list request's loads (services.requests.
  // homeworkPage, which the job services' install points here), shown by the homework tab's
  // controller (through its maker). The practice record of the homework being worked on: loaded
  // from the homework's info reply, read and written by the homework page, the follow-reading
  // windows, the item windows' homework bars, the multiple-practice tip and the homework steps,
  // all through the request services they are handed (services.requests.homeworkPractice) but
  // the follow-reading result page, whose maker is handed it.
  HomeworkContext homeworkPage;
  HomeworkPracticeState homeworkPractice;

  // ---- the run's shared read-write record -------------------------------------------------
  // The paper the read-write windows work on (WriteSharedData, under its own lock): published by
  // the homework preparation (its worker), the wrongbook's mistake, the read-write tab, the study
  // centre's and special training's read-write sets and the windows themselves; handed to the
  // read-write windows, the read-write tab's controller and the main window's score refresh, the
  // wrongbook, the study centre and the special-training window through their makers, to the
  // homework page's preparation by the homework services' install and to the window factory's
  // read-write homework openers (UseWriteShared).
  WriteSharedData writeShared;

  // ---- the run's sign-in return origins ----------------------------------------------------
  // The pages that may hand a sign-in back through the bridge: set by the login window (through
  // its maker) when it opens the web login, read by the browser controls' bridge guard (the
  // start-up's RegisterOwnControls hands them the record).
  SignInReturnOrigins signInOrigins;
};
