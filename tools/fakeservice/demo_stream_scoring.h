#pragma once
// The demo school's stream scoring: a stream-scoring server on loopback (tools/streamserver's, its
// sign-in and pings answered as a server does) whose streams the suite's own engine scores. A
// stream's start names the category, region and engine paper (the paper file's bytes, as the
// client's stream library sends them): the engine's evaluation begins then, while the student
// speaks; its parts bring the recording's samples, which the evaluation takes as they come; the
// last part is answered with the engine's score, speech exception and result XML once the
// evaluation has finished (demo_engine.h). Each stream's engine work runs on a thread of its own,
// never on the server's, so one answer's scoring holds up no other stream's frames. A stream the
// engine cannot score is answered with the engine's code as the stream's error, so the client
// falls back to its online file route; a stream left without parts for a minute (the client let
// it go) is dropped.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/fakeservice/demo_engine.h"
#include "tools/streamserver/fake_stream_server.h"

namespace fake {

class DemoStreamScoring {
 public:
  explicit DemoStreamScoring(DemoEngine& engine);
  ~DemoStreamScoring();
  DemoStreamScoring(const DemoStreamScoring&) = delete;
  DemoStreamScoring& operator=(const DemoStreamScoring&) = delete;

  bool Start();
  std::uint16_t Port() const { return server_.port(); }
  // Streams scored so far.
  int Scored() const;
  // How long the last scored stream waited after its last part: from that part's arrival to its
  // result sent (ms), and of it the engine's finish (ms).
  struct Wait {
    double afterEnd = 0, finish = 0;
  };
  Wait LastWait() const;

 private:
  struct Stream;
  bool OnFrame(streamserver::FakeStreamServer& server, const streamserver::Frame& frame);
  // A stream's engine work: its evaluation begun, its parts appended, its end scored and answered.
  void Work(std::shared_ptr<Stream> stream);

  DemoEngine& engine_;
  streamserver::FakeStreamServer server_;
  mutable std::mutex lock_;
  std::condition_variable changed_;  // a stream's parts or end, or the server's stop
  bool stopping_ = false;
  std::map<std::string, std::shared_ptr<Stream>> streams_;
  std::map<std::string, std::thread> workers_;  // by stream id
  std::vector<std::string> done_;               // the streams whose work has ended (to join)
  int next_ = 0;
  int scored_ = 0;
  Wait last_;
};

}  // namespace fake
