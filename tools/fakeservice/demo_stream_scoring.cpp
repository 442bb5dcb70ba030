#include "tools/fakeservice/demo_stream_scoring.h"

#include <chrono>
#include <cstdio>
#include <deque>

namespace fake {

namespace {

// The stream library's commands and the answers to them.
constexpr std::uint32_t kStartReq = 5, kStartResp = 10005, kPartReq = 6, kPartResp = 10006;
// Livegrade's error for a stream the server could not score (the client then scores the file).
constexpr std::uint32_t kScoreGetError = 404;
// A recording longer than this is not kept (ten minutes of 16 kHz samples).
constexpr std::size_t kMaxPcm = 16000 * 2 * 600;
// A stream without a part for this long is let go.
constexpr auto kIdle = std::chrono::seconds(60);

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

struct DemoStreamScoring::Stream {
  std::string id, category, region, paper;
  int connection = 0;
  std::string userId;
  std::deque<std::string> parts;  // samples not yet given to the evaluation
  std::size_t bytes = 0;          // samples received
  bool ended = false;
  std::uint32_t endSequence = 0;
  Clock::time_point endArrived;
};

DemoStreamScoring::DemoStreamScoring(DemoEngine& engine) : engine_(engine) {}

DemoStreamScoring::~DemoStreamScoring() {
  server_.Stop();
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& [id, worker] : workers_) worker.join();
}

bool DemoStreamScoring::Start() {
  server_.SetHook([this](streamserver::FakeStreamServer& s, const streamserver::Frame& f) { return OnFrame(s, f); });
  return server_.Start();
}

int DemoStreamScoring::Scored() const {
  std::lock_guard<std::mutex> g(lock_);
  return scored_;
}

DemoStreamScoring::Wait DemoStreamScoring::LastWait() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_;
}

bool DemoStreamScoring::OnFrame(streamserver::FakeStreamServer& server, const streamserver::Frame& f) {
  if (!f.parsed) return false;
  if (f.command == kStartReq) {
    vekfake::AudioStreamScore start;
    vekfake::AudioStreamScoreResponse answer;
    if (!start.ParseFromString(f.body) || start.type().empty() || start.text().empty()) {
      answer.set_stream_id("");
      answer.set_error_code(406);  // the parameters are wrong
    } else {
      // The threads of streams scored or let go since the last start are joined first.
      std::vector<std::thread> ended;
      {
        std::lock_guard<std::mutex> g(lock_);
        for (const std::string& id : done_) {
          auto w = workers_.find(id);
          if (w == workers_.end()) continue;
          ended.push_back(std::move(w->second));
          workers_.erase(w);
        }
        done_.clear();
      }
      for (std::thread& t : ended) t.join();
      auto stream = std::make_shared<Stream>();
      stream->category = start.type();
      stream->region = start.region();
      stream->paper = start.text();
      stream->connection = f.connection;
      stream->userId = f.user_id;
      std::lock_guard<std::mutex> g(lock_);
      stream->id = "demo-stream-" + std::to_string(++next_);
      streams_[stream->id] = stream;
      // The evaluation begins while the student speaks.
      workers_[stream->id] = std::thread([this, stream] { Work(stream); });
      answer.set_stream_id(stream->id);
      answer.set_error_code(0);
    }
    server.SendFrame(f.connection, kStartResp, answer.SerializeAsString(), 0, f.user_id);
    return true;
  }
  if (f.command != kPartReq) return false;  // sign-in and pings as the server answers them
  vekfake::AudioStream part;
  if (!part.ParseFromString(f.body)) return true;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = streams_.find(part.stream_id());
    if (it == streams_.end() || it->second->ended) {
      vekfake::AudioStreamResponse unknown;
      unknown.set_stream_id(part.stream_id());
      unknown.set_sequence_id(part.sequence_id());
      unknown.set_error_code(10);  // an unknown stream
      unknown.set_end(true);
      server.SendFrame(f.connection, kPartResp, unknown.SerializeAsString(), 0, f.user_id);
      return true;
    }
    Stream& stream = *it->second;
    if (stream.bytes < kMaxPcm) {
      stream.parts.push_back(part.stream_part());
      stream.bytes += part.stream_part().size();
    }
    if (part.end()) {
      stream.ended = true;
      stream.endSequence = part.sequence_id();
      stream.endArrived = Clock::now();
      stream.connection = f.connection;
      // The end mark's odd byte is no sample: the evaluation never takes a lone byte.
    }
  }
  changed_.notify_all();
  if (part.end()) return true;  // answered once scored
  vekfake::AudioStreamResponse ack;
  ack.set_stream_id(part.stream_id());
  ack.set_sequence_id(part.sequence_id());
  ack.set_error_code(0);
  ack.set_end(false);
  server.SendFrame(f.connection, kPartResp, ack.SerializeAsString(), 0, f.user_id);
  return true;
}

void DemoStreamScoring::Work(std::shared_ptr<Stream> stream) {
  std::unique_ptr<DemoEngine::Evaluation> evaluation = engine_.Begin(stream->category, stream->region, stream->paper);
  for (;;) {
    std::deque<std::string> parts;
    bool ended = false;
    {
      std::unique_lock<std::mutex> g(lock_);
      const bool woke = changed_.wait_for(g, kIdle, [&] { return stopping_ || stream->ended || !stream->parts.empty(); });
      if (stopping_ || !woke) {
        streams_.erase(stream->id);
        done_.push_back(stream->id);
        return;
      }
      parts.swap(stream->parts);
      ended = stream->ended;
    }
    for (const std::string& p : parts) evaluation->Append(p);
    if (ended) break;
  }
  const auto finishing = Clock::now();
  const EngineScore score = evaluation->Finish();
  const auto finished = Clock::now();
  evaluation.reset();
  vekfake::AudioStreamResponse result;
  result.set_stream_id(stream->id);
  result.set_sequence_id(stream->endSequence);
  result.set_end(true);
  if (score.code == 0) {
    result.set_error_code(0);
    result.set_score(score.score);
    result.set_xml(score.xml);
    result.set_extra_code(static_cast<std::uint32_t>(score.exception));
  } else {
    // The client hears only that the stream was not scored; the school's log says why.
    std::fprintf(stderr, "demo school: stream %s not scored: the engine answered %d\n", stream->id.c_str(),
                 score.code);
    result.set_error_code(kScoreGetError);
  }
  Wait wait{MsBetween(stream->endArrived, Clock::now()), MsBetween(finishing, finished)};
  {
    // Counted before the client hears of it.
    std::lock_guard<std::mutex> g(lock_);
    if (score.code == 0) ++scored_;
    last_ = wait;
  }
  // The school's share of the student's wait after each answer, for whoever runs the demo.
  std::fprintf(stderr, "demo school: stream %s (%s, %.1f s) answered %.0f ms after its last part (the engine's finish %.0f ms)\n",
               stream->id.c_str(), stream->category.c_str(), static_cast<double>(stream->bytes) / 32000.0,
               wait.afterEnd, wait.finish);
  server_.SendFrame(stream->connection, kPartResp, result.SerializeAsString(), 0, stream->userId);
  std::lock_guard<std::mutex> g(lock_);
  streams_.erase(stream->id);
  done_.push_back(stream->id);
}

}  // namespace fake
