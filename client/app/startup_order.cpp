#include "client/app/startup_order.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include "client/app/app_context.h"
#include "client/app/cef_runtime.h"
#include "client/app/device_identity.h"
#include "client/app/frame_factory.h"
#include "client/app/homework_prepare.h"
#include "client/app/install_services.h"
#include "client/app/single_instance.h"
#include "client/core/app_paths.h"
#include "client/core/data_folder.h"
#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/core/main_thread.h"
#include "client/core/message_window.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/request_credentials.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/img_cache/img_cache_manager.h"
#include "client/scoring/engine_host_watch.h"
#include "client/server/log_collector.h"
#include "client/server/vek_global_config.h"
#include "client/ui/own_controls.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/worker_pool.h"
#include "updater/recover/install_journal.h"

namespace {

// How long the end waits for the program's long jobs to end once asked.
constexpr long kLongJobsEndWaitMs = 1000;

std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

// Step 23: exactly one first window, opened through the run's openers; the automatic sign-in's
// token is checked through the run's request services (over the same session).
void OpenFirstWindow(bool relogin, bool deviceChanged, const TicketLogin& ticket, SignedInSessionRecord& session,
                     const WindowOpeners& openers, const JobServices::Requests& requests) {
  if (DataFolder::GetTestIniValue("AICloud", "run_batch") == "1") {
    openers.OpenEngineTest("", false);
    return;
  }
  if (ticket.ticketGiven && !ticket.succeeded) {
    openers.OpenLogin(ticket.code, ticket.message.str());
    return;
  }
  const bool byTicket = session.Get().byTicket;
  if (!byTicket) session.SetAccount(CUserTable::getActiveUser());
  // Each condition is checked only when the ones before it hold: the token is sent to the service
  // only for an automatic login.
  bool automatic = !relogin && session.IsAutoLogin() && VekGlobal::CheckAutoLoginToken(requests) && !deviceChanged;
  if (automatic || byTicket) {
    openers.OpenStartup();
  } else {
    openers.OpenLogin(0, "");
  }
}

// The end after the message loop: the browser layer, the caches, the program's long jobs, the
// mutex, the end line; then the program ends as every other end does (ForceCloseProgram: the
// helpers stopped, no exit handler run). The long jobs (a report, a probe of the network, a
// download behind a window now gone) are asked to stop and waited for a moment; jobs may still be
// running after it, and so may a job of the request pool (queued behind the signal that ended the
// loop, or past its work and deleting itself). The exit handlers would free what they still use
// (the log, the database, the windows' objects, the job objects themselves). The log is written
// entry by entry, so nothing of it is lost.
int EndAfterLoop(CefRuntime& runtime) {
  runtime.Shutdown();
  VEK_LOG(LOG_INFO, "CCefJsRunThread release");
  CImgCacheManager::Shutdown();
  VEK_LOG(LOG_INFO, "CCacheQueue release");
  CMediaPlayer::ReleaseInstance();
  if (!win::EndProgramJobs(kLongJobsEndWaitMs))
    VEK_LOG(LOG_WARNING, "%zu long jobs still running at the end: they end with the program",
            win::ProgramJobsRunning());
  VEK_LOG(LOG_INFO, "---------------Quenda.0 App End Logging---------------\n\n\n");
  CloseInstanceMutex();
  quit_signals::Stop();
  std::fflush(stdout);
  std::fflush(stderr);
  ForcedEnd::ForceCloseProgram();
}

}  // namespace

std::string JoinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line += QuoteArgument(argv[i] != nullptr ? argv[i] : "");
  }
  return line;
}

int VekMain(int argc, char** argv) {
  quit_signals::Block();
  CefRuntime runtime;
  if (!runtime.RunCefProcess(CefMainArgs(argc, argv), true)) return -1;
  // An update killed after it committed its files is finished, one killed before is undone,
  // before anything reads the program folder.
  updater::RecoverInstall(win::ResolvePath(AppPaths::GetAppDirectory().str()));

  StartupHooks hooks = InstalledStartupHooks();
  if (hooks.installCrashDumper) hooks.installCrashDumper();
  LoadInstallationSettings();
  const std::string commandLine = JoinCommandLine(argc, argv);
  const bool relogin = commandLine == "relogin";
  if (!CheckSingleInstance(30, relogin)) {
    runtime.Shutdown();
    return 0;
  }

  const CString folder = AppPaths::GetAppDirectory();
  SetLogFolder((folder + "\\Log\\AppLog").str());
  VEK_LOG(LOG_INFO, "---------------Quenda.0 App Start Logging---------------");
  if (!MainThread::IsMainThread()) VEK_LOG(LOG_ERROR, "Fail to validate main thread");
  DuiLib::CPaintManagerUI::SetResourcePath((folder + "\\Skin\\").GetString());
  quit_signals::Start(::GetCurrentThreadId());

  if (!DataFolder::CheckDatabaseFile()) {
    ::MessageBox(nullptr, "程序文件缺失, 请重装程序", "", MB_ICONERROR);
    ForcedEnd::ForceCloseProgram();
  }
  // The run's application context and the seams of the core, before anything uses them. The
  // context lives to the program's end (which never returns here). What is still queued for a
  // window when it goes is freed through the message table.
  AppContext context;
  if (commandLine == "video") DataFolder::RemoveCommonZips(context.config);
  LoadRequestCredentials(context.config);  // before the first signed request
  const CString testPort = DataFolder::GetTestIniValue("test", "http_port");
  context.config.Update([&testPort](ProgramConfig& c) { c.testPort = testPort; });
  // The engine host's watch restarts a lost host by the run's route record.
  context.hostWatch.Start(&context.scoreRoute);
  msgpayload::InstallDrain();
  InstallJobServices(context);
  InstallHomeworkServices(context);
  InstallStartupSteps(context);
  InstallActivationSteps(context);
  LogCollector::InstallLogCollector(context.events, context.facts, context.config, context.session,
                                    context.resourceRows, context.networkTest);
  InstallFrameMakers(context);
  CMessageWindow::Instance();  // the UI thread's task window belongs to the UI thread
  CFrameFactory& factory = context.frameFactory;
  factory.UseFrameMakers(&context.frameMakers);
  factory.UseConfig(&context.config);
  factory.UseMainWindow(&context.mainWindow);
  context.openers = WindowOpeners(&factory, &context.mainWindow);
  InstallSignedRequester(context);  // the run's requests wait in the run's loading window
  RegisterOwnControls(&context.run.itemWindowKind, &context.mainWindow, &context.config, &context.signInOrigins);

  const bool testVersion = VekGlobal::ReadTestVersion();
  context.config.Update([testVersion](ProgramConfig& c) { c.testVersion = testVersion; });
  VEK_LOG(LOG_INFO, "env type[%d], 1-test, 2-hd, 3-production", GetEnvType());
  if (hooks.updateCheck) hooks.updateCheck(1500, context.config);
  VekGlobal::GetThreadPool();
  context.facts.Update([](MachineFacts& f) { f.osBits = SystemInfo::GetOSBits(); });
  const std::string deviceId = GetDeviceId();
  context.facts.Update([&deviceId](MachineFacts& f) { f.deviceId = deviceId; });
  RegisterUrlProtocol();
  TicketLogin ticket;
  if (hooks.loginByUrl) ticket = hooks.loginByUrl(context.services.requests, commandLine, context.session, deviceId);
  const bool deviceChanged = CheckDeviceChanged(deviceId);
  VekGlobal::CheckUrgentAnnouncement(context.services.requests, context.config.Get().testVersion);
  DataFolder::InitDataFolder(context.config, testVersion);
  InstallBridgeOrigins(context.config);
  factory.UseCloud(&context.cloud);
  factory.UseSession(&context.session);
  factory.UseRequests(&context.services.requests);
  factory.UseTables(&context.services.tables);
  factory.UseResourceRows(&context.resourceRows);
  factory.UseHomeworkSteps(&context.homeworkSteps);
  factory.UseListenClassSteps(&context.listenClassSteps);
  factory.UsePaperReadiness(&context.paperReadiness);
  factory.UseWriteShared(&context.writeShared);
  if (commandLine == "pprcheck") factory.UsePaperCheckMode(1);
  if (commandLine == "pprcheck2") factory.UsePaperCheckMode(2);

  OpenFirstWindow(relogin, deviceChanged, ticket, context.session, context.openers, context.services.requests);
  runtime.RunMainMessageLoop();
  return EndAfterLoop(runtime);
}

// ---- quit signals ----------------------------------------------------------------------------

namespace quit_signals {
namespace {
std::atomic<bool> g_stop{false};
// The watcher's loop is the one job of its one worker.
win::WorkerPool& Watcher() {
  static win::WorkerPool& watcher = *new win::WorkerPool;  // never destroyed: the program ends at once
  return watcher;
}

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void Block() {
  sigset_t set = QuitSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void Start(unsigned long uiThreadId) {
  if (!Watcher().Start(1)) return;  // runs already
  g_stop.store(false);
  Watcher().Post([uiThreadId] {
    sigset_t set = QuitSet();
    const timespec wait{0, 200 * 1000 * 1000};
    while (!g_stop.load()) {
      if (sigtimedwait(&set, nullptr, &wait) > 0) ::PostThreadMessage(static_cast<DWORD>(uiThreadId), WM_QUIT, 0, 0);
    }
  });
}

void Stop() {
  g_stop.store(true);
  Watcher().Stop(true);
}

}  // namespace quit_signals
