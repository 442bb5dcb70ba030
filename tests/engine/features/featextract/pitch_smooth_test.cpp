// The pitch-smoothing sub-module over an evaluation tree with a recognition paper and a scripted
// pitch track at NODE_PITCH: the contours of aligned words, deleted and phone-less words, frames
// past the track, the binding of each item's track, and the failures with their lines.
#include "engine/features/featextract/pitch_smooth.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMElement.hpp>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/features/featextract/submod_factory.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"

namespace {

// Drives the pitch-smoothing sub-module through complete items and reads back the contour it
// leaves on each word node. A fixture builds the configuration, the recognition tree and the pitch
// track, and the module reaches them through one shared data struct. A test adds words and a
// track, then runs ready, first_run and final_run in that order; first_run needs the track in
// place, and final_run writes the contours. Expected texts hold eight characters per frame, so a
// contour's length can be checked against its begin and end.
constexpr int k_fail = static_cast<int>(0x80000000u);
constexpr int k_not_found = 0x807;

struct phone_span {
  int beg, end;
};
struct word_setup {
  const char* content;
  int dp;  // -1: no "dp_message"
  std::vector<phone_span> phones;
};

// One instance serves one test: the constructor wires everything up, and the tests add their own
// words and track afterwards, since first_run fails without a track.
struct world {
  world() {
    EXPECT_EQ(u.load(), 0);
    // Must equal the name the tree is hung under below, as the module is given the recognition
    // paper only by this configured name.
    u.cfg.flow.rec_paper_name = "rec_paper";
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_map = &pools;
    m.set_submod_data(&d);
    t.hang_tree("NODE_PAPER");
    rec = t.hang_tree("rec_paper");
    t.make_node("NODE_RESULT");
    sentence = rec->create_child(rec->get_root(), -1, "sentence", 1, 1, 1);
  }
  // A pitch track of the values given (one frame of pitch, delta, acceleration each) at
  // NODE_PITCH, replacing an earlier one, which is then gone.
  feature_buffer<float>* put_track(const std::vector<float>& pitch) {
    // The node holds a bare pointer to the buffer, so it has to go before the assignment below
    // frees the old one.
    t.drop_node("NODE_PITCH");
    track = std::make_unique<feature_buffer<float>>();
    track->set_dims(1, 3, 24000);
    for (float p : pitch) {
      const float frame[3] = {p, 0.5f, 0.25f};
      EXPECT_EQ(track->write(frame, sizeof frame), 0);
    }
    EXPECT_EQ(put_slot_data(&t.heap, t.make_node("NODE_PITCH"), &t.tree, track.get()), 0);
    return track.get();
  }
  DOMElement* add_word(const word_setup& w) {
    DOMElement* wn = rec->create_child(sentence, -1, "word", 1, 1, 1);
    put_heap_string(&t.heap, w.content, wn, "content", 0x101);
    // A negative dp writes no attribute at all, which is a different case from an outcome of 0.
    if (w.dp >= 0) put_heap_value(&t.heap, "dp_message", wn, std::int32_t{w.dp}, 0x101);
    // A word without phones gets no syllable either, so it stays a bare node.
    if (!w.phones.empty()) {
      DOMElement* y = rec->create_child(wn, -1, "syll", 1, 1, 1);
      for (const phone_span& p : w.phones) {
        DOMElement* pn = rec->create_child(y, -1, "phone", 1, 1, 1);
        put_heap_value(&t.heap, "beg_pos", pn, static_cast<std::uint32_t>(p.beg), 0x101);
        put_heap_value(&t.heap, "end_pos", pn, static_cast<std::uint32_t>(p.end), 0x101);
      }
    }
    return wn;
  }
  // Runs one whole item and stops at the first step that returns nonzero, handing back that code;
  // a later step never runs after a failed one.
  int item() {
    int rc = m.ready();
    if (rc == 0) rc = m.first_run(0);
    return rc == 0 ? m.final_run(0) : rc;
  }

  // Members are destroyed in reverse order, so m goes before d, and d before the units, tree and
  // pools it points to. Keep this order when adding members.
  featextract_test::units u;
  featextract_test::tree_world t;
  heap_mgr pools;
  featextract::submod_data d;
  featextract::pitch_smooth m;
  paper_info_mgr* rec = nullptr;
  DOMElement* sentence = nullptr;
  std::unique_ptr<feature_buffer<float>> track;
};

struct contour {
  bool present;
  std::int32_t beg, end;
  std::string text;
};
// Presence is judged by pitch_beg alone. The struct starts zeroed with an empty text.
contour contour_of(DOMElement* w) {
  contour c{};
  c.present = get_heap_value("pitch_beg", w, &c.beg) == 0;
  get_heap_value("pitch_end", w, &c.end);
  read_node_text("pitch", &c.text, w);
  return c;
}
// The pattern must be exactly eight characters wide, right-aligned with two decimals, to match one
// frame of the contour text.
std::string repeat(const char* eight, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += eight;
  return s;
}

TEST(PitchSmooth, ContoursOfTheAlignedWords) {
  // 60 frames: 150 on 0-19 and 40-59, 98.5 on 20-39.
  std::vector<float> pitch(60, 150.0f);
  for (int i = 20; i < 40; ++i) pitch[static_cast<std::size_t>(i)] = 98.5f;
  struct row {
    word_setup word;
    bool present;
    int beg, end;
    std::string text;
  };
  // Phone ends are exclusive: 10-14 and 14-20 make one contour of frames 10 to 19, ten values. In
  // the row past the track the sixth value belongs to frame 60, which has no pitch of its own and
  // still reads 150.00.
  const row rows[] = {
      {{"steady", 0, {{10, 14}, {14, 20}}}, true, 10, 20, repeat("  150.00", 10)},
      {{"deleted", 16, {{20, 25}}}, false, 0, 0, ""},
      {{"lower", 0, {{20, 30}}}, true, 20, 30, repeat("   98.50", 10)},
      {{"no phones", 0, {}}, true, 0, 0, ""},
      // Frames 60-69 are past the track: unvoiced, so the voiced core is 55-59, widened to 6.
      {{"past the track", 0, {{55, 62}, {62, 70}}}, true, 55, 61, repeat("  150.00", 6)},
      {{"no outcome", -1, {{0, 3}}}, true, 0, 3, "  150.00  150.00  150.00"},
      {{"silv", -1, {}}, true, 0, 0, ""},  // a silence word: no phones, no outcome
  };
  world w;
  w.put_track(pitch);
  std::vector<DOMElement*> nodes;
  // Nodes are added in row order, so the same index finds a row and its node later.
  for (const row& r : rows) nodes.push_back(w.add_word(r.word));
  ASSERT_EQ(w.item(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const row& r = rows[i];
    SCOPED_TRACE(r.word.content);
    const contour c = contour_of(nodes[i]);
    EXPECT_EQ(c.present, r.present);
    // For a word without a contour only the absence is checked; its end and text are not.
    if (!r.present) continue;
    EXPECT_EQ(c.beg, r.beg);
    EXPECT_EQ(c.end, r.end);
    EXPECT_EQ(c.text, r.text);
    EXPECT_EQ(c.text.size(), 8u * static_cast<std::size_t>(c.end - c.beg));
  }
}

TEST(PitchSmooth, EveryItemReadsItsOwnTrack) {
  world w;
  DOMElement* word = w.add_word({"a", 0, {{0, 8}}});
  w.put_track(std::vector<float>(8, 200.0f));
  ASSERT_EQ(w.item(), 0);
  EXPECT_EQ(contour_of(word).text, repeat("  200.00", 8));
  // The next item's track replaces the first, which goes with its item.
  w.put_track(std::vector<float>(8, 120.0f));
  // The same module and word node are used again, so ready and first_run must bind the new buffer
  // and final_run must overwrite the old text. A pointer kept from the first item would refer to
  // freed memory.
  ASSERT_EQ(w.item(), 0);
  EXPECT_EQ(contour_of(word).text, repeat("  120.00", 8));
  EXPECT_EQ(w.m.track(), w.track.get());
  // fini drops the module's pointer only; the buffer still belongs to the fixture.
  EXPECT_EQ(w.m.fini(), 0);
  EXPECT_EQ(w.m.track(), nullptr);
}

TEST(PitchSmooth, Failures) {
  struct row {
    const char* what;
    // A plain function pointer, so the setups can't capture; whatever they need comes through the
    // world.
    void (*setup)(world&);
    bool first_run_fails;
    int rc;
    const char* line;
  };
  const row rows[] = {
      {"no pitch node", [](world&) {}, true, k_fail, "featextract_pitch_smooth::final_run the pitch_node is NULL!"},
      {"a pitch node without data", [](world& w) { w.t.make_node("NODE_PITCH"); }, true, k_fail,
       "online_rec::append_pitch There has no data on ED_PITCH_NODE!"},
      {"a phone without its position",
       [](world& w) {
         w.put_track(std::vector<float>(10, 150.0f));
         w.add_word({"before", 0, {{0, 6}}});
         w.add_word({"bad", 0, {{6, 9}}});
         // Each word here has one phone, so index 1 counted from 0 is the phone of "bad", and
         // "before" stays intact.
         EXPECT_EQ(w.rec->remove_value(w.rec->get_descendant(w.rec->get_root(), 1, "phone", 0), "beg_pos"), 0);
       },
       false, k_not_found, "pitch_smooth::final_run  rec_paper_->get_ref_attr failed\xA3\xA1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    world w;
    r.setup(w);
    // The steps are called one by one because item() would return the same code whichever of them
    // had failed.
    ASSERT_EQ(w.m.ready(), 0);
    const int first = w.m.first_run(0);
    if (r.first_run_fails) {
      EXPECT_EQ(first, r.rc);
    } else {
      ASSERT_EQ(first, 0);
      EXPECT_EQ(w.m.final_run(0), r.rc);
      // The word before the failure keeps its contour.
      DOMElement* before = w.rec->first_at_level(w.rec->get_root(), "word", 0);
      EXPECT_EQ(contour_of(before).text, repeat("  150.00", 6));
    }
    // A substring search, so other lines in the log don't matter; the whole log is printed on a
    // mismatch.
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
  }
}

TEST(PitchSmooth, TheFactoryMakesIt) {
  featextract::featextract_submod_factory f;
  ASSERT_EQ(f.produce("pitch_smooth"), 0);
  // The cast checks the concrete type, so another sub-module registered under this name would give
  // null and stop the test.
  auto* made = dynamic_cast<featextract::pitch_smooth*>(f.find("pitch_smooth"));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name(), "pitch_smooth");
  // A braced list is evaluated left to right, so all four calls have run, in this order, before
  // the first result is checked.
  for (int rc : {made->init(), made->reset(), made->clear(), made->run(0)}) EXPECT_EQ(rc, 0);
}

}  // namespace
