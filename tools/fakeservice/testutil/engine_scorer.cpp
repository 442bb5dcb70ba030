/*
 * Scores one upload at a time on a real engine that runs from a private home. The constructor
 * prepares the home, starts the engine on it and waits; Score then turns the upload into a wav,
 * picks or builds the paper and hands both to the engine. Failures before the engine is reached
 * come back as score codes, not as exceptions.
 */
#include "tools/fakeservice/testutil/engine_scorer.h"

#include "vek_paths.h"  // the staged engine home the scorer copies

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tools/fakeservice/demo_engine.h"
#include "tools/fakeservice/demo_online_scorer.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace fake_engine {

// Members are destroyed in reverse order, so the engine goes before the home whose directory it
// was started on. Keep home declared first.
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

std::string EngineScorer::ToWave(const std::string& upload) { return fake::DemoOnlineScorer::ToWave(upload); }

fake::MarkScore EngineScorer::Score(const fake::MarkJob& job) {
  // Held for the whole job, decoding included, so concurrent jobs queue here for the one engine.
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
  // A job without a type is scored as "read_word", which matches the paper built above.
  const fake::EngineScore score = impl_->engine->Score(job.type.empty() ? "read_word" : job.type, "", paper, wav);
  out.scoreCode = score.code;
  out.score = score.score;
  out.xml = score.xml;
  return out;
}

}  // namespace fake_engine
