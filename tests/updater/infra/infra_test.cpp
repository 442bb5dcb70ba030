// The updater's infrastructure: shared-memory names and limits, digests, base64, work folders,
// the UI task window, the request pool and the log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/core/simple_thread_pool.h"
#include "client/mainframe/update_launch.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "updater/infra/digests.h"
#include "updater/infra/logging.h"
#include "updater/infra/request_pool.h"
#include "updater/infra/shared_memory.h"
#include "updater/infra/ui_task_window.h"
#include "updater/infra/work_dirs.h"

namespace fs = std::filesystem;
using namespace vekupdate;

namespace {

using wintest::PumpUntil;

std::string Key(const char* stem) { return std::string(stem) + "_" + std::to_string(::getpid()); }

}  // namespace

TEST(UpdaterInfraTest, ObjectNamesMatchTheBlockTheClientReads) {
  struct Case {
    const char* prefix;
    const char* key;
    std::string name;
  } cases[] = {
      {"Global\\", "vek_update_info", ::SharedUpdateState::kBlockName},
      {"Global\\", "k", "Global\\##k##"},
      {"", "vek_update_info", "vek_update_info"},
  };
  for (const Case& c : cases) EXPECT_EQ(SharedMemory(c.prefix, 16).ObjectName(c.key), c.name) << c.prefix << c.key;
}

TEST(UpdaterInfraTest, WriteKeepsTheTextAndItsNulWithinTheCapacity) {
  SharedMemory memory("Global\\", 65536);
  SharedMemory reader("Global\\", 65536);
  const std::string key = Key("capacity");
  struct Case {
    std::size_t length;
    bool written;
  } cases[] = {{65535, true}, {65536, false}, {0, true}};
  std::string expected;
  for (const Case& c : cases) {
    const std::string text(c.length, c.length == 0 ? 'x' : static_cast<char>('a' + c.length % 26));
    EXPECT_EQ(memory.Write(key, text), c.written) << c.length;
    if (c.written) expected = text;
    EXPECT_EQ(reader.Read(key), expected) << "a refused text leaves the old one (" << c.length << ")";
  }
  EXPECT_EQ(reader.Read(Key("never_written")), "");
}

TEST(UpdaterInfraTest, DigestsAndBase64OfKnownTexts) {
  EXPECT_EQ(Md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  struct Case {
    const char* text;
    const char* base64;
  } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"\xff\xfe", "//4="}};
  for (const Case& c : cases) EXPECT_EQ(Base64Encode(c.text), c.base64) << c.text;
}

TEST(UpdaterInfraTest, FileDigestIsStreamedAndVerifiedExactly) {
  testutil::ScratchDir dir("/tmp/up1_md5_XXXXXX");
  // Over two read pieces and not a multiple of either, so the piece joins are covered.
  std::string bytes;
  for (int i = 0; i < 150 * 1024 + 7; ++i) bytes.push_back(static_cast<char>(i * 31 % 251));
  testutil::WriteText(dir / "package.exe", bytes);
  std::string digest;
  ASSERT_TRUE(FileMd5(dir / "package.exe", &digest));
  EXPECT_EQ(digest, Md5String(bytes));
  EXPECT_TRUE(VerifyFileMd5(digest, dir / "package.exe"));
  std::string upper = digest;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_FALSE(VerifyFileMd5(upper, dir / "package.exe")) << "the comparison is case-sensitive";
  EXPECT_FALSE(FileMd5(dir / "missing.exe", &digest));
  EXPECT_FALSE(VerifyFileMd5(digest, dir / "missing.exe"));
}

TEST(UpdaterInfraTest, WorkFoldersAreMadeOnDemandUnderTheApplicationFolder) {
  testutil::ScratchDir dir("/tmp/up1_dirs_XXXXXX");
  SetAppDir(dir.path());
  EXPECT_EQ(PacketDir(), dir / "Temp/update/packet");
  EXPECT_TRUE(fs::is_directory(dir / "Temp/update/packet")) << "Temp, Temp/update and packet are created";
  struct Case {
    std::string (*get)();
    const char* rel;
  } cases[] = {{TempDir, "Temp"},           {UpdateDir, "Temp/update"},    {LogDir, "Temp/update/log"},
               {StagingDir, "Temp/update/bin"}, {BackupDir, "Temp/update/backup"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.get(), dir / c.rel);
    EXPECT_TRUE(fs::is_directory(dir / c.rel)) << c.rel;
  }
  EXPECT_THROW(
      {
        try {
          JoinPath(dir.path(), "/etc");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "path::operator/(): expected a relative path!");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(JoinPath("a/", "b"), "a/b");
  // The client's form of the folder: a trailing backslash.
  SetAppDir(dir.path() + "\\");
  EXPECT_EQ(AppDir(), dir.path());
  EXPECT_EQ(LogDir(), dir / "Temp/update/log");
  EXPECT_FALSE(fs::exists(dir.path() + "\\Temp")) << "nothing made beside the folder";
  SetAppDir("");
}

TEST(UpdaterInfraTest, DeleteDirectoryTreeKeepsDotFoldersAndTheirParents) {
  testutil::ScratchDir dir("/tmp/up1_del_XXXXXX");
  fs::create_directories(dir / "tree/sub/deeper");
  fs::create_directories(dir / "tree/.keep");
  testutil::WriteText(dir / "tree/a.txt", "a");
  testutil::WriteText(dir / "tree/sub/b.txt", "b");
  testutil::WriteText(dir / "tree/sub/deeper/c.txt", "c");
  testutil::WriteText(dir / "tree/.keep/d.txt", "d");
  EXPECT_EQ(DeleteDirectoryTree(dir / "tree"), 1);
  EXPECT_FALSE(fs::exists(dir / "tree/a.txt"));
  EXPECT_FALSE(fs::exists(dir / "tree/sub")) << "an ordinary sub-folder goes whole";
  EXPECT_TRUE(fs::exists(dir / "tree/.keep/d.txt")) << "a dot folder is not entered";
  EXPECT_TRUE(fs::is_directory(dir / "tree")) << "so the folder itself stays";

  fs::create_directories(dir / "plain/x");
  EXPECT_EQ(DeleteDirectoryTree(dir / "plain"), 1);
  EXPECT_FALSE(fs::exists(dir / "plain"));
  EXPECT_EQ(DeleteDirectoryTree(dir / "missing"), 0);
}

TEST(UpdaterInfraTest, TaskForADestroyedWindowIsSkippedWhileTheOtherRunsInOrder) {
  UiTaskWindow window;
  window.Create();
  wintest::Handler plain;  // the default procedure
  HWND owner = wintest::MakeWindow(&plain, "owner");
  ASSERT_NE(owner, nullptr);
  auto alive = std::make_shared<int>(0);
  auto expired = std::make_shared<int>(0);
  std::vector<std::string> ran;
  std::vector<std::thread::id> threads;
  std::thread poster([&] {
    window.Post(owner, [&] { ran.push_back("destroyed owner"); });
    window.Post(std::weak_ptr<void>(alive), [&] {
      ran.push_back("live weak owner");
      threads.push_back(std::this_thread::get_id());
    });
    window.Post(std::weak_ptr<void>(expired), [&] { ran.push_back("expired weak owner"); });
    window.Post(HWND(nullptr), [&] {
      ran.push_back("no owner");
      threads.push_back(std::this_thread::get_id());
    });
  });
  poster.join();
  DestroyWindow(owner);
  expired.reset();
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 2; }));
  // A stray message after the queue ran dry runs nothing again.
  PostMessage(window.window(), window.taskMessage(), 0, 0);
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(ran, (std::vector<std::string>{"live weak owner", "no owner"}));
  for (std::thread::id id : threads) EXPECT_EQ(id, std::this_thread::get_id()) << "tasks run on the UI thread";
}

TEST(UpdaterInfraTest, RequestPoolRunsQueuedTasksBeforeItStopsAndRefusesLaterOnes) {
  std::atomic<int> ran{0};
  StartRequestPool(4);
  for (int i = 0; i < 20; ++i) EnqueueRequest([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++ran;
    });
  StopRequestPool();
  EXPECT_EQ(ran, 20) << "tasks still queued run before the threads end";
  try {
    EnqueueRequest([&] { ++ran; });
    ADD_FAILURE() << "enqueue after stop must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "enqueue on stopped ThreadPool");
  }
  SimpleThreadPool pool(1);
  EXPECT_EQ(pool.Enqueue([] { return 7; }).get(), 7);
  pool.Stop();
  EXPECT_THROW(pool.Enqueue([] { return 0; }), std::runtime_error);
  EXPECT_EQ(ran, 20);
}

TEST(UpdaterInfraTest, LogLinesCarrySourceAndLineAndReachTheLowerSeverityFiles) {
  testutil::ScratchDir dir("/tmp/up1_log_XXXXXX");
  InitLogging(dir / "log", "_uLOG_", 0);
  ULOG_INFO << "检查更新";
  const int warnLine = __LINE__ + 1;
  ULOG_WARNING << "[收到异常] errCode：7";
  const std::string info = LogFilePath(LogLevel::Info);
  const std::string warning = LogFilePath(LogLevel::Warning);
  EXPECT_EQ(LogFilePath(LogLevel::Error), "") << "no error line, no error file";
  ShutdownLogging();
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(fs::path(info).parent_path(), fs::path(dir / "log"));
  EXPECT_EQ(fs::path(info).filename().string().rfind("INFO.", 0), 0u);
  EXPECT_EQ(fs::path(info).extension(), "._uLOG_");
  const std::string infoText = testutil::ReadText(info);
  const std::string warnText = testutil::ReadText(warning);
  EXPECT_NE(infoText.find("检查更新"), std::string::npos);
  EXPECT_NE(infoText.find("[收到异常]"), std::string::npos) << "the INFO file holds every line";
  EXPECT_EQ(warnText.find("检查更新"), std::string::npos);
  EXPECT_NE(warnText.find("infra_test.cpp:" + std::to_string(warnLine) + "] [收到异常] errCode：7"), std::string::npos)
      << warnText;

  InitLogging(dir / "log2", "_uLOG_", 1);
  ULOG_INFO << "dropped";
  ULOG_ERROR << "kept";
  const std::string info2 = LogFilePath(LogLevel::Info);
  ShutdownLogging();
  EXPECT_EQ(testutil::ReadText(info2).find("dropped"), std::string::npos) << "below the minimum level";
  EXPECT_NE(testutil::ReadText(info2).find("kept"), std::string::npos);
}
