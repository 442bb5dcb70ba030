// Cross-process windows over Unix-domain sockets.
//
// Every top-level titled window is published as a listening socket in the per-user runtime
// folder, named after a hash of its lower-cased title, with an info file beside it (pid,
// thread, publication nonce, class, title) so FindWindow can filter without connecting.
// A window of another process is known here by a proxy handle that maps to its socket and
// nonce; a republished window (new nonce) makes old proxies dead, as a destroyed window would.
//
// Every connection carries one request and its reply. Both ends check the peer's uid with
// SO_PEERCRED; the folder must be this user's and private. Frames are checked before use; a
// malformed one is dropped and logged. Socket waits are bounded in real time. The server loop,
// each connection and each send's exchange are jobs of the program's executor
// (platform/win/job_executor.h); the loop ends with the program.
#include "platform/win/ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/ipc_socket.h"
#include "platform/win/ipc_testing.h"
#include "platform/win/ipc_wire.h"
#include "platform/win/job_executor.h"
#include "platform/win/process.h"
#include "platform/win/window_internal.h"

namespace win::detail::ipc {
namespace {

constexpr int kWindowOpTimeoutMs = 2000;  // a whole window operation (visibility, foreground)
constexpr int kMaxConnections = 64;       // connection jobs of this process at once
constexpr int kServerPollMs = 250;        // the server loop looks for the program's end this often

// ---- published windows and the listening thread ----------------------------------------------

struct Published {
  HWND hwnd = nullptr;
  int fd = -1;
  std::uint64_t nonce = 0;
  std::string title;  // lower-case
  std::string sockPath;
  std::string infoPath;
  ino_t ino = 0;
};

struct Server {
  vek::Mutex mu;
  std::vector<Published> windows GUARDED_BY(mu);
  std::vector<int> toClose GUARDED_BY(mu);
  int wake[2] = {-1, -1};
  bool started GUARDED_BY(mu) = false;
};

Server& TheServer() {
  static Server* s = new Server;  // never destroyed: its loop may run while the process ends
  return *s;
}

std::atomic<int> gConnections{0};

// Posts queued here whose senders are not yet acknowledged. A post can end this process (a
// WM_CLOSE handled at once) before its acknowledgement is written: the sender would be told the
// post failed. An orderly exit waits for them, a second at most.
std::atomic<int> gAcksOwed{0};

std::atomic<int> gAckDelayMs{0};  // tests only

void FinishOwedAcks() {
  for (int i = 0; i < 200 && gAcksOwed.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Messages other processes may send or post: copy data, close, user and registered messages,
// and the system commands that restore, minimise or maximise a window.
bool AllowedAcrossProcesses(UINT msg, WPARAM wParam) {
  if (msg == WM_SYSCOMMAND) {
    const WPARAM command = wParam & ~static_cast<WPARAM>(0xF);
    return command == win::SC_RESTORE || command == win::SC_MINIMIZE || command == win::SC_MAXIMIZE;
  }
  return msg == WM_COPYDATA || msg == WM_CLOSE || (msg >= WM_USER && msg <= 0xFFFF);
}

void Reply(int fd, const Header& request, std::uint32_t status, LRESULT result) {
  Header r;
  r.type = wire::kReply;
  r.id = request.id;
  r.status = status;
  r.lParam = result;
  WriteFrame(fd, r, nullptr, Clock::now() + std::chrono::milliseconds(kIoTimeoutMs));
}

// Carries out a window operation for another process.
void ServeWindowOp(int fd, const Header& h, HWND hwnd) {
  switch (h.msg) {
    case wire::kOpIsVisible:
      Reply(fd, h, wire::kOk, ::IsWindowVisible(hwnd) ? 1 : 0);
      return;
    case wire::kOpSetForeground: {
      const bool ok = ::SetForegroundWindow(hwnd) != FALSE;
      Reply(fd, h, ok ? wire::kOk : wire::kNoWindow, ok ? 1 : 0);
      return;
    }
    default:
      Log("refused window operation %s from another process", std::to_string(h.msg));
      Reply(fd, h, wire::kRefused, 0);
  }
}

void Serve(int fd, HWND hwnd, std::uint64_t nonce) {
  Header h;
  std::vector<unsigned char> payload;
  ReadResult rr = ReadFrame(fd, &h, &payload, Clock::now() + std::chrono::milliseconds(kIoTimeoutMs));
  if (rr == ReadResult::Malformed || (rr == ReadResult::Ok && h.type == wire::kReply)) {
    Log("dropped a malformed frame");
    return;
  }
  if (rr != ReadResult::Ok) return;
  const bool sameWindow = (h.nonce == nonce || (h.type == wire::kPing && h.nonce == 0)) && ::IsWindow(hwnd);
  if (!sameWindow) {
    Reply(fd, h, wire::kNoWindow, 0);
    return;
  }
  if (h.type == wire::kPing) {
    Reply(fd, h, wire::kOk, 0);
    return;
  }
  if (h.type == wire::kWindowOp) {
    ServeWindowOp(fd, h, hwnd);
    return;
  }
  if (!AllowedAcrossProcesses(h.msg, static_cast<WPARAM>(h.wParam))) {
    Log("refused message %s from another process", std::to_string(h.msg));
    Reply(fd, h, wire::kRefused, 0);
    return;
  }
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = h.msg;
  s->wParam = static_cast<WPARAM>(h.wParam);
  s->lParam = static_cast<LPARAM>(h.lParam);
  s->remote = true;
  if (h.msg == WM_COPYDATA) {
    s->ownsCopyData = true;
    s->data = std::move(payload);
    s->cds.dwData = static_cast<ULONG_PTR>(h.dwData);
    s->cds.cbData = static_cast<DWORD>(s->data.size());
    s->cds.lpData = s->data.empty() ? nullptr : s->data.data();
  }
  if (h.type == wire::kPost) {
    gAcksOwed.fetch_add(1);
    bool ok = h.msg == WM_COPYDATA ? SendNotify(s) : detail::PostFromRemote(hwnd, h.msg, s->wParam, s->lParam);
    if (const int delay = gAckDelayMs.load(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    Reply(fd, h, ok ? wire::kOk : wire::kNoWindow, 0);
    gAcksOwed.fetch_sub(1);
    return;
  }
  const UINT timeout = std::min<UINT>(h.timeoutMs, kDefaultSendTimeoutMs);
  LRESULT result = 0;
  if (SendToOwner(s, win::CurrentClock().NowMs() + timeout, &result)) {
    Reply(fd, h, wire::kOk, result);
  } else {
    Reply(fd, h, wire::kNoWindow, 0);
  }
}

void ServerLoop() {
  Server& sv = TheServer();
  std::vector<pollfd> fds;
  std::vector<Published> snapshot;
  for (;;) {
    {
      vek::MutexLock lk(sv.mu);
      for (int fd : sv.toClose) ::close(fd);
      sv.toClose.clear();
      snapshot = sv.windows;
    }
    fds.assign(1, pollfd{sv.wake[0], POLLIN, 0});
    for (auto& p : snapshot) fds.push_back(pollfd{p.fd, POLLIN, 0});
    // The program's end stops the loop (a job of the program's executor): it looks between polls.
    if (win::JobStopRequested()) return;
    if (::poll(fds.data(), fds.size(), kServerPollMs) < 0) {
      if (errno == EINTR) continue;
      Log("window socket poll failed: %s", std::strerror(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (fds[0].revents) {
      char buf[64];
      while (::read(sv.wake[0], buf, sizeof buf) > 0) {
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      const Published& p = snapshot[i - 1];
      {
        vek::MutexLock lk(sv.mu);  // skip sockets unpublished meanwhile
        bool still = false;
        for (auto& w : sv.windows) still = still || w.fd == p.fd;
        if (!still) continue;
      }
      int cfd = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (cfd < 0) continue;
      if (!PeerIsSameUser(cfd)) {
        Log("refused a connection from another user to window %s", p.sockPath);
        ::close(cfd);
        continue;
      }
      if (gConnections.fetch_add(1) >= kMaxConnections) {
        gConnections.fetch_sub(1);
        Log("too many connections; dropped one to %s", p.sockPath);
        ::close(cfd);
        continue;
      }
      const bool served = win::JobExecutor::Program().Run([cfd, hwnd = p.hwnd, nonce = p.nonce] {
        Serve(cfd, hwnd, nonce);
        ::close(cfd);
        gConnections.fetch_sub(1);
      });
      if (!served) {
        gConnections.fetch_sub(1);
        Log("no worker for a connection; dropped one to %s", p.sockPath);
        ::close(cfd);
      }
    }
  }
}

void WakeServer() {
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(TheServer().wake[1], &c, 1);
}

// ---- proxies ---------------------------------------------------------------------------------

struct Proxy {
  std::string sockPath;
  Info info;
};

vek::Mutex gProxyMu;
std::unordered_map<std::uintptr_t, Proxy>& Proxies() REQUIRES(gProxyMu) {
  static auto* m = new std::unordered_map<std::uintptr_t, Proxy>;
  return *m;
}

HWND ProxyFor(const std::string& sockPath, const Info& info) {
  vek::MutexLock lk(gProxyMu);
  for (auto& [value, p] : Proxies()) {
    if (p.sockPath == sockPath && p.info.nonce == info.nonce) return reinterpret_cast<HWND>(value);
  }
  HWND h = AllocateHandle();
  Proxies()[reinterpret_cast<std::uintptr_t>(h)] = Proxy{sockPath, info};
  return h;
}

bool LookupProxy(HWND hwnd, Proxy* out) {
  vek::MutexLock lk(gProxyMu);
  auto it = Proxies().find(reinterpret_cast<std::uintptr_t>(hwnd));
  if (it == Proxies().end()) return false;
  *out = it->second;
  return true;
}

bool Matches(const Info& info, const char* className, const char* title) {
  if (className && !EqualsNoCase(info.className, className)) return false;
  if (title && !EqualsNoCase(info.title, title)) return false;
  return true;
}

// Checks a published window of another process; cleans it up when its process is gone.
HWND Probe(const std::string& dir, const std::string& stem, const char* className, const char* title) {
  const std::string sockPath = dir + "/" + stem + ".sock";
  const std::string infoPath = dir + "/" + stem + ".info";
  struct stat st;
  if (::lstat(sockPath.c_str(), &st) != 0) return nullptr;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return nullptr;
  Info info;
  const bool haveInfo = ReadInfo(infoPath, &info);
  if (haveInfo && (!Matches(info, className, title) || info.pid == static_cast<DWORD>(::getpid()))) return nullptr;
  // A window of a process stopped by a signal answers nothing until it is continued: not found,
  // without waiting out the ping's bound (its socket stays).
  if (haveInfo && win::IsProcessStopped(info.pid)) return nullptr;
  Liveness alive = Ping(sockPath, haveInfo ? info.nonce : 0);
  if (alive == Liveness::Dead) {
    // Only a socket nobody listens on any more is removed. One that still takes connections
    // (republished meanwhile, or its window is closing) or cannot be reached just now (its queue
    // stays full, this process is out of descriptors) belongs to a live process: leave it.
    int fd = -1;
    const Connect again = ConnectTo(sockPath, Clock::now() + std::chrono::milliseconds(kIoTimeoutMs), &fd);
    if (again == Connect::Ok) ::close(fd);
    if (again != Connect::Dead) return nullptr;
    FolderLock lock(dir);
    RemoveStaleLocked(sockPath, infoPath, st);
    return nullptr;
  }
  if (alive != Liveness::Alive || !haveInfo) return nullptr;
  return ProxyFor(sockPath, info);
}

std::vector<std::string> PublishedStems(const std::string& dir) {
  std::vector<std::string> stems;
  for (const std::string& name : win::ListFolder(dir, "w-*.sock")) {
    stems.push_back(name.substr(0, name.size() - 5));
  }
  return stems;
}

}  // namespace

// ---- publishing -------------------------------------------------------------------------------

bool Publish(HWND hwnd, const std::string& title, const std::string& className) {
  const std::string dir = RuntimeDir();
  if (dir.empty()) return false;
  const std::string lower = Lower(title);
  Server& sv = TheServer();
  {
    vek::MutexLock lk(sv.mu);
    for (auto& p : sv.windows) {
      if (p.title == lower) return false;  // a window of this process has the title
    }
  }
  const std::string stem = StemFor(title);
  Published p;
  p.hwnd = hwnd;
  p.title = lower;
  p.sockPath = dir + "/" + stem + ".sock";
  p.infoPath = dir + "/" + stem + ".info";
  p.nonce = RandomNonce();
  // The socket is bound and listening under a temporary name and then linked into place, so a
  // name that exists always answers while its window lives: a refused connection then reliably
  // means its process is gone.
  static std::atomic<unsigned> counter{0};
  const std::string tmpPath = dir + "/t-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  sockaddr_un addr;
  if (!MakeAddress(p.sockPath, &addr) || !MakeAddress(tmpPath, &addr)) {
    Log("window socket path too long: %s", p.sockPath);
    return false;
  }
  p.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (p.fd < 0) return false;
  struct stat st;
  if (::bind(p.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(p.fd);
    return false;
  }
  bool linked = ::chmod(tmpPath.c_str(), 0600) == 0 && ::listen(p.fd, 32) == 0 && ::lstat(tmpPath.c_str(), &st) == 0;
  if (linked) {
    FolderLock lock(dir);
    linked = ::link(tmpPath.c_str(), p.sockPath.c_str()) == 0;
    if (!linked && errno == EEXIST) {
      // Taken: refused while its window lives; a socket left by a dead process is replaced.
      struct stat old;
      if (::lstat(p.sockPath.c_str(), &old) == 0 && Ping(p.sockPath, 0) == Liveness::Dead) {
        RemoveStaleLocked(p.sockPath, p.infoPath, old);
        linked = ::link(tmpPath.c_str(), p.sockPath.c_str()) == 0;
      }
    }
  }
  ::unlink(tmpPath.c_str());
  if (!linked) {
    ::close(p.fd);
    return false;
  }
  p.ino = st.st_ino;
  Info info;
  info.pid = static_cast<DWORD>(::getpid());
  DWORD tid = 0;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    tid = w ? w->owner->tid : 0;
  }
  info.tid = tid;
  info.nonce = p.nonce;
  info.className = className;
  info.title = title;
  if (!WriteInfo(p.infoPath, info)) {
    Log("cannot write window info %s", p.infoPath);
    ::unlink(p.sockPath.c_str());
    ::close(p.fd);
    return false;
  }
  {
    vek::MutexLock lk(sv.mu);
    if (!sv.started) {
      if (::pipe2(sv.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::unlink(p.sockPath.c_str());
        ::unlink(p.infoPath.c_str());
        ::close(p.fd);
        return false;
      }
      if (!win::JobExecutor::Program().Run(ServerLoop)) {
        ::close(sv.wake[0]);
        ::close(sv.wake[1]);
        ::unlink(p.sockPath.c_str());
        ::unlink(p.infoPath.c_str());
        ::close(p.fd);
        return false;
      }
      sv.started = true;
      std::atexit(FinishOwedAcks);
    }
    sv.windows.push_back(p);
  }
  WakeServer();
  return true;
}

std::string Unpublish(HWND hwnd) {
  Server& sv = TheServer();
  std::string title;
  {
    vek::MutexLock lk(sv.mu);
    for (auto it = sv.windows.begin(); it != sv.windows.end(); ++it) {
      if (it->hwnd != hwnd) continue;
      title = it->title;
      struct stat st;
      if (::lstat(it->sockPath.c_str(), &st) == 0 && st.st_ino == it->ino) {
        ::unlink(it->sockPath.c_str());
        ::unlink(it->infoPath.c_str());
      }
      sv.toClose.push_back(it->fd);  // closed by the listening thread, which may be polling it
      sv.windows.erase(it);
      break;
    }
  }
  WakeServer();
  return title;
}

// ---- other processes' windows ------------------------------------------------------------------

bool IsProxy(HWND hwnd) {
  if (!hwnd) return false;
  vek::MutexLock lk(gProxyMu);
  return Proxies().count(reinterpret_cast<std::uintptr_t>(hwnd)) != 0;
}

HWND FindRemote(const char* className, const char* title) {
  const std::string dir = RuntimeDir();
  if (dir.empty()) return nullptr;
  if (title) return Probe(dir, StemFor(title), className, title);
  for (const std::string& stem : PublishedStems(dir)) {
    if (HWND h = Probe(dir, stem, className, nullptr)) return h;
  }
  return nullptr;
}

std::vector<HWND> EnumRemote() {
  std::vector<HWND> list;
  const std::string dir = RuntimeDir();
  if (dir.empty()) return list;
  for (const std::string& stem : PublishedStems(dir)) {
    if (HWND h = Probe(dir, stem, nullptr, nullptr)) list.push_back(h);
  }
  return list;
}

bool RemoteAlive(HWND hwnd) {
  Proxy p;
  return LookupProxy(hwnd, &p) && Ping(p.sockPath, p.info.nonce) == Liveness::Alive;
}

bool GetRemoteInfo(HWND hwnd, RemoteInfo* info) {
  Proxy p;
  if (!LookupProxy(hwnd, &p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  info->title = p.info.title;
  info->className = p.info.className;
  info->pid = p.info.pid;
  info->tid = p.info.tid;
  return true;
}

namespace {

// Builds a request for msg; false (last error set) when it cannot cross processes.
bool BuildRequest(const Proxy& p, wire::Type type, UINT msg, WPARAM wParam, LPARAM lParam, Header* h,
                  const void** payload) {
  if (!AllowedAcrossProcesses(msg, wParam)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  h->type = type;
  h->nonce = p.info.nonce;
  h->msg = msg;
  h->wParam = wParam;
  h->lParam = lParam;
  *payload = nullptr;
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!cds || cds->cbData > wire::kMaxPayload || (cds->cbData && !cds->lpData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    h->lParam = 0;
    h->dwData = cds->dwData;
    h->payloadLen = cds->cbData;
    *payload = cds->lpData;
  }
  return true;
}

// The last error of a post or window operation that was not answered with kOk.
void SetExchangeError(Exchanged how, const Header& reply) {
  SetLastError(how == Exchanged::Ok && reply.status == wire::kRefused ? ERROR_ACCESS_DENIED
                                                                      : ERROR_INVALID_WINDOW_HANDLE);
}

// Runs a window operation in the window's process; false (last error set) when unanswered.
// The owning process answers it on its connection thread, so no message handling is needed here
// while waiting.
bool RemoteWindowOp(HWND hwnd, wire::WindowOp op, LRESULT* result) {
  Proxy p;
  if (!LookupProxy(hwnd, &p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  Header request;
  request.type = wire::kWindowOp;
  request.nonce = p.info.nonce;
  request.msg = op;
  Header reply;
  const Exchanged how = Exchange(p.sockPath, request, nullptr, kWindowOpTimeoutMs, &reply);
  if (how == Exchanged::Ok && reply.status == wire::kOk) {
    *result = static_cast<LRESULT>(reply.lParam);
    return true;
  }
  SetExchangeError(how, reply);
  return false;
}

}  // namespace

LRESULT RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, bool* ok) {
  *ok = false;
  Proxy p;
  if (!LookupProxy(hwnd, &p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Header request;
  const void* payload = nullptr;
  if (!BuildRequest(p, wire::kSend, msg, wParam, lParam, &request, &payload)) return 0;
  const UINT bound = std::min(timeoutMs, kDefaultSendTimeoutMs);
  request.timeoutMs = bound;
  // The exchange runs on a helper thread while this thread keeps handling messages sent to its
  // own windows: the peer may send to us from inside its handler.
  struct Outcome {
    Exchanged how = Exchanged::Failed;
    Header reply;
  };
  auto outcome = std::make_shared<Outcome>();
  auto done = std::make_shared<Completion>();
  auto me = CurrentQueue();
  const bool started = win::JobExecutor::Program().Run([=] {
    outcome->how = Exchange(p.sockPath, request, payload, static_cast<int>(bound) + 1000, &outcome->reply);
    Complete(*done, 0, false);
  });
  if (!started) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  {
    vek::MutexLock lk(S().mu);
    WaitForCompletionLocked(lk, me, done, kNoDeadline);  // the exchange itself is bounded
  }
  if (outcome->how == Exchanged::Ok && outcome->reply.status == wire::kOk) {
    *ok = true;
    return static_cast<LRESULT>(outcome->reply.lParam);
  }
  if (outcome->how == Exchanged::Ok && outcome->reply.status == wire::kRefused) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else if (outcome->how == Exchanged::Failed && outcome->reply.type == 0) {
    SetLastError(ERROR_TIMEOUT);
  } else {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  }
  return 0;
}

BOOL RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Proxy p;
  if (!LookupProxy(hwnd, &p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Header request;
  const void* payload = nullptr;
  if (!BuildRequest(p, wire::kPost, msg, wParam, lParam, &request, &payload)) return FALSE;
  Header reply;
  // The receiver acknowledges once the message is queued, so posts keep their order.
  Exchanged how = Exchange(p.sockPath, request, payload, kIoTimeoutMs, &reply);
  if (how == Exchanged::Ok && reply.status == wire::kOk) return TRUE;
  SetExchangeError(how, reply);
  return FALSE;
}

bool RemoteIsVisible(HWND hwnd) {
  LRESULT visible = 0;
  return RemoteWindowOp(hwnd, wire::kOpIsVisible, &visible) && visible == 1;
}

bool RemoteSetForeground(HWND hwnd) {
  LRESULT accepted = 0;
  return RemoteWindowOp(hwnd, wire::kOpSetForeground, &accepted) && accepted == 1;
}

// ---- registered messages ------------------------------------------------------------------

UINT RegisteredMessage(const std::string& name) {
  const std::string key = Lower(name);
  std::vector<std::pair<std::string, UINT>> known;
  {
    vek::MutexLock lk(S().mu);
    auto it = S().registeredMessages.find(key);
    if (it != S().registeredMessages.end()) return it->second;
    known.assign(S().registeredMessages.begin(), S().registeredMessages.end());
  }
  // The user's processes share one table in the runtime folder, so a name has one value. A
  // table that went missing is restored with the names this process already uses.
  UINT value = 0;
  const std::string dir = RuntimeDir();
  int fd = dir.empty() ? -1 : ::open((dir + "/messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    std::unordered_map<std::string, UINT> table;  // hex name -> value
    std::unordered_map<UINT, bool> used;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) break;
      std::string line = text.substr(start, end - start);
      start = end + 1;
      std::size_t sp = line.find(' ');
      if (sp == std::string::npos) continue;
      unsigned long v = std::strtoul(line.substr(0, sp).c_str(), nullptr, 16);
      if (v < 0xC000 || v > 0xFFFF) continue;
      table.emplace(line.substr(sp + 1), static_cast<UINT>(v));
      used[static_cast<UINT>(v)] = true;
    }
    std::string append;
    auto add = [&](const std::string& hexName, UINT v) {
      char head[16];
      std::snprintf(head, sizeof head, "%04x ", v);
      append += head + hexName + "\n";
      table[hexName] = v;
      used[v] = true;
    };
    for (auto& [k, v] : known) {
      if (!table.count(Hex(k)) && !used.count(v)) add(Hex(k), v);
    }
    auto it = table.find(Hex(key));
    if (it != table.end()) {
      value = it->second;
    } else {
      for (UINT v = 0xC000; v <= 0xFFFF; ++v) {
        bool local = false;
        for (auto& [k, lv] : known) local = local || lv == v;
        if (!used.count(v) && !local) {
          value = v;
          add(Hex(key), v);
          break;
        }
      }
    }
    if (!append.empty() && (::lseek(fd, 0, SEEK_END) < 0 ||
                            ::write(fd, append.data(), append.size()) != static_cast<ssize_t>(append.size()))) {
      value = 0;
    }
    ::flock(fd, LOCK_UN);
  }
  if (fd >= 0) ::close(fd);
  vek::MutexLock lk(S().mu);
  auto it = S().registeredMessages.find(key);
  if (it != S().registeredMessages.end()) return it->second;
  if (value == 0) {
    // No shared table: unique within this process only.
    value = 0xFFFF - static_cast<UINT>(S().registeredMessages.size());
    Log("registered message %s is local to this process", name);
  }
  S().registeredMessages[key] = value;
  return value;
}

}  // namespace win::detail::ipc

namespace win {
void SetPostAckDelayForTest(int ms) { detail::ipc::gAckDelayMs = ms < 0 ? 0 : ms; }
}  // namespace win
