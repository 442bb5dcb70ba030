// The tone evaluation: label splitting and the tone goodness, the context labels of a paper, the
// tone ranges written on the finals, the items it leaves alone, and the recognition of generated
// pitch contours with a small tone set of four contour models.
#include "engine/decode/submods/tone_evaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/hmmimage/hmmimage.h"

namespace {

using decinvoke::tone_rec_base;

// The int whose only set bit is the sign bit. The goodness test expects it when there are no
// candidates or the reference is not among them.
constexpr int k_tone_fail = static_cast<int>(0x80000000u);

// reset() runs first so that fields not set here hold their defaults. The score is the total over
// the path, so -10.0 over frames 0 to 10 means -1.0 a frame.
TPathLabel candidate(const char* name, int start, int end, float score) {
  TPathLabel r;
  r.reset();
  r.set_label(name);
  r.start = start;
  r.end = end;
  r.total_likelihood = score;
  return r;
}

TEST(ToneEvaluate, LabelsSplitIntoContextsAndCentre) {
  struct row {
    const char* label;
    const char* left;
    const char* centre;
    const char* right;
  } rows[] = {
      {"TONE1-2+3", "1", "2", "3"}, {"TONEs-2+s", "s", "2", "s"}, {"TONE2+3", "", "2", "3"},
      {"TONE1-2", "1", "2", ""},    {"TONE4", "", "4", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    std::string l, c, x;
    // The outputs come in the order left, centre, right. A context missing from the label must
    // come back as empty text, while "s" comes back as it stands.
    tone_rec_base::split_tone_label(r.label, &l, &c, &x);
    EXPECT_EQ(l, r.left);
    EXPECT_EQ(c, r.centre);
    EXPECT_EQ(x, r.right);
  }
}

// The expected goodness is -log(1 + sum of exp(d)), where d is an alternative's per-frame score
// less the reference's. In the first row d is -0.5 and -2.0, which gives -log(1.742), about
// -0.555. The margin is the reference less the best alternative: -1.0 + 1.5 = 0.5. The cap of 6
// touches only the goodness, so the third row still has a margin of -10. With no alternative the
// margin is taken against -1e10.
TEST(ToneEvaluate, ToneGoodnessAgainstAlternativesOfTheSameContexts) {
  struct row {
    const char* what;
    std::vector<TPathLabel> candidates;
    const char* reference;
    int code;
    const char* rec_tone;
    float tgpp;
    float pair;
  } rows[] = {
      // 10 frames: per-frame -1.0 for the reference, -1.5 and -3.0 for the alternatives of its
      // contexts; the one of other contexts does not count.
      {"two alternatives",
       {candidate("TONE1-2+3", 0, 10, -10.0f), candidate("TONE1-3+3", 0, 10, -15.0f),
        candidate("TONE1-4+3", 0, 10, -30.0f), candidate("TONE2-1+3", 0, 10, 0.0f)},
       "TONE1-2+3", 0, "TONE1-2+3", static_cast<float>(-std::log(1.0 + std::exp(-0.5) + std::exp(-2.0))), 0.5f},
      {"an alternative stronger than the reference",
       {candidate("TONE1-2+3", 0, 10, -30.0f), candidate("TONE1-1+3", 0, 10, -10.0f)}, "TONE1-2+3", 0, "TONE1-1+3",
       static_cast<float>(-std::log(1.0 + std::exp(2.0))), -2.0f},
      {"an advantage over 6 a frame counts as 6",
       {candidate("TONE1-2+3", 0, 10, -100.0f), candidate("TONE1-1+3", 0, 10, 0.0f)}, "TONE1-2+3", 0, "TONE1-1+3",
       static_cast<float>(-std::log(1.0 + std::exp(6.0))), -10.0f},
      {"no alternative of its contexts", {candidate("TONEs-2+s", 0, 10, -10.0f)}, "TONEs-2+s", 0, "TONEs-2+s", 0.0f,
       static_cast<float>(-1.0 + 1e10)},
      {"centre 0", {candidate("TONE1-0+3", 0, 10, -10.0f)}, "TONE1-0+3", 0, "TONE1-0+3", 0.0f, 7.0f},
      {"no candidates", {}, "TONE1-2+3", k_tone_fail, "TONE1-2+3", 7.0f, 7.0f},
      {"the reference not among them", {candidate("TONE1-3+3", 0, 10, -10.0f)}, "TONE1-2+3", k_tone_fail, "TONE1-2+3", 7.0f,
       7.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string rec;
    // 7 marks a value the call did not write. Both failing rows keep it in both outputs, and the
    // centre 0 row keeps it in the margin only.
    float tgpp = 7.0f, pair = 7.0f;
    EXPECT_EQ(tone_rec_base::calc_tone_gwpp(r.candidates, r.reference, 6.0f, &rec, &tgpp, &pair), r.code);
    // Also checked on the failing rows: the reference's own label is handed back there, although
    // rec started empty.
    EXPECT_EQ(rec, r.rec_tone);
    EXPECT_NEAR(tgpp, r.tgpp, 1e-4);
    // The tolerance grows with the expected value because neighbouring floats near 1e10 are 1024
    // apart, far beyond a fixed 1e-4.
    EXPECT_NEAR(pair, r.pair, std::fabs(r.pair) * 1e-6 + 1e-4);
  }
}

// A final: its tone text, frames, dp_message (0: none).
struct final_def {
  std::string tone;
  // The end is exclusive: frames 0 to 20 are 20 frames, and beg equal to end means a final without
  // frames.
  int beg, end;
  int dp = 0;
};

// The tone resources of package "zh_cn": four three-state contour models over (pitch, delta,
// acceleration) in silence context, "TONEs-<t>+s", and the list that makes each the others'
// alternative.
struct tone_pack {
  sres::test::temp_folder dir;
  fake_res::pack pack{"zh_cn"};
  // Built from pack's address, so pack has to be declared before it.
  fake_res::pack_mngr mngr{&pack};
  sres::hmm_res set;
  sres::err_list_res errors;
  void* saved = nullptr;
  // Stays -1 until the list is loaded, so a test can assert on 0 before it relies on the
  // alternatives.
  int errors_rc = -1;

  // Writes the models and the list to files in dir, loads them, registers both with the pack, and
  // only then makes the pack's manager the global one. The names "tone_hmm" and "tone_err" must
  // match those tone_world puts in the configuration.
  tone_pack() {
    hmmimage::Desc desc;
    desc.form = 0;
    desc.vec = 3;
    desc.packed = 4;
    // Tone contours with the speaker's offset removed: 1 high level, 2 rising, 3 low, 4 falling.
    const float level[] = {30.0f, 0.0f, -40.0f, 0.0f, 0.0f}, slope[] = {0.0f, 2.0f, 0.0f, -2.0f, 0.0f};
    for (int t = 0; t < 5; ++t) {
      hmmimage::Hmm h;
      // The fifth: the neutral tone.
      h.name = "TONEs-" + std::to_string(t < 4 ? t + 1 : 0) + "+s";
      for (int s = 0; s < 3; ++s) {
        hmmimage::State st;
        // With 0.8 for staying, a state lasts 1 / (1 - 0.8) = 5 frames on average, so a model
        // spans about 15.
        st.self = 0.8f;
        st.forward = 0.2f;
        hmmimage::Mixture m;
        // The pitch mean moves by 12 frames of slope from state to state: the rising tone has -24,
        // 0, 24 with delta 2, the falling one 24, 0, -24 with delta -2. Level tones keep the same
        // mean in all three states.
        m.mean = {level[t] + slope[t] * 12.0f * (s - 1), slope[t], 0.0f};
        // A pitch deviation of 20 is wide, while the delta deviation is 1. Rising and falling are
        // thus 4 deviations apart in the delta, which does most to separate them.
        m.var = {400.0f, 1.0f, 1.0f};
        st.mixes.push_back(m);
        h.states.push_back(st);
      }
      desc.hmms.push_back(h);
    }
    EXPECT_EQ(acoustic_test::load_file(set, dir.file("tone.bin"), hmmimage::write_resource(desc)), 0);
    set.set_name("tone_hmm");
    set.set_type(1);
    set.set_package(&pack);
    std::string lines;
    // Each row holds a label followed by all four tones, itself included, as in
    // "TONEs-1+s|TONEs-1+s|TONEs-2+s|TONEs-3+s|TONEs-4+s". The neutral tone has a model but no
    // row.
    for (int t = 1; t <= 4; ++t) {
      lines += "TONEs-" + std::to_string(t) + "+s";
      for (int o = 1; o <= 4; ++o) lines += "|TONEs-" + std::to_string(o) + "+s";
      lines += "\n";
    }
    const std::string path = dir.file("errors.txt");
    sres::test::write_file(path, "[head]\nname = tone_err\n[data]\n" + lines);
    sres::sr_res_cfg cfg;
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_text);
    errors_rc = errors.load(&cfg);
    pack.resources["tone_hmm"] = &set;
    pack.resources["tone_err"] = &errors;
    pack.make_typed = [](const char*, int) { return std::make_unique<sres::hmm_res>(); };
    // The manager is global to the process, so the one in place is kept and the destructor puts it
    // back.
    saved = *pexa::get_res_pack_mngr();
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  }
  ~tone_pack() {
    *pexa::get_res_pack_mngr() = saved;
    // Detached while both objects exist. Members are destroyed in reverse order, so set goes
    // before pack.
    set.set_package(nullptr);
  }
};

// The member order matters. res comes first, so the global manager is installed before the other
// members are built and restored after they are gone. m comes last, so the module is destroyed
// before d, whose address it was given. A test calls paper() and track() as its case needs, then
// run().
struct tone_world {
  tone_pack res;
  decinvoke_test::world w;
  decinvoke::submod_data d;
  paper_info_mgr* rec = nullptr;
  std::vector<DOMElement*> finals;
  feature_buffer<float>* pitch = nullptr;
  std::unique_ptr<decinvoke::tone_evaluate> m;

  explicit tone_world(const std::string& type = "zp") {
    w.set("tone_evaluate", "tone_type", type);
    w.set("tone_evaluate", "tone_hmm_res", "tone_hmm");
    w.set("tone_evaluate", "tone_err_list", "tone_err");
    w.set("tone_evaluate", "using_rec_module", "on_1st_rec");
    EXPECT_EQ(w.load(), 0);
    d.set_refs(w.refs());
  }
  // One word of syllables, each an initial and a final.
  void paper(const std::vector<final_def>& defs) {
    // All syllables go into a single word, and finals keeps their order, so index i in text() and
    // has() is the i-th entry of defs.
    rec = w.make_tree(true, true, "rec");
    DOMElement* s = rec->first_at_level(rec->get_root(), "sentence", 0);
    DOMElement* wd = rec->create_child(s, -1, "word", 1, 1, 1);
    for (const final_def& f : defs) {
      DOMElement* syll = rec->create_child(wd, -1, "syll", 1, 1, 1);
      DOMElement* ini = rec->create_child(syll, -1, "phone", 1, 1, 1);
      // is_yun is what tells the two phones of a syllable apart: 0 on the initial, 1 on the final.
      // Only the final gets a tone and positions.
      put_heap_value(&w.heap, "is_yun", ini, std::int32_t{0}, 257);
      DOMElement* fin = rec->create_child(syll, -1, "phone", 1, 1, 1);
      put_heap_value(&w.heap, "is_yun", fin, std::int32_t{1}, 257);
      put_private_attr_text(&w.heap, fin, "tone", f.tone.c_str());
      put_heap_value(&w.heap, "beg_pos", fin, std::int32_t{f.beg}, 257);
      put_heap_value(&w.heap, "end_pos", fin, std::int32_t{f.end}, 257);
      // For 0 the attribute is left out altogether, not stored as 0.
      if (f.dp) put_heap_value(&w.heap, "dp_message", fin, std::int32_t{f.dp}, 257);
      finals.push_back(fin);
    }
    // The name has to equal the using_rec_module value set in the constructor. Without a call to
    // paper() there is no such tree, and run() gives 2055.
    d.rec_trees.push_back({"on_1st_rec", rec, 1, false});
  }
  // The pitch track: value(frame) for n frames (deltas 0; the evaluation computes its own).
  template <class F>
  void track(int n, F value) {
    alloc_pooled(&w.heap, &pitch);
    pitch->set_dims(1, 3, 6000);
    for (int f = 0; f < n; ++f) {
      const float v[3] = {value(f), 0.0f, 0.0f};
      // The size is in bytes: one write is one frame of three floats.
      pitch->write(v, sizeof v);
    }
    put_slot_data(&w.heap, w.make_node("NODE_PITCH"), &w.tree, pitch);
  }
  // A failed init() ends the run with its code, and final_run() is not reached. The module stays
  // in m so that a test can look at its recogniser afterwards.
  int run() {
    m = std::make_unique<decinvoke::tone_evaluate>("tone_evaluate");
    m->set_submod_data(&d);
    if (const int rc = m->init()) return rc;
    return m->final_run(0);
  }
  std::string text(int i, const char* name) {
    // The marker remains when the attribute is absent, which lets a test tell that from an empty
    // text.
    std::string v = "<none>";
    get_private_attr_text(name, finals[static_cast<std::size_t>(i)], &v);
    return v;
  }
  // Tries each value type the module's results have: float for tgpp, integer for tone_beg_pos,
  // bool for is_abnormal_pitch. Text attributes such as rec_tone are checked through text()
  // instead.
  bool has(int i, const char* name) {
    float f;
    std::int32_t n;
    bool b;
    DOMElement* p = finals[static_cast<std::size_t>(i)];
    return get_private_value(name, p, &f) == 0 || get_private_value(name, p, &n) == 0 || get_private_value(name, p, &b) == 0;
  }
};

TEST(ToneEvaluate, AnUnknownKindIsRefused) {
  for (const char* type : {"ZP", "", "xx"}) {
    SCOPED_TRACE(type);
    tone_world t(type);
    // The world has neither a tree nor a track. A known kind gives 2055 in that state, so 6 shows
    // that the kind is refused first. "ZP" shows that case counts.
    EXPECT_EQ(t.run(), 6);
  }
}

TEST(ToneEvaluate, ContextLabelsRunAcrossThePaper) {
  struct row {
    const char* what;
    std::vector<final_def> finals;
    std::vector<std::string> labels;
  } rows[] = {
      {"one final", {{"TONE3", 0, 10}}, {"TONEs-3+s"}},
      {"a digit 6 reads as 0", {{"TONE6", 0, 10}}, {"TONEs-0+s"}},
      {"three", {{"TONE1", 0, 10}, {"TONE2", 10, 20}, {"TONE4", 20, 30}}, {"TONEs-1+2", "TONE1-2+4", "TONE2-4+s"}},
      {"an inserted final is left out",
       {{"TONE1", 0, 10}, {"TONE2", 10, 20, 32}, {"TONE4", 20, 30}},
       {"TONEs-1+4", "TONE1-4+s"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tone_world t;
    t.paper(r.finals);
    std::vector<std::string> got;
    // The labels come back in paper order. A neighbour's digit is the context and "s" stands at
    // both ends of the paper; across a left-out final the neighbours join, so TONE1 and TONE4
    // become each other's context.
    for (const auto& [node, label] : decinvoke::tone_rec_zp::context_labels(t.rec)) got.push_back(label);
    EXPECT_EQ(got, r.labels);
  }
}

TEST(ToneEvaluate, ItemsWithoutPitchOrFinalsAreLeftAlone) {
  {
    SCOPED_TRACE("no NODE_PITCH");
    tone_world t;
    t.paper({{"TONE1", 0, 20}});
    EXPECT_EQ(t.run(), 0);
    EXPECT_FALSE(t.has(0, "tone_beg_pos"));
    // The text is still the plain "TONE1": without pitch the item is not relabelled either.
    EXPECT_EQ(t.text(0, "tone"), "TONE1");
  }
  {
    SCOPED_TRACE("no tone-bearing phone");
    tone_world t;
    // Code 16 marks the only final as missing. Pitch is there, so the 40 comes from having no
    // final left to evaluate.
    t.paper({{"TONE1", 0, 20, 16}});
    t.track(20, [](int) { return 200.0f; });
    EXPECT_EQ(t.run(), 40);
  }
  {
    SCOPED_TRACE("no recognition tree");
    tone_world t;
    EXPECT_EQ(t.run(), 2055);
  }
}

TEST(ToneEvaluate, ToneRangesAreWrittenOnTheFinals) {
  tone_world t("sy");
  // A voiced final, one without frames, one read as missing, one without voice.
  t.paper({{"TONE1", 0, 20}, {"TONE2", 20, 20}, {"TONE3", 20, 30, 16}, {"TONE4", 30, 50}});
  // Frames 0 to 29 climb from 200 to 229 and frames 30 to 49 are 0, so the last final has no
  // voiced frame at all.
  t.track(50, [](int f) { return f < 30 ? 200.0f + f : 0.0f; });
  ASSERT_EQ(t.run(), 0);
  std::int32_t b = -1, e = -1;
  float ratio = 0.0f;
  bool abnormal = true;
  ASSERT_EQ(get_private_value("tone_beg_pos", t.finals[0], &b), 0);
  ASSERT_EQ(get_private_value("tone_end_pos", t.finals[0], &e), 0);
  EXPECT_LE(0, b);
  EXPECT_LT(b, e);
  EXPECT_LE(e, 20);
  ASSERT_EQ(get_private_value("tone_ratio", t.finals[0], &ratio), 0);
  // The ratio is the share of the final's frames inside the tone range: a range from 3 to 18 would
  // give 15 / 20 = 0.75.
  EXPECT_FLOAT_EQ(ratio, static_cast<float>(e - b) / 20.0f);
  ASSERT_EQ(get_private_value("is_abnormal_pitch", t.finals[0], &abnormal), 0);
  EXPECT_FALSE(abnormal);
  // beg_pos = end_pos: a range and the flag, no ratio.
  EXPECT_TRUE(t.has(1, "tone_beg_pos"));
  EXPECT_TRUE(t.has(1, "is_abnormal_pitch"));
  EXPECT_FALSE(t.has(1, "tone_ratio"));
  // Missing: nothing.
  EXPECT_FALSE(t.has(2, "tone_beg_pos"));
  // Unvoiced: abnormal, ratio 0.2.
  ASSERT_EQ(get_private_value("tone_ratio", t.finals[3], &ratio), 0);
  EXPECT_FLOAT_EQ(ratio, 0.2f);
  ASSERT_EQ(get_private_value("is_abnormal_pitch", t.finals[3], &abnormal), 0);
  EXPECT_TRUE(abnormal);
  // The base kind recognises nothing.
  EXPECT_FALSE(t.has(0, "tgpp"));
  // Three ranges for four finals: the one without frames and the unvoiced one count, the missing
  // one does not.
  EXPECT_EQ(t.m->recogniser()->ranges().size(), 3u);
}

TEST(ToneEvaluate, GeneratedContoursAreRecognised) {
  // One syllable per row: the contour spoken 200 Hz around the speaker's level.
  struct row {
    const char* what;
    int tone;
    float (*pitch)(int);
  } rows[] = {
      {"rising", 2, [](int f) { return 200.0f + 2.0f * static_cast<float>(f); }},
      {"falling", 4, [](int f) { return 240.0f - 2.0f * static_cast<float>(f); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tone_world t;
    ASSERT_EQ(t.res.errors_rc, 0);
    t.paper({{"TONE" + std::to_string(r.tone), 0, 30}});
    t.track(30, r.pitch);
    ASSERT_EQ(t.run(), 0);
    // The run replaces the plain tone with its context label and keeps the plain form under
    // mono_tone.
    EXPECT_EQ(t.text(0, "tone"), "TONEs-" + std::to_string(r.tone) + "+s");
    EXPECT_EQ(t.text(0, "mono_tone"), "TONE" + std::to_string(r.tone));
    EXPECT_EQ(t.text(0, "rec_tone"), "TONEs-" + std::to_string(r.tone) + "+s");
    float tgpp = 0.0f, pair = 0.0f;
    ASSERT_EQ(get_private_value("tgpp", t.finals[0], &tgpp), 0);
    ASSERT_EQ(get_private_value("pair_score", t.finals[0], &pair), 0);
    EXPECT_LE(tgpp, 0.0f);
    EXPECT_GT(pair, 0.0f);
    // The speaker's level is near the contour's mean.
    EXPECT_NEAR(t.m->recogniser()->arithmetic_bias(), 220.0f, 15.0f);
    // The same contour expected with the opposite tone: recognised as what was spoken, with a
    // lower goodness and a negative margin.
    const int wrong = r.tone == 2 ? 4 : 2;
    // This world lives inside t's. Its tone_pack saves t's manager and, being destroyed first,
    // puts it back before t restores the earlier one.
    tone_world u;
    u.paper({{"TONE" + std::to_string(wrong), 0, 30}});
    u.track(30, r.pitch);
    ASSERT_EQ(u.run(), 0);
    EXPECT_EQ(u.text(0, "rec_tone"), "TONEs-" + std::to_string(r.tone) + "+s");
    float wrong_tgpp = 0.0f, wrong_pair = 0.0f;
    ASSERT_EQ(get_private_value("tgpp", u.finals[0], &wrong_tgpp), 0);
    ASSERT_EQ(get_private_value("pair_score", u.finals[0], &wrong_pair), 0);
    EXPECT_LT(wrong_tgpp, tgpp);
    EXPECT_LT(wrong_pair, 0.0f);
  }
}

TEST(ToneEvaluate, FinalsThatCannotBeRecognised) {
  {
    SCOPED_TRACE("a final coded with bits of 0x70 (48) keeps its range and gets no verdict");
    tone_world t;
    // 48 is 0x30, that is 16 + 32. Code 16 alone loses the range as well, so the bit 0x10 by
    // itself does not decide that.
    t.paper({{"TONE4", 0, 30, 48}});
    t.track(30, [](int f) { return 240.0f - 2.0f * static_cast<float>(f); });
    ASSERT_EQ(t.run(), 0);
    EXPECT_TRUE(t.has(0, "tone_beg_pos"));
    EXPECT_EQ(t.text(0, "rec_tone"), "<none>");
    EXPECT_FALSE(t.has(0, "tgpp"));
  }
  {
    SCOPED_TRACE("a neutral tone is recognised as itself with goodness and margin 0");
    tone_world t;
    t.paper({{"TONE0", 0, 30}});
    t.track(30, [](int) { return 210.0f; });
    ASSERT_EQ(t.run(), 0);
    EXPECT_EQ(t.text(0, "rec_tone"), "TONEs-0+s");
    // Both start at 1 so that the zeros must really have been stored.
    float tgpp = 1.0f, pair = 1.0f;
    ASSERT_EQ(get_private_value("tgpp", t.finals[0], &tgpp), 0);
    ASSERT_EQ(get_private_value("pair_score", t.finals[0], &pair), 0);
    EXPECT_EQ(tgpp, 0.0f);
    EXPECT_EQ(pair, 0.0f);
  }
  {
    SCOPED_TRACE("labels the tone set has no model of");
    tone_world t;
    // The labels become "TONEs-2+4" and "TONE2-4+s", but the set has models in silence context
    // only.
    t.paper({{"TONE2", 0, 30}, {"TONE4", 30, 60}});
    t.track(60, [](int f) { return 200.0f + static_cast<float>(f % 30); });
    EXPECT_EQ(t.run(), 1294);
    // The context label is already written when the recognition fails, so an item that ends with
    // 1294 has changed tone texts but no verdict.
    EXPECT_EQ(t.text(0, "tone"), "TONEs-2+4");
    EXPECT_EQ(t.text(0, "rec_tone"), "<none>");
  }
}

}  // namespace
