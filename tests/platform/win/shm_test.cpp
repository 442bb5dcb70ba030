/*
 * Checks that a named file mapping made in one process is the same block of memory in another.
 * Each case uses a private runtime folder and a unique block name, makes or opens the mapping
 * here, and starts a helper program that looks up the same name. The reader's exit code carries
 * the result: 0 when it read the block into the output file, 3 when no block of that name was
 * found. Together the cases follow a block from its creation to the point where no handle, view or
 * living process holds it.
 */
#include "platform/win/shm.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/win/process.h"
#include "tests/platform/win/testutil/winsys.h"

using namespace winsys_test;

// dir_ has to stay above runtime_, which reads its path while being built. On teardown the order
// is reversed: the variable is restored before the folder is removed.
class SharedMemory : public ::testing::Test {
 protected:
  ScratchDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path()};
  std::string name_ = UniqueName("Local\\VekUpdateState");

  int RunReader(const std::string& out) {
    DWORD pid = win::StartProcess(TestProg(), {"shm-read", name_, out});
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h || WaitForSingleObject(h, 10000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    CloseHandle(h);
    return static_cast<int>(code);
  }
};

TEST_F(SharedMemory, WrittenHereReadByAnotherProcess) {
  HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name_.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A length of 0 maps the block to its end, which is why index 65535 can be written below.
  char* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  const char text[] = "{\"update_pid\":1234,\"force_update\":0}";
  // sizeof text counts the terminating zero, so the block holds a complete C string.
  std::memcpy(view, text, sizeof text);
  view[65535] = 'z';  // the whole 64 KiB is usable
  std::string out = dir_ / "read.txt";
  EXPECT_EQ(RunReader(out), 0);
  EXPECT_EQ(ReadText(out), text);
  UnmapViewOfFile(view);
  CloseHandle(h);
  EXPECT_EQ(RunReader(out), 3);  // gone with the last holder
}

TEST_F(SharedMemory, WrittenByAnotherProcessReadHereAndStaleAfterItDies) {
  std::string ready = dir_ / "ready";
  DWORD pid = win::StartProcess(TestProg(), {"shm-write", name_, "state from the updater", ready, "60000"});
  ASSERT_NE(pid, 0u);
  // Without this wait the open below could run before the child has made the block.
  ASSERT_TRUE(WaitForFile(ready));
  HANDLE h = OpenFileMapping(FILE_MAP_READ, FALSE, name_.c_str());
  ASSERT_NE(h, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(view, "state from the updater");
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0), nullptr);  // opened for reading
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  UnmapViewOfFile(view);
  CloseHandle(h);

  // The writer dies without cleaning up: the block is found stale, not read as alive.
  ASSERT_TRUE(win::KillProcess(pid));
  ASSERT_TRUE(win::WaitForProcessExit(pid, 10000));
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, name_.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SharedMemory, SameNameTwiceSharesTheBlockAndViewsOutliveTheHandle) {
  HANDLE a = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name_.c_str());
  HANDLE b = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name_.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  char* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
  // The second create asked for 8192 bytes but got the existing block of 4096, so a view of 4096
  // bytes fits here and one of 8192 is refused below.
  char* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 4096));
  std::strcpy(va, "shared");
  EXPECT_STREQ(vb, "shared");
  EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 8192), nullptr);  // beyond the existing size
  EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 100, 0), nullptr);   // unaligned offset
  CloseHandle(a);
  CloseHandle(b);
  std::string out = dir_ / "read.txt";
  EXPECT_EQ(RunReader(out), 0);  // the views still hold the block
  EXPECT_EQ(ReadText(out), "shared");
  EXPECT_TRUE(UnmapViewOfFile(va));
  EXPECT_TRUE(UnmapViewOfFile(vb));
  EXPECT_FALSE(UnmapViewOfFile(vb));
  EXPECT_EQ(RunReader(out), 3);
}

TEST_F(SharedMemory, BlocksOfAnotherRuntimeFolderAreApartAndLeaveThisOneAlone) {
  HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name_.c_str());
  ASSERT_NE(h, nullptr);
  char* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  std::strcpy(view, "this folder's");
  std::string out = dir_ / "read.txt";
  {
    // A reader of another runtime folder is the first user of its own lock: it finds no block of
    // that name, and must not remove this one.
    ScratchDir other;
    // The child looks in this folder. At the closing brace the fixture's value comes back, so the
    // next reader finds the block again.
    ScopedEnv runtime("XDG_RUNTIME_DIR", other.path());
    EXPECT_EQ(RunReader(out), 3);
  }
  EXPECT_EQ(RunReader(out), 0);
  EXPECT_EQ(ReadText(out), "this folder's");
  UnmapViewOfFile(view);
  CloseHandle(h);
}
