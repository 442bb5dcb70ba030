// The TCP agent against a loopback peer, and the thread pool.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hpsocket/hpsocket.h"

namespace {

bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Accepts one connection and collects what it receives until the client closes.
class Peer {
 public:
  Peer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return;
      conn_ = accept(fd_, nullptr, nullptr);
      char buf[4096];
      for (;;) {
        pollfd q{conn_, POLLIN, 0};
        if (poll(&q, 1, 5000) <= 0) break;
        ssize_t n = recv(conn_, buf, sizeof buf, 0);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lk(mu_);
        got_.append(buf, n);
      }
      closed_ = true;
    });
  }
  ~Peer() {
    if (thread_.joinable()) thread_.join();
    if (conn_ >= 0) close(conn_);
    close(fd_);
  }
  USHORT port() const { return port_; }
  void Send(const std::string& s) {
    WaitFor([&] { return conn_ >= 0; });
    send(conn_, s.data(), s.size(), MSG_NOSIGNAL);
  }
  std::string Got() {
    std::lock_guard<std::mutex> lk(mu_);
    return got_;
  }
  std::atomic<bool> closed_{false};

 private:
  int fd_ = -1;
  std::atomic<int> conn_{-1};
  USHORT port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::string got_;
};

// Records every event as a short text.
class Recorder : public CTcpAgentListener {
 public:
  EnHandleResult OnConnect(ITcpAgent*, CONNID) override { return Note("connect"), HR_OK; }
  EnHandleResult OnHandShake(ITcpAgent*, CONNID) override { return Note("handshake"), HR_OK; }
  EnHandleResult OnReceive(ITcpAgent*, CONNID, const BYTE* d, int n) override {
    Note("receive:" + std::string(reinterpret_cast<const char*>(d), n));
    return receiveResult;
  }
  EnHandleResult OnClose(ITcpAgent* agent, CONNID id, EnSocketOperation op, int) override {
    void* extra = nullptr;
    bool has = agent->GetConnectionExtra(id, &extra);
    Note(std::string("close:") + std::to_string(op) + (has && extra == &marker ? ":extra" : ":noextra"));
    return HR_OK;
  }
  EnHandleResult OnShutdown(ITcpAgent*) override { return Note("shutdown"), HR_OK; }
  void Note(const std::string& s) {
    std::lock_guard<std::mutex> lk(mu);
    events.push_back(s);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lk(mu);
    return events;
  }
  bool Has(const std::string& e) {
    for (auto& x : Events())
      if (x == e) return true;
    return false;
  }
  std::mutex mu;
  std::vector<std::string> events;
  EnHandleResult receiveResult = HR_OK;
  int marker = 0;
};

struct AgentFixture : ::testing::Test {
  Recorder rec;
  ITcpAgent* agent = HP_Create_TcpAgent(&rec);
  ~AgentFixture() override { HP_Destroy_TcpAgent(agent); }
};

TEST_F(AgentFixture, ConnectToClosedPortGivesCloseOnly) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  close(probe);  // nothing listens on this port now

  EXPECT_FALSE(agent->Connect("127.0.0.1", ntohs(a.sin_port), nullptr, nullptr));  // not started
  ASSERT_TRUE(agent->Start(nullptr, TRUE));
  CONNID id = 0;
  ASSERT_TRUE(agent->Connect("127.0.0.1", ntohs(a.sin_port), &id, &rec.marker));
  ASSERT_TRUE(WaitFor([&] { return !rec.Events().empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ((std::vector<std::string>{"close:2:extra"}), rec.Events());
  EXPECT_FALSE(agent->IsConnected(id));
  EXPECT_TRUE(agent->Stop());
}

TEST_F(AgentFixture, EventsOfOneConnectionInOrder) {
  Peer peer;
  ASSERT_TRUE(agent->Start(nullptr, TRUE));
  CONNID id = 0;
  ASSERT_TRUE(agent->Connect("127.0.0.1", peer.port(), &id, &rec.marker));
  ASSERT_TRUE(WaitFor([&] { return rec.Has("handshake"); }));
  EXPECT_TRUE(agent->IsConnected(id));
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    std::string s = std::to_string(i) + ",";
    expected += s;
    ASSERT_TRUE(agent->Send(id, reinterpret_cast<const BYTE*>(s.data()), static_cast<int>(s.size())));
  }
  ASSERT_TRUE(WaitFor([&] { return peer.Got() == expected; }));
  peer.Send("hello");
  ASSERT_TRUE(WaitFor([&] { return rec.Has("receive:hello"); }));
  EXPECT_TRUE(agent->Disconnect(id, TRUE));
  ASSERT_TRUE(WaitFor([&] { return rec.Has("close:5:extra"); }));
  EXPECT_FALSE(agent->Send(id, reinterpret_cast<const BYTE*>("x"), 1));
  EXPECT_FALSE(agent->Disconnect(id, TRUE));
  ASSERT_TRUE(WaitFor([&] { return peer.closed_.load(); }));
  EXPECT_TRUE(agent->Stop());
  EXPECT_EQ((std::vector<std::string>{"connect", "handshake", "receive:hello", "close:5:extra", "shutdown"}),
            rec.Events());
}

TEST_F(AgentFixture, ErrorFromReceiveClosesTheConnection) {
  Peer peer;
  rec.receiveResult = HR_ERROR;
  ASSERT_TRUE(agent->Start(nullptr, TRUE));
  CONNID id = 0;
  ASSERT_TRUE(agent->Connect("127.0.0.1", peer.port(), &id, &rec.marker));
  ASSERT_TRUE(WaitFor([&] { return rec.Has("handshake"); }));
  peer.Send("bad");
  ASSERT_TRUE(WaitFor([&] { return rec.Has("close:4:extra"); }));
  ASSERT_TRUE(WaitFor([&] { return peer.closed_.load(); }));
  EXPECT_TRUE(agent->Stop());
}

TEST_F(AgentFixture, StopClosesOpenConnections) {
  Peer peer;
  ASSERT_TRUE(agent->Start(nullptr, TRUE));
  CONNID id = 0;
  ASSERT_TRUE(agent->Connect("127.0.0.1", peer.port(), &id, &rec.marker));
  ASSERT_TRUE(WaitFor([&] { return rec.Has("handshake"); }));
  EXPECT_TRUE(agent->Stop());
  EXPECT_FALSE(agent->Stop());
  auto ev = rec.Events();
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ("close:5:extra", ev[ev.size() - 2]);
  EXPECT_EQ("shutdown", ev.back());
  ASSERT_TRUE(WaitFor([&] { return peer.closed_.load(); }));
  // Started again, the agent connects again.
  Peer second;
  ASSERT_TRUE(agent->Start(nullptr, TRUE));
  ASSERT_TRUE(agent->Connect("127.0.0.1", second.port(), &id, nullptr));
  ASSERT_TRUE(WaitFor([&] { return rec.Events().size() > ev.size() + 1; }));
  agent->Stop();
}

TEST(ThreadPool, RunsQueuedTasksBeforeStopping) {
  IHPThreadPool* pool = HP_Create_ThreadPool();
  EXPECT_FALSE(pool->Submit([](void*) {}, nullptr, 0));  // not started
  ASSERT_TRUE(pool->Start(2, 0, TRP_CALL_FAIL, 0));
  std::atomic<int> n{0};
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(pool->Submit([](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &n, INFINITE));
  EXPECT_TRUE(pool->Stop(INFINITE));
  EXPECT_EQ(100, n.load());
  EXPECT_FALSE(pool->Stop(INFINITE));
  HP_Destroy_ThreadPool(pool);
}

}  // namespace
