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
// malformed one is dropped and logged. Socket waits are bounded in real time.
#include "platform/win/ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/ipc_wire.h"
#include "platform/win/window_internal.h"

namespace win::detail::ipc {
namespace {

using Clock = std::chrono::steady_clock;
using wire::Header;

constexpr int kIoTimeoutMs = 5000;        // reading a request, writing a reply, a post's ack
constexpr int kWindowOpTimeoutMs = 2000;  // a whole window operation (visibility, foreground)
constexpr int kMaxConnections = 64;       // connection threads of this process at once
constexpr std::size_t kMaxInfoSize = 1 << 16;

void Log(const char* fmt, const std::string& a = {}, const std::string& b = {}) {
  std::fprintf(stderr, "[win ipc] ");
  std::fprintf(stderr, fmt, a.c_str(), b.c_str());
  std::fprintf(stderr, "\n");
}

// ---- names and folder -------------------------------------------------------------------------

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string r;
  r.reserve(s.size() * 2);
  for (unsigned char c : s) {
    r.push_back(digits[c >> 4]);
    r.push_back(digits[c & 15]);
  }
  return r;
}

bool Unhex(const std::string& s, std::string* out) {
  if (s.size() % 2) return false;
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out->clear();
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = val(s[i]), lo = val(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// The runtime folder, when it is a private folder of this user (not a link).
std::string RuntimeDir() {
  std::string dir = win::UserRuntimeFolder();
  if (dir.empty()) return {};
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    Log("runtime folder %s is not private to this user; windows are not shared", dir);
    return {};
  }
  return dir;
}

std::string StemFor(const std::string& title) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "w-%016llx", static_cast<unsigned long long>(Fnv1a(Lower(title))));
  return buf;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size());
  return true;
}

std::uint64_t RandomNonce() {
  std::uint64_t v = 0;
  while (v == 0) {
    if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
      v = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) ^ static_cast<std::uint64_t>(::getpid());
    }
  }
  return v;
}

// ---- info files ---------------------------------------------------------------------------------

struct Info {
  DWORD pid = 0;
  DWORD tid = 0;
  std::uint64_t nonce = 0;
  std::string className;
  std::string title;
};

bool WriteInfo(const std::string& path, const Info& info) {
  std::string text = "VEKWIN1\n" + std::to_string(info.pid) + "\n" + std::to_string(info.tid) + "\n" +
                     std::to_string(info.nonce) + "\n" + Hex(info.className) + "\n" + Hex(info.title) + "\n";
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool ReadInfo(const std::string& path, Info* info) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < kMaxInfoSize) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (lines.size() != 6 || lines[0] != "VEKWIN1") return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long pid = std::strtoull(lines[1].c_str(), &end, 10);
  if (errno || *end || lines[1].empty()) return false;
  unsigned long long tid = std::strtoull(lines[2].c_str(), &end, 10);
  if (errno || *end || lines[2].empty()) return false;
  unsigned long long nonce = std::strtoull(lines[3].c_str(), &end, 10);
  if (errno || *end || lines[3].empty()) return false;
  info->pid = static_cast<DWORD>(pid);
  info->tid = static_cast<DWORD>(tid);
  info->nonce = nonce;
  return Unhex(lines[4], &info->className) && Unhex(lines[5], &info->title);
}

// ---- socket I/O -----------------------------------------------------------------------------

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

bool WaitFd(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const void* data, std::size_t len, Clock::time_point deadline) {
  auto* p = static_cast<const unsigned char*>(data);
  while (len > 0) {
    ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      len -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFd(fd, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t len, Clock::time_point deadline) {
  auto* p = static_cast<unsigned char*>(data);
  while (len > 0) {
    ssize_t n = ::recv(fd, p, len, 0);
    if (n > 0) {
      p += n;
      len -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return false;  // peer closed
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFd(fd, POLLIN, deadline)) continue;
    return false;
  }
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

bool WriteFrame(int fd, const Header& h, const void* payload, Clock::time_point deadline) {
  unsigned char head[wire::kHeaderSize];
  wire::Encode(h, head);
  if (!WriteAll(fd, head, sizeof head, deadline)) return false;
  return h.payloadLen == 0 || WriteAll(fd, payload, h.payloadLen, deadline);
}

enum class ReadResult { Ok, Closed, Malformed };

ReadResult ReadFrame(int fd, Header* h, std::vector<unsigned char>* payload, Clock::time_point deadline) {
  unsigned char head[wire::kHeaderSize];
  if (!ReadAll(fd, head, sizeof head, deadline)) return ReadResult::Closed;
  if (!wire::Decode(head, h)) return ReadResult::Malformed;
  payload->resize(h->payloadLen);
  if (h->payloadLen && !ReadAll(fd, payload->data(), h->payloadLen, deadline)) return ReadResult::Malformed;
  return ReadResult::Ok;
}

enum class Connect { Ok, Dead, Failed };

// Connects to a published window's socket; Dead when nobody listens there any more.
Connect ConnectTo(const std::string& path, Clock::time_point deadline, int* out) {
  sockaddr_un addr;
  if (!MakeAddress(path, &addr)) return Connect::Failed;
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Connect::Failed;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      if (!PeerIsSameUser(fd)) {
        Log("refused a window socket of another user: %s", path);
        ::close(fd);
        return Connect::Failed;
      }
      *out = fd;
      return Connect::Ok;
    }
    const int err = errno;
    ::close(fd);
    if (err == ECONNREFUSED || err == ENOENT) return Connect::Dead;
    if ((err == EAGAIN || err == EINTR) && Clock::now() < deadline) {  // backlog full: retry
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    return Connect::Failed;
  }
}

std::atomic<std::uint64_t> gNextRequestId{1};

enum class Exchanged { Ok, Dead, Failed };

// One request and its reply on a new connection.
Exchanged Exchange(const std::string& path, Header request, const void* payload, int timeoutMs, Header* reply) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int fd = -1;
  Connect c = ConnectTo(path, deadline, &fd);
  if (c == Connect::Dead) return Exchanged::Dead;
  if (c != Connect::Ok) return Exchanged::Failed;
  request.id = gNextRequestId.fetch_add(1);
  Exchanged result = Exchanged::Failed;
  std::vector<unsigned char> ignored;
  if (WriteFrame(fd, request, payload, deadline)) {
    ReadResult r = ReadFrame(fd, reply, &ignored, deadline);
    if (r == ReadResult::Ok && reply->type == wire::kReply && reply->id == request.id) {
      result = Exchanged::Ok;
    } else if (r == ReadResult::Malformed || (r == ReadResult::Ok)) {
      Log("dropped a malformed reply from %s", path);
    }
  }
  ::close(fd);
  return result;
}

enum class Liveness { Alive, Dead, Unknown };

Liveness Ping(const std::string& path, std::uint64_t nonce) {
  Header req;
  req.type = wire::kPing;
  req.nonce = nonce;
  Header reply;
  switch (Exchange(path, req, nullptr, kIoTimeoutMs, &reply)) {
    case Exchanged::Ok:
      return reply.status == wire::kOk ? Liveness::Alive : Liveness::Dead;
    case Exchanged::Dead:
      return Liveness::Dead;
    default:
      return Liveness::Unknown;
  }
}

// Serialises linking window sockets into place and removing stale ones among the user's
// processes, so a cleaner never removes a socket that was published after its check.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir) {
    fd_ = ::open((dir + "/publish.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Removes the socket and info file of a window whose process is gone, if the socket is still
// the one found dead (called with the folder lock held).
void RemoveStaleLocked(const std::string& sockPath, const std::string& infoPath, const struct stat& probed) {
  struct stat now;
  if (::lstat(sockPath.c_str(), &now) != 0 || now.st_ino != probed.st_ino || now.st_dev != probed.st_dev) return;
  ::unlink(sockPath.c_str());
  ::unlink(infoPath.c_str());
  Log("removed the stale window socket %s", sockPath);
}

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
  std::mutex mu;
  std::vector<Published> windows;
  std::vector<int> toClose;
  int wake[2] = {-1, -1};
  bool started = false;
};

Server& TheServer() {
  static Server* s = new Server;  // never destroyed: its thread runs until the process ends
  return *s;
}

std::atomic<int> gConnections{0};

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
  if (h.msg == WM_COPYDATA) {
    s->ownsCopyData = true;
    s->data = std::move(payload);
    s->cds.dwData = static_cast<ULONG_PTR>(h.dwData);
    s->cds.cbData = static_cast<DWORD>(s->data.size());
    s->cds.lpData = s->data.empty() ? nullptr : s->data.data();
  }
  if (h.type == wire::kPost) {
    bool ok = h.msg == WM_COPYDATA ? SendNotify(s) : ::PostMessage(hwnd, h.msg, s->wParam, s->lParam) != FALSE;
    Reply(fd, h, ok ? wire::kOk : wire::kNoWindow, 0);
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
      std::lock_guard<std::mutex> lk(sv.mu);
      for (int fd : sv.toClose) ::close(fd);
      sv.toClose.clear();
      snapshot = sv.windows;
    }
    fds.assign(1, pollfd{sv.wake[0], POLLIN, 0});
    for (auto& p : snapshot) fds.push_back(pollfd{p.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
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
        std::lock_guard<std::mutex> lk(sv.mu);  // skip sockets unpublished meanwhile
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
      std::thread([cfd, hwnd = p.hwnd, nonce = p.nonce] {
        Serve(cfd, hwnd, nonce);
        ::close(cfd);
        gConnections.fetch_sub(1);
      }).detach();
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

std::mutex gProxyMu;
std::unordered_map<std::uintptr_t, Proxy>& Proxies() {
  static auto* m = new std::unordered_map<std::uintptr_t, Proxy>;
  return *m;
}

HWND ProxyFor(const std::string& sockPath, const Info& info) {
  std::lock_guard<std::mutex> lk(gProxyMu);
  for (auto& [value, p] : Proxies()) {
    if (p.sockPath == sockPath && p.info.nonce == info.nonce) return reinterpret_cast<HWND>(value);
  }
  HWND h = AllocateHandle();
  Proxies()[reinterpret_cast<std::uintptr_t>(h)] = Proxy{sockPath, info};
  return h;
}

bool LookupProxy(HWND hwnd, Proxy* out) {
  std::lock_guard<std::mutex> lk(gProxyMu);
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
  Liveness alive = Ping(sockPath, haveInfo ? info.nonce : 0);
  if (alive == Liveness::Dead) {
    int fd = -1;
    // The socket still answers (republished meanwhile, or the window is closing): leave it.
    if (ConnectTo(sockPath, Clock::now() + std::chrono::milliseconds(kIoTimeoutMs), &fd) == Connect::Ok) {
      ::close(fd);
      return nullptr;
    }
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
    std::lock_guard<std::mutex> lk(sv.mu);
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
    std::lock_guard<std::mutex> lk(S().mu);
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
    std::lock_guard<std::mutex> lk(sv.mu);
    if (!sv.started) {
      if (::pipe2(sv.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::unlink(p.sockPath.c_str());
        ::unlink(p.infoPath.c_str());
        ::close(p.fd);
        return false;
      }
      sv.started = true;
      std::thread(ServerLoop).detach();
    }
    sv.windows.push_back(p);
  }
  WakeServer();
  return true;
}

void Unpublish(HWND hwnd) {
  Server& sv = TheServer();
  {
    std::lock_guard<std::mutex> lk(sv.mu);
    for (auto it = sv.windows.begin(); it != sv.windows.end(); ++it) {
      if (it->hwnd != hwnd) continue;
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
}

// ---- other processes' windows ------------------------------------------------------------------

bool IsProxy(HWND hwnd) {
  if (!hwnd) return false;
  std::lock_guard<std::mutex> lk(gProxyMu);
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
  std::thread io([=] {
    outcome->how = Exchange(p.sockPath, request, payload, static_cast<int>(bound) + 1000, &outcome->reply);
    Complete(*done, 0, false);
  });
  {
    std::unique_lock<std::mutex> lk(S().mu);
    WaitForCompletionLocked(lk, me, done, kNoDeadline);  // the exchange itself is bounded
  }
  io.join();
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
    std::lock_guard<std::mutex> lk(S().mu);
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
  std::lock_guard<std::mutex> lk(S().mu);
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
