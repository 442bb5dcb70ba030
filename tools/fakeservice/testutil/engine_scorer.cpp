#include "tools/fakeservice/testutil/engine_scorer.h"

#include "vek_paths.h"  // the staged engine home the scorer copies

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/wavesmith/wavesmith.h"
#include "engine/api/testutil/pexapi_home.h"
#include "tools/fakeservice/demo_engine.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace fake_engine {

namespace {

std::string DecodeSpeex(const std::string& ogg) {
  Wavesmith codec;
  const int id = codec.createInstance(SPEEX_DEC);
  codec.setParam(id, "withOgg", 1);
  std::string pcm;
  bool ok = codec.init(id) == 0;
  std::vector<char> out(1 << 20);
  const std::size_t chunk = 4096;
  for (std::size_t at = 0; ok && at < ogg.size(); at += chunk) {
    const int n = static_cast<int>(std::min(chunk, ogg.size() - at));
    int outLen = static_cast<int>(out.size());
    const int r = codec.processStream(id, const_cast<char*>(ogg.data() + at), n, out.data(), outLen,
                                      at + chunk >= ogg.size());
    if (r != 0 && outLen <= 0) ok = false;
    if (outLen > 0) pcm.append(out.data(), static_cast<std::size_t>(outLen));
  }
  codec.unInit(id);
  codec.destroyInstance(id);
  if (!ok || pcm.empty()) return {};
  std::vector<std::int16_t> samples(pcm.size() / 2);
  std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
  return espeak_fixture::wav16k(samples);
}

}  // namespace

struct EngineScorer::Impl {
  pexapi_test::engine_home home;
  std::unique_ptr<fake::DemoEngine> engine;
  bool ready = false;
};

EngineScorer::EngineScorer() : impl_(std::make_unique<Impl>()) {
  impl_->home.set_log_level("low");
  impl_->engine = std::make_unique<fake::DemoEngine>(impl_->home.root.string());
  impl_->ready = impl_->engine->WaitReady(120);
}

EngineScorer::~EngineScorer() = default;

bool EngineScorer::Ready() const { return impl_->ready; }

std::string EngineScorer::Logs() const { return impl_->home.all_logs(); }

fake::MarkScorer EngineScorer::AsScorer() {
  return [this](const fake::MarkJob& job) { return Score(job); };
}

std::string EngineScorer::ToWave(const std::string& upload) {
  if (upload.compare(0, 4, "OggS") == 0) return DecodeSpeex(upload);
  if (upload.size() > 44 && upload.compare(0, 4, "RIFF") == 0 && upload.compare(8, 4, "WAVE") == 0) return upload;
  return {};
}

fake::MarkScore EngineScorer::Score(const fake::MarkJob& job) {
  std::lock_guard<std::mutex> g(lock_);
  fake::MarkScore out;
  if (!impl_->ready) {
    out.scoreCode = -1;  // no engine: nothing scored
    return out;
  }
  const std::string wav = ToWave(job.audio);
  if (wav.empty()) {
    out.scoreCode = kUndecodable;
    return out;
  }
  // A material given with its engine paper (a dubbing sentence) is scored against it, a word
  // against a read_word paper of it.
  const std::string paper =
      !job.paper.empty()
          ? job.paper
          : paper_fixture::make_paper("[word]\n" + job.word + "\n" +
                                      paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), {job.word}));
  const fake::EngineScore score = impl_->engine->Score(job.type.empty() ? "read_word" : job.type, "", paper, wav);
  out.scoreCode = score.code;
  out.score = score.score;
  out.xml = score.xml;
  return out;
}

}  // namespace fake_engine
