// The update sequence against the fake service and file host, with signed fake installers: the
// check, the download (valid packages kept, wrong ones fetched again, names not digests
// refused) and the installation (progress, scripts, the swap) with each failure leaving the
// install as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "tests/platform/crypt/testutil/ed25519_signer.h"
#include "platform/win/registry.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fakeinstaller/pack.h"
#include "tools/fakeservice/codec.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"
#include "updater/db/local_db.h"
#include "updater/handler/update_handler.h"
#include "updater/infra/request_pool.h"
#include "updater/infra/ui_task_window.h"
#include "updater/infra/work_dirs.h"
#include "updater/query/update_request.h"
#include "tests/updater/testutil/fake_update.h"
#include "tests/updater/testutil/files.h"
#include "tests/updater/testutil/updater_key.h"

namespace fs = std::filesystem;
using namespace vekupdate;

namespace {

using updatertest::Put;
using updatertest::Slurp;

// The install's files but its work folder and the database, with their bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  return updatertest::Tree(root, {"Temp", "localdata"});
}

using updatertest::DbValue;

void SetKey(const std::string& value) { ASSERT_TRUE(updatertest::SetUpdaterKey(value)); }

// What the handler's callbacks reported. The callbacks write under mu and Ended() reads under it,
// so they need not run on the test's thread. done and failed are counters, not flags, so a second
// ending that arrives before the checks shows up as 2.
struct Recorded {
  std::mutex mu;
  std::vector<int> progress;
  int done = 0;
  int failed = 0;
  int code = 0;
  std::string text;
  int Ended() {
    std::lock_guard<std::mutex> lock(mu);
    return done + failed;
  }
};

// Runs a real UpdateHandler against a local server that plays both the update service and the file
// host, on a scratch install at id 120. A test serves packages, scripts the reply that offers
// them, then calls Check, Download and Install in that order with one handler, which carries the
// state from step to step. The helpers pump messages until a callback has arrived.
class UpdateHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    UpdateQuerySettings settings = GetUpdateQuerySettings();
    settings.requestUrl = service_.BaseUrl();
    SetUpdateQuerySettings(settings);
    StartRequestPool(2);
    // First used here on the test's thread, the same thread that later pumps messages in Check,
    // Download and Install.
    UiTaskWindow::Instance();
    SetAppDir(app_.path());
    Put(app_ / "Vek", "vek 120");
    Put(app_ / "data/words.txt", "words 120");
    fs::create_directories(app_ / "localdata");
    fs::copy_file(VEK_STAGED_DB, app_ / "localdata/VEK.db");
    CppSQLite3DB db;
    db.open((app_ / "localdata/VEK.db").c_str());
    // The tests' ids are chosen around 120: an entry of 121 or more is newer, one of 118 is not.
    db.execDML("UPDATE Config SET Value='120' WHERE Entry='Update_Version'");
    // Gives the upgrade scripts a place to leave a mark. The table has no unique key, so a script
    // that ran twice would show as two rows.
    db.execDML("CREATE TABLE Notes (Id INTEGER)");
    db.close();
    SetKey(signer_.PublicKey());
    // Taken last, once the install is complete, because the tests compare against this picture
    // after an update or a failure.
    before_ = Tree(app_.path());
  }
  void TearDown() override {
    // The hook, the pool, the query settings and the app folder are process-wide; left as they
    // are, they would reach into the next test.
    UpdateHandler::stepHook = nullptr;
    StopRequestPool();
    SetUpdateQuerySettings(saved_);
    SetAppDir("");
  }

  // A signed package of a fake installer that unpacks these files and states the update id it
  // installs; served by the file host.
  std::string Serve(int updateId, const std::map<std::string, std::string>& files,
                    const testutil::Ed25519Signer& signer) {
    return ServeBytes(signer.SignUpdatePackage(fakeinstaller::Pack(VEK_TEST_BIN_DIR "/fakeinstaller", files),
                                               static_cast<std::uint32_t>(updateId)));
  }
  std::string Serve(int updateId, const std::map<std::string, std::string>& files) {
    return Serve(updateId, files, signer_);
  }
  // The link is named by the MD5 of the whole signed package, as the downloader checks what it
  // fetched against the name. The bytes are kept under the same digest so that a test can put
  // them, whole or cut, into the packet folder itself.
  std::string ServeBytes(const std::string& package) {
    const std::string digest = fake::Md5Hex(package);
    packages_[digest] = package;
    return host_.AddFile("/cdn/" + digest + ".zip", package);
  }

  // Builds one update entry without any escaping, so link must not contain a quote or a backslash.
  // The key "client_verions_name" is spelled as the handler reads it: LatestVersionName() returns
  // its value, "2.0.125" for version 125.
  std::string Entry(int version, const std::string& link, int force = 0) {
    return "{\"client_version\":" + std::to_string(version) + ",\"force\":" + std::to_string(force) +
           ",\"client_verions_name\":\"2.0." + std::to_string(version) + "\",\"text\":\"修复\",\"link\":\"" + link + "\"}";
  }
  // latest is given apart from the entries, so a reply can claim an id that none of its entries
  // has. An empty list still makes a valid "update":[].
  void Reply(int latest, const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
    service_.Script("client/mobile-update",
                    {fake::ServiceReply::Ok("{\"client_version\":" + std::to_string(latest) + ",\"update\":[" + list + "]}")});
  }

  bool Check(UpdateHandler& handler) {
    // -1 means no answer yet. On a timeout the function returns false, just like "no update", but
    // the EXPECT has then already failed the test.
    int result = -1;
    handler.CheckUpdate([&](bool available) { result = available ? 1 : 0; });
    EXPECT_TRUE(wintest::PumpUntil([&] { return result != -1; }, 20000));
    return result == 1;
  }
  void Download(UpdateHandler& handler, Recorded& r) {
    handler.StartDownload([&](int p) { std::lock_guard<std::mutex> l(r.mu); r.progress.push_back(p); },
                          [&] { std::lock_guard<std::mutex> l(r.mu); ++r.done; },
                          [&](int code) { std::lock_guard<std::mutex> l(r.mu); ++r.failed; r.code = code; });
    EXPECT_TRUE(wintest::PumpUntil([&] { return r.Ended() > 0; }, 30000));
  }
  void Install(UpdateHandler& handler, Recorded& r) {
    // The process id in the name keeps the installation from finding a running client, and the
    // empty companion list keeps it from looking for others on the machine.
    handler.SetAppName("VekNotRunning_" + std::to_string(::getpid()) + ".exe");
    handler.SetCompanionNames({});
    // Failures come back in two ways, as a code or as a text, and both count in failed. After a
    // failure by code text stays empty, and after one by text code stays 0.
    handler.StartInstall([&](int p) { std::lock_guard<std::mutex> l(r.mu); r.progress.push_back(p); },
                         [&] { std::lock_guard<std::mutex> l(r.mu); ++r.done; },
                         [&](int code) { std::lock_guard<std::mutex> l(r.mu); ++r.failed; r.code = code; },
                         [&](const std::string& text) { std::lock_guard<std::mutex> l(r.mu); ++r.failed; r.text = text; });
    EXPECT_TRUE(wintest::PumpUntil([&] { return r.Ended() > 0; }, 60000));
  }

  testutil::ScratchDir app_{"/tmp/vek-update-app-XXXXXX"};
  testutil::ScratchDir hklm_{"/tmp/vek-update-hklm-XXXXXX"};
  testutil::ScopedEnv hklmEnv_{"VEK_HKLM_DIR", hklm_.path()};
  // The installation's own store is the same scratch folder.
  updatertest::ScopedInstalledStore installed_{hklm_.path()};
  // Copied while the fixture is constructed, before SetUp changes the request address, so TearDown
  // can put the earlier settings back.
  UpdateQuerySettings saved_ = GetUpdateQuerySettings();
  fake::HttpServer server_;
  fake::SignedService service_{server_};
  // The service and the file host both register on server_, which therefore has to be declared
  // before them and outlive them.
  fake::FileHost host_{server_};
  testutil::Ed25519Signer signer_;
  std::map<std::string, std::string> packages_;
  std::map<std::string, std::string> before_;
};

}  // namespace

// Whoever starts the updater may set its environment: a store that $VEK_HKLM_DIR names, holding
// another key, is never where the updater's key comes from.
TEST(UpdaterKeyTest, TheKeyComesOnlyFromTheInstallationsOwnStore) {
  testutil::ScratchDir installed("/tmp/vek-update-own-XXXXXX");
  testutil::ScratchDir redirected("/tmp/vek-update-redir-XXXXXX");
  testutil::ScopedEnv env("VEK_HKLM_DIR", redirected.path());
  updatertest::ScopedInstalledStore own(installed.path());
  testutil::Ed25519Signer ours, theirs;
  // Without a hive named, the key goes to the store that VEK_HKLM_DIR points to. The empty result
  // that follows proves that the updater does not read it there.
  ASSERT_TRUE(updatertest::SetUpdaterKey(theirs.PublicKey()));
  EXPECT_EQ(UpdaterPublicKey(), "") << "no key of the installation: none";
  // The blank in front and the newline behind are part of the test: the key has to come back
  // trimmed.
  ASSERT_TRUE(updatertest::SetUpdaterKey(" " + ours.PublicKey() + "\n", win::HKEY_INSTALLED_MACHINE));
  EXPECT_EQ(UpdaterPublicKey(), ours.PublicKey());
}

// The client runs the updater's "Temp" copy inside the installation; the store lies beside the
// installation folder either way.
TEST(UpdaterKeyTest, TheInstalledStoreIsFoundFromWhereTheProgramLies) {
  const struct {
    const char* program;
    const char* store;
  } cases[] = {
      {"/opt/suite/vek/Temp", "/opt/suite/registry"}, {"/opt/suite/vek/temp/", "/opt/suite/registry"},
      {"/opt/suite/vek", "/opt/suite/registry"},      {"/opt/suite/Temporary", "/opt/suite/registry"},
  };
  // A last folder named Temp, in either case and with or without a final slash, is dropped first;
  // then "registry" is taken beside what is left. So /opt/suite/vek/Temp becomes /opt/suite/vek
  // and gives /opt/suite/registry. "Temporary" is a different name and counts as the installation
  // folder itself.
  for (const auto& c : cases) EXPECT_EQ(UpdaterInstalledStore(c.program), c.store) << c.program;
}

TEST(UpdatePackageTest, PackagesAreNamedOnlyByTheirDigest) {
  const std::string d = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string link;
    std::string stem;
  } cases[] = {
      {"http://cdn/pkg/" + d + ".zip", d},
      {d, d},
      {"http://cdn/a.b/" + d, d},
      {"http://cdn/0123456789ABCDEF0123456789ABCDEF.zip", ""},
      {"http://cdn/" + d.substr(1) + ".zip", ""},
      {"http://cdn/..\\..\\" + d + ".zip", ""},
      {"http://cdn/" + d + "x.zip", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // A stem is exactly 32 lowercase hex digits, with or without ".zip": upper case, 31 digits, an
    // extra "x" and a path with backslashes all give an empty one. The dot in the folder "a.b" is
    // not taken for the start of an extension.
    EXPECT_EQ(PackageStem(c.link), c.stem) << c.link;
    EXPECT_EQ(PackagePath(c.link).empty(), c.stem.empty()) << c.link;
  }
  testutil::ScratchDir app("/tmp/vek-update-pkg-XXXXXX");
  SetAppDir(app.path());
  // The link's ".zip" is stored as ".exe", because the package is itself the installer that gets
  // run.
  EXPECT_EQ(PackagePath(d + ".zip"), PacketDir() + "/" + d + ".exe");
  SetAppDir("");
}

TEST(UpdatePackageTest, ListingSkipsDotFolders) {
  testutil::ScratchDir dir("/tmp/vek-update-list-XXXXXX");
  Put(dir / "a.txt", "a");
  Put(dir / "sub/b.txt", "b");
  Put(dir / ".hidden/c.txt", "c");
  Put(dir / "sub/.git/d.txt", "d");
  std::vector<std::string> list;
  // The second argument is put in front of each path found. Dot folders are skipped at any depth:
  // .hidden at the top and .git inside sub.
  ListFilesRecursive(dir.path(), ".", &list);
  EXPECT_EQ(list, (std::vector<std::string>{"./a.txt", "./sub/b.txt"}));
  list.clear();
  ListFilesRecursive(dir / "missing", ".", &list);
  EXPECT_TRUE(list.empty());
}

TEST_F(UpdateHandlerTest, DownloadKeepsValidPackagesAndFetchesWrongOnesAgain) {
  const std::string first = Serve(121, {{"Vek", "vek 121"}});
  const std::string second = Serve(125, {{"Vek", "vek 125"}});
  const std::string firstDigest = PackageStem(first), secondDigest = PackageStem(second);
  Put(PacketDir() + "/" + firstDigest + ".exe", packages_[firstDigest]);        // valid: kept
  Put(PacketDir() + "/" + secondDigest + ".exe", packages_[secondDigest].substr(0, 99));  // partial
  // 118 is below the installed 120 and must be left out: its link is no digest, so trying to fetch
  // it would fail the whole download.
  Reply(125, {Entry(118, "http://cdn/old.zip"), Entry(121, first, 1), Entry(125, second)});
  UpdateHandler handler;
  ASSERT_TRUE(Check(handler));
  EXPECT_EQ(handler.InstalledUpdateId(), 120);
  EXPECT_EQ(handler.LatestUpdateId(), 125);
  // The forced entry is 121 while the latest, 125, is not forced: one forced version on the way is
  // enough.
  EXPECT_TRUE(handler.IsForced());
  EXPECT_EQ(handler.LatestVersionName(), "2.0.125");
  Recorded r;
  Download(handler, r);
  EXPECT_EQ(r.done, 1);
  // A lower bound, since the package that is fetched may report any number of steps between 50 and
  // 100. With two packages each is worth half, so the kept one brings the progress to 50 without a
  // request.
  ASSERT_GE(r.progress.size(), 3u);
  EXPECT_EQ(r.progress[0], 0);
  EXPECT_EQ(r.progress[1], 50) << "the valid package's step at once";
  EXPECT_EQ(r.progress.back(), 100);
  EXPECT_EQ(host_.DownloadCount("/cdn/" + firstDigest + ".zip"), 0);
  EXPECT_EQ(host_.DownloadCount("/cdn/" + secondDigest + ".zip"), 1);
  EXPECT_EQ(Slurp(PacketDir() + "/" + secondDigest + ".exe"), packages_[secondDigest]);
}

TEST_F(UpdateHandlerTest, DownloadFailsOnAWrongDigestOrALinkThatIsNoDigest) {
  const std::string wrong = "0123456789abcdef0123456789abcdef";
  host_.AddFile("/cdn/" + wrong + ".zip", "not the digest's bytes");
  struct Case {
    std::string link;
    int code;
    int requests;
  } cases[] = {
      {host_.Url("/cdn/" + wrong + ".zip"), -1, 1},
      {host_.Url("/cdn/..%2F..%2Fevil.zip"), -1, 0},
      {host_.Url("/cdn/" + std::string(32, 'e') + ".zip"), 22, 1},  // not hosted: 404
  };
  for (const Case& c : cases) {
    Reply(125, {Entry(125, c.link)});
    UpdateHandler handler;
    ASSERT_TRUE(Check(handler));
    Recorded r;
    // The first link costs a request before its bytes turn out wrong; the second is refused by its
    // name, before anything is fetched. Both end with -1, while a file the host does not have
    // gives 22.
    Download(handler, r);
    EXPECT_EQ(r.failed, 1) << c.link;
    EXPECT_EQ(r.code, c.code) << c.link;
  }
  EXPECT_EQ(host_.DownloadCount("/cdn/" + wrong + ".zip"), 1);
  for (const auto& e : fs::directory_iterator(PacketDir())) {
    EXPECT_EQ(e.path().parent_path(), fs::path(PacketDir())) << "nothing outside the packet folder";
  }
}

TEST_F(UpdateHandlerTest, InstallRunsEveryVersionsInstallerAndScriptThenSwapsTheFiles) {
  const std::string first = Serve(121, {{"Vek", "vek 121"}, {"data/new.txt", "new in 121"},
                                   {"SQL/VEK.db.sql", "INSERT INTO Notes VALUES (121);"}});
  const std::string middle = Serve(123, {{"data/words.txt", "words 123"}});  // no script
  const std::string last = Serve(125, {{"Vek", "vek 125"}, {".hidden/skip.txt", "x"},
                                  {"SQL/VEK.db.sql", "INSERT INTO Notes VALUES (125);"}});
  Reply(125, {Entry(121, first), Entry(123, middle), Entry(125, last)});
  UpdateHandler handler;
  ASSERT_TRUE(Check(handler));
  Recorded d;
  Download(handler, d);
  ASSERT_EQ(d.done, 1);
  Recorded r;
  Install(handler, r);
  ASSERT_EQ(r.done, 1) << r.code << " " << r.text;
  // The installers share the range from 20 to 80: with three of them a step is 60 / 3 = 20, which
  // gives 20, 40 and 60 as they start. The first 20 in the list ends the preparation, and 80, 90
  // and 100 belong to the steps after the installers.
  EXPECT_EQ(r.progress, (std::vector<int>{0, 5, 8, 12, 20, 20, 40, 60, 80, 90, 100}));
  // The packages unpack over each other in ascending order, so the last one to carry a file wins:
  // Vek from 125, words.txt from 123, new.txt from 121. The SQL scripts are run but not copied
  // into the install.
  auto after = before_;
  after["Vek"] = "vek 125";
  after["data/words.txt"] = "words 123";
  after["data/new.txt"] = "new in 121";
  EXPECT_EQ(Tree(app_.path()), after) << "the dot folder is not installed, each script ran once";
  const std::string db = app_ / "localdata/VEK.db";
  EXPECT_EQ(DbValue(db, "SELECT Value FROM Config WHERE Entry='Update_Version'"), "125");
  EXPECT_EQ(DbValue(db, "SELECT Value FROM Config WHERE Entry='C_Version'"), "2.0.125");
  // 123 brings no script. If the one of 121 were still lying in the staging folder when 123 is
  // handled, it would run again and 121 would appear twice.
  EXPECT_EQ(DbValue(db, "SELECT group_concat(Id) FROM Notes"), "121,125");
  EXPECT_EQ(DbValue(db, "PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(fs::exists(PacketDir() + "/" + PackageStem(first) + ".exe")) << "packages removed";
  // Each installer ran into the staging folder, with it as working folder (its records stay in
  // the staging folder's dot folder, which is neither installed nor deleted).
  int runs = 0;
  for (const auto& e : fs::directory_iterator(StagingDir() + "/.fakeinstaller")) {
    ++runs;
    // The record lists the arguments one per line, then the working folder. "/Slient=1" is
    // compared letter by letter, so its spelling is part of the installer's command line.
    EXPECT_EQ(Slurp(e.path().string()), "/Dir=" + StagingDir() + "/\n/Slient=1\n/S\ncwd=" + StagingDir() + "\n");
  }
  EXPECT_EQ(runs, 3);
}

TEST_F(UpdateHandlerTest, ProgressOfSevenVersionsAndNoInstallerWhenNoEntryIsNewer) {
  std::vector<std::string> entries;
  for (int v = 121; v <= 127; ++v) entries.push_back(Entry(v, Serve(v, {{"v.txt", std::to_string(v)}})));
  Reply(127, entries);
  {
    UpdateHandler handler;
    ASSERT_TRUE(Check(handler));
    Recorded d, r;
    Download(handler, d);
    Install(handler, r);
    ASSERT_EQ(r.done, 1);
    // The step is a whole number, 60 / 7 = 8, so the installers start at 20, 28 and so on up to
    // 68, and the progress then jumps to 80.
    EXPECT_EQ(r.progress, (std::vector<int>{0, 5, 8, 12, 20, 20, 28, 36, 44, 52, 60, 68, 80, 90, 100}));
    EXPECT_EQ(Slurp(app_ / "v.txt"), "127");
  }
  // A newer id whose entries are all at or below the installed one: no installer, and with no
  // package verified the versions stay.
  Reply(130, {Entry(126, "http://cdn/none.zip")});
  UpdateHandler handler;
  // The check goes by the claimed latest id, 130 against 127, and so reports an update although no
  // entry is newer.
  ASSERT_TRUE(Check(handler));
  Recorded d, r;
  Download(handler, d);
  EXPECT_EQ(d.done, 1);
  // With nothing to fetch the download still ends as done, after the single report of 0.
  EXPECT_EQ(d.progress, (std::vector<int>{0}));
  Install(handler, r);
  ASSERT_EQ(r.done, 1);
  EXPECT_EQ(DbValue(app_ / "localdata/VEK.db", "SELECT Value FROM Config WHERE Entry='Update_Version'"), "127");
  EXPECT_EQ(DbValue(app_ / "localdata/VEK.db", "SELECT Value FROM Config WHERE Entry='C_Version'"), "2.0.127");
}

// The reply cannot raise the stored version past what a package's signed part states: a package
// of 125 offered as 2147483647, or one that states no version, is refused and nothing changes;
// offered as 125 under a claimed latest of 2147483647 it installs and 125 is stored, so the next
// check still asks as 125 and is offered what is newer.
TEST_F(UpdateHandlerTest, TheStoredVersionIsTheOneThePackageStatesUnderItsSignature) {
  const std::string db = app_ / "localdata/VEK.db";
  const std::string dbBefore = Slurp(db);
  const std::string package = Serve(125, {{"Vek", "vek 125"}});
  // Signed with the fixture's key like the others but without an update id, so a refusal can only
  // come from the missing version and not from the signature.
  const std::string unstated =
      ServeBytes(signer_.SignPackage(fakeinstaller::Pack(VEK_TEST_BIN_DIR "/fakeinstaller", {{"Vek", "vek 125"}})));
  struct Case {
    const char* what;
    int latest;
    int offered;
    std::string link;
  } refused[] = {
      {"offered above what it states", 2147483647, 2147483647, package},
      {"offered below what it states", 124, 124, package},
      {"states no version", 125, 125, unstated},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Reply(c.latest, {Entry(c.offered, c.link)});
    UpdateHandler handler;
    ASSERT_TRUE(Check(handler));
    Recorded d, r;
    Download(handler, d);
    // The download has to succeed here: it compares digests, and these match. What the package
    // states is checked during the installation, which fails with -2.
    ASSERT_EQ(d.done, 1);
    Install(handler, r);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.code, -2);
    EXPECT_EQ(Tree(app_.path()), before_);
    EXPECT_EQ(Slurp(db), dbBefore);
  }
  Reply(2147483647, {Entry(125, package)});
  UpdateHandler handler;
  ASSERT_TRUE(Check(handler));
  Recorded d, r;
  Download(handler, d);
  Install(handler, r);
  ASSERT_EQ(r.done, 1) << r.code << " " << r.text;
  EXPECT_EQ(Slurp(app_ / "Vek"), "vek 125");
  EXPECT_EQ(DbValue(db, "SELECT Value FROM Config WHERE Entry='Update_Version'"), "125");
  EXPECT_EQ(DbValue(db, "SELECT Value FROM Config WHERE Entry='C_Version'"), "2.0.125");
  // The handler was at 120 when it checked, so 125 shows that it took over the new id after
  // installing.
  EXPECT_EQ(handler.InstalledUpdateId(), 125);
}

TEST_F(UpdateHandlerTest, EveryFailureLeavesTheInstallAsItWas) {
  testutil::Ed25519Signer foreign;
  const std::string good = Serve(125, {{"Vek", "vek 125"}});
  // Shared by the read-only case, which sets it, and the loop, which reads it to decide whether
  // the case can run and whether the file has to be restored.
  bool readOnly = false;
  const std::string dbBefore = Slurp(app_ / "localdata/VEK.db");
  struct Case {
    const char* what;
    std::function<std::string()> link;  // the package of entry 125
    std::function<void()> before;       // after the download, before the install
    int code;
    const char* text;
  } cases[] = {
      {"tampered package", [&] { return good; },
       [&] {
         const std::string path = PackagePath(good);
         std::string bytes = Slurp(path);
         // One flipped bit, after the download has accepted the file by its digest, leaves it to
         // the installation to notice the change.
         bytes[bytes.size() / 2] ^= 1;
         Put(path, bytes);
       },
       -2, ""},
      {"foreign key", [&] { return Serve(125, {{"Vek", "vek 125 foreign"}}, foreign); }, [] {}, -2, ""},
      {"no key", [&] { return good; }, [] { SetKey(""); }, -2, ""},
      {"installer exit 3", [&] { return Serve(125, {{"Vek", "vek 125"}, {"@exit", "3"}}); }, [] {}, -2, ""},
      {"read-only file", [&] { return good; }, [&] { readOnly = updatertest::SetUnreplaceable(app_ / "Vek", true); }, -3,
       ""},
      {"target that cannot be made", [&] { return Serve(125, {{"data/words.txt", "words 125"}, {"Vek/inner", "x"}}); },
       [] {}, -3, ""},
      {"failing script", [&] { return Serve(125, {{"SQL/VEK.db.sql", "INSERT INTO Missing VALUES (1);"}}); }, [] {}, 0,
       "更新数据库失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew each round because the "no key" case clears it, which would make the cases after it
    // fail for the wrong reason.
    SetKey(signer_.PublicKey());
    Reply(125, {Entry(125, c.link())});
    UpdateHandler handler;
    ASSERT_TRUE(Check(handler));
    Recorded d, r;
    // The tampered file is still in the packet folder when a later case offers the same package;
    // its digest no longer fits, so it is fetched again and that case starts from good bytes.
    Download(handler, d);
    ASSERT_EQ(d.done, 1);
    c.before();
    // Where the system cannot make the file unreplaceable, the install would simply succeed, so
    // the case is left out with a note instead of failing.
    if (std::string(c.what) == "read-only file" && !readOnly) {
      updatertest::SetUnreplaceable(app_ / "Vek", false);
      std::fprintf(stderr, "no unwritable file can be made here: the read-only case is not checked\n");
      continue;
    }
    Install(handler, r);
    EXPECT_EQ(r.failed, 1);
    // -2 stands for a package or installer that failed before any file was swapped, -3 for a swap
    // that could not be finished. A failing script reports a text and leaves the code at 0.
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    // Made replaceable again before the next round, whose package may need to overwrite the same
    // file.
    if (readOnly) EXPECT_TRUE(updatertest::SetUnreplaceable(app_ / "Vek", false));
    readOnly = false;
    // In the case of "Vek/inner" the path needs a folder where the file Vek already is, while
    // words.txt in the same package can be replaced. Whichever came first, words.txt must be back
    // to its old text.
    EXPECT_EQ(Tree(app_.path()), before_);
    EXPECT_EQ(Slurp(app_ / "localdata/VEK.db"), dbBefore);
  }
}

TEST(UpdateRunOnceTest, RunOnceIsStoredReadAndClearedWithItsAutostartEntry) {
  testutil::ScratchDir home("/tmp/vek-update-home-XXXXXX");
  testutil::ScopedEnv data("XDG_DATA_HOME", home / "data");
  testutil::ScratchDir app("/tmp/vek-update-runonce-XXXXXX");
  SetAppDir(app.path());
  UpdateHandler::SetAutostartFolder(home / "autostart");
  EXPECT_FALSE(UpdateHandler::ReadRunOnce()) << "no key";
  {
    // A value without data does not count.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Stored with a size of 0, so the value exists but carries nothing, not even a terminator. Its
    // mere presence must not count as a pending run.
    RegSetValueEx(key, "VEK_UPDATE", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0);
    RegCloseKey(key);
  }
  EXPECT_FALSE(UpdateHandler::ReadRunOnce()) << "size 0";
  UpdateHandler handler;
  EXPECT_EQ(handler.SetRunOnce("--AutoRun=1 --AppDirectory=/opt/my \"vek\"/ --UpdateID=120"), 0);
  EXPECT_TRUE(UpdateHandler::ReadRunOnce());
  // The waiting copy keeps the file name of the running program, which here is the test binary
  // itself.
  const std::string copy = TempDir() + "/" + fs::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(fs::exists(copy)) << "the updater waits in the temporary folder";
  const std::string entry = Slurp(UpdateHandler::AutostartEntryPath());
  // The argument line is cut where the next "--" option starts and not at every blank, so /opt/my
  // "vek"/ stays one argument. Each argument is then quoted on its own, with the quotes inside it
  // escaped.
  EXPECT_NE(entry.find("Exec=\"" + copy + "\" \"--AutoRun=1\" \"--AppDirectory=/opt/my \\\"vek\\\"/\" \"--UpdateID=120\"\n"),
            std::string::npos)
      << entry;
  EXPECT_EQ(handler.SetRunOnce(std::string(2600, 'x')), static_cast<int>(ERROR_INVALID_PARAMETER)) << "too long";
  // Has to remove both halves, the stored value and the autostart entry: either one left behind
  // would outlive the run it was meant for.
  UpdateHandler::ClearRunOnce();
  EXPECT_FALSE(UpdateHandler::ReadRunOnce());
  EXPECT_FALSE(fs::exists(UpdateHandler::AutostartEntryPath()));
  // The folder is a static setting; the empty name takes it back from the scratch folder, which is
  // deleted when the test ends.
  UpdateHandler::SetAutostartFolder("");
  SetAppDir("");
}
