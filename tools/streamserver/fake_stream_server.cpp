#include "tools/streamserver/fake_stream_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace streamserver {
namespace {

std::uint32_t GetU32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

void PutU32(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v >> 24));
  s.push_back(static_cast<char>(v >> 16));
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}

}  // namespace

FakeStreamServer::FakeStreamServer() = default;

FakeStreamServer::~FakeStreamServer() { Stop(); }

bool FakeStreamServer::Start() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd_, 16) != 0) return false;
  socklen_t len = sizeof a;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void FakeStreamServer::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    char b = 1;
    [[maybe_unused]] ssize_t n = write(wake_[1], &b, 1);
    thread_.join();
  }
  std::lock_guard<std::mutex> lk(mu_);
  for (auto& [id, c] : conns_)
    if (c.fd >= 0) close(c.fd);
  conns_.clear();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void FakeStreamServer::SetLogin(Reply r) { std::lock_guard<std::mutex> lk(mu_); login_ = r; }
void FakeStreamServer::SetPing(Reply r) { std::lock_guard<std::mutex> lk(mu_); ping_ = r; }
void FakeStreamServer::SetStart(Reply r) { std::lock_guard<std::mutex> lk(mu_); start_ = r; }
void FakeStreamServer::SetPart(Reply r) { std::lock_guard<std::mutex> lk(mu_); part_ = r; }
void FakeStreamServer::SetFinal(Reply r) { std::lock_guard<std::mutex> lk(mu_); final_ = r; }
void FakeStreamServer::SetFinalResult(const FinalResult& r) { std::lock_guard<std::mutex> lk(mu_); final_result_ = r; }
void FakeStreamServer::SetHook(Hook hook) { std::lock_guard<std::mutex> lk(mu_); hook_ = std::move(hook); }

std::string FakeStreamServer::Header(std::uint32_t total, std::uint32_t magic) {
  std::string s;
  PutU32(s, total);
  PutU32(s, magic);
  return s;
}

std::string FakeStreamServer::FrameOf(std::uint32_t command, const std::string& body,
                                      std::optional<std::int32_t> headError, const std::string& userId) {
  vekfake::Content c;
  c.mutable_head()->set_command(command);
  c.mutable_head()->set_user_id(userId);
  if (headError) c.mutable_head()->set_error_code(*headError);
  c.set_body(body);
  std::string payload = c.SerializeAsString();
  return Header(static_cast<std::uint32_t>(payload.size() + 8), 1) + payload;
}

std::string FakeStreamServer::FinalBody(const std::string& streamId, std::uint32_t seq, const FinalResult& r) {
  vekfake::AudioStreamResponse m;
  m.set_stream_id(streamId);
  m.set_sequence_id(seq);
  m.set_error_code(0);
  m.set_end(true);
  m.set_score(r.score);
  m.set_xml(r.xml);
  m.set_extra_code(r.extra_code);
  m.set_xml_url(r.xml_url);
  m.set_wav_url(r.wav_url);
  return m.SerializeAsString();
}

bool FakeStreamServer::WriteAll(int fd, const std::string& bytes) {
  std::lock_guard<std::mutex> lk(sendMu_);
  size_t off = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (off < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      off += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

bool FakeStreamServer::SendRaw(int connection, const std::string& bytes) {
  int fd;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = conns_.find(connection);
    if (it == conns_.end()) return false;
    fd = it->second.fd;
  }
  return WriteAll(fd, bytes);
}

bool FakeStreamServer::SendFrame(int connection, std::uint32_t command, const std::string& body,
                                 std::optional<std::int32_t> headError, const std::string& userId) {
  return SendRaw(connection, FrameOf(command, body, headError, userId));
}

void FakeStreamServer::CloseConnection(int connection) {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = conns_.find(connection);
  if (it == conns_.end()) return;
  // shutdown here; the server thread notices the end and closes the descriptor.
  shutdown(it->second.fd, SHUT_RDWR);
}

std::vector<Frame> FakeStreamServer::Frames() {
  std::lock_guard<std::mutex> lk(mu_);
  return frames_;
}

std::vector<Frame> FakeStreamServer::FramesOf(std::uint32_t command) {
  std::vector<Frame> out;
  std::lock_guard<std::mutex> lk(mu_);
  for (auto& f : frames_)
    if (f.command == command) out.push_back(f);
  return out;
}

std::vector<Frame> FakeStreamServer::StreamStarts() {
  std::vector<Frame> out;
  for (Frame& f : FramesOf(5)) {
    if (!out.empty() && out.back().body == f.body && f.connection > out.back().connection) continue;
    out.push_back(std::move(f));
  }
  return out;
}

std::string FakeStreamServer::Summary() {
  std::string out;
  std::lock_guard<std::mutex> lk(mu_);
  for (const Frame& f : frames_) {
    if (!out.empty()) out += ' ';
    out += std::to_string(f.connection) + ":" + std::to_string(f.command);
  }
  return out;
}

int FakeStreamServer::Connections() {
  std::lock_guard<std::mutex> lk(mu_);
  return accepted_;
}

int FakeStreamServer::OpenConnections() {
  std::lock_guard<std::mutex> lk(mu_);
  return static_cast<int>(conns_.size());
}

int FakeStreamServer::LastConnection() {
  std::lock_guard<std::mutex> lk(mu_);
  return accepted_;
}

bool FakeStreamServer::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait_for(lk, std::chrono::milliseconds(10));
  }
  return true;
}

void FakeStreamServer::Run() {
  std::vector<pollfd> fds;
  std::vector<int> ids;
  char buf[65536];
  while (!stop_) {
    fds.clear();
    ids.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    ids.push_back(-1);
    fds.push_back({listenFd_, POLLIN, 0});
    ids.push_back(0);
    {
      std::lock_guard<std::mutex> lk(mu_);
      for (auto& [id, c] : conns_) {
        fds.push_back({c.fd, POLLIN, 0});
        ids.push_back(id);
      }
    }
    if (poll(fds.data(), fds.size(), 200) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      if (ids[i] == -1) {
        while (read(wake_[0], buf, sizeof buf) > 0) {
        }
      } else if (ids[i] == 0) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          std::lock_guard<std::mutex> lk(mu_);
          conns_[++accepted_].fd = fd;
          cv_.notify_all();
        }
      } else {
        int id = ids[i];
        ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
        if (n <= 0) {
          std::lock_guard<std::mutex> lk(mu_);
          close(fds[i].fd);
          conns_.erase(id);
          cv_.notify_all();
          continue;
        }
        std::vector<Frame> complete;
        {
          std::lock_guard<std::mutex> lk(mu_);
          auto it = conns_.find(id);
          if (it == conns_.end()) continue;
          std::string& in = it->second.in;
          in.append(buf, static_cast<size_t>(n));
          while (in.size() >= 8) {
            Frame f;
            f.connection = id;
            f.total = GetU32(in.data());
            f.magic = GetU32(in.data() + 4);
            if (f.total < 8) {
              // Not a frame the client may send: record it and drop what is held.
              f.raw = in;
              in.clear();
              complete.push_back(f);
              break;
            }
            if (in.size() < f.total) break;
            f.raw = in.substr(0, f.total);
            in.erase(0, f.total);
            vekfake::Content c;
            if (c.ParseFromString(f.raw.substr(8))) {
              f.parsed = true;
              f.command = c.head().command();
              f.user_id = c.head().user_id();
              f.has_error_code = c.head().has_error_code();
              f.error_code = c.head().error_code();
              f.body = c.body();
            }
            complete.push_back(f);
          }
          for (auto& f : complete) frames_.push_back(f);
          cv_.notify_all();
        }
        for (auto& f : complete) OnFrame(f);
      }
    }
  }
}

void FakeStreamServer::OnFrame(const Frame& f) {
  Hook hook;
  {
    std::lock_guard<std::mutex> lk(mu_);
    hook = hook_;
  }
  if (hook && hook(*this, f)) return;
  if (f.parsed) Script(f);
}

void FakeStreamServer::Script(const Frame& f) {
  Reply login, ping, start, part, fin;
  FinalResult result;
  {
    std::lock_guard<std::mutex> lk(mu_);
    login = login_;
    ping = ping_;
    start = start_;
    part = part_;
    fin = final_;
    result = final_result_;
  }
  const int conn = f.connection;
  switch (f.command) {
    case 1: {  // login
      if (login == Reply::Silent) return;
      if (login == Reply::Close) return CloseConnection(conn);
      vekfake::LoginResponse m;
      if (login == Reply::Answer) {
        m.set_error_code(0);
        m.set_session_id(42);
        SendFrame(conn, 10001, m.SerializeAsString(), 0);
      } else if (login == Reply::AlreadyLoggedIn) {
        m.set_error_code(8);
        SendFrame(conn, 10001, m.SerializeAsString(), 8);
      } else {
        m.set_error_code(9);
        SendFrame(conn, 10001, m.SerializeAsString(), 9);
      }
      return;
    }
    case 3: {  // ping
      if (ping == Reply::Close) return CloseConnection(conn);
      if (ping != Reply::Answer) return;
      vekfake::PingResponse m;
      m.set_user_id(f.user_id);
      m.set_error_code(0);
      SendFrame(conn, 10003, m.SerializeAsString(), 0);
      return;
    }
    case 5: {  // start of a stream
      if (start == Reply::Silent) return;
      if (start == Reply::Close) return CloseConnection(conn);
      vekfake::AudioStreamScoreResponse m;
      if (start == Reply::Answer) {
        int n;
        {
          std::lock_guard<std::mutex> lk(mu_);
          n = ++streams_;
        }
        m.set_stream_id("stream-" + std::to_string(n));
        m.set_error_code(0);
      } else {
        m.set_stream_id("");
        m.set_error_code(405);
      }
      SendFrame(conn, 10005, m.SerializeAsString(), 0);
      return;
    }
    case 6: {  // a part of the audio
      vekfake::AudioStream in;
      if (!in.ParseFromString(f.body)) return;
      Reply r = in.end() ? fin : part;
      if (r == Reply::Silent) return;
      if (r == Reply::Close) return CloseConnection(conn);
      if (r == Reply::Answer && in.end()) {
        SendFrame(conn, 10006, FinalBody(in.stream_id(), in.sequence_id(), result), 0);
        return;
      }
      vekfake::AudioStreamResponse m;
      m.set_stream_id(in.stream_id());
      m.set_sequence_id(in.sequence_id());
      m.set_error_code(r == Reply::Answer ? 0 : 411);
      m.set_end(false);
      SendFrame(conn, 10006, m.SerializeAsString(), 0);
      return;
    }
    default:
      return;
  }
}

}  // namespace streamserver
