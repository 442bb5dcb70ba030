#!/usr/bin/env python3
"""Checks that what the suite writes in one place is written nowhere else (CTest
one_place_check_test).

    one_place_check.py ROOT TARGET_GRAPH

The check fails on product code (test code as scripts/layer_check.py tells it apart) that

  - writes the audio format as a number outside audio/format/ (audio_format.h names the format):
    the rate 16000 in any spelling of it (16000u, 16000.0f, 16'000, 16e3, 1.6e4) in code or in a
    string, the byte rate 32000 likewise, and the sample size 16 given to, or compared with, a
    name of bits (bits_ = 16, wBitsPerSample != 16), comments aside; save the few listed below that
    are another quantity, each named for what it is;
  - spells a WAV tag ("RIFF", "WAVE", "fmt ", or 'R', 'I', 'F', 'F') outside audio/format/: a head
    written or read by hand instead of through audio/format/wav_file.h;
  - runs a window's message loop (a GetMessage call) outside the loops listed below: a program's
    own window runs its messages through win::HostWindow (platform/win/host_window.h);
  - bounds a count of threads by hand (std::clamp(threads, ...), std::max(1, threads), threads > 1
    ? ...) outside engine/nn/w2v/w2v_model.h: a network pass's threads go through
    w2v::pass_threads, the one bound;
  - writes a value of the speech network's verdict thresholds (insert_min_confidence,
    mark_max_gop, delete_max_gop, mark_letter_gop, mark_letter_max_gop) as a number outside
    engine/decode/decinvoke/cfghelper_decinvoke.h, where the [off_ctc_rec] record holds them;
  - scores a frame inside the Viterbi search (engine/decode/search/viterbi_decode.cpp, best_path.cpp,
    streaming.cpp) or tells its score sources apart there: the search asks its frame_scorer
    (engine/decode/search/frame_scorer.h), which the mixtures and the network's scores implement,
    and only the choice of scorer (choose_scorer) names a kind;
  - names the client's retired umbrella of mixed helpers (the namespace CCommonUtil, or an include
    of a header named common_util*.h): a helper lives in a small header named for what it holds
    (client/core/app_paths.h, client_config.h, ...), included only where it is used;
  - reads an engine option by its literal name (unit->get_value("file", ...), get_int, unit_value,
    find_cfg_var, cfg_read_var or cfg_item_text ... given a quoted key) in engine/: every key is
    registered once, with its default and rule, in an options record (engine/framework/cfg_keys.h)
    and read through it (cfg_read_record, engine/framework/cfg_read_unit.h);
  - makes an item window its own strategy: a class that derives from ItemWindowStrategy beside
    another base (a window that is also the strategy, or a strategy that is also something else),
    or a window handing itself to its frame (UseStrategy(*this)): a window's strategy is an object
    of its own that the window owns (client/exam/item_window_strategy.h, ...);
  - gives an item window's strategy (a class derived from ItemWindowStrategy) a hold on a window
    (a member of an item window's type, "...FrameWnd", by reference or pointer) or a method that
    only hands the call to another object's member of the same name ("void S::Init() {
    m_window.Init(); }"): a strategy holds its kind's rules, made with the frame's parts it reads
    (client/exam/listen_item_strategy.h); the window's own work is the frame's hook the window
    overrides (client/exam/common_frame_wnd.h);
  - declares a thread, a worker, an executor or a lock on the main window
    (client/mainframe/main_frame_wnd.h): the window's jobs and the state they share are its parts'
    (UploadLoops, StartupWatchers, TelemetryRelay), each owning, stopping and joining its own;
  - reaches the client's state of one run as a process-wide value: a static member of the main
    window's feeds (struct MainFrameFeeds, client/mainframe/main_frame_feeds.h) or a feed named
    through the type (MainFrameFeeds::advertJob), where the run's record is handed over by
    reference from the application context (client/app/app_context.h); or the installed job
    services (CJobServices::Install, CJobServices::Current) outside the files listed below that
    still read them, where a job or window takes the context's JobServices at construction;
  - hands out the one object of a class whose state belongs to one run again (X::Instance(),
    X::GetInstance(), X::getInstance() of a class listed below, comments and texts aside): the
    run's object is held by its owner (the application context, the engine host's program) and
    handed by constructor to what uses it, or the class holds nothing and is made where it is used;
  - reads or writes through VekGlobal a value of one run that moved into a record of the
    application context (VekGlobal::Config, VekGlobal::showWaveForRecord, ... as listed below, comments
    and texts aside): the record is handed by reference to what reads it; or a value that moved save
    for a copy kept for the readers listed below (VekGlobal::Version), outside those readers;
  - reads the process-wide main window handle (VekGlobal::mainWindow) in a folder listed below
    whose parts are handed the run's record (through their window openers, the factory, the job
    services or their caller), outside the files listed there with why;
  - calls the signed request's free form (SignedRequest::SendRequest) outside its own source and
    the direct callers listed below: a part sends through the request services it is handed
    (JobServices::Requests::Send, the run's SignedRequester);
  - resolves a request's resource id with the installed study context
    (CResourceUtil::GetResourceValue(id, true / false)) in a folder listed below whose parts are
    handed the run's study context (RESOURCE_VALUE_HANDED), outside the form's home: a part hands
    the study context of its request services (requests.study) or nullptr;
  - reads or writes the account's resource rows through CUserUtil's free forms (GetCurrentUserInfo,
    FindUserInfo, SetCurrentUserInfo, ...) in client/ outside their own source and the files listed
    below: a part reads the run's ResourceRows (client/db/resource_rows.h) from the services, the
    factory or the caller that hands it;
  - installs a table of steps or feeds of other parts for the whole process in client/ (a table
    type named ...Steps, ...Feeds or ...Readiness reached through an install or a read of its
    type, X::Install(...) or X::Current(), a static install taking one, or a static holder
    made with new): the run's table is a member of the application context (client/app/app_context.h)
    or of the job services' group it belongs to, filled by the start-up and handed to the maker or
    part that calls it.

  - keeps an engine option's number as a text: a text field (std::string) registered with a
    number's rule (k.add / add_optional ... .within, .at_least) in engine/, a mirror of the number
    beside it that needs a conversion of its own; the option is the number's own field (cfg_keys.h
    takes an int, float, double, 64-bit or size count, each checked on the text a unit writes),
    save the keys listed below whose text is handed on as a text.

A listed exception that is no longer there is reported too, so the lists stay true.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_check  # noqa: E402

HOME = "audio/format/"
ME = os.path.basename(__file__)

# Numbers of the format's that are another quantity: (file, the text on the line) -> what it is.
OTHER_QUANTITIES = {
    ("audio/wavesmith/aac_codecs.cpp", "kAdtsRates[]"): "the ADTS header's table of sampling frequencies",
    ("audio/wavesmith/amr_codecs.cpp", "kAmrWbSampleRate = 16000"): "the rate AMR-WB codes, the codec's own",
    ("audio/wavesmith/upload_speex.h", '"bitRate", 32000'): "the bit rate the upload's Speex encoder codes at",
    ("platform/winmm/fake_device.cpp", "wBitsPerSample != 16"): "the sample type the fake room noise is "
                                                                "written in, whatever the device's format",
}

# The message loops of the suite: file -> what it is.
MESSAGE_LOOPS = {
    "platform/win/message.cpp": "the window system's GetMessage itself",
    "platform/win/window.h": "its declaration",
    "platform/win/host_window.cpp": "the loop of a program's own window (win::HostWindow)",
    "platform/win/message_box.cpp": "the message box's modal loop",
    "platform/dui/paint_manager.cpp": "the window kit's message loop",
    "platform/dui/window_wnd.cpp": "the window kit's modal loop (ShowModal)",
    "platform/cef/headless_engine.cpp": "the headless web engine's thread",
    "client/ui/main_message_loop.cpp": "the client's main loop",
}

# The job services are the run's application context's, handed to each window, helper and job at
# construction; no installed copy is left, and none comes back (JOB_SERVICES_INSTALLED).

# The run's window factory is installed nowhere any more (FrameUtil::Install and FrameUtil::Current
# are gone with the signed request's free form): every window, page, job and test opens windows
# through the openers it was handed; an install or read of an installed factory coming back fails.
OPENER_INSTALLERS = {}

# The client's windows, parts and jobs are handed the window openers (WindowOpeners, kept in the
# application context). FrameUtil declares no openers of its own any more: a call of one in any
# folder of the client would read the installed factory. The files that still read it that way
# are listed with why; the list only shrinks (it is empty).
OPENERS_HANDED = ("client/",)
OPENER_READERS = {
}
# FrameUtil's window-kit helpers over a frame's controls (client/ui/frame_controls.h) open nothing.
FRAME_CONTROLS = {"FindParentControl", "FindSelectedOption", "GetFirstChild", "UnselectAllOptions"}
OPENER_READ = re.compile(r"\bFrameUtil::(?!Install\b|Current\b)(\w+)\s*\(")


def opener_reads(rel, code):
    """The lines of the code that call FrameUtil's openers (each reads the installed factory)."""
    return [code.count("\n", 0, m.start()) + 1 for m in OPENER_READ.finditer(code)
            if m.group(1) not in FRAME_CONTROLS]


# The classes whose one object of the process was the state of one run and is now held by its
# owner and handed over at construction: class -> where the run's object is. The list only grows.
RUN_OBJECTS = {
    "CControllerMgr": "MainFrameFeeds::controllers (client/mainframe/main_frame_feeds.h, in the run's context), handed to the main window and its pages",
    "SingletonStatic": "the engine host's HostSettings (evalhost/host_settings.h), built by the program at its start",
    "PracticeStatRecorder": "nothing: the recorder holds nothing, a window makes one where it tells it",
    "CWordDict_XST": "nothing: the dictionary's loader holds nothing, the start-up makes one where it loads",
    "TaskMgr": "the cloud route's facade's own (CAICloudEngine::Tasks, client/scoring/ai_cloud_task.h), handed to its handler",
    "CHomeworkTime": "AppContext::homeworkTime (client/app/app_context.h), handed to the homework module's start and "
                     "stop, the item windows and homework pages through their makers, the main window and the score "
                     "recorder",
    "SPCache": "MainFrameFeeds::studyPlans (client/mainframe/main_frame_feeds.h, in the run's context), handed to the "
               "plan and rank windows' makers and to the pages (ControllerInputs::studyPlans)",
    "ScoreAdjust": "AppContext::scoreAdjust (client/app/app_context.h), reached through the job services' score and "
                   "settings groups (JobServices::Scores::adjustScore, adjustWordScores, wordColorValue) the windows "
                   "and judges are handed",
    "DubData": "MainFrameFeeds::dubs (client/mainframe/main_frame_feeds.h, in the run's context), handed to the dubbing "
               "windows, the exam dub list and the homework home page through their makers, to the skill page "
               "(ControllerInputs::dubs) and its handler, the homework feed and the homework scores",
    "CStudyContext": "MainFrameFeeds::study (client/mainframe/main_frame_feeds.h, in the run's context), handed to "
                     "the main window, its pages (ControllerInputs::study) and their handlers, the special-training "
                     "and text list windows through their makers and the catalogue requests by argument, and "
                     "carried by the request services (JobServices::Requests::study) for the requests' "
                     "resource id",
    # The word stores.
    "WordStructStore": "AppContext::words.structure (client/app/app_context.h), handed to the word windows, their "
                       "handlers and requests through the word makers, the homework structure feed, the homework "
                       "score details and the homework home page",
    "WordListStore": "AppContext::words.list (client/app/app_context.h), handed to the word windows, their handlers "
                     "and requests through the word makers, the word tab's and the study centre's controllers",
    # The cloud scoring route (the session of 2027-01-02, fifteenth).
    "CAICloudEngine": "AppContext::cloud (client/app/app_context.h), reached through the score services "
                      "(JobServices::Scores::cloud) the scoring routes, item windows and practice windows are "
                      "handed; the window factory's shutdown (CFrameFactory::UseCloud) and the engine batch test's "
                      "maker are handed it",
}
# The run's study context is handed by reference or by argument to everything that reads it (the
# request services carry it for the requests' resource id); its installed copy is gone, and a read
# or an install of one coming back fails (both lists are empty).
STUDY_CONTEXT_READERS = {}
STUDY_CONTEXT_INSTALLERS = set()
STUDY_CONTEXT_READ = re.compile(r"\bInstalledStudyContext\s*::\s*Current\b")
STUDY_CONTEXT_INSTALL = re.compile(r"\bInstalledStudyContext\s*::\s*Install\b")
# The resource id of a request is resolved with the study context its caller hands
# (CResourceUtil::GetResourceValue(id, requests.study), null: not asked). In the folders listed here
# no file calls the form with a switch (true / false), which reads the installed copy; its home
# keeps it for the request builders of client/server.
RESOURCE_VALUE_HANDED = ("client/scoring/", "client/score_sync/", "client/db/", "client/practice/", "client/wordbook/")
RESOURCE_VALUE_HOME = "client/db/resource_util.cpp"
RESOURCE_VALUE_SWITCH = re.compile(r"\bGetResourceValue\s*\((?:[^()]|\([^()]*\))*,\s*(?:true|false)\s*\)")
RUN_OBJECT_SHARED = re.compile(r"\b(%s)\s*::\s*(?:Instance|GetInstance|getInstance)\b" % "|".join(RUN_OBJECTS))

# The run's state that a free function once handed out as one process-wide object (a function
# holding a static and returning it) and that is now an object of the run, held by its owner and
# handed by constructor: the accessor's name -> where the state lives now. A call of the accessor
# in the product fails. The list only grows.
_SCORE_WAITS = ("the run's route record (ScoreRouteRecord::ActiveWaits / ServerWaits, client/core/score_route_record.h, "
                "AppContext::scoreRoute), read through the score services the part is handed "
                "(JobServices::Scores::WaitTimes) and written by EngineUtil::UseEngineChoice, ApplyScoreTimeouts and "
                "SetServerScoreTimeouts through the record they are handed")
_HOST_WATCH = ("the run's watch (EngineHostWatch, client/scoring/engine_host_watch.h, AppContext::hostWatch), called "
               "on the object the part is handed through its score services (JobServices::Scores::hostWatch)")
_HOST_WATCH_HOSTS = ("the stand-ins a test's own watch is made with (EngineHostWatch::Hosts, "
                     "client/scoring/engine_host_watch.h)")
_PARTNER_BINDING = ("the partner binding of the run's signed-in session (SignedInSessionRecord::PartnerBindFlag, "
                    "PartnerAccountId, SetPartnerBinding, ClearPartnerBinding; AppContext::session), which the Me "
                    "page's controller is handed and CUserUtil::GetPartnerBindInfo is given")
_PAPER_STATES = ("AppContext::paperStates (client/core/paper_state_cache.h), handed through the paper services "
                 "(JobServices::Papers::states) to the download manager's acquisitions and the local-paper "
                 "import's reload, and by its maker to the paper check window; tests make their own")
_SCORING_SETTINGS = ("the run's scoring settings (ScoringSettingsRecord, client/core/scoring_settings_record.h, "
                     "AppContext::scoringSettings), read through the request services the part is handed "
                     "(JobServices::Requests::LooseMode, ScorePattern) and written by the client settings' read "
                     "through its settings services (JobServices::Settings::scoringSettings)")
_SCORE_ADJUST_TABLE = ("nothing: the engine-score rate table is gone (no setting filled it); "
                       "EngineChoice::AdjustEngineScore limits the engine's score")
# The hosts of the predicted score, the essay marking and the online file scoring's poll.
_SERVICE_HOSTS = ("ProgramConfig::hosts (client/core/run_service_hosts.h) of the run's configuration "
                  "(AppContext::config), read through the configuration the request services carry "
                  "(JobServices::Requests::config); tests set their run's")
_IMAGE_STORE = ("ProgramConfig::hosts.imageStoreDomain (client/core/run_service_hosts.h) of the run's "
                "configuration, read by each picture listener through the configuration it is made with "
                "(CImgCacheQueueInterface's constructor); tests hand theirs")
_BUILT_IN_ADDRESSES = ("ProgramConfig::hosts.serverName / ossConfigName (client/core/run_service_hosts.h) of the "
                       "run's configuration, handed to CSrvInterface::GetServerName / GetOSSName (the signed "
                       "requester's inputs, JobServices::Requests::config); tests set their run's")
_MODULE_TABLE = ("AppContext::feeds.modules (ModuleTable, client/ui/module_table.h), rebuilt by the settings' "
                 "read (JobServices::Settings::loadStudyItemInfo), handed to the main window and by its maker to "
                 "the read-write home page; tests make their own")
_CURRENT_STUDY_PLAN = ("AppContext::feeds.currentStudyPlan (CurrentStudyPlan, client/ui/current_study_plan.h), "
                       "installed by RegisterStudyPlanFrames, handed to the home page's tiles and the "
                       "synchronised-learning card (ControllerInputs::currentStudyPlan); tests make their own")
_SIGN_IN_ORIGINS = ("AppContext::signInOrigins (SignInReturnOrigins, client/ui/sign_in_return_origins.h), set by "
                    "the login window (through its maker) and handed to the browser controls (RegisterOwnControls), "
                    "whose bridge guard reads it (bridge_guard::Allow); tests make their own")
_UPDATE_WINDOW = ("the update window's opener the application configuration dialog's and the menu's makers "
                  "hand (UpdateWindowOpener, OpenUpdateWindow; client/dialogs/app_config_frame.h); tests hand "
                  "their own")
# The tips table and the announcement texts from the service.
_SERVICE_TEXTS = ("the run's ServiceTextsRecord (client/core/service_texts_record.h, AppContext::serviceTexts), "
                  "read and written through the request services the part is handed "
                  "(JobServices::Requests::texts); tests hand their own")
# The embedded pages' zoom factor.
_WEB_VIEW_ZOOM = ("the memo of the run's configuration (ProgramConfigRecord::webViewZoom, client/core/program_config.h), "
                  "read and filled through the configuration the part is handed (HomeworkItemDb::WebViewZoom, "
                  "LoadWebViewZoom, StoreWebViewZoom)")
# The page frames' openers by message: a table object, not one process-wide table.
_PAGE_FRAMES = ("a table of the page frames' openers (a PageFrameOpeners object): the controller registry's "
                "(ControllerMakers::PageFrames), handed to each controller it makes (CWndController::HandOpeners); "
                "a test replaces a row in its own table")
# The homework's record from the service that the score synchronisation reads.
_HOMEWORK_INFO = ("the request services' homeworkInfo (JobServices::Requests::homeworkInfo, filled by "
                  "InstallHomeworkServices), read by CScoreUtils::SyncPaperScores over the requests it is made with")
_PAGE_SETTINGS = ("the run's configuration's records (ProgramConfig::loginPages, popupPages, cloud and "
                  "networkListener, client/core/program_config.h), read as a copy through the configuration the "
                  "login window, the pop-ups, the cloud handler and the network listener are handed; tests hand theirs")
_NETWORK_TEST = ("the run's NetworkTest (client/core/network_test.h, AppContext::networkTest), carried by the "
                 "request services (JobServices::Requests::network) and handed to the network checks; tests hand "
                 "their own")
# The downloads' post switch and the transfer's look-ups of a download's host (the session of
# 2027-01-03, twenty-first): the run's configuration's switch and the run's TransferLookups, handed to
# the downloads in their transfer inputs.
_POST_SWITCH = ("the switch of the run's configuration (ProgramConfig::PostToServer_Flag, read by "
                "ProgramConfigRecord::PostToServerFlag), which the downloads get in the transfer inputs they are "
                "handed (TransferInputs, JobServices::Requests::Transfer) and the uploads from the configuration "
                "they are handed; tests set their own configuration's")
_TRANSFER_LOOKUPS = ("the run's TransferLookups (client/core/transfer_lookups.h, AppContext::transferLookups), "
                     "carried by the request services (JobServices::Requests::lookups) and handed to the transfer "
                     "in its transfer inputs (TransferInputs, CCurlEx's constructor); tests hand their own")
_REFERENCE_LISTS = ("AppContext::referenceLists (client/core/reference_lists.h), read by the start-up and handed "
                    "through the account services (JobServices::Accounts::referenceLists) to the Me and identity "
                    "pages and by its maker to the district panel; tests make their own")
_PAPER_DOWNLOADS = ("AppContext::paperDownloads (client/core/paper_downloads.h), handed through the paper services "
                    "(JobServices::Papers::downloads) to the transfers (CDownLoadFile::DownloadFile, CCurlEx), the "
                    "download job and manager, the download window, the main window's paper rows and the classroom "
                    "tab; tests make their own")
# The signed request's partner id and key.
_REQUEST_CREDENTIALS = ("the run's configuration (ProgramConfig::requestPid and requestKey, filled by "
                        "LoadRequestCredentials from the installation settings), read by the signed request "
                        "(SignedRequester::MakeRequestHead) from the configuration it is handed")
# The timings and the program a test shortens or replaces (the session of 2027-01-03, twentieth):
# each is its owner's, handed with what the owner gets.
_COMPOSER = ("the run's dubbing data's composer (DubData::Composer, SetComposer; client/core/dub_data.h), read by "
             "the dubbing handler it is handed; tests hand their own dubbing data theirs")
_OWN_TIMINGS = {
    "CWrongbookWndController::SetSummaryHoldForTest": "the wrongbook page's own hold (SetSummaryHoldMs on the page made)",
    "SetHistoryPauseMsForTest": "the essay job's hand-over (EssayRun::historyPauseMs)",
    "CUpdateChooseThread::SetConfirmWaitLimitForTest": "the choice job's own limit (CUpdateChooseThread::confirmLimitMs)",
}
_CLIENT_SETTINGS = ("ProgramConfigRecord::clientSettings (client/core/program_config.h), filled by "
                    "ClientConfig::GetSystemConfig and read through the configuration each reader is handed "
                    "(ProgramConfigRecord::ClientSettings(config)); tests seed the configuration they hand")
# The run values the census of the twentieth session named (the session of 2027-01-03, twenty-first):
# the web links' test opener is the window openers' opener of outside pages.
_WEB_PAGES = ("the window openers' opener of outside pages (WindowOpeners::OpenWebPage, the window factory's "
              "IWindowOpeners::OpenWebPage), which WebLinks::OpenWebLink is handed by its callers; a test's "
              "factory opens its own")
# The release job's release is the run's services' (JobServices::release), handed by its poster.
_RELEASE = ("the run's services' release (JobServices::release, filled by the start-up over the context), which "
            "the main window's exit and the login window's close hand to CReleaseResThread::PostAndWait; a test "
            "hands its own")
# The page rectangle is the run's main window record's (MainWindowRecord::PageRect).
_PAGE_RECT = ("the run's main window record's page rectangle (MainWindowRecord::PageRect, AppContext::mainWindow), "
              "noted through the openers the window or page is handed (WindowOpeners::NotePageRect) and read by "
              "the factory's page openers (CFrameFactory::PageRect); a test notes and reads its own record's")
# The telemetry application id is a value of the run's configuration, handed to the relay's start.
_TELEMETRY_APP_ID = ("the run's configuration's telemetry application id (ProgramConfig::telemetryAppId), which "
                     "CompanionPrograms::GetTLMStartString and StartTLMLog read from the configuration they are "
                     "handed")
# So is the common package's name, which the global initialisation and the menu's clean-up read.
_COMMON_PACKAGE = ("the run's configuration's common package name (ProgramConfig::commonPackageName), named by "
                   "DataFolder::RemoveCommonZips(config) on a \"video\" start and read by the global initialisation "
                   "and the menu's clean-up from the configuration they are handed")
# The data folder (the session of 2027-01-03, twenty-first) is a value of the run's configuration too,
# chosen into it by the start-up and read by each part from the configuration it is handed.
_DATA_FOLDER = ("the run's configuration's data folder (ProgramConfig::dataFolder, ProgramConfigRecord::DataFolder), "
                "chosen into it by DataFolder::InitDataFolder(config, testVersion) and read from the configuration "
                "(or the folder) each part is handed; a test hands its scratch folder in its configuration")
RUN_STATE_ACCESSORS = {
    "DataFolder::GetDataFolder": _DATA_FOLDER,
    "DataFolder::SetDataFolder": _DATA_FOLDER,
    "SetWebOpenerForTest": _WEB_PAGES,
    "GetCommonPackageName": _COMMON_PACKAGE,
    "SetCommonPackageName": _COMMON_PACKAGE,
    "GetTelemetryAppId": _TELEMETRY_APP_ID,
    "SetTelemetryAppId": _TELEMETRY_APP_ID,
    "FrameState::SetPageRect": _PAGE_RECT,
    "FrameState::PageRect": _PAGE_RECT,
    "CReleaseResThread::SetRelease": _RELEASE,
    "CDubHandler::SetFfmpegProgramForTest": _COMPOSER,
    "CDubHandler::SetCompositionTimeoutForTest": _COMPOSER,
    **_OWN_TIMINGS,
    "GetCcPaperItemList": ("AppContext::ccPaper (client/app/app_context.h), handed through the request services "
                           "(JobServices::Requests::ccPaper, CcPaperItemList::Of) to the catalogue's requests, the "
                           "grade-and-unit practice's pages and the home page"),
    "PaperRootDir": ("AppContext::paperRoot (client/core/paper_root_record.h), handed through the score services "
                     "(JobServices::Scores::paperRoot, PaperRootRecord::FolderOf) to the item windows and the file "
                     "scoring"),
    "SetPaperRootDir": ("AppContext::paperRoot (client/core/paper_root_record.h): set the run's PaperRootRecord "
                        "(PaperRootRecord::Set)"),
    "GetHomeworkPracticeState": "AppContext::homeworkPractice (client/app/app_context.h), handed through the request "
                                "services (JobServices::Requests::homeworkPractice) to the homework info request, the "
                                "homework page, the follow-reading windows, the item windows' homework bars and the "
                                "multiple-practice tip, by its maker to the follow-reading result page",
    "HomeworkContext::Global": "AppContext::homeworkPage (client/app/app_context.h), handed through the request "
                               "services (JobServices::Requests::homeworkPage) to the homework list load and by its "
                               "maker to the homework tab's controller",
    # The read-write windows' shared record (the session of 2027-01-03).
    "GetUISharedData": "WriteSharedData::Current of AppContext::writeShared (client/app/app_context.h), handed to "
                       "the read-write windows, the read-write tab, the wrongbook, the study pages and the homework "
                       "preparation",
    "SetUISharedData": "WriteSharedData::Replace of AppContext::writeShared (client/app/app_context.h), handed to "
                       "the read-write windows, the read-write tab, the wrongbook, the study pages and the homework "
                       "preparation",
    "UpdateUISharedData": "WriteSharedData::Update of AppContext::writeShared (client/app/app_context.h), handed to "
                          "the read-write windows, the read-write tab, the wrongbook, the study pages and the "
                          "homework preparation",
    "TakeSubmittedHomework": "WriteSharedData::TakeSubmitted of AppContext::writeShared (client/app/app_context.h), "
                             "handed to the read-write windows",
    "GetListenClassState": "AppContext::listenClass (client/app/app_context.h), handed by reference to the lesson "
                           "opener's steps (InstallListenClassServices), the learning card's rates "
                           "(JobServices::classroomRates, filled by InstallHomeworkServices), the lesson "
                           "window (RegisterHomeworkFrames), the classroom tab and the study centre's lesson list "
                           "(their controller makers); ListenClassUtil takes it by argument",
    "CDataReport::Create": "AppContext::dataReport (client/app/app_context.h), made by the start-up's steps "
                           "(InstallStartupSteps) and deleted by their release step",
    "CDataReport::Get": "AppContext::dataReport (client/app/app_context.h), made by the start-up's steps "
                        "(InstallStartupSteps) and deleted by their release step",
    # The cloud route's last stream task (the session of 2027-01-03).
    "CAICloudEngine::AppendToLastStream": ("AppContext::cloud (client/app/app_context.h), reached through the "
                                           "score services the recorder's callback is bound to "
                                           "(JobServices::Scores::cloud, CAICloudEngine::AppendToStream)"),
    # The window factory (the session of 2027-01-03).
    "CFrameFactory::Install": "AppContext::frameFactory (client/app/app_context.h), handed its records by the "
                              "start-up (its Use... setters) and reached through the run's openers "
                              "(AppContext::openers); tests make their own factory",
    # The homework tab's requests, the service clock and the classroom's rates (the session of
    # 2027-01-03): no installed function holds them any more.
    "HomeworkList::SetListRequest": "RequestHomeworkListNow (client/server/homework_list_load.h) with the run's "
                                    "request services and RunState::homeworkToDo, which the main window and the "
                                    "class page hold",
    "HomeworkList::SetCountRequest": "RequestHomeworkCountsNow (client/server/homework_list_load.h) with the run's "
                                     "request services and RunState::homeworkToDo, which the main window holds",
    "HomeworkList::RequestList": "RequestHomeworkListNow (client/server/homework_list_load.h) with the run's "
                                 "request services and RunState::homeworkToDo",
    "HomeworkList::RequestCounts": "RequestHomeworkCountsNow (client/server/homework_list_load.h) with the run's "
                                   "request services and RunState::homeworkToDo",
    "CHomeworkMemory::SetServerTimeRequest": "the service clock the caller hands CTblOpr::getHomeworkResourceRows "
                                             "(CSrvInterface::GetServerTime over the run's request services)",
    "CHomeworkMemory::GetServerTimeRequest": "the service clock the caller hands CTblOpr::getHomeworkResourceRows "
                                             "(CSrvInterface::GetServerTime over the run's request services)",
    "ListenClassRates::SetCompleteRateSource": "JobServices::classroomRates (client/core/job_services.h), filled "
                                               "from AppContext::listenClass by InstallHomeworkServices and handed "
                                               "by its maker to the synchronised-learning cards",
    "ListenClassRates::GetCompleteRate": "JobServices::classroomRates (client/core/job_services.h), handed by its "
                                         "maker to the synchronised-learning cards",
    # The homework list's copy, the service-time anchor and the paper check's initialisation (the
    # session of 2027-01-03).
    "CHomeworkMemory::GetList": "the page the homework list's load publishes (AppContext::homeworkPage, "
                                "JobServices::Requests::homeworkPage), which the caller hands "
                                "CTblOpr::getHomeworkResourceRows",
    "CHomeworkMemory::ReplaceList": "the page the homework list's load publishes (AppContext::homeworkPage, "
                                    "through JobServices::Requests::homeworkPage)",
    "CHomeworkMemory::ServiceTimeAnchor": "RunState::serviceTimeAnchor (client/core/run_state.h, AppContext::run), "
                                          "which the caller hands CTblOpr::getHomeworkResourceRows",
    "CHomeworkMemory::SetServiceTimeAnchor": "RunState::serviceTimeAnchor (client/core/run_state.h, "
                                             "AppContext::run), which the caller hands "
                                             "CTblOpr::getHomeworkResourceRows",
    "SetProgramInit": "the initialisation the start-up hands the paper check window's maker "
                      "(CPPRCheckFrame::RegisterMaker), which each window hands its run (CPPRCheckHandler)",
    # The event reports' receiver (the session of 2027-01-03): the run's object, not an installed
    # handler. A member's call (reports.TrackEvent, requests.TrackEvent) is not refused.
    "EventReports::TrackEvent": ("AppContext::events (client/core/event_reports.h), reached through the request "
                                 "services (JobServices::Requests::TrackEvent, requests.events) or handed by the "
                                 "maker (the paper jobs, the downloads, the start-up watchers)"),
    "EventReports::SetTrackEventHandler": ("AppContext::events (client/core/event_reports.h), bound by the start-up "
                                           "to the run's log collector (LogCollector::InstallLogCollector)"),
    # The registry of frame makers (the session of 2027-01-03): an object of the run, no process-wide
    # map; its members are called on the registry a part is handed.
    "FrameMakers::Register": "AppContext::frameMakers (client/app/app_context.h), handed to every Register... "
                             "function of the start-up (FrameMakers& makers, the first parameter); tests make "
                             "their own registry",
    "FrameMakers::IsRegistered": "AppContext::frameMakers (client/app/app_context.h), asked through the registry "
                                 "handed (the window factory's Makers(), the main window's page links)",
    "FrameMakers::Make": "AppContext::frameMakers (client/app/app_context.h), made from through the window factory "
                         "(CFrameFactory::UseFrameMakers) or the registry a window was handed (the title bar, the "
                         "drop-down menu, the Me page)",
    "FrameMakers::Clear": "a registry of the test's own (tests make theirs; the run's is AppContext::frameMakers)",
    "CFrameFactory::CreateFrame": "the creation sequence of the factory a caller is handed (a member: "
                                  "factory.CreateFrame, from the registry the factory was handed)",
    # The scoring wait times and the engine host's watch (the session of 2027-01-03).
    "ScoreWaits::Active": _SCORE_WAITS,
    "ScoreWaits::SetActive": _SCORE_WAITS,
    "ScoreWaits::Server": _SCORE_WAITS,
    "ScoreWaits::SetServer": _SCORE_WAITS,
    "ScoreWaits::ResetForTest": _SCORE_WAITS,
    "ActiveScoreWaitTimes": _SCORE_WAITS,
    "EngineHostWatch::Sent": _HOST_WATCH,
    "EngineHostWatch::NotSent": _HOST_WATCH,
    "EngineHostWatch::Answered": _HOST_WATCH,
    "EngineHostWatch::RunningHost": _HOST_WATCH,
    "EngineHostWatch::Check": _HOST_WATCH,
    "EngineHostWatch::Outstanding": _HOST_WATCH,
    "EngineHostWatch::SetHooksForTest": _HOST_WATCH_HOSTS,
    "EngineHostWatch::SetStoppedHooksForTest": _HOST_WATCH_HOSTS,
    "EngineHostWatch::SetProcessorTimeHookForTest": _HOST_WATCH_HOSTS,
    "EngineHostWatch::ResetForTest": _HOST_WATCH_HOSTS,
    # The signed requests' base address (the session of 2027-01-03): a memo of the run's configuration.
    "CSrvInterface::CachedServerName": ("ProgramConfigRecord::requestBase (client/core/program_config.h) of the "
                                        "run's configuration (AppContext::config), read through "
                                        "CSrvInterface::RequestBase with the configuration the part was handed "
                                        "(JobServices::Requests::config, the requester's inputs)"),
    "CSrvInterface::SetCachedServerName": ("ProgramConfigRecord::requestBase (client/core/program_config.h) of the "
                                           "run's configuration, which the login windows set through the "
                                           "configuration they are handed; tests set their run's"),
    "CSrvInterface::UpdateCachedServerName": ("ProgramConfigRecord::requestBase (client/core/program_config.h), "
                                              "which the signed requester fills under its lock through the "
                                              "configuration of its inputs"),
    # The word homework's score details and progress (the session of 2027-01-03): members of the
    # run's word stores, no process-wide store; called on the store a part is handed.
    "HomeworkScoreDetails::Clear": "AppContext::words.scoreDetails (WordStores, client/practice/Word/word_data.h), "
                                   "handed with the word stores to the homework page's preparation",
    "HomeworkScoreDetails::Set": "AppContext::words.scoreDetails (WordStores, client/practice/Word/word_data.h), "
                                 "handed with the word stores to the homework page's preparation",
    "HomeworkScoreDetails::Get": "AppContext::words.scoreDetails (WordStores, client/practice/Word/word_data.h), "
                                 "handed with the word stores",
    "WordHomeworkProgress::Get": "AppContext::words.progress (WordStores, client/practice/Word/word_data.h), "
                                 "reached through the request services (JobServices::Requests::wordProgress)",
    "WordHomeworkProgress::Set": "AppContext::words.progress (WordStores, client/practice/Word/word_data.h), "
                                 "written through the request services (JobServices::Requests::wordProgress) by "
                                 "the score synchronisation",
    "WordHomeworkProgress::Clear": "AppContext::words.progress (WordStores, client/practice/Word/word_data.h); "
                                   "tests make their own",
    "WordHomeworkProgress::SetListener": "AppContext::words.progress (WordStores, client/practice/Word/word_data.h), "
                                         "whose listener the word module's homework feed installs "
                                         "(WordUtil::InstallHomeworkFeed, handed the progress)",
    # The registry of page controller makers (the session of 2027-01-03): an object of the run, no
    # process-wide map; its members are called on the registry a part is handed (a class's
    # registration, Register<T>, is refused by the class's name too).
    "ControllerMakers::Register": "AppContext::controllerMakers (client/app/app_context.h), handed to every "
                                  "controller registration of the start-up (ControllerMakers& makers, the first "
                                  "parameter); tests make their own registry",
    "ControllerMakers::IsRegistered": "AppContext::controllerMakers (client/app/app_context.h), asked through the "
                                      "registry handed (the main window's page links)",
    "ControllerMakers::IsInstanceOf": "AppContext::controllerMakers (client/app/app_context.h), asked through the "
                                      "registry handed (the main window and its page router, the word detail "
                                      "window, the feeds' dispatches a registration installs)",
    "ControllerMakers::Make": "AppContext::controllerMakers (client/app/app_context.h), made from through the "
                              "registry the main window was handed (its page router)",
    "ControllerMakers::Clear": "a registry of the test's own (tests make theirs; the run's is "
                               "AppContext::controllerMakers)",
    # The sign-in note and the partner binding (the session of 2027-01-03): a flag of the run's state
    # and values of the run's signed-in session, handed to their writers and readers.
    "CUserUtil::NoteSignIn": ("RunState::signedIn (client/core/run_state.h, AppContext::run), which the login "
                              "window's maker hands it to set"),
    "CUserUtil::TakeSignIn": ("RunState::signedIn (client/core/run_state.h, AppContext::run), which the start-up "
                              "(InitInstance) is handed and takes"),
    "CUserUtil::PartnerBindFlag": _PARTNER_BINDING,
    "CUserUtil::PartnerAccountId": _PARTNER_BINDING,
    "CUserUtil::ClearPartnerBinding": _PARTNER_BINDING,
    # The paper state cache (the session of 2027-01-03): the run's object, no process-wide map.
    "CPaperV2Acquire::SetPaperState": _PAPER_STATES,
    "CPaperV2Acquire::ClearPaperStateCache": _PAPER_STATES,
    # The download attempts' observer (the session of 2027-01-03): handed to the download, not installed.
    "CDownLoadFile::SetAttemptObserverForTest": ("the observer handed to the download it watches "
                                                 "(CDownLoadFile::DownloadFile's observeAttempt)"),
    # The engine choice's scoring settings (the session of 2027-01-03): the run's record.
    "EngineChoice::SetLooseModeList": _SCORING_SETTINGS,
    "EngineChoice::GetLooseModeList": _SCORING_SETTINGS,
    "EngineChoice::IsInStringList": _SCORING_SETTINGS,
    "EngineChoice::GetScorePattern": _SCORING_SETTINGS,
    "EngineChoice::SetEngineScoreAdjust": _SCORE_ADJUST_TABLE,
    "EngineChoice::ClearEngineScoreAdjust": _SCORE_ADJUST_TABLE,
    # The scoring and study services' hosts (the session of 2027-01-03): the run's configuration's.
    "SetPredictScoreHosts": _SERVICE_HOSTS,
    "ResetPredictScoreHostsForTest": _SERVICE_HOSTS,
    "EssayReq::SetScoreHosts": _SERVICE_HOSTS,
    "EssayReq::ResetScoreHostsForTest": _SERVICE_HOSTS,
    "FileScoreEngine::SetPollHosts": _SERVICE_HOSTS,
    "FileScoreEngine::ResetPollHostsForTest": _SERVICE_HOSTS,
    # The urgent announcement file's hosts (the session of 2027-01-03): the run's configuration's.
    "SetAnnouncementFileHosts": _SERVICE_HOSTS,
    # The object store's domain (the session of 2027-01-03): the run's configuration's.
    "CUploadPolicy::SetObjectStoreDomain": _SERVICE_HOSTS,
    "CUploadPolicy::ObjectStoreDomain": _SERVICE_HOSTS,
    # The content network's base address (the session of 2027-01-03): the run's configuration's,
    # handed to the probe (CNetCheck::ProbeCdn's hosts).
    "CNetCheck::SetCdnBaseUrl": _SERVICE_HOSTS,
    "CNetCheck::CdnBaseUrl": _SERVICE_HOSTS,
    # The image store's domain (the session of 2027-01-03, twentieth): the run's configuration's, read
    # by the picture cache's listeners through the configuration they are made with.
    "CImgCacheManager::SetImageStoreDomain": _IMAGE_STORE,
    "CImgCacheManager::GetImageStoreDomain": _IMAGE_STORE,
    # The signed requests' built-in base and the object store's configuration address (the session
    # of 2027-01-03, twentieth): the run's configuration's, handed to CSrvInterface::GetServerName /
    # GetOSSName.
    "CSrvInterface::SetBuiltInAddresses": _BUILT_IN_ADDRESSES,
    "CSrvInterface::BuiltInServerName": _BUILT_IN_ADDRESSES,
    "CSrvInterface::BuiltInOssName": _BUILT_IN_ADDRESSES,
    # The replaceable network test (the session of 2027-01-03, twentieth): the run's record, handed to
    # the network checks.
    "CNetCheck::SetNetworkTestForTest": _NETWORK_TEST,
    # The downloads' copy of the post switch and the transfer's two look-ups (the session of
    # 2027-01-03, twenty-first): the run's configuration's and the run's record, handed to the
    # downloads in their transfer inputs.
    "CSrvInterface::SetPostToServerFlag": _POST_SWITCH,
    "CCurlEx::SetHostResolver": _TRANSFER_LOOKUPS,
    "CCurlEx::SetServiceHostLookup": _TRANSFER_LOOKUPS,
    # The courseware id last asked for (the session of 2027-01-03): nothing keeps it; the message
    # that opens the lesson carries it to the main window (PostOpenPptCourse's MainWndMsgParam::id).
    # The first to-do page's counts (the session of 2027-01-03): told to the request services' slot
    # (JobServices::Requests::firstPageCounts), which the homework services fill.
    "SetFirstPageCountsListener": ("the request services' JobServices::Requests::firstPageCounts, filled by the "
                                   "homework services (InstallHomeworkServices)"),
    "LastPptCourseId": "the id carried by the message that opens the lesson (PostOpenPptCourse, MainWndMsgParam::id)",
    # The module list, the current study plan's reader and the bridge's sign-in return origins (the
    # session of 2027-01-03): the run's records, no process-wide tables.
    "ModuleList::ParseModuleList": _MODULE_TABLE,
    "ModuleList::ModuleCount": _MODULE_TABLE,
    "ModuleList::FindModuleEntryByType": _MODULE_TABLE,
    "SetCurrentStudyPlanReader": _CURRENT_STUDY_PLAN,
    "ReadCurrentStudyPlan": _CURRENT_STUDY_PLAN,
    "SetSignInReturnOrigins": _SIGN_IN_ORIGINS,
    "IsSignInReturnOrigin": _SIGN_IN_ORIGINS,
    # The update window's opener (the session of 2027-01-03, twentieth): handed by the dialog's and
    # the menu's makers, not installed.
    "SetUpdateWindowOpener": _UPDATE_WINDOW,
    "ShowUpdateWindow": _UPDATE_WINDOW,
    # The tips table and the announcement texts (the session of 2027-01-03, twentieth): the run's record.
    "TipsRecords::GetTipText": _SERVICE_TEXTS,
    "TipsRecords::GetAnnouncementTexts": _SERVICE_TEXTS,
    "TipsRecords::SetAnnouncementTexts": _SERVICE_TEXTS,
    # The embedded pages' zoom (the session of 2027-01-03, twentieth): a memo of the run's configuration.
    "HomeworkItemDb::GetWebViewFontSize": _WEB_VIEW_ZOOM,
    "HomeworkItemDb::SetWebViewFontSize": _WEB_VIEW_ZOOM,
    # The local tables' readers and the paper import's jobs (the session of 2027-01-03, twentieth):
    # handed to their readers, installed nowhere.
    "CTblOpr::SetDimensionAdjuster": ("nothing: the stored scores' dimension rescaling it fed had no caller and is "
                                      "gone; the item player rescales through ScoreAdjust::AdjustDimensionScore"),
    "HomeworkList::SetHomeworkInfoSource": _HOMEWORK_INFO,
    "HomeworkList::GetHomeworkInfo": _HOMEWORK_INFO,
    "FailureRecords::SetCrashEventReader": ("the crash reader handed to FailureRecords::UploadTLM_Crash (not handed: "
                                            "the client's crash journal); tests hand their own"),
    "SetPaperImportJobs": ("AppContext::paperImports (client/app/app_context.h), filled by InstallPaperImportJobs and "
                           "handed through the paper services (JobServices::Papers::importJobs) to "
                           "PaperPackages::ImportPaper, ImportPptPaper and OnPptUnzipDone; tests hand their own"),
    "PageFrameOpeners::Set": _PAGE_FRAMES,
    "PageFrameOpeners::Reset": _PAGE_FRAMES,
    # The login window's outside pages, the pop-ups' pages, the cloud route's addresses and the
    # network listener's detection (the session of 2027-01-03, twentieth): the run's configuration's.
    "LoginPageSettings::Get": _PAGE_SETTINGS,
    "LoginPageSettings::Set": _PAGE_SETTINGS,
    "PopupPageSettings::Current": _PAGE_SETTINGS,
    "PopupPageSettings::Set": _PAGE_SETTINGS,
    "CloudSettings::Get": _PAGE_SETTINGS,
    "CloudSettings::Set": _PAGE_SETTINGS,
    "CloudSettings::ResetForTest": _PAGE_SETTINGS,
    "NetworkListenerSettings::Current": _PAGE_SETTINGS,
    "NetworkListenerSettings::Set": _PAGE_SETTINGS,
    "NetworkListenerSettings::Reset": _PAGE_SETTINGS,
    # The reference lists (the session of 2027-01-03, twentieth): the run's record, read and filled
    # through the one each part is handed.
    "ReferenceLists::GetPeriodInfo": _REFERENCE_LISTS,
    "ReferenceLists::GetAreaInfo": _REFERENCE_LISTS,
    "ReferenceLists::FindPeriodGradeIds": _REFERENCE_LISTS,
    "ReferenceLists::FindNameById": _REFERENCE_LISTS,
    "ReferenceLists::FindAreaNames": _REFERENCE_LISTS,
    "ReferenceLists::GetPeriodList": _REFERENCE_LISTS,
    "ReferenceLists::GetAreaList": _REFERENCE_LISTS,
    "ReferenceLists::RemovePeriod": _REFERENCE_LISTS,
    "ReferenceLists::ClearReferenceLists": _REFERENCE_LISTS,
    "ReferenceLists::ClearReferenceListsForTest": _REFERENCE_LISTS,
    # The running paper downloads and the score tips page's flag (the same session): the run's.
    "PaperDownloads::IsPaperDownloading": _PAPER_DOWNLOADS,
    "PaperDownloads::SetPaperDownloadPercent": _PAPER_DOWNLOADS,
    "PaperDownloads::RemoveDownloadingPaper": _PAPER_DOWNLOADS,
    "PaperDownloads::DownloadingPaperCount": _PAPER_DOWNLOADS,
    # The service's client settings (the session of 2027-01-03, twenty-first): the run's configuration's.
    "CClientSettings::Get": _CLIENT_SETTINGS,
    "CClientSettings::Update": _CLIENT_SETTINGS,
    "CClientSettings::ResetForTest": _CLIENT_SETTINGS,
    "ScoreTips::IsScoreTipsPageShown": ("RunState::scoreTipsPage (client/core/run_state.h, AppContext::run), noted "
                                        "by ScoreTips::RefreshScoreTips through the account services "
                                        "(JobServices::Accounts::scoreTipsPage)"),
    # The signed request's partner id and key, the test port and the teacher pages' hosts (the
    # session of 2027-01-03, twentieth): values of the run's configuration. The bare names catch
    # the qualified calls too.
    "SetRequestCredentials": _REQUEST_CREDENTIALS,
    "GetRequestPid": _REQUEST_CREDENTIALS,
    "GetRequestKey": _REQUEST_CREDENTIALS,
    "SetTestPort": ("the run's configuration (ProgramConfig::testPort, filled by the program entry from test.ini), "
                    "which RequestCredentials::ApplyTestPort, the web links and the browser control are handed"),
    "SetTeacherPageHosts": ("the run's configuration's hosts (ProgramConfig::hosts, ServiceHosts::teacherTestHost "
                            "and teacherHost), read by WebLinks::GetTeacherPageUrl from the configuration it is "
                            "handed; tests and the scene program set their configuration's"),
}
# A class that lives on as the run's object keeps the names of its members: its own file defines
# them (EngineHostWatch::Sent(...) { ... }), which is no call of the old static form.
RUN_STATE_ACCESSOR_DEFINERS = {"EngineHostWatch": "client/scoring/engine_host_watch.cpp",
                               "PageFrameOpeners": "client/mainframe/page_frame_openers.cpp",
                               "ReferenceLists": "client/core/reference_lists.cpp",
                               "PaperDownloads": "client/core/paper_downloads.cpp"}
RUN_STATE_ACCESSOR_USE = (re.compile(r"(?<![\w.>])(%s)\s*(?:<[\w:<>, *&]*>)?\s*\(" % "|".join(RUN_STATE_ACCESSORS))
                          if RUN_STATE_ACCESSORS else None)
# The names above that stay members of an object of the run (called on the object handed, never
# by the class's name): their own definitions (a return type at the start of the line, then the
# qualified name) are no use of the run's state; a statement that returns or follows an "else" is
# a call, not a definition.
RUN_STATE_MEMBERS = ("FrameMakers::Register", "FrameMakers::IsRegistered", "FrameMakers::Make",
                     "CFrameFactory::CreateFrame", "HomeworkScoreDetails::Clear", "HomeworkScoreDetails::Set",
                     "HomeworkScoreDetails::Get", "WordHomeworkProgress::Get", "WordHomeworkProgress::Set",
                     "WordHomeworkProgress::Clear", "WordHomeworkProgress::SetListener", "ControllerMakers::Register",
                     "ControllerMakers::IsRegistered", "ControllerMakers::IsInstanceOf", "ControllerMakers::Make")
RUN_STATE_MEMBER_DEFINITION = re.compile(r"^(?!(?:return|else)\b)[A-Za-z_][\w:<>,*& ]*[\s*&](%s)\s*\("
                                         % "|".join(RUN_STATE_MEMBERS))


def bare_names(*names):
    """A name of old used bare (a value, a call, a declaration), not a member's or a qualified one."""
    return re.compile(r"(?<![\w:.>])(?:%s)\b" % "|".join(names))


# The score-while-recording switch (the session of 2027-01-02, sixteenth): a field of the run's route
# record (ScoreRouteRecord::StreamScoreOn, client/core/score_route_record.h, AppContext::scoreRoute),
# read and set through the score services the parts are handed (JobServices::Scores::StreamScoreOn,
# SetStreamScoreOn). The process-wide atomic of old is refused back: the bare name used as a value
# (StreamScoreOn.load(), = true, .store, a test of it), not a member's call.
STREAM_SCORE_GLOBAL = re.compile(r"(?<![\w:.>])StreamScoreOn\b(?!\s*\()")
# The time of the last engine host task (the session of 2027-01-03) is the route record's too
# (ScoreRouteRecord::LastTaskTime, JobServices::Scores::LastTaskTime / NoteTaskSent): the
# process-wide atomic of old is refused back.
LAST_TASK_TIME_GLOBAL = bare_names("LastEngineTaskTime")
# The online engine default of the client settings (the session of 2027-01-03) is the run's scoring
# settings' (ScoringSettingsRecord::OnlineEngineDefault): the process-wide atomic of old is refused
# back (the setting's name in a text, as the settings' read asks for it, passes).
ONLINE_ENGINE_DEFAULT_GLOBAL = bare_names("pc_use_online_engine_def")
# Its installed copy is gone (the session of 2027-01-03): the recorder's data callback is bound to the
# score services of whoever starts the recording (EngineUtil::StreamAudioCallback), and the engine
# host's watch, whose restart runs on its own timer, is started by the start-up alone with the run's
# route record (EngineHostWatch::Start). An installed copy coming back is refused, as is the watch
# started anywhere else.
# The sign-in note and the partner binding (the session of 2027-01-03) are the run's (RunState::signedIn,
# the signed-in session's partner binding): the process-wide values of old are refused back by name.
SIGN_IN_GLOBALS = bare_names("g_signedIn", "g_partnerBind", "g_partnerAccountId", "g_partnerLock")
# The paper state cache of old (a map behind a lock in the paper model) is refused back in the client.
PAPER_STATE_GLOBAL = bare_names("g_state", "g_stateLock")
# The download attempts' installed observer of old is refused back in the client too.
ATTEMPT_OBSERVER_GLOBAL = bare_names("g_observer", "g_observerLock")
# The courseware id last asked for, kept behind a lock in the paper controllers of old, is refused back.
LAST_PPT_COURSE_GLOBAL = bare_names("g_lastPptCourseId", "g_lastLock")
# The first to-do page's listener installed in the list load of old is refused back as well.
FIRST_PAGE_LISTENER_GLOBAL = bare_names("g_firstPageListener", "g_listenerLock")
# The update prompt's opener assigned for the whole process (updater::openPrompt, or its declaration
# back in the updater's namespace) and the update window's opener kept behind a lock in the
# configuration dialog, both of old, are refused back in every product file.
UPDATE_OPENERS_GLOBAL = re.compile(r"(?<![\w.>])(?:updater::)?openPrompt\b|(?<![\w:.>])g_updateWindowOpener\b")
# The tips table and the two announcements kept behind a lock in the tips requests of old are refused
# back in the client.
SERVICE_TEXTS_GLOBAL = bare_names("g_tips", "g_announcement", "g_urgent")
# So is the embedded pages' zoom factor kept in the item text helpers of old.
WEB_VIEW_ZOOM_GLOBAL = bare_names("g_webViewZoom")
# So are the service's client settings ("system/config") kept in the client settings' code of old,
# the settings lookup without the configuration that keeps them, and the test hook that forgot them
# (a test's fresh configuration starts empty).
SYSTEM_SETTINGS_GLOBAL = bare_names("g_cachedSettings", "g_cacheLock")
SYSTEM_SETTINGS_OLD_FORMS = re.compile(r"(?<![\w.>])(?:GetJsonConfigValue\s*\(\s*[^,()]+,\s*[^,()]+\)|"
                                       r"ResetSystemConfigForTest\s*\()")
# The network checks ask the run's network test they are handed (the session of 2027-01-03,
# twentieth): the process-wide test of old (its function and lock) and the checks' forms without the
# test (no argument; the warning's with the openers alone) are refused back. A member's call and the
# checks handed a test pass.
NETWORK_TEST_GLOBAL = bare_names("g_networkTest", "g_testLock")
# The transport's copy of the post switch and the transfer's look-ups kept at namespace scope of old.
TRANSFER_GLOBALS = bare_names("g_postToServerFlag", "g_resolver", "g_serviceLookup")
NETWORK_CHECK_WITHOUT_TEST = re.compile(
    r"\bCNetCheck\s*::\s*(?:(?:IsConnected|IsNetworkAlive|IsNetworkAvailable)\s*\(\s*\)"
    r"|CheckNetworkWithTip\s*\(\s*[\w.>-]*\s*\))")
# The pages' and jobs' process-wide flags and launchers of old (the session of 2027-01-03): the homework
# tab's late-submission hint flag and its reset, the network-check flag nothing read, the dubbing's
# open calls and their hook, the classroom's store order, and the account windows' job launchers
# and their setters. The bare names are refused (a qualified call too); a member of the run's record
# (run.repayHintDue, dubs.OpenCalls, state.stores) is another name.
REPAY_HINT_GLOBAL = re.compile(r"(?<![\w:.>])g_repayHintDue\b|(?<![\w.>])ResetHintForTest\b")
NETWORK_CHECK_GLOBAL = bare_names("g_networkCheck")
DUB_OPEN_GLOBALS = re.compile(r"(?<![\w:.>])g_open(?:Handler|Calls)\b"
                              r"|(?<![\w.>])(?:SetOpenDubHandler|OpenDubCalls|ClearOpenDubCalls)\b")
LISTEN_STORES_GLOBALS = bare_names("g_storesPosted", "g_lastSent")
ACCOUNT_LAUNCHER_GLOBALS = re.compile(r"(?<![\w:.>])g_(?:launcher|startupLauncher|workerLauncher)\b"
                                      r"|(?<![\w.>])(?:SetLauncherForTest|SetStartupJobLauncherForTest"
                                      r"|SetWorkerLauncherForTest)\b")
# The reference lists kept behind a lock in the lists' own file of old are refused back in the client.
REFERENCE_LISTS_GLOBAL = bare_names("g_periods", "g_areas", "g_listsLock")
# So are the running paper downloads' map and the score tips page's flag of old.
PAPER_DOWNLOADS_GLOBAL = bare_names("g_downloads", "g_downloadsLock")
SCORE_TIPS_GLOBAL = bare_names("g_scoreTipsPage")
# The timings and the program a test shortens or replaces, process-wide once: refused back by name.
OWNED_TIMINGS_GLOBAL = re.compile(
    r"(?<![\w:.>])(?:g_historyPauseMs|g_compositionTimeoutMs|g_ffmpegProgram|g_ffmpegLock|g_summaryHoldMs"
    r"|g_confirmLimitMs)\b")
# The web links' opener of old, kept behind a lock for a test to replace, is refused back in the client.
WEB_OPENER_GLOBAL = bare_names("g_webOpener", "g_openerLock")
# So is the release installed over the context for the release job of old.
RELEASE_GLOBAL = bare_names("g_release")
# So is the page rectangle kept behind a lock among the openers' values of old.
PAGE_RECT_GLOBAL = bare_names("g_pageRect", "g_pageRectLock")
# So is the telemetry application id kept among the companion programs' values of old.
TELEMETRY_APP_ID_GLOBAL = bare_names("g_telemetryAppId")
# So is the common package's name kept among the data folder's values of old, and the clean-up of
# the common zips that named it there (without the configuration).
COMMON_PACKAGE_GLOBAL = re.compile(r"(?<![\w:.>])g_commonPackageName\b|(?<![\w.>])RemoveCommonZips\s*\(\s*\)")
# So is the data folder kept behind a lock among the data folder's values of old.
DATA_FOLDER_GLOBAL = bare_names("g_dataFolder")
# The process-wide values above refused by name: (pattern, only in the client's files, message).
RUN_VALUES_OF_OLD = [
    (DATA_FOLDER_GLOBAL, True, "the data folder kept process-wide again: it is " + _DATA_FOLDER),
    (WEB_OPENER_GLOBAL, True, "the web links' opener kept process-wide again: open outside pages through " + _WEB_PAGES),
    (RELEASE_GLOBAL, True, "the release kept process-wide again: hand the release job " + _RELEASE),
    (PAGE_RECT_GLOBAL, True, "the page rectangle kept process-wide again: it is " + _PAGE_RECT),
    (TELEMETRY_APP_ID_GLOBAL, True, "the telemetry application id kept process-wide again: it is "
                                    + _TELEMETRY_APP_ID),
    (COMMON_PACKAGE_GLOBAL, True, "the common package's name kept process-wide again: it is " + _COMMON_PACKAGE),
    (SIGN_IN_GLOBALS, False, "the sign-in note or the partner binding kept process-wide again: set and read the "
                             "run's (RunState::signedIn; the signed-in session's partner binding, "
                             "SignedInSessionRecord)"),
    (PAPER_STATE_GLOBAL, True, "the paper state cache kept process-wide again: check and note papers in the run's "
                               "cache the part is handed (PaperStateCache, JobServices::Papers::states)"),
    (ATTEMPT_OBSERVER_GLOBAL, True, "the download attempts' observer installed again: hand it to the download it "
                                    "watches (CDownLoadFile::DownloadFile's observeAttempt)"),
    (LAST_PPT_COURSE_GLOBAL, True, "the courseware id last asked for kept process-wide again: read the id the "
                                   "message that opens the lesson carries (MainWndMsgParam::id)"),
    (FIRST_PAGE_LISTENER_GLOBAL, True, "the first to-do page's listener installed again: tell the request "
                                       "services' slot (JobServices::Requests::firstPageCounts)"),
    (UPDATE_OPENERS_GLOBAL, False, "the update prompt's or the update window's opener installed again: hand "
                                   "the prompt to what calls updater::ShowUpdaterWindow (the run's "
                                   "MainFrameFeeds::updatePrompt, RunUpdaterAtStartup's prompt) and the update "
                                   "window's opener to the dialog's or the menu's maker"),
    (SERVICE_TEXTS_GLOBAL, True, "the tips table or an announcement kept process-wide again: fill and read the "
                                 "run's texts through the request services (JobServices::Requests::texts, "
                                 "ServiceTextsRecord)"),
    (REFERENCE_LISTS_GLOBAL, True, "the reference lists kept process-wide again: read and fill the run's lists "
                                   "the part is handed (ReferenceLists, JobServices::Accounts::referenceLists)"),
    (PAPER_DOWNLOADS_GLOBAL, True, "the running paper downloads kept process-wide again: record and read them in "
                                   "the run's record the part is handed (PaperDownloads, "
                                   "JobServices::Papers::downloads)"),
    (SCORE_TIPS_GLOBAL, True, "the score tips page's flag kept process-wide again: note it in the run's flag the "
                              "account services carry (RunState::scoreTipsPage, "
                              "JobServices::Accounts::scoreTipsPage)"),
    (SYSTEM_SETTINGS_GLOBAL, True, "the service's client settings kept process-wide again: keep and read them in "
                                   "the memo of the run's configuration the part is handed "
                                   "(ProgramConfigRecord::systemSettings)"),
    (SYSTEM_SETTINGS_OLD_FORMS, False, "a settings lookup without the run's configuration, or the test hook that "
                                       "forgot the settings, again: read through the configuration the part is "
                                       "handed (ClientConfig::GetJsonConfigValue(config, key, value)); a test's "
                                       "fresh configuration starts empty"),
    (WEB_VIEW_ZOOM_GLOBAL, True, "the embedded pages' zoom kept process-wide again: read and fill the memo of the "
                                 "run's configuration the part is handed (ProgramConfigRecord::webViewZoom)"),
    (NETWORK_TEST_GLOBAL, True, "the network test kept process-wide again: " + _NETWORK_TEST),
    (TRANSFER_GLOBALS, True, "the post switch or a look-up of the transfer kept process-wide again: it is "
                             + _TRANSFER_LOOKUPS + "; the switch " + _POST_SWITCH),
    (OWNED_TIMINGS_GLOBAL, True, "a timing or the ffmpeg program a test shortens kept process-wide again: it is "
                                 "its owner's (the dubbing data's composer, DubData::Composer; the wrongbook "
                                 "page's hold; EssayRun::historyPauseMs; CUpdateChooseThread::confirmLimitMs)"),
    (NETWORK_CHECK_WITHOUT_TEST, False, "a network check without the run's network test: hand it the test the "
                                        "part was handed (JobServices::Requests::network; null: the system's)"),
    (REPAY_HINT_GLOBAL, True, "the late-submission hint's flag kept process-wide again: take the run's flag the "
                              "homework tab's maker hands it (RunState::repayHintDue, ControllerInputs::run); a "
                              "test hands its own RunState"),
    (NETWORK_CHECK_GLOBAL, True, "the network-check setting kept process-wide again: nothing reads it; the start-up "
                                 "notices arm the check's timer from the setting they read"),
    (DUB_OPEN_GLOBALS, True, "the dubbing's open calls kept process-wide again: they are noted in the run's dubbing "
                             "data the opening is handed (DubData::NoteOpenCall, OpenCalls); a test reads its own"),
    (LISTEN_STORES_GLOBALS, True, "the classroom's store order kept process-wide again: number and send the stores "
                                  "through the run's classroom record (ListenClassState::stores, ListenClassStores)"),
    (ACCOUNT_LAUNCHER_GLOBALS, True, "an account window's job launcher installed process-wide again: hand it to the "
                                     "window at construction (the student-information frames' account_job::Launcher, "
                                     "CLoginFrame's start-up launcher); a test hands its own"),
]
# The post switch (config.ini [Debug] "PostToServer_Flag", the session of 2027-01-03, twentieth): a
# value of the run's configuration (ProgramConfig::PostToServer_Flag), which the requests read
# through the configuration they carry (JobServices::Requests::config, SignedRequesterInputs::config,
# ProgramConfigRecord::PostToServerFlag) and the downloads in the transfer inputs they are handed
# (TransferInputs). The transport's process-wide copy is gone (the twenty-first session): its read
# is refused everywhere. A member's or the record's call passes.
POST_SWITCH_COPY = re.compile(r"\bCSrvInterface\s*::\s*PostToServerFlag\s*\(\s*\)")
SCORE_ROUTE_INSTALLED = re.compile(r"\bInstalledScoreRoute\b")
# The homework review flag of the item windows (the session of 2027-01-03): a field of the run's
# shared flags (RunState::homeworkReview, client/core/run_state.h, AppContext::run), which the item
# windows' makers hand them and they hand their bars. The process-wide bool of old is refused back:
# the bare name, read, set or declared.
HOMEWORK_REVIEW_GLOBAL = bare_names("HomeworkReviewMode")
SCORE_ROUTE_WATCH_STARTERS = {"client/app/startup_order.cpp"}
SCORE_ROUTE_WATCH_HOME = "client/scoring/engine_host_watch.cpp"  # where the watch keeps the record
# The watch is the run's object (AppContext::hostWatch, the score services' hostWatch): its start
# is refused on the run's watch outside the start-up, as is the static form of old.
SCORE_ROUTE_WATCH_START = re.compile(r"\bEngineHostWatch\s*::\s*Start\b|\bhostWatch\s*(?:\.|->)\s*Start\s*\(")

# The score tables in use: the run's switch of the homework's tables (RunState::homeworkScoreTables),
# set through the job services' tables (JobServices::Tables::UseHomeworkTables), reaches the score
# statements only from their callers (JobServices::Tables::HomeworkTables, or the bool a caller
# hands on). No process-wide copy of it comes back: no installed copy (InstalledScoreTables, the
# form the statements once read), no atomic holder of a pointer to an atomic flag (that copy's
# form), and the switch's address is taken only where the run's services are made.
SCORE_TABLES_SERVICES_HOME = "client/app/install_services.cpp"
SCORE_TABLES_COPY = re.compile(r"\bInstalledScoreTables\b"
                               r"|\bstd\s*::\s*atomic\s*<\s*(?:const\s+)?std\s*::\s*atomic\s*<\s*bool\s*>\s*"
                               r"(?:const\s*)?\*\s*>")
SCORE_TABLES_ADDRESS = re.compile(r"&\s*[\w.\->]*?(?:\.|->)\s*homeworkScoreTables\b")

# The VekGlobal values of one run that are now a record of the application context
# (client/app/app_context.h), handed by reference to what reads them: name -> the record. The
# list only grows.
_PROGRAM_CONFIG = ("the run's ProgramConfigRecord (client/core/program_config.h, AppContext::config), handed by "
                   "the makers to the windows that read it")
_UPLOAD_ENDED = ("the run's RunState::scoreUploadEnded / fileUploadEnded (client/core/run_state.h, AppContext::run), "
                 "handed to the main window's upload loops, the login window and the release")
_HEAD_IMAGE = "AppPaths::GetHeadImagePath (client/core/app_paths.h), which makes the path from the signed-in account"
_MACHINE_FACTS = ("the run's MachineFactsRecord (client/core/machine_facts.h, AppContext::facts), gathered by the "
                  "start-up and handed to the log collector, the feedback windows and the dump upload")
_TIMERS = ("the run's TimerConfigRecord (client/core/timer_config_record.h, AppContext::timers), handed to the main "
           "window and its adverts")
_ENGINE_CHOICE = ("the run's EngineChoiceRecord (client/core/engine_choice_record.h, AppContext::engineChoice), "
                  "handed to the start-up, the practice-mode and application-configuration dialogs and the paper "
                  "check's initialisation")
_SIGNED_IN_SESSION = ("the run's SignedInSessionRecord (client/core/signed_in_session.h, AppContext::session), "
                      "written by the ticket login and the login window, handed to the main window, its title bar, "
                      "the homework page and the start-up job")
_ADVERTS = ("the run's AdvertStore (client/server/advert_store.h, the main window's feeds' adverts), filled and "
            "released by the start-up's steps and the activation, read by the main window's adverts and their "
            "jobs and handed to the study pages' banners (ControllerInputs::adverts)")
# The session of 2027-01-02, seventeenth.
_MACHINE_FACTS_DEVICE_ID = ("the run's MachineFactsRecord::deviceId (client/core/machine_facts.h, AppContext::facts), "
                            "written by the start-up; the recommended adverts are made with the record "
                            "(RecommendSources::facts, client/server/advert_info.h)")
MOVED_GLOBALS = {
    "Config": _PROGRAM_CONFIG,
    "SetConfig": _PROGRAM_CONFIG,
    "showMenuCopyright": _PROGRAM_CONFIG,
    "showWaveForRecord": _PROGRAM_CONFIG,
    "closing": "the run's RunState::closing (client/core/run_state.h, AppContext::run), set by the main window's "
               "exit and handed to its timers, start-up watchers and score upload loop",
    "itemWindowRunning": "the run's RunState::itemWindowRunning (client/core/run_state.h, AppContext::run), handed "
                         "to the main window's page router and cleared by the configuration's load",
    "recUploadLoopEnded": _UPLOAD_ENDED,
    "dataUploadLoopEnded": _UPLOAD_ENDED,
    "paperCheckMode": "the window factory's CFrameFactory::UsePaperCheckMode (client/app/frame_factory.h), set by "
                      "the start-up from its command line",
    "symbolChallengeComplete": "the symbol challenge's card request (MainWndMsgParam::option1), which carries it",
    "homeworkCount": "the run's RunState::homeworkToDo (client/core/run_state.h, AppContext::run), handed to the "
                     "homework list's loads and count request, the activation and the main window's homework dot",
    "mistakesToCorrect": "the run's RunState::mistakesToCorrect (client/core/run_state.h, AppContext::run), handed "
                         "to the item windows (their refresh job), the wrongbook and study centre pages "
                         "(ControllerInputs::run), the activation and the main window's wrongbook mark",
    "HeadImagePath": _HEAD_IMAGE,
    "SetHeadImagePath": _HEAD_IMAGE,
    "OsDescription": _MACHINE_FACTS,
    "SetOsDescription": _MACHINE_FACTS,
    "physicalMemory": _MACHINE_FACTS,
    "osBits": _MACHINE_FACTS,
    "Timers": _TIMERS,
    "SetTimers": _TIMERS,
    "useOnlineEngine": _ENGINE_CHOICE,
    "loginByTicket": _SIGNED_IN_SESSION,
    "specialAccount": _SIGNED_IN_SESSION,
    # The scoring route's settings (the session of 2027-01-02, fifteenth).
    "engineRouteMode": "the run's ScoreRouteRecord (client/core/score_route_record.h, AppContext::scoreRoute), read "
                       "into by the configuration's load and handed to the scoring routes, item windows and "
                       "practice windows through their score services (JobServices::Scores::route)",
    "MacAddress": _MACHINE_FACTS + " (MachineFacts::macAddress, read by the stream engine's login and, through the "
                  "score services' JobServices::Scores::facts, its re-login)",
    "SetMacAddress": _MACHINE_FACTS,
    # The stream engine switch (the session of 2027-01-02, fifteenth).
    "useStreamScore": "the run's ScoreRouteRecord::StreamEngineOn (client/core/score_route_record.h, "
                      "AppContext::scoreRoute), set by the start-up and read through the score services "
                      "(JobServices::Scores::StreamEngineOn) by the routes, the main window's upload loops, the "
                      "dubbing and word homework synchronisations and the activation's cloud login",
    # The run's adverts (the session of 2027-01-02, sixteenth).
    "GetAdvertInfo": _ADVERTS,
    "HasAdvertInfo": _ADVERTS,
    "ReleaseAdvertInfo": _ADVERTS,
    # The key/value store and the item window's kind (the session of 2027-01-02, sixteenth).
    "SetStringValue": "the cloud route facade's task contexts (CAICloudEngine::FileTaskContext, "
                      "TaskMgr::ContextOf, client/scoring/ai_cloud_task.h), filed by the senders through their "
                      "score services (JobServices::Scores::cloud); the store's other keys had no reader",
    "StringValue": "the cloud route facade's task contexts (TaskMgr::ContextOf, client/scoring/ai_cloud_task.h), "
                   "read by its handler when it chooses the engine",
    "ItemWindowKind": "the run's RunState::itemWindowKind (client/core/item_window_kind_record.h, AppContext::run), "
                      "written by the item windows, read by their exit and by the browser controls' page-call "
                      "routing (RegisterOwnControls is handed it by the start-up)",
    "SetItemWindowKind": "the run's RunState::itemWindowKind (client/core/item_window_kind_record.h), written by "
                         "the item windows their makers hand the run's state",
    # The device id's copy (the session of 2027-01-02, seventeenth): its last reader, the
    # recommended adverts' request, is made with the run's machine's facts.
    "ProductId": _MACHINE_FACTS_DEVICE_ID,
    "SetProductId": _MACHINE_FACTS_DEVICE_ID,
    # The score tables' homework flag (the session of 2027-01-02, seventeenth).
    "homeworkMode": "the run's RunState::homeworkScoreTables (client/core/run_state.h, AppContext::run), set and "
                    "cleared through the job services' tables (JobServices::Tables::UseHomeworkTables) and read by "
                    "the score statements (the homework id and the switch choose EngineChoice's table names)",
}
# The VekGlobal values of one run that moved into a record of the application context save for the
# readers not handed the record yet: name -> (the record, {file: why it still reads the copy}). A
# use in any other file fails; the files only shrink, and a listed file that no longer uses the
# name is reported.
PARTLY_MOVED_GLOBALS = {
}
_TEST_SWITCH = ("the run's ProgramConfigRecord's testVersion (client/core/program_config.h, AppContext::config), "
                "written by the start-up's early read and the configuration step and handed by the makers to the "
                "exam item windows, the voice tests, the customer-service and report pages, the login window, the "
                "main window's adverts and (ControllerInputs::config) the home and prediction pages")
_VERSION = ("the run's ProgramConfigRecord's version (client/core/program_config.h, AppContext::config), written by "
            "the configuration step and handed to the main window, its adverts, the about dialog and the "
            "customer-service page, and given to the feedback of the log uploads and the dump upload")
# The build's version's last copy, the log table's memo's (the session of 2027-01-03): the memo is
# handed the version by its writers, from the run's configuration of the services they hold.
_VERSION_MOVED = _VERSION + ("; the log table's memo (CMarkLogTable::saveLog) is handed it by its writers: the "
                             "paper's resource lookups and the failure records (from the score services' "
                             "configuration, JobServices::Scores::Version), the score replies, the follow-reading "
                             "scoring and the cloud route's handler (CPXEHandler, made with the run's configuration)")
MOVED_GLOBALS.update({
    "Version": _VERSION_MOVED,
    "SetVersion": _VERSION_MOVED,
})
# The service's addresses (the address file's "servername" and "configname") are the run's
# configuration's (ProgramConfig::serverName / ossName), written by the global initialisation;
# the dump upload is given the object store's address.
_ADDRESSES = ("the run's ProgramConfigRecord's serverName / ossName (client/core/program_config.h, "
              "AppContext::config), written by the global initialisation and given to the dump upload")
# The test switch and the addresses (the session of 2027-01-03): their last free readers, the
# test port of the web links and the browser control, are handed the run's test switch.
_TEST_SWITCH_MOVED = _TEST_SWITCH + ("; the web links (WebLinks::ShellOpen, OpenWebLink) and the browser control's "
                                     "loads (CCefBrowserUI, made with the run's configuration) take it for the "
                                     "test port")
MOVED_GLOBALS.update({
    "testVersion": _TEST_SWITCH_MOVED,
    "IsTestVersion": _TEST_SWITCH_MOVED + " (the Config table's read is VekGlobal::ReadTestVersion, written into "
                                          "the record by its callers)",
    "ServerName": _ADDRESSES,
    "SetServerName": _ADDRESSES,
    "OSSName": _ADDRESSES,
    "SetOSSName": _ADDRESSES,
})
MOVED_GLOBAL_USE = re.compile(r"\bVekGlobal\s*::\s*(%s)\b" % "|".join(MOVED_GLOBALS))
# The free web bases, the teacher page, the data folder's name, the updater's command line and the
# companions' start text take the run's configuration (or its test switch, version) from their
# callers, as the essay marking's poll host does (EssayReq::GetScoreUrl).
# (With no name left the pattern matches nothing.)
PARTLY_MOVED_USE = re.compile(r"\bVekGlobal\s*::\s*(%s)\b" % ("|".join(PARTLY_MOVED_GLOBALS) or "(?!)"))


def partly_moved_uses(code):
    """The names of PARTLY_MOVED_GLOBALS the code uses (texts aside, line by line as the check reads)."""
    return {m.group(1) for line in code.splitlines() for m in PARTLY_MOVED_USE.finditer(TEXT.sub('""', line))}
TEXT = re.compile(r'"(?:\\.|[^"\\])*"')

# The signed service request is the run's object (SignedRequester, client/server/signed_requester.h,
# AppContext::requester), which the job services' request slot sends through
# (JobServices::Requests::Send). Its free form (SignedRequest::SendRequest, built from the
# process-wide copies and the installed factory's loading window) still serves the direct callers
# listed here, each with why; the list only shrinks, and a direct call in a file off it fails.
SIGNED_REQUEST_HOME = "client/server/signed_request.cpp"
SIGNED_REQUEST_CALL = re.compile(r"\bSignedRequest\s*::\s*SendRequest\b")
_BUILDER = "a request builder of the service, a free function its callers hand no request services yet"
_CALLER = "a window, helper or job outside the service's folder not handed the request services yet"
SIGNED_REQUEST_CALLERS = {
}

# The signed-in account's row (its token, account name, automatic sign-in and active resource
# item) is the run's SignedInSessionRecord (client/core/signed_in_session.h, AppContext::session),
# written by the logins and the start-up's user/info step and handed to what reads it.
# VekGlobal's accessors of it and their bound copy of the session are gone: a use of one of their
# names anywhere in the product fails.
ACCOUNT_ACCESSORS = ("ActiveUser", "SetActiveUser", "IsAutoLogin", "ActiveResourceItemId", "SetActiveResourceItemId",
                     "Token", "SetToken", "Account", "SetAccount")
ACCOUNT_ACCESSOR_USE = re.compile(r"\bVekGlobal\s*::\s*(%s)\b" % "|".join(ACCOUNT_ACCESSORS))
ACCOUNT_READERS = {}

# The run's main window's handle is the application context's record (MainWindowRecord,
# client/core/main_window_record.h, AppContext::mainWindow), read through the window openers a part
# was handed (WindowOpeners::MainWindow), the factory's (CFrameFactory::MainWindow), the job
# services' (JobServices::MainWindow) or the handle a job or free helper is given by its caller. In
# the folders listed here no file reads the process-wide copy (VekGlobal::mainWindow) but those
# listed below with why; the list only shrinks.
MAIN_WINDOW_HANDED = ("client/practice/", "client/app/", "client/mainframe/", "client/core/", "client/exam/", "client/dialogs/",
                      "client/account/", "client/ui/", "client/paper/", "client/wordbook/", "client/scoring/",
                      "client/score_sync/", "client/server/")
MAIN_WINDOW_READERS = {}
MAIN_WINDOW_READ = re.compile(r"\bVekGlobal\s*::\s*mainWindow\b")

# The account's resource rows (its resource items and the active one) are the run's ResourceRows
# (client/db/resource_rows.h, AppContext::resourceRows), handed through the account or request
# services (JobServices::Accounts::rows, Requests::rows, read through ResourceRows::Of), the window
# factory (CFrameFactory::UseResourceRows) or the caller. The free forms of CUserUtil over an
# installed copy of the rows are gone: a call of one of their names in the client fails.
RESOURCE_ROWS_FUNCTIONS = ("PutResourceRow", "ReplaceResourceRows", "ClearResourceRows", "FindUserInfo",
                           "CountResourceRows", "GetResourceRows", "GetCurrentUserInfo", "SetCurrentUserInfo",
                           "ClearCurrentUserInfo", "HasClass", "GetResourceIdOf", "GetParentIdOf", "GetGradeResource",
                           "GetFirstChildResource")
RESOURCE_ROWS_READ = re.compile(r"\bCUserUtil\s*::\s*(%s)\s*\(" % "|".join(RESOURCE_ROWS_FUNCTIONS))
RESOURCE_ROWS_HANDED = ("client/",)
RESOURCE_ROWS_READERS = {}

# The tests and the scene programs open their windows through openers over a factory or recorder of
# their own (WindowOpeners(&factory_), their fixture's openers), as the product's makers hand them,
# and their UI-thread requests wait in the loading window of their own requester's openers. The
# files of tests/ and tools/ that still install or read the run's installed window factory
# (FrameUtil::Install/Current), with why; the list only shrinks.
TEST_FOLDERS = ("tests/", "tools/")
TEST_OPENER_INSTALLERS = {
}


def test_opener_installs(root):
    """(problems, listed files seen) of the installs and reads of the window factory in tests/ and tools/."""
    out, seen = [], set()
    for rel in layer_check.tree_files(root):
        if not rel.startswith(TEST_FOLDERS):
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            code = strip_comments(f.read())
        for number, line in enumerate(code.split("\n"), 1):
            if not OPENERS_INSTALLED.search(line):
                continue
            if rel in TEST_OPENER_INSTALLERS:
                seen.add(rel)
            else:
                out.append(f"{rel}:{number}: a test or scene reaches the run's installed window factory: open "
                           f"through openers over a factory or recorder of its own (WindowOpeners(&factory_), its "
                           f"fixture's openers; a requester made with them for its requests' loading windows)")
    return out, seen

# A number in any of its spellings: digits with an optional separator and fraction, or a mantissa
# with its exponent, and a type suffix.
# Engine options kept as texts under a number's rule on purpose: (file, key) and why.
TEXT_NUMBERS = {
    ("engine/text/textproc/module/cfghelper_textproc.h", "max_widechar_percent"):
        "handed as its text to the codec checker's set_param(name, text), which reads it itself",
    ("engine/text/textproc/module/cfghelper_textproc.h", "max_unknown_percent"):
        "handed as its text to the codec checker's set_param(name, text), which reads it itself",
    ("engine/text/textproc/module/cfghelper_textproc.h", "is_comma_split_sent"):
        "the content parser compares its text (\"1\", \"0\") as the paper parser always has",
}


def _number(whole, mantissa, exponent):
    return re.compile(r"(?<![\w.'])(?:%s(?:\.0*)?|%s[eE]\+?%d)[uUlLfF]*(?![\w.'])"
                      % (whole, mantissa, exponent))


RATE = _number(r"16'?000", r"16(?:\.0*)?", 3)
RATE_E4 = _number(r"16'?000", r"1\.6", 4)
BYTE_RATE = _number(r"32'?000", r"(?:32(?:\.0*)?)", 3)
BYTE_RATE_E4 = _number(r"32'?000", r"3\.2", 4)
# The sample size: 16 given to or compared with a name of bits.
BITS = re.compile(r"\b\w*[Bb][Ii][Tt][Ss]\w*\s*(?:=|==|!=|\(|\{)\s*16[uU]?(?![\w.'])")
FORMAT_NUMBERS = [
    ((RATE, RATE_E4), "the audio rate written as a number"),
    ((BYTE_RATE, BYTE_RATE_E4), "the audio format's byte rate written as a number"),
    ((BITS,), "the audio format's sample size written as a number"),
]
TAG = re.compile(r'"(RIFF|WAVE|fmt )"|\'R\',\s*\'I\',\s*\'F\',\s*\'F\'')
LOOP = re.compile(r"(?<![\w])GetMessage\s*\(")
THREADS = re.compile(r"clamp\(\s*[\w.>()-]*threads\w*\s*,|\bthreads\w*\s*>\s*1\s*\?"
                     r"|max\(\s*1\s*,\s*[\w.>()-]*threads|max\(\s*[\w.>()-]*threads\w*\s*,\s*1\s*\)")
THREADS_HOME = "engine/nn/w2v/w2v_model.h"
VERDICT = re.compile(r"\b(?:k_)?(?:insert_min_confidence|mark_max_gop|delete_max_gop|mark_letter_gop|mark_letter_max_gop)"
                     r"\w*\b.*?[=:?,(]\s*-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?[fF]?(?![\w.])")
VERDICT_HOME = "engine/decode/decinvoke/cfghelper_decinvoke.h"
SEARCH_FILES = {"engine/decode/search/viterbi_decode.cpp", "engine/decode/search/best_path.cpp",
                "engine/decode/search/streaming.cpp"}
SEARCH_SCORING = re.compile(r"\b(?:mixture_score|gauss_dist40\w*|output_unit_score|score_cache_lookup|is_known_cn_state"
                            r"|copy_reader_row|column_of|neural|hidden_mode)\s*\(|\b(?:score_vec_|dbn_iter_|hid_iter_"
                            r"|hid_weights_|row_width_)\b|\b(?:rows_|hidden_|gmm_)\s*\.(?!set_\w+\(|rows\(\)|reader\(\)"
                            r"|ready\(\)|list_row\()")
UMBRELLA = re.compile(r"\bCCommonUtil\b|#\s*include\s*[\"<][^\">]*\bcommon_util(?:_\w+)?\.h[\">]")
LITERAL_READ = re.compile(r'\b(?:get_value|get_int|unit_value|find_cfg_var)\s*\(\s*(?:[\w.>-]+\s*,\s*)?"'
                          r'|\bcfg_read_var\s*\([^;]*?,\s*"|\bcfg_item_(?:text|int|float|bool)\s*\(\s*[\w.>-]+\s*,\s*"')
ENGINE = "engine/"
# A class head with its bases ("class X final : public A, public B {"), over lines.
STRATEGY_HEAD = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:([^;{}()]*)\{")
STRATEGY_BASE = re.compile(r"\bItemWindowStrategy\b")
SELF_STRATEGY = re.compile(r"\bUseStrategy\s*\(\s*\*\s*this\s*\)")
# A strategy's member holding an item window (by reference or pointer).
STRATEGY_WINDOW = re.compile(r"\b\w*FrameWnd\s*(?:const\s*)?[&*]\s*\w+\s*(?:[;={]|$)", re.M)
# A method whose whole body hands the call to another object's member ("S::F(..) { return m.G(..); }"):
# its class (out of a class body), its name and the member called.
FORWARDING = re.compile(r"(?:\b(\w+)\s*::\s*)?\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?"
                        r"(?:override\s*)?(?:final\s*)?\{\s*(?:return\s+)?\w+\s*(?:\.|->)\s*(\w+)\s*\([^;{}]*\)\s*;\s*\}")
MAIN_FRAME = "client/mainframe/main_frame_wnd.h"
MAIN_FRAME_THREADS = re.compile(r"\b(?:CThreadWorker|vek::(?:Mutex|CondVar|SharedMutex)|std::(?:thread|jthread|mutex"
                                r"|recursive_mutex|shared_mutex|condition_variable\w*))\b|\bwin::(?:JobExecutor|WorkerPool)\s+\w")
FEEDS_HOME = "client/mainframe/main_frame_feeds.h"
# Two includes on one line: the compiler reads the first and drops the second.
GLUED_INCLUDE = re.compile(r'#\s*include\s*[<"][^<>"]*[>"][^\n]*#\s*include\b')
# The main window and its pages hold their handlers by their own types.
MAIN_WINDOW_FOLDER = "client/mainframe/"
UNTYPED_HANDLER = re.compile(r"\bstd::shared_ptr\s*<\s*void\s*>")
FEED_BY_TYPE = re.compile(r"\bMainFrameFeeds::(?!ForceClose\b|MainFrameFeeds\b)\w+")
STATIC = re.compile(r"\bstatic\b")
JOB_SERVICES_INSTALLED = re.compile(r"\bCJobServices::(?:Install|Current)\b")
# A table of steps or feeds installed for the whole process: reached through its type, installed
# by a static taking one, or held by a static made with new.
STEP_TABLES = ("client/",)
_TABLE = r"\w*(?:Steps|Feeds|Readiness)"
INSTALLED_STEP_TABLE = re.compile(
    r"\b%s\s*::\s*(?:Install\w*|Current)\s*\("
    r"|\bstatic\s+[^;(){}]*\bInstall\w*\s*\(\s*(?:const\s+)?%s\b"
    r"|\bstatic\s+auto\s*\*\s*\w+\s*=\s*new\s+%s\b" % (_TABLE, _TABLE, _TABLE))
OPENERS_INSTALLED = re.compile(r"\bFrameUtil::(?:Install|Current)\b")
TEXT_FIELDS = re.compile(r"\bstd::string\s+((?:\w+(?:\s*=\s*[^,;{}()]+)?\s*,\s*)*\w+(?:\s*=\s*[^,;{}()]+)?)\s*;")
REGISTERED = re.compile(r"\.add(?:_optional)?\(\s*\"(\w+)\"\s*,\s*&([\w.>-]+)\s*,(.*?);(?=[ \t]*(?:$|\}))", re.S | re.M)
NUMBER_RULE = re.compile(r"\.\s*(?:within|at_least)\s*\(")
COMMENT = re.compile(r'//.*?$|/\*.*?\*/|("(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\')', re.S | re.M)


def strip_comments(text):
    """The text with comments blanked (line breaks kept); string and character literals kept."""
    def keep(m):
        if m.group(1):
            return m.group(1)
        return "\n" * m.group(0).count("\n")
    return COMMENT.sub(keep, text)


def unlisted_uses(rel, code, pattern, allowed, message):
    """The uses of the pattern in a file not among the allowed ones, each at its line with the message."""
    if rel in allowed:
        return []
    return [f"{rel}:{code.count(chr(10), 0, m.start()) + 1}: {message}" for m in pattern.finditer(code)]


def problems(rel, code, header=""):
    """The faults of one product file's code (comments stripped); header, the code of a source's own
    header, where the fields its registrations name are declared."""
    out = []
    audio_home = rel.startswith(HOME)
    for number, line in enumerate(code.split("\n"), 1):
        other = any(f == rel and m in line for f, m in OTHER_QUANTITIES)
        for patterns, what in FORMAT_NUMBERS:
            if not audio_home and not other and any(p.search(line) for p in patterns):
                out.append(f"{rel}:{number}: {what}: name it from audio/format/audio_format.h (or list it "
                           f"in {ME} with the quantity it is)")
        tag = None if audio_home else TAG.search(line)
        if tag:
            out.append(f"{rel}:{number}: the WAV tag {tag.group(0)} outside {HOME}: write and read heads "
                       f"through audio/format/wav_file.h")
        if LOOP.search(line) and rel not in MESSAGE_LOOPS:
            out.append(f"{rel}:{number}: a message loop of its own: run the window's messages through "
                       f"win::HostWindow (platform/win/host_window.h)")
        if rel != THREADS_HOME and THREADS.search(line):
            out.append(f"{rel}:{number}: a count of threads bounded by hand: bound it with w2v::pass_threads "
                       f"({THREADS_HOME})")
        if rel in SEARCH_FILES and SEARCH_SCORING.search(line):
            out.append(f"{rel}:{number}: the search scores a frame itself or tells its score sources apart: ask "
                       f"its frame_scorer (engine/decode/search/frame_scorer.h)")
        if rel != VERDICT_HOME and VERDICT.search(line):
            out.append(f"{rel}:{number}: a verdict threshold of the speech network written as a number: take it "
                       f"from decinvoke_ctc_options ({VERDICT_HOME})")
        if UMBRELLA.search(line):
            out.append(f"{rel}:{number}: the retired umbrella of mixed helpers: include the small header named "
                       f"for what the helper holds (client/core/app_paths.h, client_config.h, ...)")
        if rel.startswith(ENGINE) and LITERAL_READ.search(line):
            out.append(f"{rel}:{number}: an engine option read by its literal name: register the key in an options "
                       f"record (engine/framework/cfg_keys.h) and read it with cfg_read_record")
        if rel == MAIN_FRAME and MAIN_FRAME_THREADS.search(line):
            out.append(f"{rel}:{number}: a thread or lock of the main window's own: give the job and its state to "
                       f"a part the window owns (client/mainframe/upload_loops.h, startup_watchers.h, ...)")
        if GLUED_INCLUDE.search(line):
            out.append(f"{rel}:{number}: two includes on one line (the second is not read): one include a line")
        if rel.startswith(MAIN_WINDOW_FOLDER) and UNTYPED_HANDLER.search(line):
            out.append(f"{rel}:{number}: an object of the main window held as std::shared_ptr<void>: hold it by its "
                       f"own type (a declaration of its class is enough)")
        if FEED_BY_TYPE.search(line):
            out.append(f"{rel}:{number}: a feed of the main window reached as a process-wide value: take the run's "
                       f"MainFrameFeeds by reference (client/app/app_context.h)")
        if rel.startswith(STEP_TABLES) and INSTALLED_STEP_TABLE.search(TEXT.sub('""', line)):
            out.append(f"{rel}:{number}: a table of steps or feeds installed for the whole process: make it the "
                       f"run's (a member of the application context, client/app/app_context.h, or of its job "
                       f"services' group) and hand it to the maker or part that calls it")
        if JOB_SERVICES_INSTALLED.search(line):
            out.append(f"{rel}:{number}: the installed job services: take the run's JobServices at construction "
                       f"(client/app/app_context.h)")
        if rel not in OPENER_INSTALLERS and OPENERS_INSTALLED.search(line):
            out.append(f"{rel}:{number}: the installed window factory reached itself: open windows through "
                       f"the window openers the part was handed (WindowOpeners, client/core/window_openers_front.h); "
                       f"the start-up installs the factory")
        moved = MOVED_GLOBAL_USE.search(TEXT.sub('""', line))
        if moved:
            out.append(f"{rel}:{number}: VekGlobal::{moved.group(1)} is no process-wide value any more: read "
                       f"{MOVED_GLOBALS[moved.group(1)]}")
        partly = PARTLY_MOVED_USE.search(TEXT.sub('""', line))
        if partly and rel not in PARTLY_MOVED_GLOBALS[partly.group(1)][1]:
            out.append(f"{rel}:{number}: VekGlobal::{partly.group(1)} is a copy kept for the listed readers only: "
                       f"read {PARTLY_MOVED_GLOBALS[partly.group(1)][0]}")
        accessor = RUN_STATE_ACCESSOR_USE and RUN_STATE_ACCESSOR_USE.search(TEXT.sub('""', line))
        if accessor and RUN_STATE_ACCESSOR_DEFINERS.get(accessor.group(1).split("::")[0]) == rel:
            accessor = None
        if accessor and not RUN_STATE_MEMBER_DEFINITION.match(TEXT.sub('""', line)):
            out.append(f"{rel}:{number}: the run's state handed out by {accessor.group(1)} again: it is "
                       f"{RUN_STATE_ACCESSORS[accessor.group(1)]}")
        shared = RUN_OBJECT_SHARED.search(TEXT.sub('""', line))
        if shared:
            out.append(f"{rel}:{number}: the one object of {shared.group(1)} handed out again: its run's object is "
                       f"{RUN_OBJECTS[shared.group(1)]}")
        if rel != SIGNED_REQUEST_HOME and rel not in SIGNED_REQUEST_CALLERS and SIGNED_REQUEST_CALL.search(
                TEXT.sub('""', line)):
            out.append(f"{rel}:{number}: the signed request's free form called directly: send through the "
                       f"request services the part is handed (JobServices::Requests::Send, the run's "
                       f"SignedRequester)")
        account = ACCOUNT_ACCESSOR_USE.search(TEXT.sub('""', line))
        if account and rel not in ACCOUNT_READERS:
            out.append(f"{rel}:{number}: VekGlobal::{account.group(1)} reads the signed-in account through the "
                       f"process: read the run's SignedInSessionRecord (client/core/signed_in_session.h, "
                       f"AppContext::session) the part is handed")
    out += unlisted_uses(rel, code, STUDY_CONTEXT_READ, STUDY_CONTEXT_READERS,
                         "the installed study context read by a helper not listed: take the run's CStudyContext "
                         "by reference or by argument (MainFrameFeeds::study)")
    if rel.startswith(RESOURCE_VALUE_HANDED) and rel != RESOURCE_VALUE_HOME:
        out += [f"{rel}:{code.count(chr(10), 0, m.start()) + 1}: the resource id resolved with the installed study "
                f"context: hand GetResourceValue the study context of the request services the part is handed "
                f"(requests.study; nullptr where the study context is not asked)"
                for m in RESOURCE_VALUE_SWITCH.finditer(TEXT.sub('""', code))]
    out += unlisted_uses(rel, code, STUDY_CONTEXT_INSTALL, STUDY_CONTEXT_INSTALLERS,
                         "the study context installed outside the start-up: hand the run's CStudyContext instead")
    if rel.startswith(RESOURCE_ROWS_HANDED) and rel not in RESOURCE_ROWS_READERS:
        out += [f"{rel}:{code.count(chr(10), 0, m.start()) + 1}: CUserUtil::{m.group(1)} reads the account's resource "
                f"rows through the process: read the run's ResourceRows (client/db/resource_rows.h) from the "
                f"services the part is handed (ResourceRows::Of) or the rows its caller gives"
                for m in RESOURCE_ROWS_READ.finditer(TEXT.sub('""', code))]
    if rel.startswith(MAIN_WINDOW_HANDED) and rel not in MAIN_WINDOW_READERS:
        texts_blanked = TEXT.sub('""', code)  # the line counted in the text searched
        out += [f"{rel}:{texts_blanked.count(chr(10), 0, m.start()) + 1}: the process-wide main window handle read: read "
                f"the run's record through the openers the part was handed (WindowOpeners::MainWindow, "
                f"client/core/window_openers_front.h) or the handle its caller gives"
                for m in MAIN_WINDOW_READ.finditer(texts_blanked)]
    for number, line in enumerate(code.split("\n"), 1):
        if LAST_TASK_TIME_GLOBAL.search(TEXT.sub('""', line)):
            out.append(f"{rel}:{number}: LastEngineTaskTime is no process-wide value any more: read and set the "
                       f"run's time through the score services the part is handed "
                       f"(JobServices::Scores::LastTaskTime, NoteTaskSent; ScoreRouteRecord, AppContext::scoreRoute)")
        if ONLINE_ENGINE_DEFAULT_GLOBAL.search(TEXT.sub('""', line)):
            out.append(f"{rel}:{number}: pc_use_online_engine_def is no process-wide value any more: read and "
                       f"set the run's default through the record the part is handed (ScoringSettingsRecord::"
                       f"OnlineEngineDefault, client/core/scoring_settings_record.h, AppContext::scoringSettings)")
        if STREAM_SCORE_GLOBAL.search(TEXT.sub('""', line)):
            out.append(f"{rel}:{number}: StreamScoreOn is no process-wide value any more: read and set the run's "
                       f"switch through the score services the part is handed (JobServices::Scores::StreamScoreOn, "
                       f"SetStreamScoreOn; ScoreRouteRecord, AppContext::scoreRoute)")
    out += unlisted_uses(rel, TEXT.sub('""', code), HOMEWORK_REVIEW_GLOBAL, set(),
                         "HomeworkReviewMode is no process-wide value any more: read and set the run's flag the "
                         "item window was handed (RunState::homeworkReview; its bars are handed the flag)")
    for pattern, client_only, message in RUN_VALUES_OF_OLD:
        if not client_only or rel.startswith("client/"):
            out += unlisted_uses(rel, TEXT.sub('""', code), pattern, set(), message)
    out += unlisted_uses(rel, TEXT.sub('""', code), POST_SWITCH_COPY, set(),
                         "the post switch read process-wide again: read the switch of the run's configuration "
                         "the part is handed (ProgramConfigRecord::PostToServerFlag of JobServices::Requests::"
                         "config; ProgramConfig::PostToServer_Flag)")
    out += unlisted_uses(rel, code, SCORE_ROUTE_INSTALLED, set(),
                         "the run's route record installed for free readers again: read the switch through the "
                         "score services the part is handed (JobServices::Scores; the recorder's callback "
                         "EngineUtil::StreamAudioCallback)")
    out += unlisted_uses(rel, code, SCORE_ROUTE_WATCH_START, SCORE_ROUTE_WATCH_STARTERS | {SCORE_ROUTE_WATCH_HOME},
                         "the engine host's watch started outside the start-up: the start-up alone gives it the "
                         "run's route record")
    texts_blanked = TEXT.sub('""', code)
    out += unlisted_uses(rel, texts_blanked, SCORE_TABLES_COPY, set(),
                         "a process-wide copy of the score tables' switch: the statements take the tables in use "
                         "from their callers (JobServices::Tables::HomeworkTables, or the bool the caller hands)")
    out += unlisted_uses(rel, texts_blanked, SCORE_TABLES_ADDRESS, {SCORE_TABLES_SERVICES_HOME},
                         "the score tables' switch held outside the run's job services: hand the job services' "
                         "tables (JobServices::Tables) or the tables in use they give")
    if rel.startswith(OPENERS_HANDED) and rel not in OPENER_READERS:
        out += [f"{rel}:{line}: a window opened through the installed factory: open it through the window openers "
                f"the part was handed (WindowOpeners, client/core/window_openers_front.h)"
                for line in opener_reads(rel, code)]
    if rel == FEEDS_HOME:
        out += feed_statics(rel, code)
    out += own_strategies(rel, code)
    out += forwarding_strategies(rel, code, header)
    if rel.startswith(ENGINE):
        out += [f"{rel}:{line}: the option {key} keeps a number as a text ({field}): register the number's own "
                f"field (engine/framework/cfg_keys.h takes double, int64 and size counts)"
                for line, key, field in text_numbers(code, header) if (rel, key) not in TEXT_NUMBERS]
    return out


def own_strategies(rel, code):
    """The classes of the code that are an item window's strategy beside being something else, and
    the windows that hand themselves to their frame as its strategy."""
    out = []
    for m in STRATEGY_HEAD.finditer(code):
        bases = [b for b in m.group(2).split(",") if b.strip()]
        if len(bases) > 1 and any(STRATEGY_BASE.search(b) for b in bases):
            line = code.count("\n", 0, m.start()) + 1
            out.append(f"{rel}:{line}: {m.group(1)} is an item window's strategy and more: give the window a "
                       f"strategy object of its own, derived from ItemWindowStrategy alone")
    for m in SELF_STRATEGY.finditer(code):
        line = code.count("\n", 0, m.start()) + 1
        out.append(f"{rel}:{line}: a window that is its own strategy: hand the frame the strategy object the "
                   f"window owns")
    return out


def strategy_bodies(code):
    """(name, start, end) of each class body of the code derived from ItemWindowStrategy."""
    out = []
    for m in STRATEGY_HEAD.finditer(code):
        if not any(STRATEGY_BASE.search(b) for b in m.group(2).split(",")):
            continue
        depth, i = 1, m.end()
        while i < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[i], 0)
            i += 1
        out.append((m.group(1), m.end(), i))
    return out


def forwarding_strategies(rel, code, header=""):
    """An item window's strategy that holds a window, and its methods that only hand the call to a
    member of the same name (in its body, or defined outside it in a file whose class, or whose
    header's, it is)."""
    out = []
    bodies = strategy_bodies(code)
    names = {name for name, _, _ in bodies + strategy_bodies(header)}
    for name, start, end in bodies:
        for m in STRATEGY_WINDOW.finditer(code, start, end):
            line = code.count("\n", 0, m.start()) + 1
            out.append(f"{rel}:{line}: the strategy {name} holds a window: make it with the frame's parts it "
                       f"reads (ItemSelection, ...), or make the work the window's own hook")
    for m in FORWARDING.finditer(code):
        inside = any(start <= m.start() < end for _, start, end in bodies)
        if m.group(2) != m.group(3) or not (m.group(1) in names if m.group(1) else inside):
            continue
        line = code.count("\n", 0, m.start()) + 1
        out.append(f"{rel}:{line}: a strategy method that only forwards to the window's {m.group(3)}: hold the "
                   f"kind's rule in the strategy, or make it the window's own (a hook of the frame it overrides)")
    return out


def text_numbers(code, header=""):
    """(line, key, field) of each key registered on a text field of the file (or of its header) with a
    number's rule."""
    texts = set()
    for m in TEXT_FIELDS.finditer(code + "\n" + header):
        texts |= {part.split("=")[0].strip() for part in m.group(1).split(",")}
    out = []
    for m in REGISTERED.finditer(code):
        field = re.split(r"\.|->", m.group(2))[-1]
        if field in texts and NUMBER_RULE.search(m.group(3)):
            out.append((code.count("\n", 0, m.start()) + 1, m.group(1), field))
    return out


def feed_statics(rel, code):
    """The static members of struct MainFrameFeeds in its header's code."""
    start = re.search(r"\bstruct\s+MainFrameFeeds\s*\{", code)
    if not start:
        return []
    depth, i = 0, start.end() - 1
    while i < len(code):
        depth += {"{": 1, "}": -1}.get(code[i], 0)
        if depth == 0:
            break
        i += 1
    first = code.count("\n", 0, start.end()) + 1
    out = []
    for offset, line in enumerate(code[start.end():i].split("\n")):
        if STATIC.search(line):
            out.append(f"{rel}:{first + offset}: a static member of the main window's feeds: the record is the "
                       f"run's (client/app/app_context.h), a member of each one")
    return out


def product_files(root, graph):
    targets, sources, links = layer_check.read_graph(graph, root)
    test_targets = set()
    for name, t in targets.items():
        own = sources[name]
        if (t["helper"] == "test" or "fake" in name.lower() or layer_check.is_test_path(t["folder"] + "/x")
                or any(l.startswith("GTest::") for l in links[name])
                or (own and all(layer_check.is_test_path(s) for s in own))):
            test_targets.add(name)
    owners = {}
    for name, files in sources.items():
        for s in files:
            owners.setdefault(s, set()).add(name)
    for rel in layer_check.tree_files(root):
        if layer_check.is_test_path(rel) or (owners.get(rel) and owners[rel] <= test_targets):
            continue
        yield rel


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    errors = []
    files = 0
    quantities_seen = set()
    loops_seen = set()
    installers_seen = set()
    opener_readers_seen = set()
    study_readers_seen = set()
    text_numbers_seen = set()
    account_readers_seen = set()
    partly_moved_seen = set()
    main_window_readers_seen = set()
    signed_callers_seen = set()
    resource_rows_readers_seen = set()
    for rel in product_files(root, argv[2]):
        files += 1
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            code = strip_comments(f.read())
        header = ""
        if rel.endswith(".cpp") and os.path.isfile(os.path.join(root, rel[:-4] + ".h")):
            with open(os.path.join(root, rel[:-4] + ".h"), encoding="utf-8", errors="replace") as f:
                header = strip_comments(f.read())
        errors += problems(rel, code, header)
        quantities_seen |= {(f, m) for f, m in OTHER_QUANTITIES if f == rel and m in code}
        if rel in MESSAGE_LOOPS and LOOP.search(code):
            loops_seen.add(rel)
        if rel in OPENER_INSTALLERS and OPENERS_INSTALLED.search(code):
            installers_seen.add(rel)
        if rel in OPENER_READERS and opener_reads(rel, code):
            opener_readers_seen.add(rel)
        if rel in STUDY_CONTEXT_READERS and STUDY_CONTEXT_READ.search(code):
            study_readers_seen.add(rel)
        if rel in ACCOUNT_READERS and any(ACCOUNT_ACCESSOR_USE.search(TEXT.sub('""', l)) for l in code.split("\n")):
            account_readers_seen.add(rel)
        text_numbers_seen |= {(rel, key) for _, key, _ in text_numbers(code, header)}
        partly_moved_seen |= {(name, rel) for name in partly_moved_uses(code)}
        if rel in MAIN_WINDOW_READERS and MAIN_WINDOW_READ.search(TEXT.sub('""', code)):
            main_window_readers_seen.add(rel)
        if rel in SIGNED_REQUEST_CALLERS and SIGNED_REQUEST_CALL.search(TEXT.sub('""', code)):
            signed_callers_seen.add(rel)
        if rel in RESOURCE_ROWS_READERS and RESOURCE_ROWS_READ.search(TEXT.sub('""', code)):
            resource_rows_readers_seen.add(rel)
    for f, m in sorted(set(OTHER_QUANTITIES) - quantities_seen):
        errors.append(f"{ME}: the listed {f} ({m}) is gone: take it off the list")
    # Each list of files that only shrinks, what its files were seen doing this run, and what a file no
    # longer doing it is told.
    stale = [
        (MESSAGE_LOOPS, loops_seen, "the listed loop of {rel} is gone"),
        (OPENER_INSTALLERS, installers_seen, "the listed installer of the window factory {rel} reaches it no more"),
        (OPENER_READERS, opener_readers_seen, "the listed reader of the installed window factory {rel} reads it no more"),
        (STUDY_CONTEXT_READERS, study_readers_seen, "the listed reader of the installed study context {rel} reads it "
                                                    "no more"),
        (ACCOUNT_READERS, account_readers_seen, "the listed reader of the account's accessors {rel} reads them no more"),
        (MAIN_WINDOW_READERS, main_window_readers_seen, "the listed reader of the process-wide main window handle "
                                                        "{rel} reads it no more"),
        (SIGNED_REQUEST_CALLERS, signed_callers_seen, "the listed direct caller of the signed request's free form "
                                                      "{rel} calls it no more"),
        (RESOURCE_ROWS_READERS, resource_rows_readers_seen, "the listed reader of the resource rows' free forms "
                                                            "{rel} reads them no more"),
    ]
    for listed, seen, gone in stale:
        errors += [f"{ME}: {gone.format(rel=rel)}: take it off the list" for rel in sorted(set(listed) - seen)]
    for f, key in sorted(set(TEXT_NUMBERS) - text_numbers_seen):
        errors.append(f"{ME}: the listed option {key} of {f} is no longer a number kept as a text: take it off "
                      f"the list")
    for name, (_, readers) in PARTLY_MOVED_GLOBALS.items():
        for rel in sorted(set(readers) - {r for n, r in partly_moved_seen if n == name}):
            errors.append(f"{ME}: the listed reader of VekGlobal::{name} {rel} uses it no more: take it off the list")
    test_problems, test_installers_seen = test_opener_installs(root)
    errors += test_problems
    errors += [f"{ME}: the listed installer of the window factory {rel} reaches it no more: take it off the list"
               for rel in sorted(set(TEST_OPENER_INSTALLERS) - test_installers_seen)]
    for e in errors:
        print(e)
    print(f"{files} product files, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
