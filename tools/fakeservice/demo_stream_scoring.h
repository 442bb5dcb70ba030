#pragma once
// The demo school's stream scoring: a stream-scoring server on loopback (tools/streamserver's, its
// sign-in and pings answered as a server does) whose streams the suite's own engine scores. A
// stream's start names the category, region and engine paper (the paper file's bytes, as the
// client's stream library sends them); its parts bring the recording's samples, each appended to
// the engine's evaluation as it comes (once the engine is ready; what came before goes first), so
// that the engine works on the answer while the student speaks; the last part is answered with
// the engine's score, speech exception and result XML once the whole recording is scored
// (demo_engine.h). A stream the engine cannot score is answered with the engine's code as the
// stream's error, so the client falls back to its online file route.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

 private:
  struct Stream {
    std::string category, region, paper, pcm;
    std::unique_ptr<DemoEngine::Session> session;  // the engine's evaluation of it, once begun
    bool refused = false;  // the engine refused it or a part: the stream's end answers the refusal
  };
  bool OnFrame(streamserver::FakeStreamServer& server, const streamserver::Frame& frame);

  DemoEngine& engine_;
  streamserver::FakeStreamServer server_;
  mutable std::mutex lock_;
  std::map<std::string, Stream> streams_;
  int next_ = 0;
  int scored_ = 0;
};

}  // namespace fake
