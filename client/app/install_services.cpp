#include "client/app/install_services.h"

#include "client/account/account_frame_makers.h"
#include "client/dialogs/dialog_frame_makers.h"
#include "client/dialogs/policy_urls.h"
#include "client/frame/message_frame_makers.h"
#include "client/frame/shell_frame.h"
#include "client/account/login_frame.h"
#include "client/app/advert_jobs.h"
#include "client/app/app_context.h"
#include "client/app/mini_dumper.h"
#include "client/app/privacy_wnd.h"
#include "client/app/upload_dump_thread.h"
#include "client/app/vek_global_init.h"
#include "client/app/vek_global_thread.h"
#include "client/core/program_config.h"
#include "client/core/job_services.h"
#include "client/core/log.h"
#include "client/core/main_window_timers.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/score_adjust.h"
#include "client/core/service_hosts.h"
#include "client/core/string_util.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/score_tables.h"
#include "client/db/study_column_lookup.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "client/exam/dub_list_frame.h"
#include "client/exam/examine_item_frame.h"
#include "client/exam/examine_mode_select_wnd.h"
#include "client/exam/examine_sim_mode_wnd.h"
#include "client/exam/examine_voice_test_wnd.h"
#include "client/exam/level_tips.h"
#include "client/exam/listen_item_frame.h"
#include "client/exam/pprcheck_frame.h"
#include "client/exam/practice_item_frame.h"
#include "client/exam/special_item_frame.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/message_wnd_controller.h"
#include "client/mainframe/page_controllers.h"
#include "client/mainframe/startup_frame_wnd.h"
#include "client/mainframe/text_list_frame.h"
#include "client/mainframe/update_launch.h"
#include "client/mainframe/update_prompt.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/practice/Essay/essay_wnd_controller.h"
#include "client/practice/Word/word_dict.h"
#include "client/practice/Word/word_list_frame.h"
#include "client/practice/Write/limit_reached_frame.h"
#include "client/practice/Write/write_answer_sheet_frame.h"
#include "client/practice/Write/write_home_page_frame.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_report_frame.h"
#include "client/practice/Write/write_result_item_frame.h"
#include "client/practice/Write/write_select_frame.h"
#include "client/practice/Write/write_wnd_controller.h"
#include "client/practice/ccpaper/ccpaper_frame.h"
#include "client/practice/dub/dub_practice_frame.h"
#include "client/practice/dub/dub_result_frame.h"
#include "client/practice/follow/follow_frame.h"
#include "client/practice/follow/follow_item_frame.h"
#include "client/practice/follow/follow_list_frame.h"
#include "client/practice/follow/follow_result_wnd.h"
#include "client/practice/follow/follow_wnd_controller.h"
#include "client/practice/homework/homework_frames.h"
#include "client/practice/homework/listen_class_wnd_controller.h"
#include "client/practice/listen/listen_list_frame.h"
#include "client/practice/listen/listen_select_frame.h"
#include "client/practice/listen/listen_wnd_controller.h"
#include "client/practice/textbook/practice_list_frame.h"
#include "client/practice/study/item_select_frame.h"
#include "client/practice/study/skill_advance_controller.h"
#include "client/practice/study/study_center_controller.h"
#include "client/practice/study/study_info_frames.h"
#include "client/practice/study/study_info_handler.h"
#include "client/practice/study/study_info_wnd_controller.h"
#include "client/practice/study/study_plan_frame.h"
#include "client/practice/study/zxxl_detail_frame.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/practice/symbol/symbol_learn_wnd.h"
#include "client/practice/symbol/symbol_navi_frame.h"
#include "client/practice/symbol/symbol_wnd_controller.h"
#include "client/practice/wrongbook/wrongbook_wnd_controller.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_test_wnd.h"
#include "client/scoring/engine_util.h"
#include "client/server/activation.h"
#include "client/server/advert_info.h"
#include "client/server/ali_oss.h"
#include "client/server/config_package.h"
#include "client/server/curl_ex.h"
#include "client/server/download_file.h"
#include "client/server/homework_list_load.h"
#include "client/server/log_collector.h"
#include "client/server/net_check.h"
#include "client/score_sync/score_utils.h"
#include "client/server/student_info.h"
#include "client/server/study_plan.h"
#include "client/server/user_account.h"
#include "client/server/wrongbook_util.h"
#include "client/ui/module_list.h"
#include "client/popups/popup_frame_makers.h"
#include "client/wordbook/new_notebook_wnd_controller.h"
#include "livegrade/livegrade.h"
#include "platform/cef/cef_policy.h"
#include "platform/crypt/protect.h"
#include "platform/crypt/signature.h"
#include "platform/win/file.h"
#include "platform/win/registry.h"

namespace {

// A value of the installation's "SOFTWARE\VEKKey" settings in the machine store named by root.
CString InstallationValue(const char* name, HKEY root = HKEY_LOCAL_MACHINE) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, "SOFTWARE\\VEKKey", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  char data[520] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "";
  CString value(data);
  value.Trim();
  return value;
}

// The application windows' frame classes, their window classes and layouts.
struct ApplicationShell {
  const char* frameClass;
  ShellKind kind;
};

}  // namespace

void InstallSignedRequester(AppContext& context) {
  context.requester = SignedRequester({&context.session, &context.config, context.openers, &context.networkTest});
}

void InstallJobServices(AppContext& context) {
  JobServices& s = context.services;
  s = JobServices();
  InstallSignedRequester(context);
  s.requests.sendRequest = [&requester = context.requester](const CString& route, std::vector<CString> params,
                                                            CString& body, int& code, CString& msg) {
    return requester.Send(route, std::move(params), body, code, msg);
  };
  s.requests.events = &context.events;  // the run's receiver of event reports (the log collector)
  s.requests.network = &context.networkTest;  // the run's network test
  // A download whose host does not resolve asks the service for the host's addresses.
  context.transferLookups = TransferLookups({}, [&requests = context.services.requests](const CString& host) {
    return CNetCheck::ResolveHostByService(requests, host);
  });
  s.requests.lookups = &context.transferLookups;  // the run's look-ups of a download's host
  s.requests.isNetworkAvailable = [network = &context.networkTest] { return CNetCheck::IsNetworkAvailable(network); };
  s.requests.session = &context.session;
  s.requests.rows = &context.resourceRows;  // the run's resource rows
  s.requests.study = &context.feeds.study;  // the run's study context
  s.requests.config = &context.config;      // the run's configuration (the essay marking's host)
  s.requests.tables = &s.tables;            // the run's score tables in use (the stored progress)
  s.requests.ccPaper = &context.ccPaper;          // the run's grade-and-unit practice data
  s.requests.columnMarks = &context.columnMarks;  // the run's column marks
  s.requests.homeworkPage = &context.homeworkPage;          // the run's homework list page in view
  s.requests.homeworkPractice = &context.homeworkPractice;  // the run's homework practice record
  s.requests.wordProgress = &context.words.progress;        // the run's word homework progress
  s.requests.scoringSettings = &context.scoringSettings;     // the run's loose-mode list
  s.requests.texts = &context.serviceTexts;                  // the run's tips and announcements
  s.scores.setMarkType = [&context](const CString& setId) { CResourceUtil::SetMarkType(context.services.requests, setId); };
  s.scores.cloud = &context.cloud;
  s.scores.route = &context.scoreRoute;
  s.scores.hostWatch = &context.hostWatch;  // the run's watch of the engine host's tasks
  s.scores.facts = &context.facts;
  s.scores.paperRoot = &context.paperRoot;  // the run's paper root folder
  s.scores.session = &context.session;
  s.scores.config = &context.config;
  s.scores.requests = s.requests;  // the file scoring's and the word windows' requests
  s.tables.homeworkScoreTables = &context.run.homeworkScoreTables;  // the run's score tables in use
  s.settings.scoringSettings = &context.scoringSettings;  // the settings' read keeps them here
  s.settings.applyScoreTimeouts = [&route = context.scoreRoute](const int limitsMs[9]) {
    EngineUtil::SetServerScoreTimeouts(limitsMs, route.StreamScoreOn(), &route);
  };
  // The run's score-adjustment store (the context's): loaded from the settings' rule texts; it
  // adjusts the totals of the item windows' judges, the word lists of the result parsers and the
  // stored fluency and accuracy, and asks the active account's parent resource when a caller
  // names none.
  ScoreAdjust& rules = context.scoreAdjust;
  s.settings.setScoreAdjustRules = [&rules](const CString& text) { rules.SetScoreRules(text); };
  s.settings.setColorAdjustRules = [&rules](const CString& text) { rules.SetColorRules(text); };
  s.scores.adjustWordScores = [&rules](const CString& version, const CString& list) {
    return rules.AdjustWordColor(version, list);
  };
  s.scores.adjustScore = [&rules](const CString& resId, const CString& setType, const CString& category, double score) {
    return rules.AdjustScore(resId, setType, category, score);
  };
  s.scores.wordColorValue = [&rules](const CString& version, double score) { return rules.GetColorValue(version, score); };
  rules.SetParentResourceSource([&rows = context.resourceRows] { return rows.GetCurrentUserInfo().ParentResID; });
  // The study context's special-training test reads the column table.
  InstallStudyColumnLookup();

  // A paper's percents go to the run's main window while no download window is open; its success is
  // reported to the run's receiver.
  s.papers.downloadFile = [&mainWindow = context.mainWindow, &events = context.events,
                           &requests = context.services.requests,
                           &downloads = context.paperDownloads](const CString& url, const CString& path,
                                                                const CString& pubNo, bool cancellable) {
    return CDownLoadFile::DownloadFile(url, path, pubNo, 0, cancellable, requests.Transfer(), mainWindow.Get(),
                                       &events, &downloads);
  };
  s.papers.downloads = &context.paperDownloads;  // the run's running paper downloads
  s.papers.downloadCancelRequested = [] { return DownloadState::cancel.load(); };
  s.papers.clearDownloadFlags = [] {
    DownloadState::cancel.store(false);
    DownloadState::inProgress.store(false);
  };

  s.papers.insertFileMD5 = [](const CString& pubNo, const CString& md5) { return CTblOpr::insertFileMD5(pubNo, md5); };
  s.papers.updateFileMD5 = [](const CString& pubNo, const CString& md5) { return CTblOpr::updateFileMD5(pubNo, md5); };
  s.papers.getFileMD5 = [](const CString& pubNo) { return CTblOpr::getFileMD5(pubNo); };
  s.papers.getResourceLink = [](const CString& pubNo, CString& link) {
    ResourceDetailRow row;
    if (CResourceDetailTable::getRowByPubNo(pubNo, &row, "", false, "") == 0) return false;
    link = row.Link;
    return true;
  };
  s.papers.clearPaperNew = [](const CString& pubNo) { CResourceDetailTable::clearPaperNew(pubNo); };
  s.tables.getPendingXmlPaths = [](std::vector<CString>& names) {
    try {
      CRecDataForUpload::getPendingXmlPaths(names);
      return true;
    } catch (...) {
      return false;
    }
  };

  s.tables.getItemRow = [](int itemId, ItemInfo& out) {
    ItemRow row;
    if (CItemTable::getItemRowByID(itemId, row) == 0) return false;
    out.PaperID = row.PaperID;
    out.SecID = row.SecID;
    out.ItemID = row.ItemID;
    out.Item_order = row.Item_order;
    out.PublishID = row.PublishID;
    return true;
  };
  s.tables.getItemIdsOfSection = [](int secId) {
    std::vector<int> ids;
    CTblOpr::getItemIDsOfSection(secId, ids);
    return ids;
  };
  s.tables.getChoiceRow = [&run = context.run](const CString& pubNo, const CString& entityId, const CString& order,
                                               ChoiceRow& out) {
    return CScoreForChoose::getRow(pubNo, entityId, order, &out, run.homeworkScoreTables.load()) != 0;
  };
  s.tables.updateChoice = [&run = context.run](const ChoiceRow& row) {
    CScoreForChoose::updateChoose(row, run.homeworkScoreTables.load());
  };
  s.tables.syncChooseToHistory = [&run = context.run](const CString& homeworkId) {
    CTblOpr::syncChooseToHistory(homeworkId, run.homeworkScoreTables.load());
  };
  s.tables.queueChoiceUpload = [&keeper = context.homeworkTime, &requests = s.requests](const ChoiceRow& row) {
    CAliOSS(requests).InsertChooseRecord(keeper, row);
  };
  s.scores.syncPaperScores = [adjust = s.scores.adjustWordScores, &requests = s.requests,
                              &tables = s.tables](const CString& pubNo, const CString& homeworkId) {
    return CScoreUtils(requests).SyncPaperScores(pubNo, homeworkId, false, true, adjust, tables);
  };
  s.scores.resetScore = [&requests = s.requests](const CString& setId, const CString& homeworkId) {
    return CScoreUtils(requests).ResetScore(setId, homeworkId);
  };

  s.accounts.storeCurrentUserGrade = [&session = context.session](int schoolYearId, int gradeId) {
    UserRow user = session.Account();
    user.School_year_id = schoolYearId;
    user.Grade_id = gradeId;
    session.SetAccount(user);
    CUserTable::saveUser(user);
  };
  s.accounts.changeUserInfo = [&requests = context.services.requests](const UserRow& change) {
    return CUserUtil::ChangeInfo(requests, change);
  };
  s.accounts.activeResourceId = [&rows = context.resourceRows] { return rows.GetCurrentUserInfo().ResID; };
  s.accounts.mistakesToCorrect = [&requests = context.services.requests] {
    return WrongbookUtil::GetToCorrectCount(requests);
  };
  s.accounts.study = &context.feeds.study;  // the run's study context
  s.accounts.rows = &context.resourceRows;  // the run's resource rows
  s.accounts.activation = &context.activationSteps;  // the run's activation steps
  s.accounts.referenceLists = &context.referenceLists;  // the run's reference lists
  s.accounts.scoreTipsPage = &context.run.scoreTipsPage;  // the run's score tips page flag
  s.settings.envType = [] { return GetEnvType(); };
  s.settings.loadStudyItemInfo = [config = &context.config, &modules = context.feeds.modules] {
    ModuleList::LoadStudyItemInfo(config, modules);
  };
  InstallPaperServices(s, context.paperStates, context.config);  // the run's paper state cache
  // The updater of the common package is trusted only under the installation's key; without a
  // key no check is installed and no updater is replaced. The key is read from the installation's
  // own machine store, which no environment setting moves: whoever sets the client's environment
  // cannot swap the key the updater's signature is checked with.
  const CString updaterKey = InstallationValue("UpdaterPublicKey", win::HKEY_INSTALLED_MACHINE);
  if (!updaterKey.IsEmpty()) {
    s.papers.verifyUpdaterPackage = [updaterKey](const CString& path) {
      // The program "X.exe" may be the file "X"; its signature is always "X.exe.sig".
      std::string program = win::ResolvePath(path.str());
      if (!win::PathExists(program) && path.Right(4).CompareNoCase(".exe") == 0) {
        program = win::ResolvePath(path.Left(path.GetLength() - 4).str());
      }
      std::string error;
      if (secret::VerifyFileSignature(program, win::ResolvePath((path + ".sig").str()), updaterKey.str(), &error)) {
        return true;
      }
      VEK_LOG(LOG_WARNING, "Updater signature refused: %s", error.c_str());
      return false;
    };
  }
  InstallPaperImportJobs(context.paperImports, context.openers, context.events, context.config);
  s.papers.importJobs = &context.paperImports;  // the run's package import jobs
  // The jobs that post to the main window read the run's record.
  s.mainWindow = &context.mainWindow;
}

void InstallFrameMakers(AppContext& context) {
  FrameMakers& makers = context.frameMakers;
  ControllerMakers& controllers = context.controllerMakers;
  MainFrameFeeds& feeds = context.feeds;
  const ApplicationShell shells[] = {
      {"CLoginFrame", {"NorvLoginWnd", "Layout\\Login.xml", true}},
      {"CEngineTest", {"EngineTest", "Layout\\EngineTest.xml", true}},
  };
  for (const ApplicationShell& shell : shells) makers.Register(shell.frameClass, CShellFrame::Maker(shell.kind));
  // The scoring routes' own windows replace their shells.
  RegisterScoringFrameMakers(makers, context.cloud);
  // The start-up window starts the global initialisation once its window exists.
  makers.Register("CStartupFrameWnd", [&context](const FrameArgs&) {
    auto* frame = new CStartupFrameWnd(
        [&context] {
          return new CVekGlobalThread(context.services, context.config, context.run, context.facts, context.timers,
                                      context.engineChoice, context.session, context.scoreRoute,
                                      context.startupSteps, context.activationSteps);
        },
        context.openers, context.config.Get().dataFolder);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CMainFrameWnd", [&context, &makers, &controllers](const FrameArgs&) {
    auto* frame = new CMainFrameWnd(context.feeds, context.services, context.openers, context.config,
                                    context.homeworkTime, context.run, context.timers, context.session,
                                    makers, controllers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  // The drop-down menu's update entry and the configuration dialog's update button: the
  // updater's window brought forward over the main window, or the update prompt.
  const auto updateWindow = [&feeds](HWND parent) { updater::ShowUpdaterWindow(parent, feeds.updatePrompt); };
  // The update prompt, when the updater has no window to show; its updater follows the run's
  // test switch.
  feeds.updatePrompt = [&config = context.config](HWND owner) {
    OpenUpdatePrompt(owner, config.Get().testVersion, &config);
  };
  // The main window's advert timers post these jobs.
  feeds.advertJob = [&adverts = feeds.adverts, &context](UINT_PTR timer) -> ThreadRequest* {
    if (timer == main_timers::kJumpAdvert) {
      return new CJumpADThread(adverts, context.config.Get(), context.resourceRows);
    }
    if (timer == main_timers::kIconAdvert) {
      return new CIconADThread(adverts, context.openers.MainWindow(), context.services.requests.Transfer());
    }
    if (timer == main_timers::kLogoAdvert) {
      return new CLogoADThread(adverts, context.openers.MainWindow(), context.services.requests.Transfer());
    }
    return nullptr;
  };
  CLoginFrame::RegisterMaker(makers, context.services, context.run, context.session, context.openers, context.facts,
                             context.config, context.signInOrigins);
  // The release of the exit and of the login window's close: the pool thread that runs it
  // drops its crypto state afterwards.
  feeds.policyAuthUrl = [&context](CString& url) { return GetAuthUrl(context.services.requests, url); };
  context.services.release = [&context] {
    VekGlobal::ReleaseInstance(context.services, context.run, context.startupSteps);
    secret::ReleaseThreadState();
  };

  RegisterMessageFrameMakers(makers);
  RegisterDialogFrameMakers(makers, context.services, context.config, context.facts, context.engineChoice,
                            context.openers, updateWindow);
  RegisterAccountFrameMakers(makers, context.session, context.openers, context.services.requests, context.services);
  RegisterDistrictSelectMaker(makers, context.referenceLists);
  CPrivacyWnd::RegisterMaker(makers, context.config);
  // The common pop-up windows (cover, tips, progress, wrongbook hints, remark, note, player).
  RegisterPopupFrameMakers(makers, feeds.studyPlans, context.openers, context.services.requests, context.session);
  // The exam item player's windows.
  CExamineModeSelectWnd::RegisterMaker(makers, context.openers, context.services.tables);
  // The simulated test (the exam opener of kind 2).
  CExamineSimModeWnd::RegisterMaker(makers, context.services, context.config, context.homeworkTime, context.run,
                                    context.openers);
  // The exam item window (the exam opener's other kinds).
  CExamineItemFrameWnd::RegisterMaker(makers, context.services, context.config, context.homeworkTime, context.run,
                                      context.openers);
  // Synchronised practice: the item window, the unit's list window and the module controller.
  CPracticeItemFrameWnd::RegisterMaker(makers, context.services, context.homeworkTime, context.run, context.openers);
  RegisterPracticeFrames(makers, controllers, context.services, context.openers, feeds.study);
  // A textbook unit's text list (the text pages' list window).
  RegisterTextListFrameMaker(makers, context.services, feeds.study, context.openers);
  // The main window's own pages' controllers.
  RegisterMainWindowControllers(controllers);
  // The word tab's controller, the word list window and its small windows.
  RegisterWordFrames(makers, controllers, context.services.scores, context.words, context.openers, context.feeds.study,
                     context.services.requests);
  // The word notebook tab's controller.
  RegisterNotebookController(controllers);
  // The essay tab's controller and the essay practice window.
  RegisterEssayController(controllers, feeds);
  CEssayPraticeFrame::RegisterMaker(makers, context.homeworkTime, context.openers, context.config,
                                    context.services.requests);
  // The read-write paper's time-limit notice.
  CLimitReachedFrame::RegisterMaker(makers);
  RegisterWriteController(controllers, feeds, context.openers, context.services.requests, context.writeShared);
  CWriteHomePageFrame::RegisterMaker(makers, context.openers, context.services.requests, context.writeShared,
                                     context.feeds.modules);
  CWriteSelectFrame::RegisterMaker(makers, context.openers, context.services.requests, context.writeShared);
  CWriteItemFrame::RegisterMaker(makers, context.openers, context.services.requests, context.writeShared);
  CWriteAnswerSheetFrame::RegisterMaker(makers, context.openers, context.services.requests, context.writeShared);
  CWriteReportFrame::RegisterMaker(makers, context.openers, context.services.requests, context.writeShared);
  CWriteResultItemFrame::RegisterMaker(makers, context.openers, context.config, context.services.requests,
                                       context.writeShared);
  // Follow-reading: the practice page, the study page, the unit list, the result page and the
  // follow tab's controller.
  CFollowItemFrameWnd::RegisterMaker(makers, context.services, context.homeworkTime, context.openers);
  CFollowFrameWnd::RegisterMaker(makers, context.services, context.homeworkTime, context.openers);
  CFollowListFrame::RegisterMaker(makers, context.services, context.openers);
  CFollowResultWnd::RegisterMaker(makers, context.homeworkTime, context.openers, context.resourceRows,
                                  context.services.tables, context.homeworkPractice, context.config,
                                  context.services.requests);

  CFollowWndController::Register(controllers);
  // The grade-and-unit practice: the selection page and the practice page.
  RegisterCcPaperFrames(makers, context.services, context.openers);
  // The special-training window.
  CSpecialItemFrameWnd::RegisterMaker(makers, context.services, context.config, context.homeworkTime, context.run,
                                      context.openers);
  // The phonetic-symbol item window (message 1187), the learning page (1188), the answer card
  // (1257) and the tab's controller.
  CSymbolItemFrameWnd::RegisterMaker(makers, context.services, context.homeworkTime, context.run, context.openers);
  CSymbolLearnWnd::RegisterMaker(makers, context.openers, context.run, context.config);
  CSymbolNaviFrame::RegisterMaker(makers, context.openers, context.resourceRows, context.services.tables);
  CSymbolWndController::RegisterMaker(controllers, feeds);
  CWrongbookWndController::RegisterMaker(controllers, feeds, context.writeShared);
  // The listening item window (message 1173 and the module work "Listen"), the listening tab's
  // controller, its paper list (1211) and section selector (1182).
  CListenItemFrameWnd::RegisterMaker(makers, context.services, context.config, context.homeworkTime, context.run,
                                     context.openers);
  CListenWndController::RegisterMaker(controllers);
  CListenListFrame::RegisterMaker(makers, context.services, context.openers);
  CListenSelectFrame::RegisterMaker(makers, context.openers, context.services.tables);
  // The paper check mode's window, handed the run's watch of the engine host's tasks and the
  // initialisation its run begins with: the check scores on the local engine host, which the run's
  // engine choice says once initialised.
  CPPRCheckFrame::RegisterMaker(makers, context.openers, context.services.requests, &context.hostWatch,
                                &context.paperStates, [&context] {
    VekGlobal::InitInstance(true, context.services, context.config, context.run, context.facts, context.timers,
                            context.engineChoice, context.session, context.scoreRoute, context.startupSteps,
                            context.activationSteps);
    context.engineChoice.SetOnline(false);
    EngineUtil::UseEngineChoice(false, &context.scoreRoute);  // scored through the engine host (its wait times)
  });
  // The exam voice test of the first look, the dubbing list and the level tips.
  CExamineVoiceTestWnd::RegisterMaker(makers, context.config, context.openers);
  CDubListFrame::RegisterMaker(makers, context.feeds.dubs, context.openers, context.services.requests);
  // The dubbing practice window (1295) and its result window (1296).
  CDubPracticeFrame::RegisterMaker(makers, context.services, context.feeds.dubs, context.openers);
  CDubResultFrame::RegisterMaker(makers, context.feeds.dubs, context.openers, context.services.requests);
  CLevelTipsFrame::RegisterMaker(makers);
  // The homework windows: the home page, the fail notice, the feedback window, the time-limit tip.
  RegisterHomeworkFrames(makers, feeds, context.services, context.homeworkTime, context.words.structure,
                         context.openers, context.listenClass);
  // The classroom tab's controller.
  CListenClassWndController::RegisterMaker(controllers, feeds, context.listenClass);
  // The study plan window (1303) and the module entries' plan reader.
  RegisterStudyPlanFrames(makers, context.services, feeds.studyPlans, context.openers, feeds.currentStudyPlan);
  // The study centre tab (after the classroom tab: its 1272 dispatch goes first) and its book
  // selector.
  RegisterStudyCenterController(controllers, feeds, context.words.list, context.writeShared, context.listenClass);
  RegisterSkillAdvanceController(controllers);
  CItemSelectFrame::RegisterMaker(makers);
  // Study information: the list page (module "StudyInfo"), its window and the article window.
  CStudyInfoWndController::RegisterMaker(controllers);
  feeds.makeStudyInfoHandler = [&context] { return std::make_shared<CStudyInfoHandler>(context.services.requests); };
  CStudyInfoListFrame::RegisterMaker(makers, context.openers, context.services);
  CZxxlDetailFrame::RegisterMaker(makers, context.services, feeds.study, context.openers, context.writeShared);
  CStudyInfoItemFrame::RegisterMaker(makers);
  // The frames of client/mainframe and client/account over the run's window openers (each frame
  // they make gets a copy).
  RegisterMessageFrameMaker(makers, context.openers, context.services);
}

void LoadRequestCredentials(ProgramConfigRecord& config) {
  const CString pid = InstallationValue("PartnerId");
  const CString key = InstallationValue("RequestKey");
  config.Update([&pid, &key](ProgramConfig& c) {
    if (!pid.IsEmpty()) c.requestPid = pid;
    if (!key.IsEmpty()) c.requestKey = key;
  });
}

void LoadInstallationSettings() {
  ProductTexts::Set(InstallationValue("ProductName"), InstallationValue("ShortProductName"),
                    InstallationValue("BareProductName"));
  const CString collectorTest = InstallationValue("TestLogCollectorHost");
  const CString collector = InstallationValue("LogCollectorHost");
  if (!collectorTest.IsEmpty() || !collector.IsEmpty()) {
    LogCollector::SetLogCollectorHosts(collectorTest.IsEmpty() ? LogCollector::GetLogCollectorHost(true) : collectorTest,
                                      collector.IsEmpty() ? LogCollector::GetLogCollectorHost(false) : collector);
  }
}

void InstallStartupSteps(AppContext& context) {
  StartupSteps& steps = context.startupSteps;
  steps = StartupSteps{};
  AdvertStore& adverts = context.feeds.adverts;
  adverts.UseSources({context.services.requests, &context.config, &context.facts});
  steps.fetchAdvertLists = [&adverts, &requests = context.services.requests] {
    adverts.FetchList(requests, "1");
    adverts.FetchList(requests, "5");
  };
  steps.downloadConfig = [&rows = context.resourceRows, &requests = context.services.requests] {
    CResourceUtil::DownloadConfig(rows, requests.Transfer());
  };
  steps.initAdvertInfo = [&adverts] { adverts.ReloadRecommended(); };
  steps.loadResourceLists = [&context](std::atomic<int>& mistakesToCorrect) {
    CResourceUtil::LoadResourceLists(context.services.requests, mistakesToCorrect, context.scoreRoute, context.feeds.study,
                                     context.activationSteps);
  };
  steps.startDumpUpload = [&context] {
    // The resource number and the version are known now: the dump name follows them.
    MiniDumper::PrepareDumpName(context.config.Get().version, context.resourceRows.GetCurrentUserInfo().Account);
    QueueCrashLastError(context.events);
    const ProgramConfig config = context.config.Get();
    UploadDumpThread::Start(context.facts.Get(), config.version, config.ossName, context.services.requests);
  };
  steps.releaseAdvertInfo = [&adverts] { adverts.ReleaseRecommended(); };
  steps.loadWordDict = [] { CWordDict_XST().LoadData(); };
  steps.loginStreamScore = [](bool test, const std::string& account, const std::string& version,
                              const std::string& mac, bool alternate) {
    return lgr::LoginStreamScore(test, account, version, mac, alternate);
  };
  context.dataReport = std::make_unique<CDataReport>();
  steps.releaseDataReport = [&context] { context.dataReport.reset(); };
}

void InstallBridgeOrigins(const ProgramConfigRecord& config) {
  cef::BridgeOrigins origins;
  // The data folder holds the packages the client unpacked: the common web package and the
  // papers, whose item and answer pages hand the student's answers over.
  origins.localContentRoot = win::ResolvePath(config.Get().dataFolder.GetString());
  CString hosts = InstallationValue("WebHosts");
  if (hosts.IsEmpty()) hosts.Format("web.%s,%s", kServiceDomain, kServiceTestWebHost);
  for (const CString& host : CStringUtil::SplitByChar(hosts, ',')) {
    CString trimmed = host;
    trimmed.Trim();
    if (!trimmed.IsEmpty()) origins.serviceOrigins.push_back(trimmed.GetString());
  }
  cef::SetBridgeOrigins(origins);
}

void InstallActivationSteps(AppContext& context) {
  ActivationSteps& steps = context.activationSteps;
  steps = ActivationSteps{};
  steps.itemActivated = [&config = context.config, &rows = context.resourceRows] {
    MiniDumper::PrepareDumpName(config.Get().version, rows.GetCurrentUserInfo().Account);
  };
  // The current study plan again, into the plan cache.
  steps.loadStudyPlan = [&plans = context.feeds.studyPlans, &requests = context.services.requests] {
    CStudyPlanHandler::GetPlanListFromServer(requests, plans, 1, 0, CString(), CString());
  };
  // The class's homework to do into the homework table (the study centre counts it, the homework
  // tab lists it).
  steps.loadHomeworkList = [&toDo = context.run.homeworkToDo, &requests = context.services.requests] {
    CHomeworkList list(toDo, WindowOpeners(), requests);  // the load alone: no loading window to close
    list.GetHomeworkList();
  };
  // The cloud route's login with the current user's settings (1: they name the other SDK).
  steps.cloudEngineLogin = [&cloud = context.cloud, &session = context.session, &rows = context.resourceRows] {
    cloud.Init(EngineUtil::IsEvalKitSdk(session, rows) ? 1 : 0);
  };
  // The recommended adverts of the newly active item (the main window's feeds' store).
  steps.reloadAdverts = [&adverts = context.feeds.adverts] { adverts.ReloadRecommended(); };
}

StartupHooks InstalledStartupHooks() {
  StartupHooks hooks;
  hooks.updateCheck = [](int detectionTimeoutMs, const ProgramConfigRecord& config) {
    const bool testVersion = config.Get().testVersion;
    updater::RunUpdaterAtStartup(detectionTimeoutMs, testVersion, config.Get().dataFolder,
                                 [testVersion, &config](HWND owner) { OpenUpdatePrompt(owner, testVersion, &config); });
  };
  hooks.installCrashDumper = [] {
    static MiniDumper dumper(true);  // quiet; lives until the process ends
  };
  hooks.loginByUrl = [](const JobServices::Requests& requests, const CString& commandLine,
                        SignedInSessionRecord& session, const std::string& deviceId) {
    TicketLogin login;
    CUserUtil::AutoLoginByUrl(requests, commandLine, login.ticketGiven, login.code, login.message, session, deviceId);
    login.succeeded = session.Get().byTicket;
    return login;
  };
  return hooks;
}
