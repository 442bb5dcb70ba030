// The speaker adaptation sub-module over a small generated model set: the paper check, the user
// model's matrix per item, which sentences and phones become adaptation data (thresholds, missing
// gwpp, frame counts, context names), and a transform estimated from frames moved by a known
// affine map that raises the log-likelihood of the speaker's set made from the user model.
#include "engine/decode/submods/adp.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/user_model.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/models/matrix_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/hmmimage/hmmimage.h"

namespace {

constexpr int k_fail = static_cast<int>(0x80000000u);
constexpr int k_adapt_text = 28695;
constexpr int k_adapt_speech = 28696;
constexpr int k_states = 3;

// The model set "hmm_main" (one Gaussian a state, means drawn at random) and the HMM list
// "dict_main" in the package "en" of a package manager the engine code sees.
struct model_pack {
  sres::test::temp_folder dir;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr{&pack};
  sres::hmm_res set;
  sres::dict_res list;
  std::vector<std::string> names{"sil", "a", "b", "c", "d"};
  std::vector<std::vector<std::vector<float>>> means;  // [model][state][dim]
  void* saved = nullptr;

  model_pack() {
    std::mt19937 rng(3);
    std::normal_distribution<float> n(0.0f, 3.0f);
    hmmimage::Desc desc;
    desc.form = 0;
    desc.vec = 39;
    desc.packed = 40;
    for (const std::string& name : names) {
      hmmimage::Hmm h;
      h.name = name;
      means.emplace_back();
      for (int s = 0; s < k_states; ++s) {
        hmmimage::State st;
        st.self = 0.6f;
        st.forward = 0.4f;
        hmmimage::Mixture m;
        for (int d = 0; d < 39; ++d) {
          m.mean.push_back(n(rng));
          m.var.push_back(1.0f);
        }
        means.back().push_back(m.mean);
        st.mixes.push_back(m);
        h.states.push_back(st);
      }
      desc.hmms.push_back(h);
    }
    EXPECT_EQ(acoustic_test::load_file(set, dir.file("set.bin"), hmmimage::write_resource(desc)), 0);
    set.set_name("hmm_main");
    set.set_type(1);
    set.set_package(&pack);
    // The list names the model of two context names; the others fall back to their centre.
    EXPECT_EQ(sres::test::load_text_lines(&list, "dict_main",
                                          "sil-a+b a\nsil-c+sil " + std::string(32, 'm') + "\n"),
              0);
    pack.resources["hmm_main"] = &set;
    pack.resources["dict_main"] = &list;
    pack.make_typed = [](const char*, int type) -> std::unique_ptr<sres::SRes_Resource> {
      if (type == 9) return std::make_unique<sres::matrix_res>();
      return std::make_unique<sres::hmm_res>();
    };
    pack.set_owner(&mngr);
    saved = *pexa::get_res_pack_mngr();
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  }
  ~model_pack() {
    *pexa::get_res_pack_mngr() = saved;
    set.set_package(nullptr);
  }
  // The matrix resources the package holds.
  std::size_t matrices() const {
    std::size_t n = 0;
    for (const auto& r : pack.held) n += dynamic_cast<const sres::matrix_res*>(r.get()) != nullptr;
    return n;
  }
  int index_of(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
};

// A recognition phone: content, frames [beg, end), gwpp (none when below 0), dp_message.
struct phone_def {
  std::string content;
  int beg = 0, end = 0;
  float gwpp = 1.0f;
  int dp = 0;
};
// A word: its content and its phones (a pause word carries one syllable, no phone).
struct word_def {
  std::string content;
  std::vector<phone_def> phones;
  int beg = 0, end = 0;
};
using sentence_def = std::vector<word_def>;

struct adp_world {
  model_pack models;
  decinvoke_test::world w;
  decinvoke::submod_data d;
  usm::user_model_t um;
  paper_info_mgr* rec = nullptr;
  feature_buffer<float> mfcc;
  std::vector<std::vector<float>> frames;
  std::unique_ptr<decinvoke::adp> m;

  explicit adp_world(const std::string& strategy, float threshold = 0.5f, int min_frames = 0, bool global = true) {
    w.set("adp\\attribute", "select_strategy", strategy);
    w.set("adp\\attribute", "selete_label_gete", std::to_string(threshold));
    w.set("adp\\strategy", "adapt_data_frame", std::to_string(min_frames));
    w.set("adp\\strategy", "global", global ? "true" : "false");
    w.set("adp\\strategy", "using_rec_module", "NULL|on_1st_rec");
    EXPECT_EQ(w.load(), 0);
    d.set_refs(w.refs());
    mfcc.set_dims(13, 3, 6000);
  }
  // A user model on the item.
  void user_model() {
    ASSERT_EQ(put_slot_data(&w.heap, w.make_node("NODE_USER_MODEL"), &w.tree, reinterpret_cast<float*>(&um)), 0);
  }
  // n frames of value = frame index, or the given frames.
  void put_frames(int n) {
    for (int f = 0; f < n; ++f) frames.emplace_back(39, static_cast<float>(f % 7) * 0.1f);
    flush();
  }
  void flush() {
    for (const auto& f : frames) mfcc.write(f.data(), static_cast<std::uint32_t>(f.size() * sizeof(float)));
    d.mfcc_buf_ = &mfcc;
  }
  void paper(const std::vector<sentence_def>& sentences) {
    rec = w.make_tree(true, false, "read_chapter");
    DOMElement* root = rec->get_root();
    for (const sentence_def& s : sentences) {
      DOMElement* sn = rec->create_child(root, -1, "sentence", 1, 1, 1);
      put_private_attr_text(&w.heap, sn, "content", "sent");
      for (const word_def& wd : s) {
        const bool pause = wd.phones.empty();
        DOMElement* wn = rec->create_child(sn, -1, "word", pause ? 2 : 1, 1, 1);
        put_private_attr_text(&w.heap, wn, "content", wd.content.c_str());
        const int beg = pause ? wd.beg : wd.phones.front().beg, end = pause ? wd.end : wd.phones.back().end;
        put_heap_value(&w.heap, "beg_pos", wn, std::int32_t{beg}, 0x101);
        put_heap_value(&w.heap, "end_pos", wn, std::int32_t{end}, 0x101);
        DOMElement* syll = rec->create_child(wn, -1, "syll", pause ? 2 : 1, 1, 1);
        put_private_attr_text(&w.heap, syll, "content", wd.content.c_str());
        put_heap_value(&w.heap, "beg_pos", syll, std::int32_t{beg}, 0x101);
        put_heap_value(&w.heap, "end_pos", syll, std::int32_t{end}, 0x101);
        for (const phone_def& p : wd.phones) {
          DOMElement* pn = rec->create_child(syll, -1, "phone", 1, 1, 1);
          put_private_attr_text(&w.heap, pn, "content", p.content.c_str());
          if (p.gwpp >= 0) put_private_value(&w.heap, pn, "gwpp", p.gwpp, 0x101);
          if (p.dp) put_heap_value(&w.heap, "dp_message", pn, std::int32_t{p.dp}, 0x101);
          put_heap_value(&w.heap, "beg_pos", pn, std::int32_t{p.beg}, 0x101);
          put_heap_value(&w.heap, "end_pos", pn, std::int32_t{p.end}, 0x101);
        }
      }
    }
    d.rec_trees.push_back({"on_1st_rec", rec, 1, false});
  }
  int start() {
    m = std::make_unique<decinvoke::adp>("adp");
    m->set_submod_data(&d);
    EXPECT_EQ(m->init(), 0);
    return m->first_run(0);
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& r : m->adapt_records())
      for (const auto& l : r.labels) out.push_back(l);
    return out;
  }
};

// A paper tree of `syllables` syllables whose phones carry the tones given (cycled).
paper_info_mgr* tone_paper(decinvoke_test::world& w, int syllables, const std::vector<std::string>& tones) {
  paper_info_mgr* t = w.make_tree(true, true, "paper");
  DOMElement* s = t->first_at_level(t->get_root(), "sentence", 0);
  DOMElement* wd = t->create_child(s, -1, "word", 1, 1, 1);
  for (int i = 0; i < syllables; ++i) {
    DOMElement* syll = t->create_child(wd, -1, "syll", 1, 1, 1);
    t->create_child(syll, -1, "phone", 1, 1, 1);
    DOMElement* fin = t->create_child(syll, -1, "phone", 1, 1, 1);
    put_private_attr_text(&w.heap, fin, "tone", tones[static_cast<std::size_t>(i) % tones.size()].c_str());
  }
  return t;
}

TEST(Adp, ThePaperCheckCountsSyllablesAndDistinctTones) {
  const std::vector<std::string> five{"TONE1", "TONE2", "TONE3", "TONE4", "TONE0"};
  const std::vector<std::string> four{"TONE1", "TONE2", "TONE3", "TONE0"};
  struct row {
    const char* what;
    int syllables;
    std::vector<std::string> tones;
    int code;
  } rows[] = {
      {"23 syllables", 23, five, k_adapt_text},
      {"24 syllables, five tones with TONE0", 24, five, 0},
      {"four tones, TONE0 among them", 30, four, k_adapt_text},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    decinvoke_test::world w;
    EXPECT_EQ(decinvoke::adp::check_paper(tone_paper(w, r.syllables, r.tones)), r.code);
  }
  EXPECT_EQ(decinvoke::adp::check_paper(nullptr), k_fail);
}

TEST(Adp, FirstRunRegistersAFreshMatrixAndReleasesTheOneItReplaces) {
  adp_world a("sent_segment");
  // No user model on the item: FAIL and no matrix.
  EXPECT_EQ(a.start(), k_fail);
  EXPECT_EQ(a.m->user_matrix(), nullptr);
  a.user_model();
  ASSERT_EQ(a.m->first_run(0), 0);
  sres::matrix_res_i* first = a.m->user_matrix();
  ASSERT_NE(first, nullptr);
  usm::adapt_entry* e = a.um.find_adapt("user_model");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->matrix, first);
  EXPECT_EQ(a.m->user_matrix_name(), e->res_name);
  EXPECT_EQ(a.m->user_matrix_name().rfind("user_model", 0), 0u);
  EXPECT_EQ(std::string(static_cast<const char*>(first->head_text_1())), e->res_name);
  EXPECT_EQ(a.models.matrices(), 1u);
  // The next item's matrix replaces it in the entry, and the old one leaves the package.
  ASSERT_EQ(a.m->first_run(0), 0);
  EXPECT_NE(a.m->user_matrix(), first);
  EXPECT_EQ(e->matrix, a.m->user_matrix());
  EXPECT_EQ(a.models.matrices(), 1u);
  // fini releases the last one, and the engine's private copy of the set goes with it.
  EXPECT_EQ(a.m->fini(), 0);
  EXPECT_EQ(a.models.matrices(), 0u);
  EXPECT_TRUE(a.models.pack.held.empty());
}

TEST(Adp, PhoneSegmentWithoutAPaperTreeDoesNothingForTheItem) {
  adp_world a("phone_segment");
  a.user_model();
  a.put_frames(40);
  a.paper({{{"ab", {{"a", 0, 20}, {"b", 20, 40}}}}});
  ASSERT_EQ(a.start(), 0);
  EXPECT_EQ(a.m->user_matrix(), nullptr);
  EXPECT_EQ(a.m->final_run(0), 0);
  EXPECT_FALSE(a.d.user_model_updated);
  EXPECT_TRUE(a.m->adapt_records().empty());
}

TEST(Adp, SentencesAreTakenAboveTheThresholdOnly) {
  struct row {
    const char* what;
    std::vector<float> gwpp;  // of the sentence's phones; below 0: none
    bool taken;
  } rows[] = {
      {"mean above", {0.6f, 0.8f}, true},
      {"mean equal to the threshold", {0.4f, 0.6f}, false},
      {"every phone without gwpp", {-1.0f, -1.0f}, false},
      {"one phone without gwpp, the other above", {-1.0f, 0.7f}, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    adp_world a("sent_segment", 0.5f);
    a.user_model();
    a.put_frames(40);
    a.paper({{{"ab", {{"a", 0, 20, r.gwpp[0]}, {"b", 20, 40, r.gwpp[1]}}}}});
    ASSERT_EQ(a.start(), 0);
    ASSERT_EQ(a.m->final_run(0), 0);
    EXPECT_EQ(a.m->adapt_records().size(), r.taken ? 1u : 0u);
    // A sentence with no data to adapt leaves the user model as it was.
    EXPECT_EQ(a.d.user_model_updated, r.taken);
  }
}

TEST(Adp, SelectedFramesMustExceedTheMinimum) {
  for (int min_frames : {39, 40}) {
    SCOPED_TRACE(min_frames);
    adp_world a("sent_segment", 0.5f, min_frames);
    a.user_model();
    a.put_frames(40);
    a.paper({{{"ab", {{"a", 0, 20}, {"b", 20, 40}}}}});
    ASSERT_EQ(a.start(), 0);
    // 28696 for 40 selected frames against a minimum of 40 is logged and becomes 0.
    EXPECT_EQ(a.m->final_run(0), 0);
    EXPECT_EQ(a.d.user_model_updated, min_frames == 39);
  }
}

TEST(Adp, UnitsCarryContextNamesAndAtLeastOneFrame) {
  adp_world a("sent_segment");
  a.user_model();
  a.put_frames(60);
  // "a" touches "b"; "b" ends at 30 but "c" begins at 31; "d" has no frames of its own.
  a.paper({{{"sil", {}, 0, 5}, {"ab", {{"a", 5, 20}, {"b", 20, 30}}}, {"cd", {{"c", 31, 45}, {"d", 45, 45}}},
            {"sil", {}, 45, 60}}});
  ASSERT_EQ(a.start(), 0);
  ASSERT_EQ(a.m->final_run(0), 0);
  ASSERT_EQ(a.m->adapt_records().size(), 1u);
  // The leading and trailing silences, then the phones: "sil-a+b" named "a" by the HMM list,
  // the others by their centre (the set holds no context models).
  const std::vector<std::string> want{"sil", "a", "b", "c", "d", "sil"};
  EXPECT_EQ(a.labels(), want);
  const auto& units = a.m->units();
  ASSERT_EQ(units.size(), 0u);  // moved into the sentence's record
  const auto& r = a.m->adapt_records().front();
  // 5 + 15 + 10 + 14 + 1 + 15 frames: "d" (45, 45) still gives one.
  EXPECT_EQ(r.frames.size(), 60u);
  // Frames shared by two units are stored once.
  EXPECT_EQ(a.m->stored_frames(), 59u);
}

TEST(Adp, OverLongLabelsAndModelNamesRefuseTheSelection) {
  struct row {
    const char* what;
    std::vector<sentence_def> paper;
  } rows[] = {
      {"a label of 64 characters", {{{"w", {{std::string(64, 'a'), 0, 20}}}}}},
      // "sil-c+sil" is named by the HMM list with 32 characters.
      {"a model name of 32 characters", {{{"w", {{"c", 0, 20}}}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    adp_world a("sent_segment");
    a.user_model();
    a.put_frames(40);
    a.paper(r.paper);
    ASSERT_EQ(a.start(), 0);
    // Logged and answered 0; nothing adapted.
    EXPECT_EQ(a.m->final_run(0), 0);
    EXPECT_FALSE(a.d.user_model_updated);
  }
}

TEST(Adp, AnUnknownStrategyStillMarksTheUserModel) {
  adp_world a("no_such_strategy");
  a.user_model();
  a.put_frames(40);
  a.paper({{{"ab", {{"a", 0, 20}, {"b", 20, 40}}}}});
  ASSERT_EQ(a.start(), 0);
  ASSERT_EQ(a.m->final_run(0), 0);
  EXPECT_TRUE(a.d.user_model_updated);
  EXPECT_EQ(a.m->user_matrix()->matrix_count(), 0);
}

TEST(Adp, NoRecognitionTreeLeavesTheItemAlone) {
  adp_world a("sent_segment");
  a.user_model();
  a.put_frames(40);
  ASSERT_EQ(a.start(), 0);
  EXPECT_EQ(a.m->final_run(0), 0);
  EXPECT_FALSE(a.d.user_model_updated);
  EXPECT_EQ(a.m->chosen_tree(), nullptr);
}

TEST(Adp, PhoneSegmentTakesEachSpeechPhoneOnItsOwn) {
  adp_world a("phone_segment");
  a.user_model();
  a.put_frames(40);
  a.paper({{{"ab", {{"a", 0, 10}, {"b", 10, 20}}}, {"cd", {{"c", 20, 30}, {"d", 30, 40}}}}});
  // The item's paper passes the check.
  a.d.paper_tree = tone_paper(a.w, 24, {"TONE1", "TONE2", "TONE3", "TONE4", "TONE5"});
  // The second word is read as missing: its syllable is left out.
  DOMElement* cd = a.rec->get_descendant(a.rec->get_root(), 1, "syll", 0);
  put_heap_value(&a.w.heap, "dp_message", cd, std::int32_t{16}, 0x101);
  ASSERT_EQ(a.start(), 0);
  ASSERT_EQ(a.m->final_run(0), 0);
  EXPECT_EQ(a.labels(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.m->adapt_records().size(), 2u);
}

// Frames spoken through mu' = 0.8 mu + 1.5 for the models of a label sequence.
void speak_moved(adp_world& a, const std::vector<std::string>& labels, int per_state, sentence_def* words) {
  std::mt19937 rng(11);
  std::normal_distribution<float> n(0.0f, 0.3f);
  int t = static_cast<int>(a.frames.size());
  word_def word{"w", {}};
  for (const std::string& l : labels) {
    const int m = a.models.index_of(l);
    phone_def p{l, t, t};
    for (const auto& mu : a.models.means[static_cast<std::size_t>(m)])
      for (int k = 0; k < per_state; ++k) {
        std::vector<float> f(39);
        for (int d = 0; d < 39; ++d) f[static_cast<std::size_t>(d)] = 0.8f * mu[static_cast<std::size_t>(d)] + 1.5f + n(rng);
        a.frames.push_back(std::move(f));
        ++t;
      }
    p.end = t;
    word.phones.push_back(p);
  }
  words->push_back(word);
}

// Six sentences of "a b c d" moved so, as the item's frames and recognition tree: 720 frames.
void moved_reading(adp_world& a) {
  std::vector<sentence_def> sentences;
  for (int s = 0; s < 6; ++s) {
    sentence_def words;
    speak_moved(a, {"a", "b", "c", "d"}, 10, &words);
    sentences.push_back(words);
  }
  a.flush();
  a.paper(sentences);
}

TEST(Adp, TheEstimatedTransformRaisesTheSpeakersLikelihood) {
  adp_world a("sent_segment");
  a.user_model();
  moved_reading(a);
  ASSERT_EQ(a.start(), 0);
  ASSERT_EQ(a.m->final_run(0), 0);
  ASSERT_TRUE(a.d.user_model_updated);
  ASSERT_GT(a.m->user_matrix()->matrix_count(), 0);
  // The aligners' user set: the base set with the user model's transform applied.
  sres::hmm_res_i* base = &a.models.set;
  sres::hmm_res_i* in_use = base;
  decinvoke::user_set_hold hold;
  const decinvoke::user_model_texts texts{"no handle", "no matrix %s", "bad matrix", "update", "update %s",
                                          "updating %s", "copy failed", "update failed"};
  sres::hmm_res_i* user = decinvoke::make_user_model(&a.d, "en", "user_model", false, base, base, &in_use, &hold, texts);
  ASSERT_NE(user, nullptr);
  // The log-likelihood of the whole reading on either set.
  auto ll = [&](sres::hmm_res_i* set) {
    adapt::adaptation probe;
    EXPECT_EQ(probe.SetModel(set, 0, 0), 0);
    EXPECT_EQ(probe.Initialize(false, 1, 1, true), 0);
    double sum = 0.0;
    for (const auto& r : a.m->adapt_records()) {
      EXPECT_EQ(probe.DoAdaptation(r.frames, r.labels), 0);
      sum += probe.last_log_likelihood();
    }
    return sum / static_cast<double>(a.frames.size());
  };
  const double before = ll(base), after = ll(user);
  EXPECT_GT(after, before + 1.0) << before << " -> " << after;
  submods::release_res(&user);
}

// A tone set "tone_hmm" of the package: "TONE1" to "TONE4" over (pitch, delta, acceleration).
void add_tone_set(adp_world& a, sres::hmm_res* set) {
  hmmimage::Desc desc;
  desc.form = 0;
  desc.vec = 3;
  desc.packed = 4;
  for (int t = 1; t <= 4; ++t) {
    hmmimage::Hmm h;
    h.name = "TONE" + std::to_string(t);
    for (int s = 0; s < k_states; ++s) {
      hmmimage::State st;
      st.self = 0.8f;
      st.forward = 0.2f;
      hmmimage::Mixture m;
      m.mean = {10.0f * static_cast<float>(t), static_cast<float>(t - 2), 0.0f};
      m.var = {25.0f, 1.0f, 1.0f};
      st.mixes.push_back(m);
      h.states.push_back(st);
    }
    desc.hmms.push_back(h);
  }
  ASSERT_EQ(acoustic_test::load_file(*set, a.models.dir.file("tone.bin"), hmmimage::write_resource(desc)), 0);
  set->set_name("tone_hmm");
  set->set_type(1);
  set->set_package(&a.models.pack);
  a.models.pack.resources["tone_hmm"] = set;
}

TEST(Adp, TheToneSetIsAdaptedFromTheNormalisedPitch) {
  struct row {
    const char* what;
    bool tone_set, pitch;
    int first_run, final_run;
  } rows[] = {
      {"no tone set configured", false, false, 52, 0},
      {"no NODE_NORM_PITCH: the spectral transform alone", true, false, 0, 0},
      {"pitch frames: a tone transform joins the matrix", true, true, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    adp_world a("sent_segment");
    a.w.set("adp\\attribute", "tone_adapt", "true");
    if (r.tone_set) a.w.set("sub_module\\res", "tone_hmm_res", "tone_hmm");
    ASSERT_EQ(a.w.load(), 0);
    sres::hmm_res tones;
    if (r.tone_set) add_tone_set(a, &tones);
    a.user_model();
    moved_reading(a);
    // Every phone a final of tone 2 over its whole span.
    DOMElement* root = a.rec->get_root();
    for (DOMElement* p = a.rec->first_at_level(root, "phone", 0); p; p = a.rec->next_of_kind(p, 0, root)) {
      put_private_attr_text(&a.w.heap, p, "tone", "TONE2");
      std::int32_t b = 0, e = 0;
      get_private_value("beg_pos", p, &b);
      get_private_value("end_pos", p, &e);
      put_heap_value(&a.w.heap, "tone_beg_pos", p, b, 0x101);
      put_heap_value(&a.w.heap, "tone_end_pos", p, e, 0x101);
    }
    feature_buffer<float> pitch;
    if (r.pitch) {
      pitch.set_dims(1, 3, 6000);
      std::mt19937 rng(2);
      std::normal_distribution<float> n(0.0f, 0.5f);
      for (std::size_t f = 0; f < a.frames.size(); ++f) {
        const float v[3] = {26.0f + n(rng), 0.5f + n(rng), n(rng)};
        pitch.write(v, sizeof v);
      }
      ASSERT_EQ(put_slot_data(&a.w.heap, a.w.make_node("NODE_NORM_PITCH"), &a.w.tree, &pitch), 0);
    }
    EXPECT_EQ(a.start(), r.first_run);
    if (r.first_run != 0) continue;
    EXPECT_EQ(a.m->final_run(0), r.final_run);
    EXPECT_TRUE(a.d.user_model_updated);
    if (r.pitch) {
      // The tone records: one per final; the transform of the tone set is the second.
      EXPECT_EQ(a.m->adapt_records().size(), 24u);
      EXPECT_EQ(a.m->user_matrix()->matrix_count(), 2);
    } else {
      EXPECT_EQ(a.m->user_matrix()->matrix_count(), 1);
    }
    a.m->fini();
    tones.set_package(nullptr);
  }
}

}  // namespace
