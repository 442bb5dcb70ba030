// The search on real inputs: the text module's paper "cat", a lattice network of the network
// manager over the staged English CI model, and the engine's MFCC of espeak-ng saying "cat".
// The end node's best score per frame is checked against an independent double-precision Viterbi
// over the same network expanded to states.
#include <gtest/gtest.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/text/textproc/module/testutil/paper_reader.h"
#include "engine/text/textproc/module/testutil/textproc_world.h"
#include "engine/text/textproc/module/tree_values.h"
#include "tools/acmodel/refalign/features.h"

namespace {

namespace fs = std::filesystem;
const fs::path k_staged = fs::path(VEK_ENGINE_HOME) / "data" / "en";

// Matches lines of the form word|reading|reading: "cat|x|y" adds x and y under "cat", empty fields
// are dropped, and a second line for the same word appends to the first. The comparison is exact,
// so the wanted words must already have the file's case. A file that cannot be opened gives an
// empty map, which give_readings reports as a missing word.
std::map<std::string, std::vector<std::string>> read_dictionary(const std::vector<std::string>& wanted) {
  std::map<std::string, std::vector<std::string>> out;
  std::ifstream in(k_staged / "embed_dict.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string word = line.substr(0, bar);
    if (std::find(wanted.begin(), wanted.end(), word) == wanted.end()) continue;
    std::stringstream rest(line.substr(bar + 1));
    std::string pron;
    while (std::getline(rest, pron, '|'))
      if (!pron.empty()) out[word].push_back(pron);
  }
  return out;
}

// The tree is a plain pointer got from the module that `w` made, and the readings are put on the
// heap of `w`, so this object has to outlive every use of the tree. The constructor checks with
// EXPECT because googletest's ASSERT macros return from the function and cannot be used in a
// constructor.
struct parsed_paper {
  explicit parsed_paper(const std::string& text) {
    textproc_test::world::set(w.own, "param", "parser_type", "pt_sentence");
    auto& m = w.make();
    EXPECT_EQ(m.init(), 0);
    EXPECT_EQ(textproc_test::run_paper(w, m, text), 0) << text;
    tree = m.paper_info();
  }
  // Gives the words the pronunciations that the network is built from, so it has to run before
  // build_network. A failed ASSERT leaves this function alone: the caller goes on, with the test
  // already marked as failed.
  void give_readings() {
    const textproc_test::paper_reader r(tree);
    std::vector<DOMElement*> words = r.below(r.root(), "word");
    std::vector<std::string> texts;
    for (DOMElement* e : words) {
      std::string t = textproc_test::text_of(e, "content");
      // The cast to unsigned char is needed because tolower is undefined for negative char values.
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      texts.push_back(t);
    }
    const auto dict = read_dictionary(texts);
    for (std::size_t i = 0; i < words.size(); ++i) {
      auto it = dict.find(texts[i]);
      ASSERT_TRUE(it != dict.end()) << texts[i];
      seri::str_arr list;
      list.items = it->second;
      EXPECT_EQ(textproc::put_heap_str_arr(words[i], "symbol", list, &w.heap, 0x11), 0);
    }
  }
  textproc_test::world w;
  paper_info_mgr_i* tree = nullptr;
};

struct synth_state {
  std::vector<short> wav;
};

// espeak-ng may deliver the sound in several blocks, so they are appended. The last call has a
// null `wav`, which the test below skips. Returning 0 tells the library to go on.
int take(short* wav, int count, espeak_EVENT* events) {
  auto* st = static_cast<synth_state*>(events->user_data);
  if (wav && count > 0) st->wav.insert(st->wav.end(), wav, wav + count);
  return 0;
}

// espeak-ng's "en" voice at 16 kHz (linear resampling).
std::vector<std::int16_t> speak(const std::string& text) {
  std::vector<std::int16_t> out;
  // The library is initialised once per process, on the first call, and later calls reuse the
  // sample rate. A failed initialisation returns a negative rate, which gives empty audio below.
  static const int rate = [] {
    const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (r > 0) espeak_SetSynthCallback(take);
    return r;
  }();
  if (rate <= 0) return out;
  espeak_SetVoiceByName("en");
  espeak_SetParameter(espeakRATE, 150, 0);
  synth_state st;
  // The size counts the terminating zero. In synchronous mode the samples reach `take` before the
  // call returns, so a local `st` can be passed as user data.
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, &st);
  espeak_Synchronize();
  // Source samples per output sample: at 22050 Hz the step is 1.378125, so output 2 lies at
  // 2.75625 and mixes samples 2 and 3 with weights 0.24375 and 0.75625. The loop bound keeps i + 1
  // inside the wave and also covers an empty one.
  const double step = static_cast<double>(rate) / 16000.0;
  for (double pos = 0; pos + 1 < static_cast<double>(st.wav.size()); pos += step) {
    const std::size_t i = static_cast<std::size_t>(pos);
    const double f = pos - static_cast<double>(i);
    out.push_back(static_cast<std::int16_t>(std::lround(st.wav[i] * (1 - f) + st.wav[i + 1] * f)));
  }
  return out;
}

// ---- the independent Viterbi ------------------------------------------------------------------

double log_add_d(double a, double b) {
  const double m = std::max(a, b), d = m - std::min(a, b);
  if (d > 10.0) return m;
  // The difference is cut down to tenths before the exponential: d = 0.37 becomes 0.3 and adds
  // log(1 + e^-0.3), about 0.554. Differences above 10 add nothing, so the first component passes
  // through unchanged against the -1e10 start value.
  return m + std::log1p(std::exp(-static_cast<int>(10.0 * d) / 10.0));
}

// Log likelihood of one frame under a diagonal Gaussian mixture. The frame needs at least 39
// values; a state without components stays at -1e10.
double emit(const sres::hmm_state* s, const std::vector<float>& x) {
  double total = -1e10;
  for (std::uint32_t c = 0; c < s->mix_count; ++c) {
    const sres::hmm_mix* m = s->mixes[c];
    double d = 0;
    for (int i = 0; i < 39; ++i) d += (double(x[i]) - m->mean[i]) * (double(x[i]) - m->mean[i]) * m->ivar[i];
    total = log_add_d(total, (m->gconst + d) * -0.5 + m->term);
  }
  return total;
}

// Best end-node score after each frame; penalties of arcs (positive weights) and none at node
// entry (the test network has none).
std::vector<double> reference(const net_head* h, const std::vector<std::vector<float>>& frames) {
  // Stands for log zero. The `> lz` tests below keep unreachable states from taking part in sums.
  const double lz = -1e10;
  const int n = h->node_count;
  std::vector<std::vector<double>> st(n);
  for (int i = 0; i < n; ++i)
    if (h->nodes[i].type == k_node_hmm) st[i].assign(h->nodes[i].hmm->state_count, lz);
  // `entry` holds the best score waiting to enter an HMM on the next frame; `value` holds the best
  // score that reached a non-emitting node on the current one.
  std::vector<double> entry(n, lz), value(n, lz);
  // Passes value from a node to its successors; non-emitting targets pass it on at once.
  auto spread = [&](auto&& self, int from, double v) -> void {
    for (const net_arc* a = h->nodes[from].first_out; a; a = a->next_out) {
      const int to = static_cast<int>(a->to - h->nodes);
      // Positive arc scores are costs and others count as zero: from -50, an arc of 2 gives -52
      // and an arc of -3 leaves -50. As a step cannot raise the score, the strict comparison below
      // also ends the recursion on a loop of non-emitting nodes.
      const double c = v - (a->score > 0 ? a->score : 0.0f);
      if (h->nodes[to].type == k_node_hmm) {
        entry[to] = std::max(entry[to], c);
      } else if (c > value[to]) {
        value[to] = c;
        self(self, to, c);
      }
    }
  };
  spread(spread, 0, 0.0);
  std::vector<double> out;
  for (const auto& x : frames) {
    std::vector<double> exits(n, lz);
    for (int i = 0; i < n; ++i) {
      const net_node& node = h->nodes[i];
      if (node.type != k_node_hmm) continue;
      const sres::hmm_def* m = node.hmm;
      const int N = m->state_count;
      const float* a = m->transp;
      std::vector<double> prev = st[i];
      // State 0 emits nothing; it carries the score that arrived after the previous frame, and the
      // transition from it leads into state 1.
      prev[0] = entry[i];
      std::vector<double> next(N, lz);
      for (int j = 1; j <= N - 2; ++j) {
        double best = lz;
        // A state is reached from itself or from the one before it, so the models are taken as
        // left to right without skips.
        for (int k = j - 1; k <= j; ++k)
          if (prev[k] > lz && a[k * N + j] > lz) best = std::max(best, prev[k] + a[k * N + j]);
        if (best > lz) next[j] = best + emit(m->states[j - 1], x);
      }
      // With N = 5 the emitting states are 1 to 3 and the exit uses a[3 * 5 + 4], the transition
      // from state 3 to state 4.
      if (next[N - 2] > lz) exits[i] = next[N - 2] + a[(N - 2) * N + N - 1];
      st[i] = next;
    }
    // The entries are refilled after all HMMs have used the old ones. Filling them inside the loop
    // above would let a path cross two HMMs in one frame.
    std::fill(entry.begin(), entry.end(), lz);
    std::fill(value.begin(), value.end(), lz);
    for (int i = 0; i < n; ++i)
      if (exits[i] > lz) spread(spread, i, exits[i]);
    // Takes the last node of the array as the end node, while run_search reads the network's
    // `end`.
    out.push_back(value[n - 1]);
  }
  return out;
}

// `ready` stays false when a step fails, and the tests assert it first. The model is declared
// before the manager that gets its raw pointer, so it is destroyed after it.
struct real_world {
  std::unique_ptr<sres::hmm_res> model = std::make_unique<sres::hmm_res>();
  network_mngr mngr;
  std::unique_ptr<parsed_paper> paper;
  std::vector<std::vector<float>> frames;
  bool ready = false;

  real_world() {
    sres::sr_res_cfg cfg;
    const std::string path = (k_staged / "am_en_us_ci.hmm").string();
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_binary);
    if (model->load(&cfg) != 0) return;
    mngr.set_resources(model.get(), nullptr);
    paper = std::make_unique<parsed_paper>("[content]cat.");
    if (!paper->tree) return;
    paper->give_readings();
    if (mngr.build_network(4, paper->tree, nullptr, nullptr) != 0) return;
    std::string error;
    if (!refalign::engine_features(speak("cat"), &frames, &error)) return;
    ready = !frames.empty() && mngr.get_network();
  }
};

std::vector<float> run_search(const net_head* h, const std::vector<std::vector<float>>& frames, bool cached) {
  viterbi_decode v;
  EXPECT_EQ(v.init(), 0);
  // Code 82 is the beam width. The reference search does not prune, so the beam is made very wide
  // to keep paths that it would also keep.
  v.set_param(82, 100000);
  score_cache cache;
  if (cached) {
    score_cache_init(&cache, 1, 10000);
    v.set_score_cache(&cache);
  }
  EXPECT_EQ(v.start(-1, h, nullptr), 0);
  std::vector<float> out;
  for (const auto& f : frames) {
    EXPECT_EQ(v.process_frame(f.data(), 39), 0);
    // The score is copied after each frame, as the next one changes it. An end node without a
    // search node counts as log zero.
    TSearchNode* s = search_node_of(v.network()->end);
    out.push_back(s ? s->best : k_search_log_zero);
  }
  v.fini();
  return out;
}

TEST(ViterbiReal, CatAgainstAnIndependentViterbi) {
  real_world w;
  ASSERT_TRUE(w.ready);
  const net_head* h = w.mngr.get_network();
  int hmm_nodes = 0;
  for (int i = 0; i < h->node_count; ++i) {
    if (h->nodes[i].type == k_node_hmm) ++hmm_nodes;
    // The comparison leaves node-entry penalties out: the network has none.
    if (h->nodes[i].label_info) {
      ASSERT_EQ(h->nodes[i].label_info->penalty, 0.0f) << h->nodes[i].label;
    }
  }
  ASSERT_GT(hmm_nodes, 2);
  ASSERT_GT(w.frames.size(), 20u);
  const auto ref = reference(h, w.frames);
  const auto plain = run_search(h, w.frames, false);
  const auto cached = run_search(h, w.frames, true);
  // Exact equality is intended: the cache may save work but must not change a single bit of a
  // score.
  EXPECT_EQ(plain, cached);
  int reached = 0;
  double worst = 0;
  for (std::size_t f = 0; f < ref.size(); ++f) {
    // The limit lies well above the -1e10 log zero and far below a real path score, so it
    // separates frames where no path has reached the end.
    if (ref[f] <= -1e9) {
      EXPECT_EQ(plain[f], k_search_log_zero) << f;
      continue;
    }
    ++reached;
    worst = std::max(worst, std::fabs(plain[f] - ref[f]) / static_cast<double>(f + 1));
    // The allowance grows with the frames because single-precision rounding adds up: 0.001 at
    // frame 0 and 0.05 at frame 49.
    EXPECT_NEAR(plain[f], ref[f], 1e-3 * static_cast<double>(f + 1)) << "frame " << f;
  }
  // Without this the test would pass when neither search reached the end node.
  EXPECT_GT(reached, 0);
  RecordProperty("frames", static_cast<int>(ref.size()));
  RecordProperty("frames_reaching_end", reached);
  RecordProperty("worst_difference_per_frame", std::to_string(worst));
}

// Two searches share the model set, the network and the frames, but have their own decoder and
// output slot. The results are compared after both joins.
TEST(ViterbiReal, TwoThreadsOnOneSetAgree) {
  real_world w;
  ASSERT_TRUE(w.ready);
  const net_head* h = w.mngr.get_network();
  std::vector<float> out[2];
  std::thread t0([&] { out[0] = run_search(h, w.frames, true); });
  std::thread t1([&] { out[1] = run_search(h, w.frames, false); });
  t0.join();
  t1.join();
  EXPECT_EQ(out[0], out[1]);
}

}  // namespace
