// The stream client over the agent: what reaches the event sink and what is sent.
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

#include "livegrade/socket_client.h"

namespace livegrade {
namespace {

// Runs the stream client against a loopback listener and checks both directions: the bytes the
// peer reads after a login and a ping, and the events that reach the sink handed to Connect. A
// successful Connect does not mean that the sink has been told yet, so the tests with a sink poll
// its counters through WaitFor before they go on. The order is to connect, accept the peer's end,
// wait for the sink, and then send or drop the connection.
bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The counters are atomic and the buffer has a lock because the test thread reads them while the
// client may be calling in from another thread.
class Sink : public ISocketOperator {
 public:
  EnHandleResult OnConnected() override { return ++connected, HR_OK; }
  EnHandleResult OnDisconnected(int) override { return ++closed, HR_OK; }
  EnHandleResult OnReceiveData(const BYTE* d, int n) override {
    std::lock_guard<std::mutex> lk(mu);
    received.append(reinterpret_cast<const char*>(d), n);
    return HR_IGNORE;
  }
  std::atomic<int> connected{0}, closed{0};
  std::mutex mu;
  std::string received;
};

// A listener that accepts every connection and keeps them until destroyed.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero from the value initialisation, so bind picks a free one. getsockname
    // then reads it back in network byte order.
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 8);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() {
    for (int c : conns) close(c);
    close(fd_);
  }
  // Gives up with -1 after five seconds, so a client that never connects fails the test instead of
  // blocking it. The listener keeps the accepted descriptor and closes it in its destructor;
  // callers must not close it.
  int Accept() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    int c = accept(fd_, nullptr, nullptr);
    conns.push_back(c);
    return c;
  }
  std::uint16_t port = 0;
  std::vector<int> conns;

 private:
  int fd_ = -1;
};

TEST(EngineStreamClient, SendsOnlyWhileConnectedAndHeadsCarryTheLoginUser) {
  CEngineStreamClient client;
  EXPECT_FALSE(client.SendPing());  // never connected: the agent is not asked to send
  EXPECT_FALSE(client.IsConnected());

  Listener server;
  Sink sink;
  ASSERT_TRUE(client.Connect("127.0.0.1", server.port, &sink));
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(WaitFor([&] { return sink.connected.load() == 1; }));
  ASSERT_TRUE(client.SendLogin("100", "user-7", "6.5", "mac"));
  ASSERT_TRUE(client.SendPing());
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    char buf[512];
    pollfd p{peer, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      ssize_t n = recv(peer, buf, sizeof buf, 0);
      if (n > 0) got.append(buf, n);
    }
    // TCP may deliver the two frames in pieces, so bytes add up over several polls until 45 + 30 =
    // 75 are there.
    return got.size() >= 45 + 30;
  }));
  // Both heads name the login's user: a login frame of 45 bytes, then a ping of 30.
  ASSERT_EQ(75u, got.size());
  // The first 8 bytes of a frame come before its message. Then 0x0a and 10 open a nested message
  // of 10 bytes: field 1 with value 1 (2 bytes), then field 2 with length 6 and the user (2 + 6
  // bytes).
  EXPECT_EQ(std::string("\x0a\x0a\x08\x01\x12\x06user-7", 12), got.substr(8, 12));
  // SendPing takes no user, so the client has to carry it over from SendLogin.
  EXPECT_EQ(std::string("\x0a\x0a\x08\x03\x12\x06user-7", 12), got.substr(45 + 8, 12));

  client.Close();
  ASSERT_TRUE(WaitFor([&] { return sink.closed.load() == 1; }));
  EXPECT_FALSE(client.SendPing());
}

TEST(EngineStreamClient, EventsOfAReplacedConnectionAreIgnored) {
  CEngineStreamClient client;
  Listener server;
  Sink first, second;
  ASSERT_TRUE(client.Connect("127.0.0.1", server.port, &first));
  int a = server.Accept();
  ASSERT_TRUE(WaitFor([&] { return first.connected.load() == 1; }));
  // A new connection replaces the first; the first then ends, but its sink hears nothing.
  ASSERT_TRUE(client.Connect("127.0.0.1", server.port, &second));
  server.Accept();
  ASSERT_TRUE(WaitFor([&] { return second.connected.load() == 1; }));
  // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE
  // would end the test process, and the client may have dropped this end already.
  send(a, "late", 4, MSG_NOSIGNAL);
  shutdown(a, SHUT_RDWR);
  // An event that must not come cannot be waited for, so a fixed pause gives a stray one time to
  // arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0, first.closed.load());
  {
    std::lock_guard<std::mutex> lk(first.mu);
    EXPECT_TRUE(first.received.empty());
  }
  client.Close();
  ASSERT_TRUE(WaitFor([&] { return second.closed.load() == 1; }));
}

TEST(EngineStreamClient, ConnectionWithoutSinkIsIgnored) {
  CEngineStreamClient client;
  Listener server;
  ASSERT_TRUE(client.Connect("127.0.0.1", server.port, nullptr));
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  send(peer, "data", 4, MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(client.IsConnected());
  client.Close();
}

}  // namespace
}  // namespace livegrade
