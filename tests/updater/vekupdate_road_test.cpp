// The whole updater program on an install folder of stand-ins: an unattended run against the fake
// update service downloads two signed packages, ends the client and its companions, runs both
// installers in order, applies both database scripts and swaps files and database in, showing its
// done page; a tampered package, and every other failure of the run, ends it with 10 and leaves the
// install as it was.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/process.h"
#include "platform/win/process_window.h"
#include "platform/win/sync.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "tests/platform/crypt/testutil/ed25519_signer.h"
#include "tests/platform/gtk/testutil/xvfb.h"
#include "updater/app/process.h"
#include "updater/handler/update_handler.h"
#include "tests/updater/testutil/fake_update.h"

namespace fs = std::filesystem;

namespace {

using updatertest::Put;
using updatertest::Slurp;

// A process's exit code once it has ended (STILL_ACTIVE when it has not within ms).
int ExitCodeOf(DWORD pid, DWORD ms) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  DWORD code = STILL_ACTIVE;
  if (process != nullptr) {
    ::WaitForSingleObject(process, ms);
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
  }
  return static_cast<int>(code);
}

class VekUpdateRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    ASSERT_TRUE(updatertest::SetUpdaterKey(site_.PublicKey()));
    updatertest::InstallDatabase(app_.path(), VEK_STAGED_DB, 120);
    Put(app_ / "data/words.txt", "words 120");
    for (const std::string& name : {client_, evalHost_, tlm_}) {
      fs::copy_file(VEK_TEST_BIN_DIR "/dummycompanion", app_ / name);
      ASSERT_NE(win::StartProcess(app_ / name, {}, app_.path()), 0u) << name;
    }
    for (const std::string& name : {client_, evalHost_, tlm_}) ASSERT_TRUE(Until([&] { return Running(name); })) << name;
  }
  void TearDown() override {
    for (const std::string& name : {client_, evalHost_, tlm_}) {
      for (DWORD pid = vekupdate::FindProcessByName(name + ".exe"); pid != 0; pid = vekupdate::FindProcessByName(name + ".exe")) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        win::WaitForProcessExit(pid, 5000);
      }
    }
    if (updater_ != 0) {
      ::kill(static_cast<pid_t>(updater_), SIGKILL);
      win::WaitForProcessExit(updater_, 5000);
    }
  }
  template <typename Pred>
  static bool Until(Pred pred, int ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  static bool Running(const std::string& name) { return vekupdate::FindProcessByName(name + ".exe") != 0; }
  std::string UpdateVersion() { return UpdateVersionOf(app_.path()); }
  static std::string UpdateVersionOf(const std::string& app) {
    return updatertest::DbValue(app + "/localdata/VEK.db", "SELECT Value FROM Config WHERE Entry='Update_Version'");
  }
  // The program, unattended, as the RunOnce command starts it (on another install folder when
  // given, ended by SIGKILL at a step when given).
  void StartUpdater(const std::string& app = {}, const std::string& killAt = {}) {
    const std::string folder = app.empty() ? app_.path() : app;
    testutil::ScopedEnv companions("VEKUPDATE_COMPANIONS", evalHost_ + ".exe," + tlm_ + ".exe");
    testutil::ScopedEnv kill("VEKUPDATE_KILL_AT", killAt);
    updater_ = win::StartProcess(VEK_TEST_BIN_DIR "/vekupdate_harness",
                                 {"--AutoRun=1", "--AppName=" + client_ + ".exe", "--AppDirectory=" + folder + "/",
                                  "--RequestURL=" + site_.BaseUrl()},
                                 folder);
    ASSERT_NE(updater_, 0u);
  }
  // Waits for the done page of the running updater and closes it.
  void CloseDonePage() {
    HWND window = nullptr;
    ASSERT_TRUE(Until([&] { return (window = win::FindProcessWindow(updater_)) != nullptr && ::IsWindowVisible(window); }));
    ::PostMessage(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(), 0);
  }
  // The lines of the run's error logs.
  static std::string ErrorLog(const std::string& app) {
    std::string text;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(app + "/Temp/update/log", ec)) {
      if (e.path().filename().string().rfind("ERROR.", 0) == 0) text += Slurp(e.path().string());
    }
    return text;
  }
  // A program of that name run by another user: a companion this updater cannot end. Root only
  // (0 elsewhere); the test ends it.
  static DWORD StartForeignCompanion(const std::string& folder, const std::string& name) {
    if (::geteuid() != 0) return 0;
    const std::string path = folder + "/" + name;
    std::error_code ec;
    fs::copy_file(fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep", path, ec);
    if (ec || ::chmod(folder.c_str(), 0755) != 0 || ::chmod(path.c_str(), 0755) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
        ::execl(path.c_str(), path.c_str(), "90", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid > 0 ? static_cast<DWORD>(pid) : 0;
  }
  int ExitCode() {
    const int code = ExitCodeOf(updater_, 60000);
    updater_ = 0;
    return code;
  }

  testutil::ScratchDir app_{"/tmp/vek-upd-road-XXXXXX"};
  testutil::ScratchDir hklm_{"/tmp/vek-upd-road-hklm-XXXXXX"};
  testutil::ScratchDir user_{"/tmp/vek-upd-road-user-XXXXXX"};
  testutil::ScopedEnv hklmEnv_{"VEK_HKLM_DIR", hklm_.path()};
  testutil::ScopedEnv userEnv_{"XDG_DATA_HOME", user_.path()};
  testutil::ScopedEnv configEnv_{"XDG_CONFIG_HOME", user_.path()};
  testutil::ScopedEnv records_{"DUMMY_RECORD_DIR", user_.path()};
  const std::string stem_ = std::to_string(::getpid());
  const std::string client_ = "VekRoad" + stem_, evalHost_ = "EvalHostRoad" + stem_, tlm_ = "TLMRoad" + stem_;
  updatertest::FakeUpdateSite site_;
  DWORD updater_ = 0;
};

TEST_F(VekUpdateRoadTest, UnattendedRunEndsTheClientAndInstallsBothVersions) {
  const std::string v121 = site_.Serve(121, {{"data/words.txt", "words 121"}, {"data/121.txt", "only in 121"},
                                        {"SQL/VEK.db.sql", "CREATE TABLE Added121 (Id INTEGER);"}});
  const std::string v125 = site_.Serve(125, {{"data/words.txt", "words 125"},
                                        {"SQL/VEK.db.sql", "CREATE TABLE Added125 (Id INTEGER);"}});
  site_.Reply(125, {site_.Entry(121, v121), site_.Entry(125, v125)});
  StartUpdater();
  ASSERT_TRUE(Until([&] { return UpdateVersion() == "125"; }, 90000)) << UpdateVersion();
  EXPECT_FALSE(Running(client_));
  EXPECT_FALSE(Running(evalHost_));
  EXPECT_FALSE(Running(tlm_));
  EXPECT_EQ(Slurp(app_ / "data/words.txt"), "words 125");
  EXPECT_EQ(Slurp(app_ / "data/121.txt"), "only in 121") << "both installers ran, in order";
  const std::string db = app_ / "localdata/VEK.db";
  EXPECT_EQ(updatertest::DbValue(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('Added121','Added125')"), "2");
  EXPECT_EQ(updatertest::DbValue(db, "PRAGMA integrity_check"), "ok");
  // The done page shows; the window is closed by the system (input from another process reaches
  // it only as a close): the run ends, and with no code chosen the client is left alone.
  CloseDonePage();
  EXPECT_FALSE(fs::exists(app_ / "Temp/update/install.journal"));
}

TEST_F(VekUpdateRoadTest, TamperedPackageEndsWithTenAndChangesNothing) {
  std::string package = site_.Serve(125, {{"data/words.txt", "words 125"}});
  std::string bytes = site_.Package(vekupdate::PackageStem(package));
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
  site_.Reply(125, {site_.Entry(125, site_.ServeBytes(bytes))});
  const auto before = updatertest::Tree(app_.path(), {"Temp"});
  StartUpdater();
  EXPECT_EQ(ExitCode(), 10);
  EXPECT_EQ(updatertest::Tree(app_.path(), {"Temp"}), before) << "files and database byte for byte";
}

// The arguments of unshare(1) that run a program with process ids and a /proc of its own (and a
// mount table of its own), as root or mapped to root in a user namespace; empty where neither
// can be made here.
std::vector<std::string> OwnPidsCommand() {
  const std::vector<std::vector<std::string>> tries = {
      {"--pid", "--fork", "--kill-child", "--mount-proc"},
      {"--user", "--map-root-user", "--pid", "--fork", "--kill-child", "--mount-proc"}};
  for (const std::vector<std::string>& flags : tries) {
    std::vector<std::string> probe = flags;
    for (const char* arg : {"/bin/sh", "-c", "mount -t tmpfs vekshm /dev/shm && [ $$ = 1 ]"})
      probe.push_back(arg);
    const DWORD pid = win::StartProcess("unshare", probe);
    if (pid != 0 && ExitCodeOf(pid, 20000) == 0) return flags;
  }
  return {};
}

// Inside its own process ids (the shell is their first process): a shared-memory folder of its
// own, the three companions of the install started and awaited, then the updater; its exit code
// and how each companion ended ("<name> <status>", 137 for a kill) are written to the out folder,
// and after a code 2 the count of the client's starts once the restarted one is up.
constexpr const char* kOwnPidsRun = R"sh(set -u
app=$1 out=$2
shift 2
mount -t tmpfs -o mode=1777 vekshm /dev/shm || exit 90
cd "$app" || exit 91
"$app/Vek" & vek=$!
"$app/EvalHost" & evalhost=$!
"$app/TLM" & tlm=$!
for name in Vek EvalHost TLM; do
  n=0
  until ls "$DUMMY_RECORD_DIR/$name".*.ready >/dev/null 2>&1; do
    n=$((n + 1))
    [ "$n" -gt 600 ] && exit 92
    sleep 0.05
  done
done
: > "$out/companions-ready"
"$@"
code=$?
echo "$code" > "$out/code.part" && mv "$out/code.part" "$out/code"
wait "$vek"; echo "Vek $?" >> "$out/ended"
wait "$evalhost"; echo "EvalHost $?" >> "$out/ended"
wait "$tlm"; echo "TLM $?" >> "$out/ended"
if [ "$code" = 2 ]; then
  n=0
  until [ "$(ls "$DUMMY_RECORD_DIR"/Vek.*.ready 2>/dev/null | wc -l)" -ge 2 ]; do
    n=$((n + 1))
    [ "$n" -gt 600 ] && break
    sleep 0.05
  done
  ls "$DUMMY_RECORD_DIR"/Vek.*.ready | wc -l > "$out/vek-starts"
fi
)sh";

bool HasProgram(const char* name) {
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (::access((std::string(folder) + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The staged program itself on a copy of the stage: run where it sees only its own processes (it
// ends every "Vek", "EvalHost" and "TLM" of the user it can see), it ends the client and both
// companions, installs the two versions in order with both scripts and swaps them in. On a
// desktop of its own (Xvfb), "马上体验" is clicked as a person clicks it, and the program ends with
// 2 and starts the client again; without one, the done page is closed by the system. It checks
// the packages under its installation's key, though $VEK_HKLM_DIR names a store with another.
TEST_F(VekUpdateRoadTest, StagedProgramInstallsInAProcessSpaceOfItsOwn) {
  const std::vector<std::string> ownPids = OwnPidsCommand();
  if (ownPids.empty()) {
    GTEST_SKIP() << "unshare(1) cannot give a run its own process ids and /proc here (needs root or user "
                    "namespaces): the staged updater, which ends every client and companion it can see, is not "
                    "run on a shared machine";
  }
  const std::string v121 = site_.Serve(121, {{"data/words.txt", "words 121"}, {"data/121.txt", "only in 121"},
                                        {"SQL/VEK.db.sql", "CREATE TABLE Added121 (Id INTEGER);"}});
  const std::string v125 = site_.Serve(125, {{"data/words.txt", "words 125"},
                                        {"SQL/VEK.db.sql", "CREATE TABLE Added125 (Id INTEGER);"}});
  site_.Reply(125, {site_.Entry(121, v121), site_.Entry(125, v125)});
  // The stage's updater and the libraries it loads (linked where the file system allows, they are
  // only read), with the dummy as the client and both companions.
  // The install folder with its machine store beside it, as an installation lies: the staged
  // program trusts the key of that store only. The store the environment names holds another key.
  testutil::ScratchDir stage("/tmp/vek-upd-stage-XXXXXX");
  struct Folder {
    std::string at;
    const std::string& path() const { return at; }
    std::string operator/(const std::string& rel) const { return at + "/" + rel; }
  } const app{stage / "app"};
  fs::create_directories(app.path());
  {
    updatertest::ScopedInstalledStore own(stage / "registry");
    ASSERT_TRUE(updatertest::SetUpdaterKey(site_.PublicKey(), win::HKEY_INSTALLED_MACHINE));
  }
  testutil::Ed25519Signer redirected;
  ASSERT_TRUE(updatertest::SetUpdaterKey(redirected.PublicKey()));
  for (const char* name : {"VekUpdate", "libplat_win.so", "libplat_dui.so", "libplat_crypt.so", "libplat_gtk.so",
                           "libplat_http.so"}) {
    const std::string from = std::string(VEK_STAGE_DIR) + "/" + name;
    if (!fs::exists(from)) continue;
    std::error_code ec;
    fs::create_hard_link(from, app / name, ec);
    if (ec) fs::copy_file(from, app / name);
  }
  ASSERT_TRUE(fs::exists(app / "VekUpdate"));
  for (const char* name : {"Vek", "EvalHost", "TLM"}) fs::copy_file(VEK_TEST_BIN_DIR "/dummycompanion", app / name);
  updatertest::InstallDatabase(app.path(), VEK_STAGED_DB, 120);
  Put(app / "data/words.txt", "words 120");
  testutil::ScratchDir out("/tmp/vek-upd-out-XXXXXX");
  testutil::ScratchDir records("/tmp/vek-upd-rec-XXXXXX");
  Put(out / "run.sh", kOwnPidsRun);
  // Windows of that run are published in a runtime folder of its own, where this test finds them.
  testutil::ScratchDir runtime("/tmp/vek-ns-XXXXXX");
  testutil::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
  testutil::ScopedEnv recordEnv("DUMMY_RECORD_DIR", records.path());
  testutil::ScopedEnv life("DUMMY_LIFETIME_MS", "90000");
  // The desktop: the server sets this process's display variables, put back at the end.
  std::optional<testutil::ScopedEnv> display, choice, backend, wayland, lsan;
  std::unique_ptr<testutil::Xvfb> desktop;
  if (HasProgram("Xvfb") && HasProgram("xdotool")) {
    for (auto [guard, name] : {std::pair{&display, "DISPLAY"}, std::pair{&choice, "VEK_DISPLAY"},
                               std::pair{&backend, "GDK_BACKEND"}, std::pair{&wayland, "WAYLAND_DISPLAY"}}) {
      const char* now = std::getenv(name);
      guard->emplace(name, now != nullptr ? now : "");
    }
    desktop = std::make_unique<testutil::Xvfb>("1920x1080x24");  // the screen the window layer centres on
    if (desktop->Display().empty()) desktop.reset();
  }
  if (desktop) {
    lsan.emplace("LSAN_OPTIONS", "suppressions=" VEK_SOURCE_DIR "/platform/gtk/lsan.supp");
  } else {
    choice.reset();
    choice.emplace("VEK_DISPLAY", "headless");
    std::fprintf(stderr, "no desktop (Xvfb, xdotool): the done page is closed by the system, no click\n");
  }
  std::vector<std::string> args = ownPids;
  for (const std::string& arg : {std::string("/bin/sh"), out / "run.sh", app.path(), out.path(), app / "VekUpdate",
                                 std::string("--AutoRun=1"), std::string("--AppName=Vek.exe"),
                                 "--AppDirectory=" + app.path() + "/", "--RequestURL=" + site_.BaseUrl()})
    args.push_back(arg);
  const DWORD run = win::StartProcess("unshare", args, out.path());
  ASSERT_NE(run, 0u);
  // However the test ends, the run ends with it (its first process, and so all of it, with unshare);
  // by a handle, which never reaches a later process of the same id.
  struct EndRun {
    HANDLE process;
    ~EndRun() {
      if (process == nullptr) return;
      if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0 && ::TerminateProcess(process, 1))
        ::WaitForSingleObject(process, 10000);
      ::CloseHandle(process);
    }
  } endRun{::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, run)};
  HWND window = nullptr;
  const bool shown = Until([&] { return (window = ::FindWindow(nullptr, "VEK更新器")) != nullptr && ::IsWindowVisible(window) &&
                                        UpdateVersionOf(app.path()) == "125"; },
                           90000);
  if (!shown) {
    FAIL() << "no done page; companions ready: " << fs::exists(out / "companions-ready")
           << ", Update_Version " << UpdateVersionOf(app.path());
  }
  if (desktop) {
    // "马上体验" (118 x 37 at 258,321 of the done page) clicked on the desktop as a person clicks it:
    // again while the run goes on, as the done page follows the installing one (where nothing
    // there takes a click) only a moment after the swap.
    bool clicked = false;
    for (int i = 0; i < 40 && !fs::exists(out / "code"); ++i) {
      const DWORD click = win::StartProcess("timeout", {"10", "xdotool", "search", "--onlyvisible", "--name", "VEK更新器",
                                                        "mousemove", "--window", "%1", "317", "339", "click", "1"});
      clicked = clicked || (click != 0 && ExitCodeOf(click, 15000) == 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(clicked) << "the done page is on the desktop";
    EXPECT_TRUE(win::WaitForProcessExit(run, 60000));
    EXPECT_EQ(Slurp(out / "code"), "2\n") << "updated and run";
    EXPECT_EQ(Slurp(out / "vek-starts"), "2\n") << "the client was started again";
  } else {
    // The done page: closed by the system, the run ends with no code chosen.
    ::PostMessage(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(win::WaitForProcessExit(run, 60000));
    EXPECT_EQ(Slurp(out / "code"), "0\n");
  }
  EXPECT_EQ(Slurp(out / "ended"), "Vek 137\nEvalHost 137\nTLM 137\n") << "the client and both companions were ended";
  EXPECT_EQ(Slurp(app / "data/words.txt"), "words 125");
  EXPECT_EQ(Slurp(app / "data/121.txt"), "only in 121") << "both installers ran, in order";
  const std::string db = app / "localdata/VEK.db";
  EXPECT_EQ(updatertest::DbValue(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('Added121','Added125')"), "2");
  EXPECT_EQ(updatertest::DbValue(db, "PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(fs::exists(app / "Temp/update/install.journal"));
}

// Every failure of an unattended run ends it with 10, the failure's own code in its error log, and
// the install's files and database byte for byte as before.
TEST_F(VekUpdateRoadTest, EveryFailureEndsWithTenAndLeavesTheInstallAsItWas) {
  testutil::Ed25519Signer foreign;
  const std::string good = site_.Serve(125, {{"data/words.txt", "words 125"}, {"data/more.txt", "more 125"}});
  std::unique_ptr<updatertest::ScopedUnreplaceable> readOnly;
  DWORD foreignPid = 0;
  testutil::ScratchDir foreignDir("/tmp/vek-upd-foreign-XXXXXX");
  auto nothing = [](const std::string&) { return true; };
  struct Case {
    const char* what;
    std::function<std::string()> link;                // the package of entry 125
    std::function<bool(const std::string&)> before;   // on the install; false: not to be made here
    const char* logged;
    int offered = 125;                                // the entry's and the reply's latest version
  } cases[] = {
      {"package offered above what it states", [&] { return good; }, nothing, "安装失败[errCode:-2]", 2147483647},
      {"wrong key", [&] { return site_.Serve(125, {{"data/words.txt", "words 125"}}, &foreign); }, nothing,
       "安装失败[errCode:-2]"},
      {"no key", [&] { return good; }, [](const std::string&) { return updatertest::SetUpdaterKey(""); },
       "安装失败[errCode:-2]"},
      {"non-hex stem",
       [&] { return site_.Host().AddFile("/cdn/package-125.zip", site_.Package(vekupdate::PackageStem(good))); },
       nothing, "下载失败[errCode:-1]"},
      {"installer exit 3",
       [&] { return site_.Serve(125, {{"data/words.txt", "words 125"}, {"@exit", "3"}}); }, nothing,
       "安装失败[errCode:-2]"},
      {"hanging companion", [&] { return good; },
       [&](const std::string&) {
         foreignPid = StartForeignCompanion(foreignDir.path(), evalHost_);
         return foreignPid != 0 && Until([&] {
                  const auto pids = win::FindProcessesByName(evalHost_ + ".exe", true);
                  return std::find(pids.begin(), pids.end(), foreignPid) != pids.end();
                }, 10000);
       },
       "安装失败[errCode:-3]"},
      {"read-only file", [&] { return good; },
       [&](const std::string& app) {
         readOnly = std::make_unique<updatertest::ScopedUnreplaceable>(app + "/data/words.txt");
         return readOnly->made();
       },
       "安装失败[errCode:-3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(updatertest::SetUpdaterKey(site_.PublicKey()));
    testutil::ScratchDir app("/tmp/vek-upd-fail-XXXXXX");
    updatertest::InstallDatabase(app.path(), VEK_STAGED_DB, 120);
    Put(app / "data/words.txt", "words 120");
    site_.Reply(c.offered, {site_.Entry(c.offered, c.link())});
    const auto before = updatertest::Tree(app.path(), {"Temp"});
    if (!c.before(app.path())) {
      // Root writes a read-only file, and only root can run a program as another user.
      std::fprintf(stderr, "%s: cannot be made on this machine as this user; not checked\n", c.what);
    } else {
      StartUpdater(app.path());
      EXPECT_EQ(ExitCode(), 10);
      EXPECT_NE(ErrorLog(app.path()).find(c.logged), std::string::npos) << ErrorLog(app.path());
    }
    readOnly.reset();
    if (foreignPid != 0) {
      // Still the sleeping copy (never a later process of that id): ended and reaped.
      std::error_code ec;
      if (fs::read_symlink("/proc/" + std::to_string(foreignPid) + "/exe", ec) == fs::path(foreignDir / evalHost_))
        ::kill(static_cast<pid_t>(foreignPid), SIGKILL);
      for (int i = 0; i < 100 && ::waitpid(static_cast<pid_t>(foreignPid), nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      foreignPid = 0;
    }
    EXPECT_EQ(updatertest::Tree(app.path(), {"Temp"}), before) << "files and database byte for byte";
  }
}

// A kill at any step of the run leaves an install the launcher makes runnable: one version's files
// and the database of that version, no journal or temp left, the client started; a second run
// then completes the update.
TEST_F(VekUpdateRoadTest, KillAtAnyStepLeavesARunnableInstallAndARerunCompletes) {
  const std::string link = site_.Serve(125, {{"data/words.txt", "words 125"}, {"data/more.txt", "more 125"},
                                        {"SQL/VEK.db.sql", "CREATE TABLE Added125 (Id INTEGER);"}});
  site_.Reply(125, {site_.Entry(125, link)});
  const char* steps[] = {"download:0", "kill:0", "installer:0", "temp:1", "temp:2", "journal:0", "rename:1", "rename:2",
                         "rename:3"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    testutil::ScratchDir app("/tmp/vek-upd-kill-XXXXXX");
    testutil::ScratchDir records("/tmp/vek-upd-kill-rec-XXXXXX");
    updatertest::InstallDatabase(app.path(), VEK_STAGED_DB, 120);
    Put(app / "data/words.txt", "words 120");
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/VEKGuide", app / "VEKGuide");
    fs::copy_file(VEK_TEST_BIN_DIR "/dummycompanion", app / "Vek");
    StartUpdater(app.path(), step);
    ExitCode();
    {
      testutil::ScopedEnv record("DUMMY_RECORD_DIR", records.path());
      testutil::ScopedEnv life("DUMMY_LIFETIME_MS", "3000");
      const DWORD guide = win::StartProcess(app / "VEKGuide", {}, app.path());
      ASSERT_NE(guide, 0u);
      ASSERT_TRUE(win::WaitForProcessExit(guide, 20000));
    }
    const std::string db = app / "localdata/VEK.db";
    const std::string version =
        updatertest::DbValue(db, "SELECT Value FROM Config WHERE Entry='Update_Version'");
    EXPECT_EQ(updatertest::DbValue(db, "PRAGMA integrity_check"), "ok");
    if (version == "125") {
      EXPECT_EQ(Slurp(app / "data/words.txt"), "words 125");
      EXPECT_EQ(Slurp(app / "data/more.txt"), "more 125");
    } else {
      EXPECT_EQ(version, "120");
      EXPECT_EQ(Slurp(app / "data/words.txt"), "words 120");
      EXPECT_FALSE(fs::exists(app / "data/more.txt"));
    }
    EXPECT_FALSE(fs::exists(app / "Temp/update/install.journal"));
    for (const auto& e : fs::recursive_directory_iterator(app.path())) {
      EXPECT_NE(e.path().extension(), ".vekupd") << e.path();
    }
    bool started = false;
    for (int i = 0; i < 300 && !started; ++i) {
      for (const auto& e : fs::directory_iterator(records.path())) started = started || e.path().extension() == ".ready";
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(started) << "the stand-in client starts";
    StartUpdater(app.path());
    if (version == "125") {
      EXPECT_EQ(ExitCode(), 1) << "rolled forward: nothing newer is left to install";
    } else {
      ASSERT_TRUE(Until([&] { return updatertest::DbValue(db, "SELECT Value FROM Config WHERE Entry='Update_Version'") == "125"; },
                        60000));
      CloseDonePage();
    }
    EXPECT_EQ(Slurp(app / "data/words.txt"), "words 125");
    EXPECT_EQ(Slurp(app / "data/more.txt"), "more 125");
  }
}

}  // namespace
