/*
 * Exercises the Win32-style calls for events, semaphores, mutexes, critical sections, threads and
 * waits on one or several handles. Many waits use a zero or short timeout, so the state of an
 * object is read from the result without blocking for long; a limit of 10 s is used where another
 * thread or process has to act. A successful wait can change its object, by clearing an auto-reset
 * event, taking a semaphore count or acquiring a mutex, so the order of calls within a case is
 * part of what is checked.
 */
#include "platform/win/sync.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/process.h"
#include "tests/platform/win/testutil/winsys.h"

using namespace winsys_test;

TEST(Events, ManualAndAutoReset) {
  struct Case {
    BOOL manual;
    // Expected result of the second wait after a single SetEvent. A manual-reset event stays
    // signalled and satisfies it too; an auto-reset event was consumed by the first wait, so the
    // second times out.
    DWORD secondWait;
  } cases[] = {{TRUE, WAIT_OBJECT_0}, {FALSE, WAIT_TIMEOUT}};
  for (const auto& c : cases) {
    HANDLE e = CreateEvent(nullptr, c.manual, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait) << "manual " << c.manual;
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));
  }
}

TEST(Events, SetFromAnotherThreadWakesTheWait) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::thread t([e] {
    // The delay lets the main thread usually be waiting already when the event is set. The case
    // holds in either order, because the event stays signalled until a wait takes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(e);
  });
  EXPECT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0);
  t.join();
  CloseHandle(e);
}

TEST(Semaphores, CountsUpToTheMaximum) {
  EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HANDLE s = CreateSemaphore(nullptr, 1, 3, nullptr);
  ASSERT_NE(s, nullptr);
  LONG prev = -1;
  // The count goes from 1 to the maximum of 3, and prev receives the count before the release. The
  // refused release that follows leaves it at 3, as the loop shows by taking three and then timing
  // out.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &prev));
  EXPECT_EQ(prev, 1);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &prev));  // would pass the maximum
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
  EXPECT_EQ(prev, 0);
  CloseHandle(s);
}

TEST(Waits, AnyGivesTheIndexAndAllTakesTogether) {
  HANDLE a = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {a, b};
  SetEvent(b);
  // Only b is set, so the result is its index, 1, added to WAIT_OBJECT_0. This wait also consumes
  // b, which is why the wait for both below times out although a is set.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // not taken by the failed wait-all
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Waits, BadHandlesFailAndValuesAreNeverReused) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  // The closed handle is in the set from the start, so the loop also checks that no new handle
  // takes its value. Each handle is closed before the next is made, which gives every round a
  // chance to reuse one.
  std::set<HANDLE> seen{e};
  for (int i = 0; i < 100; ++i) {
    HANDLE h = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(seen.insert(h).second);
    CloseHandle(h);
  }
}

TEST(Mutexes, RecursiveOwnershipByOneThread) {
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owned twice now
  std::atomic<DWORD> other{0};
  // Tries the mutex from a new thread, because the owning thread would simply get it again. The
  // result is WAIT_OBJECT_0 when the mutex was free; otherwise it is the error of a release by a
  // thread that does not own it, or 1 if that release were accepted.
  auto tryOther = [&] {
    std::thread t([&] {
      other = WaitForSingleObject(m, 0);
      if (other == WAIT_OBJECT_0) ReleaseMutex(m);
      else other = ReleaseMutex(m) ? 1 : GetLastError();
    });
    t.join();
  };
  tryOther();
  EXPECT_EQ(other.load(), ERROR_NOT_OWNER);
  EXPECT_TRUE(ReleaseMutex(m));
  tryOther();
  EXPECT_EQ(other.load(), ERROR_NOT_OWNER);  // still owned once
  EXPECT_TRUE(ReleaseMutex(m));
  tryOther();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(m));
  CloseHandle(m);
}

class NamedMutex : public ::testing::Test {
 protected:
  // Declared before runtime_, which reads its path, and so removed only after the variable has
  // been restored.
  ScratchDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path()};
  std::string name_ = UniqueName("Global\\VekSingleInstance");
};

TEST_F(NamedMutex, SecondCreateInTheProcessAlreadyExists) {
  HANDLE first = CreateMutex(nullptr, FALSE, name_.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutex(nullptr, FALSE, name_.c_str());
  ASSERT_NE(second, nullptr);
  // A create that finds the name in use still returns a valid handle, so only the last error tells
  // the two outcomes apart. It has to be read before another call can replace it.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(first);
  CloseHandle(second);
  HANDLE again = CreateMutex(nullptr, FALSE, name_.c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // every handle was closed
  CloseHandle(again);
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name_.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedMutex, AnotherProcessSeesItUntilTheHolderDies) {
  // This process holds the mutex: a child's create finds it.
  HANDLE mine = CreateMutex(nullptr, TRUE, name_.c_str());
  ASSERT_NE(mine, nullptr);
  DWORD pid = win::StartProcess(TestProg(), {"try-mutex", name_});
  ASSERT_NE(pid, 0u);
  HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, pid);
  ASSERT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
  // Starts at a value the check below does not accept, so an exit code that was never filled in
  // cannot pass for 1.
  DWORD code = 99;
  GetExitCodeProcess(child, &code);
  EXPECT_EQ(code, 1u);  // already exists
  CloseHandle(child);
  ReleaseMutex(mine);
  CloseHandle(mine);

  // A child holds it: this process finds it, and after the child is killed it is free again.
  std::string ready = dir_ / "ready";
  pid = win::StartProcess(TestProg(), {"hold-mutex", name_, ready, "60000"});
  ASSERT_NE(pid, 0u);
  // Keeps this process from creating the name before the child does.
  ASSERT_TRUE(WaitForFile(ready));
  HANDLE seen = CreateMutex(nullptr, FALSE, name_.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(seen, 50), WAIT_TIMEOUT);  // the child owns it
  // Has to be closed before the last create: a handle left open here would keep the name in
  // existence after the child's death, and that create would report ERROR_ALREADY_EXISTS.
  CloseHandle(seen);
  ASSERT_TRUE(win::KillProcess(pid));
  ASSERT_TRUE(win::WaitForProcessExit(pid, 10000));
  HANDLE after = CreateMutex(nullptr, TRUE, name_.c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(after);
}

TEST(Threads, HandleSignalledWithExitCode) {
  struct Arg {
    DWORD tid = 0;
  } arg;
  DWORD reportedId = 0;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        static_cast<Arg*>(p)->tid = GetCurrentThreadId();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 17;
      },
      &arg, 0, &reportedId);
  ASSERT_NE(t, nullptr);
  // The wait comes before the reads below, since a running thread has no exit code yet and may not
  // have stored its id.
  ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 17u);
  EXPECT_EQ(arg.tid, reportedId);
  EXPECT_NE(reportedId, GetCurrentThreadId());
  CloseHandle(t);
}

// Each thread made is a thread of its own, one after another: what a routine left in its
// thread-local state or its priority is not the next routine's.
TEST(Threads, EachStartsWithFreshThreadState) {
  // Each new thread starts with its own copy at 0. The routine records the value before setting it
  // to 7, so a thread used again for the next round would report 7.
  static thread_local int mark = 0;
  struct Seen {
    int mark = -1;
    // Outside the nice range of -20 to 19, so a routine that never stored its priority is noticed.
    int nice = -100;
  };
  const auto routine = [](void* p) -> DWORD {
    auto* seen = static_cast<Seen*>(p);
    seen->mark = mark;
    // Linux keeps a nice value for each thread, and PRIO_PROCESS with a thread id addresses that
    // thread alone.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    seen->nice = ::getpriority(PRIO_PROCESS, tid);
    mark = 7;
    ::setpriority(PRIO_PROCESS, tid, 15);  // lowering needs no privileges
    return 0;
  };
  const int processNice = ::getpriority(PRIO_PROCESS, 0);
  for (int i = 0; i < 4; ++i) {
    Seen seen;
    HANDLE t = CreateThread(nullptr, 0, routine, &seen, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_EQ(seen.mark, 0) << "thread " << i;
    EXPECT_EQ(seen.nice, processNice) << "thread " << i;
  }
}

TEST(Threads, PriorityLoweringIsSeenAndBadRequestsRefused) {
  // The thread below waits on this event, which keeps it running while its priority is changed,
  // until SetEvent lets it end.
  HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(
      nullptr, 0, [](void* p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 10000); }, stop, 0,
      nullptr);
  ASSERT_NE(t, nullptr);
  // A new thread starts at its creator's priority: normal, unless the whole run was started niced.
  if (::getpriority(PRIO_PROCESS, 0) == 0) EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
  // Lowering never needs privileges.
  ASSERT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
  ASSERT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_LOWEST);
  EXPECT_FALSE(SetThreadPriority(t, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(SetThreadPriority(ev, THREAD_PRIORITY_NORMAL));  // not a thread
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetEvent(stop);
  ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  // The handle is still open, but the thread behind it has finished, so there is no priority left
  // to set or read.
  EXPECT_FALSE(SetThreadPriority(t, THREAD_PRIORITY_LOWEST));  // ended
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_ERROR_RETURN);
  CloseHandle(ev);
  CloseHandle(t);
  CloseHandle(stop);
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursion on the owner thread
  BOOL other = TRUE;
  // Needs a second thread, since a try on the owner would succeed by recursion. Joining at once
  // makes the result ready to read.
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  // Two leaves match the enter and the successful try above; after one alone the section would
  // still be held and the next thread's try would fail.
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    other = TryEnterCriticalSection(&cs);
    if (other) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}
