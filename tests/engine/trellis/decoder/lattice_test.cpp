// The backward pass on hand-built records and nodes (a flat model: every state scores the same
// and leaving a state costs what staying does), and on the fixture's decodes.
#include "engine/trellis/decoder/lattice.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/trellis/decoder/search.h"
#include "engine/trellis/decoder/state_score.h"
#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"
#include "engine/trellis/trellis_api.h"

namespace {

using namespace trellis;

// Phones A, D and sil with three states each, all alike; words "a" (one phone), "ad", "d".
std::string flat_desc() {
  // Three phones share nothing but their shape: each owns three consecutive states out of 0 to 8,
  // and 0.5 makes staying in a state as dear as leaving it.
  std::string s = "dims 2\nshift 8\nphone A 0 0.5 1 0.5 2 0.5\nphone D 3 0.5 4 0.5 5 0.5\nphone sil 6 0.5 7 0.5 8 0.5\n";
  // The nine state lines differ only in their index, so a frame's score does not depend on the
  // state. SetUp relies on this when it reads state 0 on behalf of all of them.
  for (int i = 0; i < 9; ++i) s += "state " + std::to_string(i) + " 1 0.1 0.1 0.005 0.005\n";
  return s;
}

// Built on first use, shared by the tests of this program and never deleted. A failed build shows
// up in SetUp, which asserts ok() before it opens a record.
trvd_testkit::Resources& flat() {
  static trvd_testkit::Resources* r = [] {
    acblob::Model m;
    std::string error;
    acblob::parse_desc(flat_desc(), &m, &error);
    // "d" stands before and after both "a" and "ad", so each of the two words has seen it as a
    // neighbour on either side.
    const std::vector<std::vector<std::string>> sentences = {{"a", "d"}, {"ad", "d"}, {"d", "a"}, {"d", "ad"}};
    std::vector<std::vector<std::string>> fwd, bwd;
    for (const auto& s : sentences) {
      fwd.push_back(trvd_testkit::wrap(s, false));
      bwd.push_back(trvd_testkit::wrap(s, true));
    }
    return new trvd_testkit::Resources(VEK_ENGINE_HOME "/bin", acblob::write_blob(m), "a A\nad A D\nd D\n",
                                       trvd_testkit::arpa_from_sentences(fwd), trvd_testkit::arpa_from_sentences(bwd));
  }();
  return *r;
}

// A started record whose frame store holds `frames` zero frames; records and nodes by hand.
class Lattice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(flat().ok()) << flat().error();
    rec_ = decode_fixture::open_record(flat());
    r_ = rec_.get();
    // Set by hand because these tests push no frames through TrellisProcessFrame. buckets() places
    // its end record at this frame, so the hand-made word ends must lie before it.
    r_->m_nFrameNum = 30;
    a_ = flat().word_id("a");
    ad_ = flat().word_id("ad");
    d_ = flat().word_id("d");
    // One frame's emission, the same for every state: 2 a less 177 for staying or leaving.
    per_frame_ = 2 * state_score_store(r_, 5, 0) - 177;
  }
  void TearDown() override { decode_fixture::close_record(r_); }

  // Returns the first pronunciation of the word. The scan starts behind the reserved words, which
  // is why callers give silence its pronunciation 1 themselves; a word not found yields -1.
  int32_t prn_of(int32_t word) const {
    for (int32_t p = trvd::RESERVED_WORDS; p < r_->m_nPrnNum; ++p) {
      if (prn_at(r_, p).word_id == word) return p;
    }
    return -1;
  }
  // Takes frame before score, while new_word_end wants score before frame. `pred` matters where a
  // test reads the start of an expanded node, since that comes from the predecessor's frame.
  trvd_word_end* record(int32_t word, int32_t frame, int32_t score, trvd_word_end* pred = nullptr) {
    const int32_t prn = word == trvd::WORD_SIL ? 1 : prn_of(word);
    trvd_word_end* w = new_word_end(r_, score, frame, prn, word, 0, 0, pred);
    insert_word_end(r_, w);
    return w;
  }
  // The list's head is left out of the buckets: an end record goes in last.
  void buckets() {
    // Its frame is the highest, so insertion in newest-first order puts it at the head. Call this
    // after all other records are in, as the buckets are built from the list as it stands here.
    record(trvd::WORD_SENT_END, r_->m_nFrameNum, 0);
    build_buckets(r_);
  }
  // The node covers the frames after `start` up to and including `end`: end 20 and start 9 mean
  // frames 10 to 20, eleven in all. It is on no list until a test inserts it.
  trvd_lat_wnode* node(int32_t word, int32_t end, int32_t start, int32_t next_word = trvd::WORD_SIL) {
    trvd_lat_wnode* n = new_node(r_);
    n->word = word;
    n->prn = word == trvd::WORD_SIL ? 1 : prn_of(word);
    n->end = end;
    n->start = start;
    n->next_word = next_word;
    n->next_prn = next_word == trvd::WORD_SIL ? 1 : prn_of(next_word);
    n->ctx1 = trvd::WORD_SENT_END;
    return n;
  }
  // The new nodes that an expansion made, by word.
  trvd_lat_wnode* made(int32_t word) const {
    // Returns the first match only, so nodes left over from an earlier expansion would hide the
    // latest one.
    for (trvd_lat_wnode* n = r_->m_pNewHead; n; n = n->list_next) {
      if (n->word == word) return n;
    }
    return nullptr;
  }

  decode_fixture::Record rec_;
  trvd_inst* r_ = nullptr;
  int32_t a_ = 0, ad_ = 0, d_ = 0, per_frame_ = 0;
};

TEST_F(Lattice, AOnePhoneWordScores2560LessThanALongerWordOverTheSameFrames) {
  // Ends at frame 2 and serves as predecessor of "d"; its frame is what the start of the expanded
  // node is checked against below.
  trvd_word_end* before = record(trvd::WORD_SIL, 2, -100);
  trvd_word_end* d = record(d_, 9, -4000, before);
  buckets();
  // "d" ends at frame 9 only: the expanded word starts at 10 and ends at 20 (11 frames).
  int32_t seg[2] = {};
  // Both words are expanded over the same frames from the same record, so their arc scores can
  // differ only by what depends on the word itself.
  const int32_t words[2] = {a_, ad_};
  for (int k = 0; k < 2; ++k) {
    trvd_lat_wnode* x = node(words[k], 20, 9);
    expand_word(r_, x);
    // Each pass must find its own node for "d", hence the emptying of the new list at the end of
    // the loop body.
    trvd_lat_wnode* n = made(d_);
    ASSERT_NE(n, nullptr) << k;
    EXPECT_EQ(n->end, 9);
    EXPECT_EQ(n->start, 2);  // the frame of the chosen record's predecessor
    ASSERT_NE(n->out, nullptr);
    // The expansion walks back in time, but arcs point forward: from the earlier word "d" to the
    // node being expanded.
    EXPECT_EQ(n->out->to, x);
    seg[k] = n->out->ac;
    // The forward score comes from the search's record plus the node's LM score; the backward
    // score adds the arc to what x already has. Neither includes the other, so their sum counts
    // nothing twice.
    EXPECT_EQ(n->fwd, d->score + n->lm);
    EXPECT_EQ(n->bwd, seg[k] + x->lm + x->bwd);
    EXPECT_EQ(n->total, n->fwd + n->bwd);
    while (r_->m_pNewHead) remove_from_list(r_, r_->m_pNewHead);
  }
  // Eleven frames at the flat rate, with the word penalty taken once for the whole word and not
  // per frame.
  EXPECT_EQ(seg[1], 11 * per_frame_ - kWordPenalty);
  EXPECT_EQ(seg[0], seg[1] - 2560);
}

TEST_F(Lattice, SilenceIsAbsorbedIntoTheArcsAroundIt) {
  trvd_word_end* d = record(d_, 9, -4000);
  buckets();
  // Silence from frame 10 to 20, followed by "ad" (node y, reached by an arc of 100).
  trvd_lat_wnode* y = node(ad_, 29, 20);
  // The same 77 is given to the arc below, so the check on the merged arc shows that absorbing
  // silence leaves the LM score alone.
  y->lm = 77;
  trvd_lat_wnode* x = node(trvd::WORD_SIL, 20, 9, ad_);
  // The contexts of a silence node name the words that follow it. They must pass unchanged to the
  // node before the silence, or that node would lose its LM history.
  x->ctx1 = ad_;
  x->ctx2 = trvd::WORD_SENT_END;
  x->best_out = new_arc(r_, x, y, 100, 77);
  expand_silence(r_, x);
  trvd_lat_wnode* n = made(d_);
  ASSERT_NE(n, nullptr);
  // The silence node is gone; "d" reaches "ad" directly, carrying the silence's score.
  ASSERT_NE(y->in, nullptr);
  // A single incoming arc means that the arc from the silence node to "ad" has been unlinked and
  // not merely bypassed.
  EXPECT_EQ(y->in->in_next, nullptr);
  EXPECT_EQ(y->in->from, n);
  // The 100 of the old arc, plus eleven frames of silence, less the word penalty that silence pays
  // as well.
  EXPECT_EQ(y->in->ac, 100 + 11 * per_frame_ - kWordPenalty);
  EXPECT_EQ(y->in->lm, 77);
  EXPECT_EQ(n->best_out, y->in);
  // The neighbour stays silence, although the arc now leads to "ad": next_word keeps what was
  // adjacent in time, while ctx1 holds the next real word.
  EXPECT_EQ(n->next_word, trvd::WORD_SIL);
  EXPECT_EQ(n->ctx1, ad_);
  EXPECT_EQ(n->ctx2, trvd::WORD_SENT_END);
  EXPECT_EQ(n->end, d->frame);
}

TEST_F(Lattice, NodesOfTheSameWordFrameAndContextMerge) {
  struct Case {
    const char* what;
    // A `word` of 0 stands for "d", whose id is known only at run time.
    int32_t word, new_bwd, agenda_bwd, new_lm, new_ctx2;
    bool merged, new_survives;
  };
  const Case cases[] = {
      {"the new node's backward score is higher", 0, -10, -20, 5, 0, true, true},
      {"a tie keeps the new node", 0, -20, -20, 5, 0, true, true},
      {"the agenda node's is higher", 0, -30, -20, 5, 0, true, false},
      {"another LM score", 0, -10, -20, 6, 0, false, false},
      {"silence in another second context", trvd::WORD_SIL, -10, -20, 5, 9, false, false},
      {"silence in the same contexts", trvd::WORD_SIL, -10, -20, 5, 0, true, true},
  };
  for (const Case& c : cases) {
    const int32_t word = c.word ? c.word : d_;
    trvd_lat_wnode* y1 = node(a_, 25, 12);
    trvd_lat_wnode* y2 = node(ad_, 26, 12);
    trvd_lat_wnode* y3 = node(a_, 27, 12);
    // The two nodes share the end frame 11 but start at 3 and 4. A different start does not keep
    // nodes apart.
    trvd_lat_wnode* old = node(word, 11, 3);
    trvd_lat_wnode* fresh = node(word, 11, 4);
    old->lm = 5;
    fresh->lm = c.new_lm;
    fresh->ctx2 = c.new_ctx2;
    old->bwd = c.agenda_bwd;
    fresh->bwd = c.new_bwd;
    // Each node has one target of its own (y1 or y2) and both reach y3, so a merge has to take
    // over one arc and drop a duplicate.
    new_arc(r_, old, y1, 1, 0);
    new_arc(r_, old, y3, 3, 0);
    new_arc(r_, fresh, y2, 2, 0);
    new_arc(r_, fresh, y3, 4, 0);
    insert_sorted(r_, NODE_IN_AGENDA, old);
    insert_sorted(r_, NODE_IN_NEW, fresh);
    merge_new_nodes(r_);
    std::vector<trvd_lat_wnode*> agenda;
    for (trvd_lat_wnode* n = r_->m_pAgendaHead; n; n = n->list_next) agenda.push_back(n);
    if (!c.merged) {
      // Without a merge the new node still moves to the agenda, beside the old one.
      EXPECT_EQ(agenda.size(), 2u) << c.what;
    } else {
      ASSERT_EQ(agenda.size(), 1u) << c.what;
      trvd_lat_wnode* keep = agenda[0];
      EXPECT_EQ(keep, c.new_survives ? fresh : old) << c.what;
      // The survivor's own arcs first, then the other's to nodes it did not reach yet.
      std::vector<int32_t> acs;
      for (trvd_lat_warc* a = keep->out; a; a = a->out_next) acs.push_back(a->ac);
      // If the new node survives, it keeps 2 and 4 and takes over 1; the old node's 3 is dropped
      // because 4 already reaches y3. If the old one survives, it keeps 1 and 3 and takes over 2.
      EXPECT_EQ(acs, c.new_survives ? (std::vector<int32_t>{2, 4, 1}) : (std::vector<int32_t>{1, 3, 2})) << c.what;
      EXPECT_EQ(keep->best_out, keep->out) << c.what;
      // The dropped arc must leave the target's incoming list too, or y3 would still point at an
      // arc of the node that lost.
      EXPECT_EQ(y3->in->in_next, nullptr) << c.what;
    }
    while (r_->m_pAgendaHead) delete_node(r_, r_->m_pAgendaHead);
  }
}

TEST_F(Lattice, AgendaKeepsAtMost150NodesPerTimeBucket) {
  // Common target of all the arcs below and itself not on the agenda, so its incoming list tells
  // how many nodes survived.
  trvd_lat_wnode* y = node(a_, 2900, 12);
  std::vector<trvd_lat_wnode*> first_bucket;
  for (int i = 0; i < 160; ++i) {
    trvd_lat_wnode* n = node(d_, 100 + i, 50);
    // Totals fall from -1000 to -1159 in order of creation, so the best 150 are the first 150,
    // down to -1149.
    n->total = -1000 - i;
    new_arc(r_, n, y, 0, 0);
    insert_sorted(r_, NODE_IN_AGENDA, n);
    first_bucket.push_back(n);
  }
  // Beyond 190 nat of the bucket's best: goes whatever the count.
  trvd_lat_wnode* weak = node(d_, 700, 50);
  weak->total = -1000 - kNodeBeam - 1;
  new_arc(r_, weak, y, 0, 0);
  insert_sorted(r_, NODE_IN_AGENDA, weak);
  // Another bucket (frames 800 to 1599) counts for itself.
  trvd_lat_wnode* later = node(d_, 900, 50);
  // Far worse than anything in the first bucket, yet kept: the beam is measured from the best node
  // of its own bucket.
  later->total = -900000;
  new_arc(r_, later, y, 0, 0);
  insert_sorted(r_, NODE_IN_AGENDA, later);
  prune_list(r_, NODE_IN_AGENDA, kAgendaPerBucket);
  std::vector<trvd_lat_wnode*> kept;
  for (trvd_lat_wnode* n = r_->m_pAgendaHead; n; n = n->list_next) kept.push_back(n);
  std::vector<trvd_lat_wnode*> expected(first_bucket.begin(), first_bucket.begin() + 150);
  expected.push_back(later);
  EXPECT_EQ(kept, expected);
  int in = 0;
  for (trvd_lat_warc* a = y->in; a; a = a->in_next) ++in;
  // 150 nodes of the first bucket and the later one. Pruning a node also unlinks its arcs from y.
  EXPECT_EQ(in, 151);
}

TEST(LatticeStores, CandidatesBeyondFourHundredAreLeftOutWithOneLinePerPass) {
  // 500 words: every A/D string of 2 to 9 phones, up to 500 of them.
  std::string dict;
  std::vector<std::vector<std::string>> sentences;
  int words = 0;
  // Lengths 2 to 7 give 4 + 8 + 16 + 32 + 64 + 128 = 252 words, and the remaining 248 have eight
  // phones, where the limit of 500 ends both loops.
  for (int len = 2; len <= 9 && words < 500; ++len) {
    for (int bits = 0; bits < (1 << len) && words < 500; ++bits, ++words) {
      const std::string name = "w" + std::to_string(words);
      dict += name;
      // Bit k chooses phone k, so no two words share a pronunciation: length 2 with bits 1 gives
      // "D A".
      for (int k = 0; k < len; ++k) dict += (bits >> k) & 1 ? " D" : " A";
      dict += "\n";
      sentences.push_back({name});
    }
  }
  std::vector<std::vector<std::string>> fwd, bwd;
  for (const auto& s : sentences) {
    fwd.push_back(trvd_testkit::wrap(s, false));
    bwd.push_back(trvd_testkit::wrap(s, true));
  }
  acblob::Model m;
  std::string error;
  ASSERT_TRUE(acblob::parse_desc(flat_desc(), &m, &error)) << error;
  trvd_testkit::Resources res(VEK_ENGINE_HOME "/bin", acblob::write_blob(m), dict, trvd_testkit::arpa_from_sentences(fwd),
                              trvd_testkit::arpa_from_sentences(bwd));
  ASSERT_TRUE(res.ok()) << res.error();
  auto rec = decode_fixture::open_record(res);
  trvd_inst* r = rec.get();
  r->m_nFrameNum = 40;
  // Every word ends at frame 20; the final silence follows the first of them.
  trvd_word_end* first = nullptr;
  // Scores fall with the pronunciation index, so the first word made is also the best of frame 20.
  for (int32_t p = trvd::RESERVED_WORDS; p < r->m_nPrnNum; ++p) {
    trvd_word_end* w = new_word_end(r, -1000 - p, 20, p, prn_at(r, p).word_id, 0, 0, nullptr);
    insert_word_end(r, w);
    if (!first) first = w;
  }
  // The end record leads back through this silence to the first word, the same chain that a
  // finished search leaves at the head of the list.
  trvd_word_end* sil = new_word_end(r, -900, 40, trvd::WORD_SIL, trvd::WORD_SIL, 0, 0, first);
  insert_word_end(r, sil);
  insert_word_end(r, new_word_end(r, -900, 40, trvd::WORD_SENT_END, trvd::WORD_SENT_END, 0, 0, sil));
  testing::internal::CaptureStdout();
  EXPECT_EQ(TrellisProcessBackWard(r), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // 500 word ends at one frame less the 400 that fit leave 100. The whole output is compared, so a
  // second line would fail the test.
  EXPECT_EQ(out, "TrellisProcessBackWard: 100 candidates and 0 left-context groups beyond the work stores left out\n");
  // Without a sentence start there is no lattice, and the record still stops and goes.
  std::vector<trvd_word_result> result(4);
  int32_t count = 0;
  EXPECT_EQ(TrellisGetResult(r, result.data(), &count), 1);
  decode_fixture::close_record(r);
}

// ---- lattices of whole decodes ---------------------------------------------------------------

class DecodedLattice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(decode_fixture::blurred_resources().ok()) << decode_fixture::blurred_resources().error();
    rec_ = decode_fixture::open_record(decode_fixture::blurred_resources());
    r_ = rec_.get();
    // "bad cod" from the blurred model: the lattice branches.
    const auto s = decode_fixture::sample({"bad", "cod"}, 1, 5, 4, decode_fixture::blurred_model());
    n_ = static_cast<int32_t>(s.frames.size());
    // Only the final frame carries the end flag. last_ keeps the return value of that last call,
    // which the first test expects to be 2.
    for (int32_t i = 0; i < n_; ++i) last_ = TrellisProcessFrame(r_, s.frames[i].data(), i + 1 == n_);
  }
  void TearDown() override { decode_fixture::close_record(r_); }
  std::vector<trvd_word_result> result() {
    std::vector<trvd_word_result> out(200);
    int32_t count = 0;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one.
    EXPECT_EQ(TrellisGetResult(r_, out.data(), &count), 0);
    out.resize(count);
    return out;
  }

  decode_fixture::Record rec_;
  trvd_inst* r_ = nullptr;
  int last_ = -1;
  int32_t n_ = 0;
};

TEST_F(DecodedLattice, NumberedInTimeOrderWithConsistentLinksAndPosteriors) {
  ASSERT_EQ(last_, 2);
  const int32_t N = r_->m_nLatNodeNum, A = r_->m_nLatArcNum;
  ASSERT_GT(N, 5);
  // A single path has one arc fewer than nodes, so more arcs than nodes proves that the lattice
  // branches.
  ASSERT_GT(A, N);
  const trvd_lat_node* nodes = r_->m_pLatNodeOut;
  const trvd_lat_arc* arcs = r_->m_pLatArcOut;
  EXPECT_EQ(r_->m_nLatStartIndex, 0);
  EXPECT_EQ(nodes[N - 1].frame, n_);
  // Degrees and posterior sums are gathered from the arc array alone, then compared with the
  // counts and link lists stored in the nodes.
  std::vector<int32_t> in(N), out(N);
  std::vector<double> in_post(N), out_post(N);
  for (int32_t k = 0; k < A; ++k) {
    const trvd_lat_arc& a = arcs[k];
    EXPECT_EQ(a.index, k);
    EXPECT_NE(a.word, trvd::WORD_SIL) << "silence is never an arc word";
    // Arcs go strictly forward in time, except that one leaving the start node may end in the same
    // frame: the added 1 turns "less" into "less or equal" there.
    EXPECT_LT(nodes[a.from].frame, nodes[a.to].frame + (a.from == 0 ? 1 : 0));
    EXPECT_GE(a.posterior, 0.0f);
    EXPECT_LE(a.posterior, 1.0001f);
    ++out[a.from];
    ++in[a.to];
    out_post[a.from] += a.posterior;
    in_post[a.to] += a.posterior;
  }
  for (int32_t i = 0; i < N; ++i) {
    EXPECT_EQ(nodes[i].id, i);
    if (i > 0) {
      EXPECT_GE(nodes[i].frame, nodes[i - 1].frame);
    }
    EXPECT_EQ(nodes[i].in_count, in[i]);
    EXPECT_EQ(nodes[i].out_count, out[i]);
    int32_t linked = 0;
    // Links hold arc indices, not pointers; each arc listed as incoming must name this node as its
    // target.
    for (const trvd_lat_link* l = nodes[i].in; l; l = l->next, ++linked) EXPECT_EQ(arcs[l->arc].to, i);
    EXPECT_EQ(linked, in[i]);
    linked = 0;
    for (const trvd_lat_link* l = nodes[i].out; l; l = l->next, ++linked) EXPECT_EQ(arcs[l->arc].from, i);
    EXPECT_EQ(linked, out[i]);
    // Posterior flows through every inner node; all of it leaves the start and enters the end.
    if (i == 0) {
      EXPECT_NEAR(out_post[i], 1.0, 1e-3);
    } else if (i == N - 1) {
      EXPECT_NEAR(in_post[i], 1.0, 1e-3);
    } else {
      EXPECT_NEAR(in_post[i], out_post[i], 1e-3) << i;
    }
  }
}

TEST_F(DecodedLattice, TwoWordsGiveFourRecords) {
  const auto words = result();
  ASSERT_EQ(words.size(), 4u);
  EXPECT_STREQ(words[0].text, "<s>");
  // The length is capped at 28, so the text is read correctly even if no terminator comes within
  // those characters.
  const std::string first(words[1].text, strnlen(words[1].text, 28));
  const std::string second(words[2].text, strnlen(words[2].text, 28));
  // The accepted words differ only in their last phone, D or T, which the wide variances make easy
  // to confuse.
  EXPECT_TRUE(first == "bad" || first == "bat") << first;
  EXPECT_TRUE(second == "cod" || second == "coat") << second;
  for (int k = 1; k <= 2; ++k) {
    EXPECT_GT(words[k].confidence, 0.0f);
    EXPECT_LE(words[k].confidence, 1.0f);
  }
  EXPECT_STREQ(words[3].text, "</s>");
  EXPECT_EQ(words[0].start, 0);
  EXPECT_EQ(words[0].confidence, 0.0f);
  // The records tile the utterance: each one starts where the one before it ends, from 0 to the
  // frame count.
  EXPECT_EQ(words[1].start, words[0].end);
  EXPECT_EQ(words[2].start, words[1].end);
  EXPECT_EQ(words[3].start, words[2].end);
  EXPECT_EQ(words[3].end, n_);
  EXPECT_EQ(words[3].confidence, 1.0f);
}

TEST_F(DecodedLattice, ConfidenceSumsOverlappingArcsOfTheWordAboveOneThousandth) {
  // The arcs of the best path; the first word's arc gets a rival off the path.
  trvd_lat_arc* arcs = r_->m_pLatArcOut;
  std::vector<int32_t> path;
  // Follows the best arc out of each node; a negative best_out marks the end node.
  for (int32_t cur = r_->m_nLatStartIndex; r_->m_pLatNodeOut[cur].best_out >= 0;) {
    path.push_back(r_->m_pLatNodeOut[cur].best_out);
    cur = arcs[path.back()].to;
  }
  ASSERT_EQ(path.size(), 4u);
  // Arc 0 of the path belongs to "<s>", so index 1 is the first word, matching words[1] below.
  const int32_t best = path[1];
  // The lowest arc index that is not on the path becomes the rival.
  int32_t other = 0;
  while (std::find(path.begin(), path.end(), other) != path.end()) ++other;
  ASSERT_LT(other, r_->m_nLatArcNum);
  // With everything else at zero, only the best arc's 0.5 and the rival's value can enter the
  // confidence.
  for (int32_t k = 0; k < r_->m_nLatArcNum; ++k) arcs[k].posterior = 0;
  arcs[best].posterior = 0.5f;
  arcs[other].word = arcs[best].word;
  arcs[other].from = arcs[best].from;
  arcs[other].to = arcs[best].to;
  struct Case {
    float posterior;
    bool overlapping;
    float confidence;
  };
  // 0.0005 and exactly 0.001 are left out, while 0.002 counts and gives 0.502. Without overlap
  // even 0.3 adds nothing, and 0.5 + 0.7 is capped at 1.
  const Case cases[] = {{0.0005f, true, 0.5f}, {0.001f, true, 0.5f}, {0.002f, true, 0.502f}, {0.3f, false, 0.5f},
                        {0.7f, true, 1.0f}};
  for (const Case& c : cases) {
    arcs[other].posterior = c.posterior;
    // Starting at the last node puts the rival at the final frame, beyond the first word's span.
    arcs[other].from = c.overlapping ? arcs[best].from : r_->m_nLatNodeNum - 1;
    const auto words = result();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_FLOAT_EQ(words[1].confidence, c.confidence) << c.posterior;
  }
}

TEST_F(DecodedLattice, WithoutASentenceStartThereIsNoStartNodeAndNoResult) {
  // Take the "<s>" record (the oldest) off the list and build the lattice again.
  trvd_word_end* w = r_->m_pWordEndList;
  while (w->next && w->next->next) w = w->next;
  // The walk stops at the last record but one, so w->next is the oldest.
  ASSERT_EQ(w->next->word, trvd::WORD_SENT_START);
  w->next = nullptr;
  // The pass itself still reports success; the missing start shows only in the null start node and
  // in the calls that read the result.
  EXPECT_EQ(TrellisProcessBackWard(r_), 0);
  EXPECT_EQ(r_->m_pLatStart, nullptr);
  std::vector<trvd_word_result> out(10);
  int32_t count = 0;
  EXPECT_EQ(TrellisGetResult(r_, out.data(), &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(TrellisGetLattice(r_).nodes, nullptr);
}

}  // namespace
