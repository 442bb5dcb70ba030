#include "tools/fakeservice/demo_stream_scoring.h"

namespace fake {

namespace {

// The stream library's commands and the answers to them.
constexpr std::uint32_t kStartReq = 5, kStartResp = 10005, kPartReq = 6, kPartResp = 10006;
// Livegrade's error for a stream the server could not score (the client then scores the file).
constexpr std::uint32_t kScoreGetError = 404;
// A recording longer than this is not kept (ten minutes of 16 kHz samples).
constexpr std::size_t kMaxPcm = 16000 * 2 * 600;

}  // namespace

DemoStreamScoring::DemoStreamScoring(DemoEngine& engine) : engine_(engine) {}

DemoStreamScoring::~DemoStreamScoring() { server_.Stop(); }

bool DemoStreamScoring::Start() {
  server_.SetHook([this](streamserver::FakeStreamServer& s, const streamserver::Frame& f) { return OnFrame(s, f); });
  return server_.Start();
}

int DemoStreamScoring::Scored() const {
  std::lock_guard<std::mutex> g(lock_);
  return scored_;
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
      std::lock_guard<std::mutex> g(lock_);
      const std::string id = "demo-stream-" + std::to_string(++next_);
      streams_[id] = Stream{start.type(), start.region(), start.text(), std::string()};
      answer.set_stream_id(id);
      answer.set_error_code(0);
    }
    server.SendFrame(f.connection, kStartResp, answer.SerializeAsString(), 0, f.user_id);
    return true;
  }
  if (f.command != kPartReq) return false;  // sign-in and pings as the server answers them
  vekfake::AudioStream part;
  if (!part.ParseFromString(f.body)) return true;
  Stream whole;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = streams_.find(part.stream_id());
    if (it == streams_.end()) {
      vekfake::AudioStreamResponse unknown;
      unknown.set_stream_id(part.stream_id());
      unknown.set_sequence_id(part.sequence_id());
      unknown.set_error_code(10);  // an unknown stream
      unknown.set_end(true);
      server.SendFrame(f.connection, kPartResp, unknown.SerializeAsString(), 0, f.user_id);
      return true;
    }
    Stream& st = it->second;
    if (st.pcm.size() < kMaxPcm) {
      st.pcm += part.stream_part();
      // The engine scores the answer while it comes once it is ready: what came before its start
      // first, then each part.
      if (!st.session && !st.refused) {
        int code = 0;
        st.session = engine_.Begin(st.category, st.region, st.paper, &code);
        if (st.session ? st.session->Append(st.pcm) != 0 : code != -1) st.refused = true;
      } else if (st.session && st.session->Append(part.stream_part()) != 0) {
        st.refused = true;  // longer than the engine takes: the end answers its refusal
      }
    }
    if (!part.end()) {
      vekfake::AudioStreamResponse ack;
      ack.set_stream_id(part.stream_id());
      ack.set_sequence_id(part.sequence_id());
      ack.set_error_code(0);
      ack.set_end(false);
      server.SendFrame(f.connection, kPartResp, ack.SerializeAsString(), 0, f.user_id);
      return true;
    }
    whole = std::move(it->second);
    streams_.erase(it);
  }
  // The end mark's odd byte is no sample.
  if (whole.pcm.size() % 2 != 0) whole.pcm.pop_back();
  const EngineScore score = whole.session ? whole.session->Finish()
                                          : engine_.Score(whole.category, whole.region, whole.paper, DemoEngine::Wave(whole.pcm));
  vekfake::AudioStreamResponse result;
  result.set_stream_id(part.stream_id());
  result.set_sequence_id(part.sequence_id());
  result.set_end(true);
  if (score.code == 0) {
    result.set_error_code(0);
    result.set_score(score.score);
    result.set_xml(score.xml);
    result.set_extra_code(static_cast<std::uint32_t>(score.exception));
    std::lock_guard<std::mutex> g(lock_);
    ++scored_;
  } else {
    result.set_error_code(kScoreGetError);
  }
  server.SendFrame(f.connection, kPartResp, result.SerializeAsString(), 0, f.user_id);
  return true;
}

}  // namespace fake
