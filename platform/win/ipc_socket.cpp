// The socket side of the cross-process windows (see ipc.cpp): names, info files, framed
// requests and replies, the folder lock.
#include "platform/win/ipc_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/win/file.h"
#include "platform/win/file_internal.h"
#include "platform/win/window_internal.h"

namespace win::detail::ipc {

// fmt takes at most two %s, filled by a and then b; a string the format does not use is ignored.
void Log(const char* fmt, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "[win ipc] ");
  std::fprintf(stderr, fmt, a.c_str(), b.c_str());
  std::fprintf(stderr, "\n");
}

// ---- names and folder -------------------------------------------------------------------------

namespace {
// Processes find each other through names built from this hash, so it must give the same value in
// each of them. Changing a constant would part running processes from newly built ones.
std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}
}  // namespace


namespace {
// The longest socket name in the folder, with its "/": "w-", 16 hex digits and ".sock" (24);
// the temporary "t-<pid>-<counter>" a socket is bound under first is shorter.
constexpr std::size_t kLongestEntry = 24;

// lstat looks at the entry itself, so a link fails S_ISDIR even when it points to a good folder.
// Any permission bit for group or others fails too: 0700 passes, 0750 leaves 050 and does not.
bool IsPrivateFolder(const std::string& dir) {
  struct stat st;
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}
}  // namespace

std::string SocketFolderFor(const std::string& runtimeDir) {
  // On Linux sun_path has 108 bytes. A folder of 83 characters still fits, as 83 + 24 = 107 leaves
  // one byte for the final zero; one of 84 gets the short folder.
  if (runtimeDir.size() + kLongestEntry < sizeof(sockaddr_un::sun_path)) return runtimeDir;
  char buf[64];
  std::snprintf(buf, sizeof buf, "/tmp/vek-%u-%016llx", static_cast<unsigned>(::geteuid()),
                static_cast<unsigned long long>(Fnv1a(runtimeDir)));
  return buf;
}

// The runtime folder, when it is a private folder of this user (not a link). A folder too deep
// for a socket's address (a build tree's test folder) gives the short private folder named after
// it, which every process of that runtime folder finds, checked the same way.
std::string RuntimeDir() {
  std::string dir = win::UserRuntimeFolder();
  if (dir.empty()) return {};
  if (!IsPrivateFolder(dir)) {
    Log("runtime folder %s is not private to this user; windows are not shared", dir);
    return {};
  }
  const std::string sockets = SocketFolderFor(dir);
  if (sockets == dir) return dir;
  if (!win::EnsurePrivateFolder(sockets) || !IsPrivateFolder(sockets)) {
    Log("runtime folder %s is too long for window sockets and %s is not a private folder of this user; "
        "windows are not shared",
        dir, sockets);
    return {};
  }
  return sockets;
}

// The title is lowered first, so titles that differ only in case share one stem and compete for
// one socket. Hashing also keeps the stem at 18 characters however long the title is.
std::string StemFor(const std::string& title) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "w-%016llx", static_cast<unsigned long long>(Fnv1a(Lower(title))));
  return buf;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // A path as long as sun_path is refused, so at least one zero from the memset remains to end it.
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size());
  return true;
}

std::uint64_t RandomNonce() {
  std::uint64_t v = 0;
  // Zero is never handed out. When getrandom falls short, the clock mixed with the process id
  // stands in, and the loop tests that value for zero as well.
  while (v == 0) {
    if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
      v = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) ^ static_cast<std::uint64_t>(::getpid());
    }
  }
  return v;
}

// ---- info files ---------------------------------------------------------------------------------

bool WriteInfo(const std::string& path, const Info& info) {
  const std::string text = InfoText(info);
  // The text goes to a temporary file that is then renamed over the target, so a reader meets the
  // old file or the complete new one. The process id keeps two processes from writing the same
  // temporary.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes before "&& ok" so that the descriptor is released after a failed write too.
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
  // Text that ended early, through the size bound or a read error, lacks its last newline and
  // fails the line count here.
  return ParseInfoText(text, info);
}

// ---- socket I/O -----------------------------------------------------------------------------

namespace {
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A passed deadline gives 0, which makes poll look once and return; a negative value would make
  // it wait without end. The upper bound keeps the value inside an int.
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}
}  // namespace

namespace {
// The remaining time is worked out anew on each turn, so signals that interrupt poll do not
// lengthen the wait. An error or hang-up on the socket also answers true, and the caller's next
// send or recv then reports it.
bool WaitFd(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}
}  // namespace

namespace {
bool WriteAll(int fd, const void* data, std::size_t len, Clock::time_point deadline) {
  auto* p = static_cast<const unsigned char*>(data);
  while (len > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE could
    // end the whole process. The deadline matters only once the socket's buffer is full.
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
}  // namespace

namespace {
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
    // errno is read only after the zero case has returned, because recv does not set it when the
    // peer closes.
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFd(fd, POLLIN, deadline)) continue;
    return false;
  }
  return true;
}
}  // namespace

// The kernel supplies these credentials, so the peer cannot choose them. A failed query counts as
// another user.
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

ReadResult ReadFrame(int fd, Header* h, std::vector<unsigned char>* payload, Clock::time_point deadline) {
  unsigned char head[wire::kHeaderSize];
  // Closed covers a timeout or a partly received header as well as a peer that hung up. Once the
  // header has decoded, missing payload bytes make the frame Malformed instead.
  if (!ReadAll(fd, head, sizeof head, deadline)) return ReadResult::Closed;
  if (!wire::Decode(head, h)) return ReadResult::Malformed;
  payload->resize(h->payloadLen);
  if (h->payloadLen && !ReadAll(fd, payload->data(), h->payloadLen, deadline)) return ReadResult::Malformed;
  return ReadResult::Ok;
}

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
    // ECONNREFUSED means that the socket file exists without a listener, ENOENT that the file is
    // gone.
    if (err == ECONNREFUSED || err == ENOENT) return Connect::Dead;
    if ((err == EAGAIN || err == EINTR) && Clock::now() < deadline) {  // backlog full: retry
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    return Connect::Failed;
  }
}

namespace {
// Ids are unique within this process; the atomic keeps concurrent senders from drawing the same
// one.
std::atomic<std::uint64_t> gNextRequestId{1};
}  // namespace

// One request and its reply on a new connection.
Exchanged Exchange(const std::string& path, Header request, const void* payload, int timeoutMs, Header* reply) {
  // One deadline spans connecting, writing and reading: if connecting takes 3 of 5 seconds, 2
  // remain for the rest.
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
    // A well-formed frame of another type or with another id is not accepted as the answer and is
    // logged below; a plain close is not logged.
    if (r == ReadResult::Ok && reply->type == wire::kReply && reply->id == request.id) {
      result = Exchanged::Ok;
    } else if (r == ReadResult::Malformed || (r == ReadResult::Ok)) {
      Log("dropped a malformed reply from %s", path);
    }
  }
  ::close(fd);
  return result;
}

Liveness Ping(const std::string& path, std::uint64_t nonce) {
  Header req;
  req.type = wire::kPing;
  req.nonce = nonce;
  Header reply;
  switch (Exchange(path, req, nullptr, kIoTimeoutMs, &reply)) {
    case Exchanged::Ok:
      // Any other status means that a process answered but does not have the window with this
      // nonce, so the publication counts as dead. A timeout gives Unknown instead, which keeps a
      // busy process from being taken for a gone one.
      return reply.status == wire::kOk ? Liveness::Alive : Liveness::Dead;
    case Exchanged::Dead:
      return Liveness::Dead;
    default:
      return Liveness::Unknown;
  }
}

FolderLock::FolderLock(const std::string& dir) {
  fd_ = ::open((dir + "/publish.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}
FolderLock::~FolderLock() {
  // Closing the descriptor releases the flock. The lock file itself stays in the folder for the
  // next user.
  if (fd_ >= 0) ::close(fd_);
}

// Removes the socket and info file of a window whose process is gone, if the socket is still
// the one found dead (called with the folder lock held).
void RemoveStaleLocked(const std::string& sockPath, const std::string& infoPath, const struct stat& probed) {
  struct stat now;
  // Another process may have put a new socket under this name since the probe. A different inode
  // or device shows that, and both files are then left alone.
  if (::lstat(sockPath.c_str(), &now) != 0 || now.st_ino != probed.st_ino || now.st_dev != probed.st_dev) return;
  ::unlink(sockPath.c_str());
  ::unlink(infoPath.c_str());
  Log("removed the stale window socket %s (found by process %s)", sockPath, std::to_string(::getpid()));
}

}  // namespace win::detail::ipc
