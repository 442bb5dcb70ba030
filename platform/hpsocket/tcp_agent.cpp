// The TCP agent: one I/O thread polls every connection of the agent and runs the listener's
// events; callers' threads only queue work for it (sends, disconnects) and wake it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/hpsocket/hpsocket.h"
#include "platform/base/mutex.h"

namespace {

constexpr int kReadChunk = 64 * 1024;
constexpr int kPollMs = 1000;

enum class ConnState { Connecting, Connected, Closed };

// Guarded by mu_ once in the map. Callers' threads just set flags and append to sendQueue; the
// socket is closed on the I/O thread or, after its join, by CloseAllAfterThread.
struct Connection {
  int fd = -1;
  void* extra = nullptr;
  ConnState state = ConnState::Connecting;
  int connectError = 0;  // a connect that failed at once; reported by the I/O thread
  std::deque<std::vector<BYTE>> sendQueue;
  size_t sendOffset = 0;  // bytes of sendQueue.front() already written
  bool closeRequested = false;
  bool closeWhenFlushed = false;
  EnSocketOperation closeOp = SO_CLOSE;
  int closeError = 0;
};

// Connect, Send and Disconnect record their work in conns_ under mu_ and write a byte to the wake
// pipe, which ends the poll in Run. Run then rebuilds its poll list from the map and passes ready
// sockets to HandleReady, which connects, writes or reads and calls the listener with mu_
// released. Closing a connection in the map goes through Close, whichever side asked. lifeMu_
// serialises Start and Stop and is taken before mu_ when both are held.
class TcpAgent final : public ITcpAgent {
 public:
  explicit TcpAgent(ITcpAgentListener* listener) : listener_(listener) {
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  }
  ~TcpAgent() override {
    Stop();
    // Stop returns FALSE without joining if an event had already stopped the agent. The thread is
    // then still joinable, and destroying a joinable std::thread terminates the process.
    if (ioThread_.joinable()) {
      ioThread_.join();
      CloseAllAfterThread();
    }
    if (wakePipe_[0] >= 0) {
      close(wakePipe_[0]);
      close(wakePipe_[1]);
    }
  }

  BOOL Start(const char* bindAddress, BOOL asyncConnect) override {
    if ((bindAddress && *bindAddress) || !asyncConnect) return FALSE;
    vek::MutexLock life(lifeMu_);
    if (started_) return TRUE;
    if (ioThread_.joinable()) {
      // A stop requested from inside an event left the old thread ending on its own.
      if (ioThread_.get_id() == std::this_thread::get_id()) return FALSE;
      ioThread_.join();
      CloseAllAfterThread();
    }
    if (wakePipe_[0] < 0) return FALSE;
    {
      vek::MutexLock lk(mu_);
      // Cleared before the thread starts, or Run would see the old stop and return on its first
      // pass.
      stopping_ = false;
    }
    started_ = true;
    ioThread_ = std::thread([this] { Run(); });
    return TRUE;
  }

  BOOL Stop() override {
    vek::MutexLock life(lifeMu_);
    if (!started_) return FALSE;
    {
      vek::MutexLock lk(mu_);
      stopping_ = true;
    }
    Wake();
    started_ = false;
    // From inside an event the I/O thread ends on its own; the next Start or the destructor
    // joins it and closes what is left.
    if (ioThread_.get_id() == std::this_thread::get_id()) return FALSE;
    ioThread_.join();
    CloseAllAfterThread();
    listener_->OnShutdown(this);
    return TRUE;
  }

  BOOL HasStarted() override { return started_.load(); }

  BOOL Connect(const char* remoteHost, USHORT port, CONNID* connId, void* extra, USHORT localPort) override {
    if (!remoteHost || !*remoteHost || port == 0) return FALSE;
    {
      vek::MutexLock lk(mu_);
      if (!started_.load() || stopping_) return FALSE;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(remoteHost, service.c_str(), &hints, &res) != 0 || !res) return FALSE;
    int fd = socket(res->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      freeaddrinfo(res);
      return FALSE;
    }
    if (noDelay_.load()) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    if (localPort != 0) {
      sockaddr_storage local{};
      socklen_t len = 0;
      if (res->ai_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&local);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(localPort);
        len = sizeof *a;
      } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&local);
        a->sin_family = AF_INET;
        a->sin_port = htons(localPort);
        len = sizeof *a;
      }
      if (bind(fd, reinterpret_cast<sockaddr*>(&local), len) != 0) {
        close(fd);
        freeaddrinfo(res);
        return FALSE;
      }
    }
    CONNID id = nextId_.fetch_add(1);
    // An id refused here never enters conns_, so it gets no OnClose; the FALSE from Connect is the
    // whole answer.
    if (listener_->OnPrepareConnect(this, id, fd) == HR_ERROR) {
      close(fd);
      freeaddrinfo(res);
      return FALSE;
    }
    Connection c;
    c.fd = fd;
    c.extra = extra;
    // EINPROGRESS is the normal result on a non-blocking socket. Another error is kept for Run to
    // report as OnClose, so the caller still gets TRUE and an id.
    if (connect(fd, res->ai_addr, res->ai_addrlen) != 0 && errno != EINPROGRESS) c.connectError = errno;
    freeaddrinfo(res);
    // Written before the entry becomes visible to the I/O thread, since events can start as soon
    // as it is in the map.
    if (connId) *connId = id;
    {
      vek::MutexLock lk(mu_);
      conns_.emplace(id, std::move(c));
    }
    Wake();
    return TRUE;
  }

  BOOL Send(CONNID connId, const BYTE* buffer, int length, int offset) override {
    if (!buffer || length <= 0 || offset < 0) return FALSE;
    {
      vek::MutexLock lk(mu_);
      auto it = conns_.find(connId);
      if (it == conns_.end() || it->second.state != ConnState::Connected || it->second.closeRequested)
        return FALSE;
      it->second.sendQueue.emplace_back(buffer + offset, buffer + offset + length);
    }
    Wake();
    return TRUE;
  }

  BOOL Disconnect(CONNID connId, BOOL force) override {
    {
      vek::MutexLock lk(mu_);
      auto it = conns_.find(connId);
      if (it == conns_.end() || it->second.state == ConnState::Closed || it->second.closeRequested) return FALSE;
      // A buffer leaves the queue once fully written, so with an empty queue even a gentle close
      // can go ahead now. closeWhenFlushed leaves closeRequested unset, so a later forced call can
      // still cut the wait short.
      if (force || it->second.sendQueue.empty()) {
        it->second.closeRequested = true;
        it->second.closeOp = SO_CLOSE;
        it->second.closeError = 0;
      } else {
        it->second.closeWhenFlushed = true;
      }
    }
    Wake();
    return TRUE;
  }

  BOOL IsConnected(CONNID connId) override {
    vek::MutexLock lk(mu_);
    auto it = conns_.find(connId);
    return it != conns_.end() && it->second.state == ConnState::Connected && !it->second.closeRequested;
  }

  BOOL GetConnectionExtra(CONNID connId, void** extra) override {
    if (!extra) return FALSE;
    vek::MutexLock lk(mu_);
    auto it = conns_.find(connId);
    if (it == conns_.end()) return FALSE;
    *extra = it->second.extra;
    return TRUE;
  }

  void SetNoDelay(BOOL noDelay) override { noDelay_ = noDelay != FALSE; }

 private:
  void Wake() {
    if (wakePipe_[1] >= 0) {
      char b = 1;
      // The result can be ignored: if the pipe is full the write fails, but the bytes already in
      // it will wake poll anyway.
      [[maybe_unused]] ssize_t n = write(wakePipe_[1], &b, 1);
    }
  }

  // Empties the pipe, so many wakes cost one pass. Work is recorded in conns_ before its byte is
  // written, and Run reads conns_ again after draining, so no request is lost.
  void DrainWake() {
    char buf[256];
    while (read(wakePipe_[0], buf, sizeof buf) > 0) {
    }
  }

  // Closes the socket, runs OnClose without any lock, then forgets the connection.
  void Close(CONNID id, EnSocketOperation op, int err) {
    {
      vek::MutexLock lk(mu_);
      auto it = conns_.find(id);
      if (it == conns_.end() || it->second.state == ConnState::Closed) return;
      // The entry stays in the map, marked Closed, until OnClose returns: GetConnectionExtra still
      // works inside the event while Send and Disconnect are refused, and a second Close returns
      // above, which keeps OnClose to one per id.
      it->second.state = ConnState::Closed;
      if (it->second.fd >= 0) close(it->second.fd);
      it->second.fd = -1;
      it->second.sendQueue.clear();
    }
    listener_->OnClose(this, id, op, err);
    vek::MutexLock lk(mu_);
    conns_.erase(id);
  }

  void CloseAllAfterThread() {
    // Ids are copied out first because Close takes mu_ itself and erases from the map.
    std::vector<CONNID> ids;
    {
      vek::MutexLock lk(mu_);
      for (auto& [id, c] : conns_) ids.push_back(id);
    }
    for (CONNID id : ids) Close(id, SO_CLOSE, 0);
  }

  void Established(CONNID id) {
    {
      vek::MutexLock lk(mu_);
      auto it = conns_.find(id);
      if (it == conns_.end()) return;
      // Set before OnConnect so that the listener can already Send from it.
      it->second.state = ConnState::Connected;
    }
    if (listener_->OnConnect(this, id) == HR_ERROR) {
      Close(id, SO_CONNECT, 0);
      return;
    }
    if (listener_->OnHandShake(this, id) == HR_ERROR) Close(id, SO_CONNECT, 0);
  }

  // Writes what the socket takes. Fills `done` with buffers written completely.
  // Returns false with errno set when the socket failed.
  static bool Flush(Connection& c, std::vector<std::vector<BYTE>>& done) {
    // Runs under mu_, held by the caller. If send takes 60 of 100 bytes, sendOffset becomes 60 and
    // the next try offers the other 40; a full socket returns true and the rest waits for the next
    // POLLOUT.
    while (!c.sendQueue.empty()) {
      auto& front = c.sendQueue.front();
      ssize_t n = send(c.fd, front.data() + c.sendOffset, front.size() - c.sendOffset, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
        return false;
      }
      c.sendOffset += static_cast<size_t>(n);
      if (c.sendOffset == front.size()) {
        done.push_back(std::move(front));
        c.sendQueue.pop_front();
        c.sendOffset = 0;
      }
    }
    return true;
  }

  void Run() {
    std::vector<pollfd> fds;
    std::vector<CONNID> ids;
    std::vector<BYTE> readBuf(kReadChunk);
    for (;;) {
      std::vector<std::pair<CONNID, Connection*>> toClose;
      std::vector<std::pair<CONNID, int>> failedConnects;
      fds.clear();
      ids.clear();
      fds.push_back({wakePipe_[0], POLLIN, 0});
      // Keeps ids and fds in step by index. Slot 0 is the wake pipe, and as nextId_ starts at 1
      // this 0 matches no connection.
      ids.push_back(0);
      std::vector<CONNID> closeIds;
      {
        vek::MutexLock lk(mu_);
        if (stopping_) return;
        for (auto& [id, c] : conns_) {
          if (c.state == ConnState::Closed) continue;
          if (c.closeWhenFlushed && c.sendQueue.empty()) c.closeRequested = true;
          if (c.closeRequested) {
            closeIds.push_back(id);
            continue;
          }
          if (c.connectError != 0) {
            failedConnects.emplace_back(id, c.connectError);
            continue;
          }
          short ev = 0;
          if (c.state == ConnState::Connecting) {
            ev = POLLOUT;
          } else {
            ev = POLLIN;
            // Asked for just while data waits; an idle socket is nearly always writable and would
            // make poll return at once, over and over.
            if (!c.sendQueue.empty()) ev |= POLLOUT;
          }
          fds.push_back({c.fd, ev, 0});
          ids.push_back(id);
        }
      }
      for (auto& [id, err] : failedConnects) Close(id, SO_CONNECT, err);
      for (CONNID id : closeIds) {
        EnSocketOperation op = SO_CLOSE;
        int err = 0;
        {
          vek::MutexLock lk(mu_);
          auto it = conns_.find(id);
          if (it != conns_.end()) {
            op = it->second.closeOp;
            err = it->second.closeError;
          }
        }
        Close(id, op, err);
      }
      if (!failedConnects.empty() || !closeIds.empty()) continue;

      int n = poll(fds.data(), fds.size(), kPollMs);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) DrainWake();
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        HandleReady(ids[i], fds[i].revents, readBuf);
      }
    }
  }

  void HandleReady(CONNID id, short revents, std::vector<BYTE>& readBuf) {
    ConnState state;
    int fd;
    {
      vek::MutexLock lk(mu_);
      auto it = conns_.find(id);
      // An event earlier in the same pass may have asked to disconnect this one; its readiness is
      // then ignored and the next pass closes it.
      if (it == conns_.end() || it->second.state == ConnState::Closed || it->second.closeRequested) return;
      state = it->second.state;
      // Usable after unlocking, because while Run is active just this thread closes sockets in the
      // map.
      fd = it->second.fd;
    }
    if (state == ConnState::Connecting) {
      int err = 0;
      socklen_t len = sizeof err;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      // Here poll flagged a failure but the socket gave no code; without a substitute the
      // connection would count as established.
      if (err == 0 && (revents & (POLLERR | POLLHUP))) err = ECONNREFUSED;
      if (err != 0) {
        Close(id, SO_CONNECT, err);
        return;
      }
      Established(id);
      return;
    }
    if (revents & POLLOUT) {
      std::vector<std::vector<BYTE>> done;
      bool ok;
      int err = 0;
      {
        vek::MutexLock lk(mu_);
        auto it = conns_.find(id);
        if (it == conns_.end() || it->second.state != ConnState::Connected) return;
        ok = Flush(it->second, done);
        if (!ok) err = errno;
      }
      // Buffers finished before a failure still get their OnSend, ahead of the OnClose below.
      for (auto& buf : done) {
        if (listener_->OnSend(this, id, buf.data(), static_cast<int>(buf.size())) == HR_ERROR) {
          Close(id, SO_SEND, 0);
          return;
        }
      }
      if (!ok) {
        Close(id, SO_SEND, err);
        return;
      }
    }
    if (revents & (POLLIN | POLLERR | POLLHUP)) {
      // One read per pass: poll is level-triggered, so what is left over is reported again and a
      // busy peer cannot hold up the others. After POLLERR or POLLHUP, recv hands over unread data
      // or yields the error or 0 that decides the close.
      ssize_t n = recv(fd, readBuf.data(), readBuf.size(), 0);
      if (n > 0) {
        if (listener_->OnReceive(this, id, readBuf.data(), static_cast<int>(n)) == HR_ERROR)
          Close(id, SO_RECEIVE, 0);
      } else if (n == 0) {
        Close(id, SO_CLOSE, 0);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Close(id, SO_RECEIVE, errno);
      }
    }
  }

  // Not owned; must outlive the agent, whose destructor can still run OnClose and OnShutdown.
  ITcpAgentListener* listener_;
  vek::Mutex lifeMu_;  // Start and Stop
  std::atomic<bool> started_{false};
  std::thread ioThread_ GUARDED_BY(lifeMu_);
  int wakePipe_[2] = {-1, -1};
  std::atomic<bool> noDelay_{false};
  std::atomic<CONNID> nextId_{1};

  vek::Mutex mu_;  // everything below
  bool stopping_ GUARDED_BY(mu_) = false;
  std::map<CONNID, Connection> conns_ GUARDED_BY(mu_);
};

}  // namespace

ITcpAgent* HP_Create_TcpAgent(ITcpAgentListener* listener) {
  if (!listener) return nullptr;
  return new TcpAgent(listener);
}

// Not to be called from inside an event: the destructor joins the I/O thread, which cannot join
// itself.
void HP_Destroy_TcpAgent(ITcpAgent* agent) { delete agent; }
