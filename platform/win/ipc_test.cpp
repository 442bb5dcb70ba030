// Windows of other processes: finding by title, WM_COPYDATA and user messages, title
// uniqueness, stale sockets, peer uid checks, malformed frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/file.h"
#include "platform/win/ipc_wire.h"
#include "platform/win/window.h"
#include "platform/win/window_testutil.h"

// Handed to posix_spawn, so a child inherits the runtime folder and the message name that the
// tests set with setenv.
extern char** environ;

using wintest::Handler;
using wintest::MakeWindow;

namespace {

namespace fs = std::filesystem;
namespace wire = win::detail::wire;

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Hash the copy-data test expects back from the child, combined with dwData, as proof that the
// bytes and the number both arrived intact.
std::uint32_t Fnv32(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// A child process with one published window.
class Child {
 public:
  explicit Child(const std::string& title, const std::string& peer = {}) {
    int fds[2];
    // Both pipe ends close on exec; only the copy that adddup2 places on descriptor 1 survives in
    // the child. If the pipe fails, pid_ and out_ stay -1 and the destructor has nothing to do.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::string prog = std::string(VEK_TEST_BIN_DIR) + "/ipc_testprog";
    std::vector<char*> argv = {prog.data(), const_cast<char*>(title.c_str())};
    if (!peer.empty()) argv.push_back(const_cast<char*>(peer.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its write end, or a child that dies without a word would never show
    // as end of output and Line would wait its full time.
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    Kill();
    if (out_ >= 0) close(out_);
  }
  // First line of output ("READY <pid> <msg>" or "REFUSED"), waiting at most 10 s.
  std::string Line() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      // Waiting in slices of 100 ms lets the loop test its own deadline when the child stays
      // silent.
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      // Reading one byte at a time leaves whatever follows the newline in the pipe for a later
      // call. At end of output the partial line is returned.
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line;
  }
  // Consumes the line it checks, so a test that needs the text itself calls Line instead.
  bool Ready() { return Line().rfind("READY", 0) == 0; }
  // SIGKILL gives the child no chance to remove its socket, which the stale-socket test depends
  // on. Resetting pid_ makes a second call, or the destructor after it, do nothing.
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  // Waits up to 10 s for the child to end by itself; its exit status or -1.
  int Wait() {
    for (int i = 0; i < 1000 && pid_ > 0; ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        // The child is reaped at this point and its id may be reused, so forgetting it keeps Kill
        // from signalling an unrelated process.
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Each test gets its own runtime folder, shared with the children it starts.
class CrossProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    if (old) old_ = old;
    char tmpl[] = "/tmp/vek-ipc-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    // The variable must be set before UserRuntimeFolder is asked and before any child starts, so
    // that both sides meet in the same folder.
    setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
    dir_ = win::UserRuntimeFolder();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // A variable that was unset before is removed again, since set but empty is a different state
    // for code that reads it.
    if (had_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of TearDown.
    fs::remove_all(base_, ec);
  }
  std::vector<std::string> Sockets() {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(dir_)) {
      // Counts only published sockets; the info files and the lock file in the same folder have
      // other extensions.
      if (e.path().extension() == ".sock") r.push_back(e.path().string());
    }
    return r;
  }
  std::string Unique(const std::string& base) { return base + "-" + std::to_string(getpid()); }

  std::string base_, dir_, old_;
  bool had_ = false;
};

// name becomes part of the test's name, where gtest accepts only letters, digits and underscores,
// so it is kept apart from the title.
struct TitleCase {
  const char* name;
  std::string title;
};

class FindByTitle : public CrossProcess, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(FindByTitle, FindsChildWindowAndGetsCopyDataResult) {
  const std::string title = Unique(GetParam().title);
  Child child(title);
  ASSERT_TRUE(child.Ready());
  HWND h = FindWindow(nullptr, title.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(GetWindowTextString(h), title);
  char cls[64];
  EXPECT_GT(GetClassName(h, cls, sizeof cls), 0);
  EXPECT_STREQ(cls, "VekIpcTestWindow");
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(child.pid()));
  EXPECT_EQ(FindWindow("VekIpcTestWindow", title.c_str()), h);  // same proxy for the same window
  EXPECT_EQ(FindWindow("SomeOtherClass", title.c_str()), nullptr);
  // Without a title the lookup goes by class alone and must still arrive at the same handle.
  EXPECT_EQ(FindWindow("VekIpcTestWindow", nullptr), h);

  const std::string json = R"({"cmd":"evaluate","text":"你好，世界","score":92.5})";
  COPYDATASTRUCT cds;
  cds.dwData = 0x1234;
  // The size is in bytes and leaves out the final zero, so the non-ASCII text counts with its full
  // encoded length.
  cds.cbData = static_cast<DWORD>(json.size());
  cds.lpData = const_cast<char*>(json.data());
  EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
            static_cast<LRESULT>(Fnv32(json) ^ 0x1234u));
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 40, 2), 42);
  DWORD_PTR r = 0;
  // Here the return value only says that the call succeeded; the window's answer, 1 + 2 = 3,
  // arrives through r.
  EXPECT_TRUE(SendMessageTimeout(h, WM_USER + 7, 1, 2, SMTO_NORMAL, 2000, &r));
  EXPECT_EQ(r, 3u);
}

// The 600-character title is longer than a Linux file name (255 bytes) or a socket address could
// hold, so it works only because sockets are named after a hash. The Chinese title covers
// multi-byte text.
INSTANTIATE_TEST_SUITE_P(
    Titles, FindByTitle,
    ::testing::Values(TitleCase{"Ascii", "VekEvalHostWindow"},
                      TitleCase{"Chinese", "中学生英语口语训练系统——语音评测服务主窗口（请勿关闭）"},
                      TitleCase{"Long", std::string(600, 'T')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrossProcess, PostsKeepOrderAndCloseEndsTheWindow) {
  const std::string title = Unique("VekPostTarget");
  Child child(title);
  ASSERT_TRUE(child.Ready());
  HWND h = FindWindow(nullptr, title.c_str());
  ASSERT_NE(h, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostMessage(h, WM_USER + 9, i, 0));
  // The expected 100 requires that the posts were all handled before this later send.
  EXPECT_EQ(SendMessage(h, WM_USER + 10, 0, 0), 100);
  // Only WM_COPYDATA, WM_CLOSE and user messages cross; others are refused, the peer lives on.
  SetLastError(0);
  EXPECT_EQ(SendMessage(h, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(h));

  ASSERT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));
  // The child has to end by itself with status 0. That also reaps it, so the checks below run
  // against a process that is really gone.
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
  EXPECT_TRUE(Sockets().empty());  // an orderly exit removes its socket
  // The old handle stays usable as a value: sending to the vanished window answers 0 and does not
  // hang.
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 1, 1), 0);
}

// The parent sends to the child, whose handler sends back to the parent's window: the parent
// must handle that while waiting for its own send.
TEST_F(CrossProcess, NestedSendsBetweenProcessesDoNotDeadlock) {
  const std::string mine = Unique("VekClientMain");
  const std::string theirs = Unique("VekEngineHost");
  Handler fn = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 20) return static_cast<LRESULT>(w) * 3;
    return DefWindowProc(h, m, w, l);
  };
  HWND own = MakeWindow(&fn, mine.c_str(), nullptr);
  // The child is given this title as its peer, so the window has to be reachable before the child
  // starts.
  ASSERT_TRUE(win::IsWindowPublished(own));
  Child child(theirs, mine);
  ASSERT_TRUE(child.Ready());
  HWND h = FindWindow(nullptr, theirs.c_str());
  ASSERT_NE(h, nullptr);
  DWORD_PTR r = 0;
  // The limit of 10 s turns a deadlock into a failed assertion, where a hanging test would say
  // nothing.
  ASSERT_TRUE(SendMessageTimeout(h, WM_USER + 8, 5, 0, SMTO_NORMAL, 10000, &r));
  // The handler above triples what it is sent, 5 * 3 = 15, and the child's reply is expected to be
  // one more.
  EXPECT_EQ(r, 16u);
  DestroyWindow(own);
}

TEST_F(CrossProcess, SecondWindowWithSameTitleIsRefused) {
  const std::string title = Unique("VekSingleTitle");
  Child first(title);
  ASSERT_TRUE(first.Ready());
  // Another process.
  Child second(title);
  EXPECT_EQ(second.Line(), "REFUSED");
  // This process: the window works locally but is not published.
  Handler fn;
  SetLastError(0);
  HWND local = MakeWindow(&fn, title.c_str(), nullptr);
  ASSERT_NE(local, nullptr);
  // Creation succeeds although the title is taken; the last error and IsWindowPublished are what
  // tell the caller. The error was cleared before the call so that an old value cannot pass for
  // it.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(win::IsWindowPublished(local));
  // Two windows of this process.
  const std::string other = Unique("VekLocalTitle");
  HWND a = MakeWindow(&fn, other.c_str(), nullptr);
  HWND b = MakeWindow(&fn, other.c_str(), nullptr);
  EXPECT_TRUE(win::IsWindowPublished(a));
  EXPECT_FALSE(win::IsWindowPublished(b));
  // Renaming a window republishes it under the new title.
  const std::string renamed = Unique("VekRenamed");
  // b lost the contest for its first title and was never published, so this also shows that a
  // refused window can be published later under a free title.
  ASSERT_TRUE(SetWindowText(b, renamed.c_str()));
  EXPECT_TRUE(win::IsWindowPublished(b));
  // A child asking for the new title is refused, which proves that the renaming is visible outside
  // this process.
  Child probe(renamed);
  EXPECT_EQ(probe.Line(), "REFUSED");
  DestroyWindow(a);
  DestroyWindow(b);
  DestroyWindow(local);
}

TEST_F(CrossProcess, ProcessesRacingForOneTitleLeaveExactlyOneReachableWindow) {
  const std::string title = Unique("VekRace");
  for (int round = 0; round < 3; ++round) {
    // The children are killed when this vector goes out of scope, so the winner leaves its socket
    // behind. From the second round on, the four processes race over a stale socket as well.
    std::vector<std::unique_ptr<Child>> children;
    // All four are started before any output is read, so that their attempts to publish overlap.
    for (int i = 0; i < 4; ++i) children.push_back(std::make_unique<Child>(title));
    int ready = 0;
    int refused = 0;
    pid_t winner = -1;
    for (auto& c : children) {
      const std::string line = c->Line();
      if (line.rfind("READY", 0) == 0) {
        ++ready;
        winner = c->pid();
      }
      refused += line == "REFUSED";
    }
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(refused, 3);
    HWND h = FindWindow(nullptr, title.c_str());
    ASSERT_NE(h, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // Counting one READY is not enough: the lookup must lead to the very process that reported it,
    // and that process must answer.
    EXPECT_EQ(pid, static_cast<DWORD>(winner));
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 1, 1), 2);
  }
}

TEST_F(CrossProcess, StaleSocketOfKilledProcessIsCleanedUp) {
  const std::string title = Unique("VekKilledHost");
  Child child(title);
  ASSERT_TRUE(child.Ready());
  ASSERT_NE(FindWindow(nullptr, title.c_str()), nullptr);
  child.Kill();
  ASSERT_EQ(Sockets().size(), 1u);  // left behind by the killed process
  // The lookup itself does the cleaning: it finds no listener, answers null and removes the
  // leftover files.
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
  EXPECT_TRUE(Sockets().empty());

  // A socket left behind also does not block a new window with the title.
  Child again(title);
  ASSERT_TRUE(again.Ready());
  // No lookup follows this kill, so publishing the window below has to deal with the stale socket
  // on its own.
  again.Kill();
  Handler fn;
  HWND h = MakeWindow(&fn, title.c_str(), nullptr);
  EXPECT_TRUE(win::IsWindowPublished(h));
  DestroyWindow(h);
}

TEST_F(CrossProcess, RegisteredMessagesAgreeAcrossProcesses) {
  // Gives each run within one process a new name, so a repeated test does not meet a value
  // registered earlier.
  static int round = 0;
  const std::string name = Unique("VekShared") + "-" + std::to_string(++round);
  // If values were handed out in order of registration, this extra name would shift the count here
  // and not in the child, and the comparison at the end would fail.
  const UINT a = RegisterWindowMessage(Unique("VekOtherName").c_str());  // registered first here only
  const UINT shared = RegisterWindowMessage(name.c_str());
  // Win32 reserves 0xC000 and above for registered message names.
  EXPECT_GE(a, 0xC000u);
  EXPECT_NE(a, shared);
  EXPECT_EQ(RegisterWindowMessage(Lower(name).c_str()), shared);
  setenv("VEK_TEST_MESSAGE_NAME", name.c_str(), 1);
  Child child(Unique("VekRegistered"));
  // The child received its copy of the environment when it was spawned, so the variable can go at
  // once and does not reach later children.
  unsetenv("VEK_TEST_MESSAGE_NAME");
  const std::string line = child.Line();
  ASSERT_EQ(line.rfind("READY", 0), 0u) << line;
  // The value is what follows the last space, so "READY 812 49200" yields "49200".
  EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(shared));
}

// Raw connections to a child's socket: the child must survive every bad frame.
TEST_F(CrossProcess, MalformedFramesAreDroppedWithoutHarm) {
  const std::string title = Unique("VekFrameTarget");
  Child child(title);
  ASSERT_TRUE(child.Ready());
  auto sockets = Sockets();
  ASSERT_EQ(sockets.size(), 1u);

  // Starts from an ordinary send request and lets the caller alter it, so each frame built this
  // way is wrong only in what its line changes. Payloads are announced in the header but not sent.
  auto header = [](auto change) {
    wire::Header h;
    h.type = wire::kSend;
    h.msg = WM_USER + 7;
    std::vector<unsigned char> b(wire::kHeaderSize);
    change(h);
    wire::Encode(h, b.data());
    return b;
  };
  std::vector<std::vector<unsigned char>> frames = {
      std::vector<unsigned char>(64, 0xAB),                                              // garbage
      std::vector<unsigned char>{1, 2, 3},                                               // truncated
      header([](wire::Header& h) { h.payloadLen = wire::kMaxPayload + 1; }),             // oversize
      header([](wire::Header& h) { h.type = 0x55; }),                                    // unknown type
      header([](wire::Header& h) { h.type = wire::kPing; h.payloadLen = 8; }),           // ping with data
      header([](wire::Header& h) { h.type = wire::kReply; }),                            // reply as request
      header([](wire::Header& h) { h.msg = WM_COPYDATA; h.payloadLen = 1000; }),         // short payload
      header([](wire::Header& h) { h.nonce = 12345; }),                                  // unknown window
  };
  // Each frame gets its own connection, so one bad frame cannot affect how the next is read.
  for (auto& frame : frames) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sockets[0].c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
    // Ending the write side shows the child at once that no more bytes follow; otherwise it would
    // wait for the rest of a truncated frame.
    shutdown(fd, SHUT_WR);
    unsigned char reply[wire::kHeaderSize];
    pollfd p{fd, POLLIN, 0};
    // The 7 s here outlast the 5 s of kIoTimeoutMs. A connection closed without a reply is
    // accepted too; only a complete reply is examined.
    if (poll(&p, 1, 7000) > 0 && recv(fd, reply, sizeof reply, MSG_WAITALL) == static_cast<ssize_t>(sizeof reply)) {
      wire::Header h;
      ASSERT_TRUE(wire::Decode(reply, &h));
      EXPECT_NE(h.status, static_cast<std::uint32_t>(wire::kOk));  // answered only as "no window"
    }
    close(fd);
  }
  HWND h = FindWindow(nullptr, title.c_str());
  ASSERT_NE(h, nullptr);
  // After all the bad frames a normal request must still be answered, 20 + 22 = 42.
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 20, 22), 42);
}

// A process of another user cannot talk to our windows even when it can reach the socket file.
TEST_F(CrossProcess, ConnectionFromAnotherUidIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  Handler fn;
  const std::string title = Unique("VekUidGuard");
  HWND h = MakeWindow(&fn, title.c_str(), nullptr);
  ASSERT_TRUE(win::IsWindowPublished(h));
  auto sockets = Sockets();
  ASSERT_EQ(sockets.size(), 1u);
  unsigned char ping[wire::kHeaderSize];
  wire::Header hp;
  hp.type = wire::kPing;
  wire::Encode(hp, ping);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sockets[0].c_str(), sizeof addr.sun_path - 1);

  // Exit codes: 0 connection closed unanswered, 2 could not connect, 3 answered, 4 setup failed.
  auto attempt = [&](bool asNobody) {
    // The uid is changed in a forked process so that the test itself stays root. It leaves through
    // _exit, which skips the exit handlers and buffered output inherited from the parent.
    pid_t pid = fork();
    if (pid == 0) {
      if (asNobody) {
        // Keep the right to open the private folder, change only the uid.
        if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
        // PR_SET_KEEPCAPS preserves only the permitted set across setuid while the effective set
        // is cleared, so the capabilities have to be raised again. Version 3 of the call takes two
        // data elements.
        __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        // These two capabilities bypass file permissions. The connection therefore gets as far as
        // the socket, and a refusal comes from the uid check and not from the folder's mode.
        const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective = data[0].permitted = bits;
        if (syscall(SYS_capset, &head, data) != 0) _exit(4);
      }
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
      // The server may close the connection before the ping is written, so a failed send counts as
      // cut off.
      if (send(fd, ping, sizeof ping, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof ping)) _exit(0);
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) _exit(0);
      unsigned char reply[wire::kHeaderSize];
      _exit(recv(fd, reply, sizeof reply, MSG_WAITALL) == static_cast<ssize_t>(sizeof reply) ? 3 : 0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  // This is the control: it shows that address and ping are good, so the 0 for the other uid can
  // only come from the changed user.
  EXPECT_EQ(attempt(false), 3);  // the same user is answered
  EXPECT_EQ(attempt(true), 0);   // another uid is cut off
  EXPECT_TRUE(IsWindow(h));
  DestroyWindow(h);
}

}  // namespace

namespace {

// Lower-case digits are required, because the reader of info files refuses upper-case ones.
std::string HexOf(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) {
    r.push_back(d[c >> 4]);
    r.push_back(d[c & 15]);
  }
  return r;
}

// A window socket planted by another user in our folder (only root could) is never used.
TEST_F(CrossProcess, WindowSocketOfAnotherUserIsNotTrusted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string title = Unique("VekPlanted");
  std::string sockPath;
  {
    Handler fn;
    // A real window is created only to learn the socket path that belongs to the title. Destroying
    // it frees that path for the bind further down.
    HWND h = MakeWindow(&fn, title.c_str(), nullptr);
    ASSERT_EQ(Sockets().size(), 1u);
    sockPath = Sockets()[0];
    DestroyWindow(h);
  }
  // ".sock" has five characters; the info file shares the rest of the name.
  const std::string infoPath = sockPath.substr(0, sockPath.size() - 5) + ".info";

  // Serves pings and sends like a window of `title` would; as nobody or as ourselves.
  auto plant = [&](bool asNobody, int readyFd) {
    if (asNobody) {
      if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
      __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2]{};
      const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
      data[0].effective = data[0].permitted = bits;
      if (syscall(SYS_capset, &head, data) != 0) _exit(4);
    }
    // Ends the server after 20 s in case a failed assertion returns from the test before it is
    // killed.
    alarm(20);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sockPath.c_str(), sizeof addr.sun_path - 1);
    // Linux records the listener's credentials at listen, which runs after the change of uid, so a
    // connecting process sees the planted user.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) _exit(5);
    const std::string info = "VEKWIN1\n" + std::to_string(getpid()) + "\n1\n77\n" + HexOf("VekIpcTestWindow") + "\n" +
                             HexOf(title) + "\n";
    int inf = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inf < 0 || write(inf, info.data(), info.size()) != static_cast<ssize_t>(info.size())) _exit(6);
    close(inf);
    // Written only when the socket listens and the info file is complete, so the parent's lookup
    // cannot come too early.
    if (write(readyFd, "r", 1) != 1) _exit(7);
    for (;;) {
      int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      unsigned char in[wire::kHeaderSize];
      wire::Header req;
      if (recv(c, in, sizeof in, MSG_WAITALL) == static_cast<ssize_t>(sizeof in) && wire::Decode(in, &req)) {
        wire::Header rep;
        rep.type = wire::kReply;
        // The request's id is echoed because Exchange drops a reply with any other id. The 99 set
        // next is what SendMessage must return.
        rep.id = req.id;
        rep.lParam = 99;
        unsigned char out[wire::kHeaderSize];
        wire::Encode(rep, out);
        send(c, out, sizeof out, MSG_NOSIGNAL);
      }
      close(c);
    }
  };
  struct Case {
    bool asNobody;
    bool found;
  };
  // The first case proves that this server passes for a real window when the user is the same, so
  // the null in the second is due to its owner alone.
  for (Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.asNobody ? "planted by nobody" : "served by this user");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      plant(c.asNobody, ready[1]);
      _exit(0);
    }
    // With the parent's write end closed, a server that fails during setup shows as end of file,
    // and the read below fails without waiting out the 5 s.
    close(ready[1]);
    char r = 0;
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    HWND h = FindWindow(nullptr, title.c_str());
    EXPECT_EQ(h != nullptr, c.found);
    if (h) {
      EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 99);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // The killed server cannot remove its files, and bind fails on an existing path, so both must
    // go before the next case.
    unlink(sockPath.c_str());
    unlink(infoPath.c_str());
  }
}

}  // namespace
