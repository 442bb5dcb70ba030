// Windows of other processes: finding by title, WM_COPYDATA and user messages, system commands,
// visibility and the foreground window, title uniqueness, stale sockets, peer uid checks,
// malformed frames.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/file.h"
#include "platform/win/ipc_socket.h"
#include "platform/win/ipc_wire.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "tests/platform/win/testutil/fn_window.h"

extern char** environ;

using wintest::Handler;
using wintest::MakeWindow;

namespace {

namespace fs = std::filesystem;
namespace wire = win::detail::wire;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::uint32_t Fnv32(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Windows of a child: a letter and the title each (h hidden, v visible, m visible and minimised).
struct WindowSpecs {
  std::vector<std::string> specs;
};

// A child process with published windows: one hidden window, or the windows of the specs.
class Child {
 public:
  explicit Child(const std::string& title, const std::string& peer = {})
      : Child(peer.empty() ? std::vector<std::string>{title} : std::vector<std::string>{title, peer}) {}
  explicit Child(const WindowSpecs& windows) : Child(WithWindowsFlag(windows.specs)) {}
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::string prog = std::string(VEK_TEST_BIN_DIR) + "/ipc_testprog";
    std::vector<char*> argv = {prog.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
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
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line;
  }
  bool Ready() { return Line().rfind("READY", 0) == 0; }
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
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  pid_t pid() const { return pid_; }

 private:
  static std::vector<std::string> WithWindowsFlag(std::vector<std::string> specs) {
    specs.insert(specs.begin(), "--windows");
    return specs;
  }

  pid_t pid_ = -1;
  int out_ = -1;
};

// Each test gets its own runtime folder, shared with the children it starts.
class CrossProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(base_.path().empty());
    dir_ = win::UserRuntimeFolder();
    ASSERT_FALSE(dir_.empty());
  }
  std::vector<std::string> Sockets() {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(dir_)) {
      if (e.path().extension() == ".sock") r.push_back(e.path().string());
    }
    return r;
  }
  std::string Unique(const std::string& base) { return base + "-" + std::to_string(getpid()); }
  // Where a window of this title publishes its socket (a window made and closed again), for a
  // test that plants a peer of its own there.
  std::string SocketPathOf(const std::string& title) {
    Handler fn;
    HWND h = MakeWindow(&fn, title.c_str(), nullptr);
    const std::vector<std::string> published = Sockets();
    DestroyWindow(h);
    EXPECT_EQ(published.size(), 1u);
    return published.empty() ? std::string() : published[0];
  }

  testutil::ScratchDir base_{"/tmp/vek-ipc-test-XXXXXX"};
  testutil::ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", base_.path()};
  std::string dir_;
};

// One raw frame to a window socket; the reply frame, if one came within 7 s.
std::optional<wire::Header> RawRequest(const std::string& sockPath, const std::vector<unsigned char>& frame) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sockPath.c_str(), sizeof addr.sun_path - 1);
  std::optional<wire::Header> reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size())) {
    shutdown(fd, SHUT_WR);
    unsigned char in[wire::kHeaderSize];
    pollfd p{fd, POLLIN, 0};
    wire::Header h;
    if (poll(&p, 1, 7000) > 0 && recv(fd, in, sizeof in, MSG_WAITALL) == static_cast<ssize_t>(sizeof in)) {
      EXPECT_TRUE(wire::Decode(in, &h)) << "a reply that is not a frame";
      reply = h;
    }
  } else {
    ADD_FAILURE() << "cannot reach " << sockPath;
  }
  close(fd);
  return reply;
}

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
  EXPECT_EQ(FindWindow("VekIpcTestWindow", nullptr), h);

  const std::string json = R"({"cmd":"evaluate","text":"你好，世界","score":92.5})";
  COPYDATASTRUCT cds;
  cds.dwData = 0x1234;
  cds.cbData = static_cast<DWORD>(json.size());
  cds.lpData = const_cast<char*>(json.data());
  EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
            static_cast<LRESULT>(Fnv32(json) ^ 0x1234u));
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 40, 2), 42);
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeout(h, WM_USER + 7, 1, 2, SMTO_NORMAL, 2000, &r));
  EXPECT_EQ(r, 3u);
}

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
  // A sent message is handled before posts still queued (as on the desktop), so the count is
  // asked until the last post has been handled (bounded); -1 would tell a post out of order.
  LRESULT handled = 0;
  for (int i = 0; i < 300 && handled != 100 && handled != -1; ++i) {
    handled = SendMessage(h, WM_USER + 10, 0, 0);
    if (handled != 100) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(handled, 100);
  // Only WM_COPYDATA, WM_CLOSE and user messages cross; others are refused, the peer lives on.
  SetLastError(0);
  EXPECT_EQ(SendMessage(h, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(h));

  ASSERT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
  EXPECT_TRUE(Sockets().empty());  // an orderly exit removes its socket
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 1, 1), 0);
}

// A post that ends the receiving process at once (its window closed, its loop left) before the
// receiver got round to acknowledging it is acknowledged all the same: the exit waits for it.
TEST_F(CrossProcess, APostThatEndsTheProcessIsAcknowledgedBeforeItEnds) {
  const std::string title = Unique("VekClosingTarget");
  testutil::ScopedEnv slowAcks("VEK_TEST_POST_ACK_DELAY_MS", "300");
  Child child(title);
  ASSERT_TRUE(child.Ready());
  HWND h = FindWindow(nullptr, title.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(PostMessage(h, WM_CLOSE, 0, 0)) << GetLastError();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_FALSE(IsWindow(h));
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
  ASSERT_TRUE(win::IsWindowPublished(own));
  Child child(theirs, mine);
  ASSERT_TRUE(child.Ready());
  HWND h = FindWindow(nullptr, theirs.c_str());
  ASSERT_NE(h, nullptr);
  DWORD_PTR r = 0;
  ASSERT_TRUE(SendMessageTimeout(h, WM_USER + 8, 5, 0, SMTO_NORMAL, 10000, &r));
  EXPECT_EQ(r, 16u);
  DestroyWindow(own);
}

// A handler learns whether the message in hand came from another process, for posts and sends,
// and a send it makes within its own process is its own again.
TEST_F(CrossProcess, HandlerTellsMessagesOfAnotherProcess) {
  const std::string mine = Unique("VekRemoteAware");
  const std::string theirs = Unique("VekRemoteSender");
  std::vector<bool> posted, sent, nested, afterNested;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 30) {
      posted.push_back(win::IsCurrentMessageRemote());
      return 0;
    }
    if (m == WM_USER + 31) {
      sent.push_back(win::IsCurrentMessageRemote());
      SendMessage(h, WM_USER + 32, 0, 0);
      afterNested.push_back(win::IsCurrentMessageRemote());
      return 5;
    }
    if (m == WM_USER + 32) {
      nested.push_back(win::IsCurrentMessageRemote());
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  HWND own = MakeWindow(&fn, mine.c_str(), nullptr);
  PostMessage(own, WM_USER + 30, 0, 0);
  EXPECT_EQ(SendMessage(own, WM_USER + 31, 0, 0), 5);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  Child child(theirs, mine);
  ASSERT_TRUE(child.Ready());
  HWND h = FindWindow(nullptr, theirs.c_str());
  ASSERT_NE(h, nullptr);
  DWORD_PTR r = 0;
  EXPECT_TRUE(win::IsWindowPublished(own));
  ASSERT_TRUE(SendMessageTimeout(h, WM_USER + 14, 0, 0, SMTO_NORMAL, 10000, &r));
  EXPECT_EQ(r, 5u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (posted.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    WaitMessageTimeout(10);
  }
  EXPECT_EQ(posted, (std::vector<bool>{false, true}));
  EXPECT_EQ(sent, (std::vector<bool>{false, true}));
  EXPECT_EQ(nested, (std::vector<bool>{false, false}));
  EXPECT_EQ(afterNested, (std::vector<bool>{false, true}));
  EXPECT_FALSE(win::IsCurrentMessageRemote());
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
  ASSERT_TRUE(SetWindowText(b, renamed.c_str()));
  EXPECT_TRUE(win::IsWindowPublished(b));
  Child probe(renamed);
  EXPECT_EQ(probe.Line(), "REFUSED");
  DestroyWindow(a);
  DestroyWindow(b);
  DestroyWindow(local);
}

TEST_F(CrossProcess, AWindowRefusedItsTitleTakesItOverWhenTheHolderGoes) {
  // A page opened again before the old one has gone: the new window is refused the title while
  // the old one lives, then takes it over, so other processes still find a window under it.
  Handler fn;
  struct Case {
    const char* what;
    bool rename;  // the holder is renamed instead of destroyed
  };
  for (const Case& c : {Case{"destroyed", false}, Case{"renamed", true}}) {
    SCOPED_TRACE(c.what);
    const std::string title = Unique("VekTakeOver");
    HWND old = MakeWindow(&fn, title.c_str(), nullptr);
    HWND fresh = MakeWindow(&fn, title.c_str(), nullptr);
    ASSERT_TRUE(win::IsWindowPublished(old));
    ASSERT_FALSE(win::IsWindowPublished(fresh));
    if (c.rename) {
      ASSERT_TRUE(SetWindowText(old, Unique("VekTakeOverElse").c_str()));
    } else {
      DestroyWindow(old);
    }
    EXPECT_TRUE(win::IsWindowPublished(fresh));
    Child probe(title);
    EXPECT_EQ(probe.Line(), "REFUSED") << "another process does not find the window under the title";
    DestroyWindow(fresh);
    if (c.rename) DestroyWindow(old);
  }
}

TEST_F(CrossProcess, ProcessesRacingForOneTitleLeaveExactlyOneReachableWindow) {
  const std::string title = Unique("VekRace");
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<Child>> children;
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
    EXPECT_EQ(pid, static_cast<DWORD>(winner));
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 1, 1), 2);
  }
}

// A runtime folder too deep for a socket's address (a build tree's test folder): the windows of
// its processes meet in a short private folder named after it, so a child's window is found and
// answers; a link planted in that folder's place is refused (the child's window is not
// published) and nothing is written through it.
TEST_F(CrossProcess, ARuntimeFolderTooDeepForASocketStillSharesWindows) {
  const std::string deep = base_.path() + "/" + std::string(100, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  testutil::ScopedEnv env{"XDG_RUNTIME_DIR", deep};
  const std::string runtime = win::UserRuntimeFolder();
  ASSERT_GE(runtime.size() + 24, sizeof(sockaddr_un::sun_path)) << "a socket path there would not fit";
  const std::string sockets = win::detail::ipc::SocketFolderFor(runtime);
  ASSERT_NE(sockets, runtime);
  ASSERT_LT(sockets.size() + 24, sizeof(sockaddr_un::sun_path));
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{sockets};
  {
    const std::string title = Unique("VekDeepRuntime");
    Child child(title);
    ASSERT_TRUE(child.Ready());
    HWND h = FindWindow(nullptr, title.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 40, 2), 42);
    struct stat st;
    ASSERT_EQ(lstat(sockets.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
  fs::remove_all(sockets);
  const std::string elsewhere = base_.path() + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), sockets.c_str()), 0);
  const std::string title = Unique("VekDeepRuntimeLink");
  Child child(title);
  EXPECT_EQ(child.Line(), "REFUSED");
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(CrossProcess, StaleSocketOfKilledProcessIsCleanedUp) {
  const std::string title = Unique("VekKilledHost");
  Child child(title);
  ASSERT_TRUE(child.Ready());
  ASSERT_NE(FindWindow(nullptr, title.c_str()), nullptr);
  child.Kill();
  ASSERT_EQ(Sockets().size(), 1u);  // left behind by the killed process
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
  EXPECT_TRUE(Sockets().empty());

  // A socket left behind also does not block a new window with the title.
  Child again(title);
  ASSERT_TRUE(again.Ready());
  again.Kill();
  Handler fn;
  HWND h = MakeWindow(&fn, title.c_str(), nullptr);
  EXPECT_TRUE(win::IsWindowPublished(h));
  DestroyWindow(h);
}

TEST_F(CrossProcess, RegisteredMessagesAgreeAcrossProcesses) {
  static int round = 0;
  const std::string name = Unique("VekShared") + "-" + std::to_string(++round);
  const UINT a = RegisterWindowMessage(Unique("VekOtherName").c_str());  // registered first here only
  const UINT shared = RegisterWindowMessage(name.c_str());
  EXPECT_GE(a, 0xC000u);
  EXPECT_NE(a, shared);
  EXPECT_EQ(RegisterWindowMessage(Lower(name).c_str()), shared);
  setenv("VEK_TEST_MESSAGE_NAME", name.c_str(), 1);
  Child child(Unique("VekRegistered"));
  unsetenv("VEK_TEST_MESSAGE_NAME");
  const std::string line = child.Line();
  ASSERT_EQ(line.rfind("READY", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(shared));
}

// Raw connections to a child's socket: the child must survive every bad frame.
TEST_F(CrossProcess, MalformedFramesAreDroppedWithoutHarm) {
  const std::string title = Unique("VekFrameTarget");
  Child child(title);
  ASSERT_TRUE(child.Ready());
  auto sockets = Sockets();
  ASSERT_EQ(sockets.size(), 1u);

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
      header([](wire::Header& h) { h.type = wire::kWindowOp; h.payloadLen = 8; }),       // operation with data
      header([](wire::Header& h) { h.type = wire::kWindowOp; h.msg = wire::kOpIsVisible; }),  // no window named
  };
  for (auto& frame : frames) {
    if (auto reply = RawRequest(sockets[0], frame)) {
      EXPECT_NE(reply->status, static_cast<std::uint32_t>(wire::kOk));  // answered only as "no window"
    }
  }
  HWND h = FindWindow(nullptr, title.c_str());
  ASSERT_NE(h, nullptr);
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
    pid_t pid = fork();
    if (pid == 0) {
      if (asNobody) {
        // Keep the right to open the private folder, change only the uid.
        if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
        __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective = data[0].permitted = bits;
        if (syscall(SYS_capset, &head, data) != 0) _exit(4);
      }
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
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
  EXPECT_EQ(attempt(false), 3);  // the same user is answered
  EXPECT_EQ(attempt(true), 0);   // another uid is cut off
  EXPECT_TRUE(IsWindow(h));
  DestroyWindow(h);
}

}  // namespace

namespace {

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
  const std::string sockPath = SocketPathOf(title);
  ASSERT_FALSE(sockPath.empty());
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
    alarm(20);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sockPath.c_str(), sizeof addr.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) _exit(5);
    const std::string info = "VEKWIN1\n" + std::to_string(getpid()) + "\n1\n77\n" + HexOf("VekIpcTestWindow") + "\n" +
                             HexOf(title) + "\n";
    int inf = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inf < 0 || write(inf, info.data(), info.size()) != static_cast<ssize_t>(info.size())) _exit(6);
    close(inf);
    if (write(readyFd, "r", 1) != 1) _exit(7);
    for (;;) {
      int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      unsigned char in[wire::kHeaderSize];
      wire::Header req;
      if (recv(c, in, sizeof in, MSG_WAITALL) == static_cast<ssize_t>(sizeof in) && wire::Decode(in, &req)) {
        wire::Header rep;
        rep.type = wire::kReply;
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
    unlink(sockPath.c_str());
    unlink(infoPath.c_str());
  }
}

// A live process whose socket turns a ping away ("no window": its window is closing, or the
// prober read an older publication) and then takes no connection for a while (its queue is
// full) keeps its socket: only a socket nobody listens on any more is removed as stale.
TEST_F(CrossProcess, SocketOfALiveProcessThatCannotBeReachedIsLeftInPlace) {
  const std::string title = Unique("VekBusyHost");
  const std::string sockPath = SocketPathOf(title);
  ASSERT_FALSE(sockPath.empty());
  const std::string infoPath = sockPath.substr(0, sockPath.size() - 5) + ".info";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sockPath.c_str(), sizeof addr.sun_path - 1);
  const std::string names = HexOf("VekIpcTestWindow") + "\n" + HexOf(title) + "\n";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // Names itself in the info file; answers the first request "no window" once the queue of
    // waiting connections is full, and accepts nothing after it.
    alarm(30);
    close(ready[0]);
    char info[512];
    const int len = snprintf(info, sizeof info, "VEKWIN1\n%d\n1\n77\n%s", static_cast<int>(getpid()), names.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 0) != 0) _exit(5);
    const int inf = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (len <= 0 || len >= static_cast<int>(sizeof info) || inf < 0 || write(inf, info, len) != len) _exit(6);
    close(inf);
    if (write(ready[1], "r", 1) != 1) _exit(7);
    const int c = accept(fd, nullptr, nullptr);
    unsigned char in[wire::kHeaderSize];
    wire::Header req;
    if (c < 0 || recv(c, in, sizeof in, MSG_WAITALL) != static_cast<ssize_t>(sizeof in) || !wire::Decode(in, &req)) {
      _exit(8);
    }
    for (int i = 0; i < 4096; ++i) {
      const int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (connect(filler, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) break;
    }
    wire::Header rep;
    rep.type = wire::kReply;
    rep.id = req.id;
    rep.status = wire::kNoWindow;
    unsigned char out[wire::kHeaderSize];
    wire::Encode(rep, out);
    if (send(c, out, sizeof out, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof out)) _exit(9);
    for (;;) pause();
  }
  close(ready[1]);
  char r = 0;
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  close(ready[0]);

  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr) << "turned away: not found";
  struct stat st;
  EXPECT_EQ(lstat(sockPath.c_str(), &st), 0) << "the socket of a live process was removed";
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the planted window's process ended early";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  unlink(sockPath.c_str());
  unlink(infoPath.c_str());
}

}  // namespace

namespace {

// What the test program answers about one of its windows (WM_USER + 11).
constexpr LRESULT kVisible = 1, kMinimised = 2, kMaximised = 4, kForeground = 8, kActive = 16;

LRESULT StateOf(HWND h) { return SendMessage(h, WM_USER + 11, 0, 0); }
// The system commands the window received, 16 bits each, the last one lowest (WM_USER + 12).
LRESULT SysCommandsOf(HWND h) { return SendMessage(h, WM_USER + 12, 0, 0); }

// Posted messages are handled after messages sent later, so a posted command shows with a delay.
// kill() only sends SIGSTOP: the process may still run (and answer a query) until the kernel has
// stopped it. Waits until /proc shows it stopped ("T"), five seconds at the most.
bool WaitUntilStopped(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

LRESULT WaitForState(HWND h, LRESULT expected) {
  LRESULT state = StateOf(h);
  for (int i = 0; i < 500 && state != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state = StateOf(h);
  }
  return state;
}

TEST_F(CrossProcess, VisibilityIsTheOtherProcessWindowsOwn) {
  Child child(WindowSpecs{{"hVekHidden", "vVekShown", "mVekMinimised"}});
  ASSERT_TRUE(child.Ready());
  HWND hidden = FindWindow(nullptr, "VekHidden");
  HWND shown = FindWindow(nullptr, "VekShown");
  HWND minimised = FindWindow(nullptr, "VekMinimised");
  ASSERT_TRUE(hidden && shown && minimised);
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_TRUE(IsWindowVisible(minimised)) << "a minimised window is still visible";

  // The answer follows the window as its owner shows and hides it.
  EXPECT_EQ(SendMessage(shown, WM_USER + 13, SW_HIDE, 0), 0);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_EQ(SendMessage(hidden, WM_USER + 13, SW_SHOW, 0), kVisible);
  EXPECT_TRUE(IsWindowVisible(hidden));

  // A stopped process cannot answer: the wait ends and the window counts as not visible.
  ASSERT_EQ(kill(child.pid(), SIGSTOP), 0);
  ASSERT_TRUE(WaitUntilStopped(child.pid()));
  EXPECT_FALSE(IsWindowVisible(hidden));
  ASSERT_EQ(kill(child.pid(), SIGCONT), 0);
  // The woken process answers again; on a loaded machine its first answer may miss a query's
  // 2 s bound, so ask until it comes (six tries at the most).
  bool answered = IsWindowVisible(hidden);
  for (int i = 0; i < 5 && !answered; ++i) answered = IsWindowVisible(hidden);
  EXPECT_TRUE(answered);

  child.Kill();
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_FALSE(IsWindow(hidden));
}

// A window of a stopped process is not found, at once rather than after the ping's bound; its
// socket stays, and continued, the process's window is found again.
TEST_F(CrossProcess, AStoppedProcesssWindowIsNotFoundUntilItIsContinued) {
  const std::string title = Unique("VekStoppedHost");
  Child child(WindowSpecs{{"h" + title}});
  ASSERT_TRUE(child.Ready());
  ASSERT_NE(FindWindow(nullptr, title.c_str()), nullptr);
  const std::string sockPath = SocketPathOf(title);
  ASSERT_EQ(kill(child.pid(), SIGSTOP), 0);
  ASSERT_TRUE(WaitUntilStopped(child.pid()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "waited out the ping's 5 s";
  struct stat st;
  EXPECT_EQ(lstat(sockPath.c_str(), &st), 0) << "the socket of a stopped process was removed";
  ASSERT_EQ(kill(child.pid(), SIGCONT), 0);
  HWND found = nullptr;
  for (int i = 0; i < 500 && found == nullptr; ++i) {
    found = FindWindow(nullptr, title.c_str());
    if (found == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(found, nullptr);
  child.Kill();
}

TEST_F(CrossProcess, RestoreMinimiseAndMaximiseReachTheOwnerThread) {
  Child child(WindowSpecs{{"mVekPostedTo", "mVekSentTo"}});
  ASSERT_TRUE(child.Ready());
  HWND posted = FindWindow(nullptr, "VekPostedTo");
  HWND sent = FindWindow(nullptr, "VekSentTo");
  ASSERT_TRUE(posted && sent);
  struct Case {
    const char* name;
    WPARAM command;
    LRESULT state;
  };
  const Case cases[] = {
      {"restore", win::SC_RESTORE, kVisible},
      {"maximise, with the system's low bits", win::SC_MAXIMIZE | 2, kVisible | kMaximised},
      {"minimise", win::SC_MINIMIZE, kVisible | kMinimised},
  };
  LRESULT history = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PostMessage(posted, WM_SYSCOMMAND, c.command, 0));
    EXPECT_EQ(WaitForState(posted, c.state), c.state);
    SendMessage(sent, WM_SYSCOMMAND, c.command, 0);
    EXPECT_EQ(StateOf(sent), c.state);
    history = (history << 16) | static_cast<LRESULT>(c.command);
  }
  EXPECT_EQ(SysCommandsOf(posted), history);
  EXPECT_EQ(SysCommandsOf(sent), history);

  // Other system commands stay in their process, whichever way they are sent.
  const WPARAM refused[] = {0xF060 /* close */, 0xF010 /* move */, win::SC_RESTORE | (WPARAM{1} << 40)};
  for (WPARAM command : refused) {
    SCOPED_TRACE(command);
    SetLastError(0);
    EXPECT_FALSE(PostMessage(sent, WM_SYSCOMMAND, command, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetLastError(0);
    EXPECT_EQ(SendMessage(sent, WM_SYSCOMMAND, command, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(SysCommandsOf(sent), history);
  EXPECT_TRUE(IsWindow(sent));
}

TEST_F(CrossProcess, ForegroundWindowIsSetInTheOwningProcess) {
  Child child(WindowSpecs{{"vVekFirst", "vVekSecond"}});
  ASSERT_TRUE(child.Ready());
  HWND first = FindWindow(nullptr, "VekFirst");
  HWND second = FindWindow(nullptr, "VekSecond");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(SetForegroundWindow(second));
  EXPECT_EQ(StateOf(second), kVisible | kForeground | kActive);
  EXPECT_EQ(StateOf(first), kVisible);
  EXPECT_TRUE(SetForegroundWindow(first));
  EXPECT_EQ(StateOf(first), kVisible | kForeground | kActive);
  EXPECT_EQ(StateOf(second), kVisible);

  ASSERT_TRUE(PostMessage(second, WM_CLOSE, 0, 0));
  EXPECT_EQ(child.Wait(), 0);
  SetLastError(0);
  EXPECT_FALSE(SetForegroundWindow(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Requests that name the window correctly but ask for what it does not allow: the receiving
// process refuses them itself, whatever the sender checked.
TEST_F(CrossProcess, ReceiverRefusesCommandsAndOperationsItDoesNotKnow) {
  Child child(WindowSpecs{{"vVekRawTarget"}});
  ASSERT_TRUE(child.Ready());
  auto sockets = Sockets();
  ASSERT_EQ(sockets.size(), 1u);
  std::ifstream info(sockets[0].substr(0, sockets[0].size() - 5) + ".info");
  std::string line;
  for (int i = 0; i < 4; ++i) std::getline(info, line);  // the publication nonce is line 4
  const std::uint64_t nonce = std::stoull(line);

  struct Case {
    const char* name;
    std::uint8_t type;
    std::uint32_t msg;
    std::uint64_t wParam;
    std::uint32_t status;
    std::int64_t result;
  };
  const Case cases[] = {
      {"visibility", wire::kWindowOp, wire::kOpIsVisible, 0, wire::kOk, 1},
      {"unknown operation", wire::kWindowOp, 99, 0, wire::kRefused, 0},
      {"close command", wire::kSend, WM_SYSCOMMAND, 0xF060, wire::kRefused, 0},
      {"posted close command", wire::kPost, WM_SYSCOMMAND, 0xF060, wire::kRefused, 0},
      {"restore command", wire::kSend, WM_SYSCOMMAND, win::SC_RESTORE, wire::kOk, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::Header h;
    h.type = c.type;
    h.nonce = nonce;
    h.msg = c.msg;
    h.wParam = c.wParam;
    h.timeoutMs = 2000;
    std::vector<unsigned char> frame(wire::kHeaderSize);
    wire::Encode(h, frame.data());
    auto reply = RawRequest(sockets[0], frame);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->type, wire::kReply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->lParam, c.result);
  }
  HWND h = FindWindow(nullptr, "VekRawTarget");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SysCommandsOf(h), static_cast<LRESULT>(win::SC_RESTORE));
}

// A second start of the client brings the running one forward: of its known titles, the first
// window that exists and is visible is restored and made the foreground window of its process.
TEST_F(CrossProcess, VisibleWindowOfTheRunningClientIsBroughtForward) {
  const char* const titles[] = {"NorvaneVek中学", "NorvaneVek中学-登录"};
  Child client(WindowSpecs{{std::string("h") + titles[0], std::string("m") + titles[1]}});
  ASSERT_TRUE(client.Ready());
  HWND broughtForward = nullptr;
  for (const char* title : titles) {
    HWND window = FindWindow(nullptr, title);
    if (!window || !IsWindowVisible(window)) continue;
    EXPECT_TRUE(PostMessage(window, WM_SYSCOMMAND, win::SC_RESTORE, 0));
    EXPECT_TRUE(SetForegroundWindow(window));
    broughtForward = window;
    break;
  }
  HWND main = FindWindow(nullptr, titles[0]);
  HWND login = FindWindow(nullptr, titles[1]);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(broughtForward, login) << "the hidden main window is passed over";
  EXPECT_EQ(WaitForState(login, kVisible | kForeground | kActive), kVisible | kForeground | kActive);
  EXPECT_EQ(SysCommandsOf(login), static_cast<LRESULT>(win::SC_RESTORE));
  EXPECT_EQ(StateOf(main), 0);
  EXPECT_EQ(SysCommandsOf(main), 0);
}

}  // namespace
