// libTrellis.so and libTrellis_sse2.so as the decoding module meets them: loaded by name from
// the engine home's bin folder, the eleven procedures bound by name; whole decodes, repeated
// utterances, records on two threads, and the two builds and the plain C++ core agreeing bit
// for bit.
#include "engine/trellis/trellis_api.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"
#include "platform/win/module.h"
#include "tests/platform/win/testutil/elf_exports.h"

namespace {

using decode_fixture::resources;

// The procedures of one library.
struct Lib {
  const char* name = nullptr;
  HMODULE h = nullptr;
  // These seven share one function type, so binding one under another's name would still compile;
  // the names in load() and linked() have to be matched by eye.
  TrellisRecordFn init = nullptr, uninit = nullptr, alloc = nullptr, free = nullptr, start = nullptr, stop = nullptr,
                  backward = nullptr;
  TrellisProcessFrameFn frame = nullptr;
  TrellisGetResultFn result = nullptr;
  TrellisSetParamFn param = nullptr;
  TrellisGetLatticeFn lattice = nullptr;

  // F is deduced from the member passed in, so each procedure is cast to its own type. A missing
  // name is recorded as a failure but does not stop the binds after it, so one run reports every
  // absent procedure.
  template <class F>
  void bind(const char* proc, F* out) {
    *out = reinterpret_cast<F>(GetProcAddress(h, proc));
    EXPECT_NE(*out, nullptr) << name << " " << proc;
  }
  void load(const char* file) {
    name = file;
    h = LoadLibrary((std::string(VEK_ENGINE_HOME "/bin/") + file).c_str());
    // A fatal assertion returns from load() alone: h and all the procedure pointers stay null, and
    // the suite teardown checks h before freeing.
    ASSERT_NE(h, nullptr) << file;
    bind("TrellisInitialize", &init);
    bind("TrellisUninitialize", &uninit);
    bind("TrellisAlloc", &alloc);
    bind("TrellisFree", &free);
    bind("TrellisStart", &start);
    bind("TrellisStop", &stop);
    bind("TrellisProcessBackWard", &backward);
    bind("TrellisProcessFrame", &frame);
    bind("TrellisGetResult", &result);
    bind("TrellisSetParam", &param);
    bind("TrellisGetLattice", &lattice);
  }
};

// The plain C++ core linked into this program.
Lib linked() {
  // h stays null here, since these procedures come from the program itself and there is no handle
  // to release.
  Lib l;
  l.name = "linked core";
  l.init = TrellisInitialize;
  l.uninit = TrellisUninitialize;
  l.alloc = TrellisAlloc;
  l.free = TrellisFree;
  l.start = TrellisStart;
  l.stop = TrellisStop;
  l.backward = TrellisProcessBackWard;
  l.frame = TrellisProcessFrame;
  l.result = TrellisGetResult;
  l.param = TrellisSetParam;
  l.lattice = TrellisGetLattice;
  return l;
}

// The length is bounded by the field, because a text that fills it completely would have no
// terminator to stop at.
std::string text(const trvd_word_result& w) { return std::string(w.text, strnlen(w.text, sizeof w.text)); }

// One record decoding utterances through one library.
class Decoder {
 public:
  // The resources go into the record between initialize and alloc, and this order must be kept.
  // The checks are non-fatal because GoogleTest's fatal assertions cannot be used in a
  // constructor.
  Decoder(const Lib& lib, trvd_testkit::Resources& res) : lib_(lib), rec_(decode_fixture::new_record()) {
    EXPECT_EQ(lib_.init(rec_.get()), 0);
    res.assign(rec_.get());
    EXPECT_EQ(lib_.alloc(rec_.get()), 0);
  }
  // Undoes the constructor in reverse. The library must still be loaded at this point, so a
  // Decoder may not outlive the suite's teardown.
  ~Decoder() {
    lib_.stop(rec_.get());
    lib_.free(rec_.get());
    lib_.uninit(rec_.get());
  }
  // Start, the decoding module's parameters, the frames; the last frame's code.
  int run(const std::vector<acblob::Frame>& frames) {
    // Stopping first lets one record decode again and again. On the first run this calls stop on a
    // record that was never started, and the destructor may do the same.
    lib_.stop(rec_.get());
    if (lib_.start(rec_.get()) != 0) return -1;
    // Both scales are set after each start, so every run of a record decodes with the same values.
    lib_.param(rec_.get(), DEC_AC_SCALE, 100);
    lib_.param(rec_.get(), DEC_LM_SCALE, 46);
    // An empty utterance returns this -1. Otherwise each frame's code replaces the one before and
    // the last is returned; with three frames the last-frame flag goes 0, 0, 1.
    int rc = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) rc = lib_.frame(rec_.get(), frames[i].data(), i + 1 == frames.size());
    return rc;
  }
  std::vector<trvd_word_result> words() {
    // The call is given no capacity, so an utterance must yield at most 200 results.
    std::vector<trvd_word_result> out(200);
    int32_t count = 0;
    // The call runs while the resize argument is evaluated, so count is already filled in when it
    // is read. A failing call gives an empty list.
    out.resize(lib_.result(rec_.get(), out.data(), &count) == 0 ? count : 0);
    return out;
  }
  trvd_inst* record() { return rec_.get(); }
  const Lib& lib() const { return lib_; }

 private:
  Lib lib_;
  decode_fixture::Record rec_;
};

// Loads both libraries once for the suite and shares them through libs_. The index matters: 0 is
// Trellis and 1 is Trellis_sse2, and the bit-for-bit test picks its decoders by that order.
class TrellisLibraries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    libs_[0].load("Trellis.dll");
    libs_[1].load("Trellis_sse2.dll");
  }
  static void TearDownTestSuite() {
    for (Lib& l : libs_) {
      if (l.h) FreeLibrary(l.h);
    }
  }
  void SetUp() override { ASSERT_TRUE(resources().ok()) << resources().error(); }

  // "<s> w1 w2 </s>" with the sampled boundaries (within 2 frames) and confidences in (0, 1].
  static void expect_words(const std::vector<trvd_word_result>& got, const std::vector<std::string>& words,
                           const decode_fixture::Sampled& s, const char* who) {
    // Two more than the words, for the sentence markers. It is fatal because the lines below index
    // got by the word count.
    ASSERT_EQ(got.size(), words.size() + 2) << who;
    EXPECT_EQ(text(got.front()), "<s>") << who;
    EXPECT_EQ(text(got.back()), "</s>") << who;
    EXPECT_EQ(got.front().start, 0) << who;
    // Ends are exclusive, so the closing marker ends at the frame count itself, not one below it.
    EXPECT_EQ(got.back().end, static_cast<int32_t>(s.frames.size())) << who;
    EXPECT_NEAR(got.front().end, s.word_end[0], 2) << who;
    // got[0] is the opening marker and word_end[0] its end, so word k sits one further on in both.
    // For "test desk", k = 0 compares got[1] with "test" and word_end[1]. Starts must equal the
    // previous end exactly, so the results leave no gap or overlap, while ends may be 2 frames
    // off.
    for (std::size_t k = 0; k < words.size(); ++k) {
      const trvd_word_result& w = got[k + 1];
      EXPECT_EQ(text(w), words[k]) << who;
      EXPECT_EQ(w.start, got[k].end) << who;
      EXPECT_NEAR(w.end, s.word_end[k + 1], 2) << who;
      EXPECT_GT(w.confidence, 0.0f) << who;
      EXPECT_LE(w.confidence, 1.0f) << who;
    }
  }

  static Lib libs_[2];
};

Lib TrellisLibraries::libs_[2];

TEST_F(TrellisLibraries, ExportTheElevenProceduresAndNothingElse) {
  const std::set<std::string> eleven = {"TrellisInitialize", "TrellisUninitialize", "TrellisAlloc",
                                        "TrellisFree",       "TrellisStart",        "TrellisStop",
                                        "TrellisProcessFrame", "TrellisProcessBackWard", "TrellisGetResult",
                                        "TrellisSetParam",   "TrellisGetLattice"};
  for (const char* file : {"libTrellis.so", "libTrellis_sse2.so"}) {
    // Comparing whole sets makes an extra export fail just as a missing one does.
    EXPECT_EQ(testutil::ExportedNames(std::string(VEK_ENGINE_HOME "/bin/") + file), eleven) << file;
  }
}

TEST_F(TrellisLibraries, DecodeTwoWordsBetweenSilences) {
  const std::vector<std::string> words = {"test", "desk"};
  const auto s = decode_fixture::sample(words);
  for (const Lib& lib : libs_) {
    Decoder d(lib, resources());
    ASSERT_EQ(d.run(s.frames), 2) << lib.name;
    expect_words(d.words(), words, s, lib.name);
    // The same utterance again on the same record gives the same result.
    const auto first = d.words();
    ASSERT_EQ(d.run(s.frames), 2) << lib.name;
    const auto second = d.words();
    ASSERT_EQ(first.size(), second.size());
    // Compares whole structs, so bytes after a text's terminator count too, and anything left over
    // from the first decode would show up.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), sizeof(trvd_word_result) * first.size()), 0) << lib.name;
  }
}

TEST_F(TrellisLibraries, RecordsDecodeInParallelOnTwoThreads) {
  const std::vector<std::vector<std::string>> utterances = {{"bad", "cod"}, {"sad", "boast"}, {"a", "test"}};
  std::vector<decode_fixture::Sampled> sampled;
  for (std::size_t k = 0; k < utterances.size(); ++k) sampled.push_back(decode_fixture::sample(utterances[k], 1 + k));
  // Sized before the threads start, so the outer vector never moves and each thread appends to its
  // own element without a lock.
  std::vector<std::vector<std::vector<trvd_word_result>>> got(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      // Thread t has its own record and its own library, while both records are given the same
      // resources. SetUp has already called resources() on the main thread.
      Decoder d(libs_[t], resources());
      for (int round = 0; round < 2; ++round) {
        for (const auto& s : sampled) {
          d.run(s.frames);
          got[t].push_back(d.words());
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(got[t].size(), 2 * utterances.size());
    for (std::size_t k = 0; k < got[t].size(); ++k) {
      // Each thread decodes the three utterances twice, giving six results in order; k = 4 is the
      // second round's {"sad", "boast"}.
      const std::size_t u = k % utterances.size();
      expect_words(got[t][k], utterances[u], sampled[u], libs_[t].name);
    }
  }
}

// Everything a decode leaves: codes, results, both lattice arrays and the state-score cache.
struct Trace {
  int code = -1;
  std::vector<trvd_word_result> words;
  std::vector<int32_t> nodes;  // per node: id, frame, counts, best arc, then its arcs' indices
  std::vector<trvd_lat_arc> arcs;
  std::vector<int16_t> scores;
};

// Copies everything out of the record before returning, so a trace stays valid after the next run
// or the end of the decoder.
Trace trace(Decoder& d, const std::vector<acblob::Frame>& frames) {
  Trace t;
  t.code = d.run(frames);
  t.words = d.words();
  const trvd_inst* r = d.record();
  const trvd_lattice lat = d.lib().lattice(d.record());
  for (int32_t i = 0; lat.nodes && i < r->m_nLatNodeNum; ++i) {
    const trvd_lat_node& n = lat.nodes[i];
    // Links are flattened to their arc indices, because the list pointers themselves differ from
    // one record to another. The counts come first, so a link moved from the in list to the out
    // list still changes the sequence.
    t.nodes.insert(t.nodes.end(), {n.work, n.id, n.frame, n.in_count, n.out_count, n.best_out});
    for (const trvd_lat_link* l = n.in; l; l = l->next) t.nodes.push_back(l->arc);
    for (const trvd_lat_link* l = n.out; l; l = l->next) t.nodes.push_back(l->arc);
  }
  if (lat.arcs) t.arcs.assign(lat.arcs, lat.arcs + r->m_nLatArcNum);
  // The product is taken in 64 bits. The cache covers one frame more than was counted: m_nFrameNum
  // of 60 gives 61 times m_nCacheStateNum cells.
  const int64_t cells = int64_t{r->m_nCacheStateNum} * (r->m_nFrameNum + 1);
  t.scores.assign(r->m_psScoreCache, r->m_psScoreCache + cells);
  return t;
}

TEST_F(TrellisLibraries, BuildsAgreeBitForBit) {
  if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3 on this processor";
  // A clean utterance, a blurred one with a branching lattice, and frames of any int16 values
  // (sums that wrap, scores at the int16 limits).
  std::vector<std::pair<trvd_testkit::Resources*, std::vector<acblob::Frame>>> inputs;
  inputs.emplace_back(&resources(), decode_fixture::sample({"best", "cask"}).frames);
  inputs.emplace_back(&decode_fixture::blurred_resources(),
                      decode_fixture::sample({"bad", "cod"}, 1, 5, 4, decode_fixture::blurred_model()).frames);
  // The fixed seed makes the noise the same on each run, so a disagreement can be repeated.
  std::mt19937 rng(5);
  std::vector<acblob::Frame> noise(60);
  for (auto& f : noise) {
    // About a third of the values are one of the two int16 limits, and the rest are spread over
    // the whole 16-bit range.
    for (auto& v : f) v = static_cast<int16_t>(rng() % 3 == 0 ? (rng() % 2 ? 32767 : -32768) : static_cast<int16_t>(rng()));
  }
  inputs.emplace_back(&resources(), noise);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    ASSERT_TRUE(inputs[k].first->ok());
    Decoder plain(linked(), *inputs[k].first), sse2(libs_[1], *inputs[k].first), ssse3(libs_[0], *inputs[k].first);
    const Trace want = trace(plain, inputs[k].second);
    for (Decoder* d : {&sse2, &ssse3}) {
      const Trace got = trace(*d, inputs[k].second);
      EXPECT_EQ(got.code, want.code) << k << " " << d->lib().name;
      // Fatal, because the memcmp below reads as many entries from got as want holds.
      ASSERT_EQ(got.words.size(), want.words.size()) << k << " " << d->lib().name;
      EXPECT_EQ(std::memcmp(got.words.data(), want.words.data(), sizeof(trvd_word_result) * want.words.size()), 0);
      EXPECT_EQ(got.nodes, want.nodes) << k << " " << d->lib().name;
      ASSERT_EQ(got.arcs.size(), want.arcs.size()) << k << " " << d->lib().name;
      EXPECT_EQ(std::memcmp(got.arcs.data(), want.arcs.data(), sizeof(trvd_lat_arc) * want.arcs.size()), 0);
      EXPECT_EQ(got.scores, want.scores) << k << " " << d->lib().name;
    }
    // The first two inputs must also finish with code 2; otherwise builds that all failed in the
    // same way would pass as agreeing. Noise need not reach that code.
    if (k < 2) {
      EXPECT_EQ(want.code, 2) << k;
    }
  }
}

}  // namespace
