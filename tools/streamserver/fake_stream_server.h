#pragma once
// A fake streaming scoring server for tests: listens on a loopback ephemeral port, speaks the
// client's framing and schema, records every frame it receives and answers from a script that
// the test sets (and may change at any time). A hook sees each frame first and can take over.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/streamserver/fake_protocol.pb.h"

namespace streamserver {

struct Frame {
  int connection = 0;      // 1 for the first accepted connection, then 2, ...
  std::uint32_t total = 0;  // header word 0
  std::uint32_t magic = 0;  // header word 1
  bool parsed = false;      // the payload parsed as a Content
  std::uint32_t command = 0;
  std::string user_id;
  bool has_error_code = false;
  std::int32_t error_code = 0;
  std::string body;
  std::string raw;  // the whole frame
};

enum class Reply { Answer, Refuse, Silent, Close, AlreadyLoggedIn };

struct FinalResult {
  float score = 0.0f;
  std::string xml;
  std::uint32_t extra_code = 0;
  std::string xml_url;
  std::string wav_url;
};

class FakeStreamServer {
 public:
  // Returns true when the hook handled the frame (the script is then skipped).
  using Hook = std::function<bool(FakeStreamServer& server, const Frame& frame)>;

  FakeStreamServer();
  ~FakeStreamServer();
  FakeStreamServer(const FakeStreamServer&) = delete;
  FakeStreamServer& operator=(const FakeStreamServer&) = delete;

  bool Start();
  void Stop();
  std::uint16_t port() const { return port_; }

  // Script. Login: Answer, AlreadyLoggedIn (head 8), Refuse (9), Silent, Close. Ping: Answer, Silent
  // or Close. Start: Answer (a new stream id "stream-N"), Refuse (405), Silent, Close. Parts that
  // are not the last: Answer (acknowledged), Refuse (411), Silent, Close. The last part:
  // Answer (the final result), Refuse, Silent, Close.
  void SetLogin(Reply r);
  void SetPing(Reply r);
  void SetStart(Reply r);
  void SetPart(Reply r);
  void SetFinal(Reply r);
  void SetFinalResult(const FinalResult& result);
  void SetHook(Hook hook);

  // Sending from a test or a hook.
  bool SendFrame(int connection, std::uint32_t command, const std::string& body,
                 std::optional<std::int32_t> headError = std::nullopt, const std::string& userId = "u");
  bool SendRaw(int connection, const std::string& bytes);
  void CloseConnection(int connection);
  static std::string Header(std::uint32_t total, std::uint32_t magic);
  static std::string FrameOf(std::uint32_t command, const std::string& body,
                             std::optional<std::int32_t> headError = std::nullopt, const std::string& userId = "u");
  static std::string FinalBody(const std::string& streamId, std::uint32_t seq, const FinalResult& r);

  // What was received.
  std::vector<Frame> Frames();
  std::vector<Frame> FramesOf(std::uint32_t command);
  // The stream starts (command 5), a start sent again on a later connection right after the same
  // one (the library's retry of a stream whose answer was late or whose connection was lost)
  // counted once.
  std::vector<Frame> StreamStarts();
  // The frames received as "connection:command" in order, for a test's failure message.
  std::string Summary();
  int Connections();        // accepted so far
  int OpenConnections();    // open now
  int LastConnection();
  // Waits (bounded) until pred holds; pred runs under no lock of the server.
  bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

 private:
  struct Conn {
    int fd = -1;
    std::string in;
  };
  void Run();
  void OnFrame(const Frame& f);
  void Script(const Frame& f);
  bool WriteAll(int fd, const std::string& bytes);

  std::thread thread_;
  std::atomic<bool> stop_{false};
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<int, Conn> conns_;  // by connection number
  int accepted_ = 0;
  std::vector<Frame> frames_;
  Reply login_ = Reply::Answer, ping_ = Reply::Answer, start_ = Reply::Answer, part_ = Reply::Answer,
        final_ = Reply::Answer;
  FinalResult final_result_;
  Hook hook_;
  int streams_ = 0;
  std::mutex sendMu_;
};

}  // namespace streamserver
