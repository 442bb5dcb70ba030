// The recognition sub-modules on scripted inputs: the gwpp confidence and its caps, the
// log-addition, the one-best rule, the debug files' numbers, the word-reading check's inserted
// records and renumbering, the continuous-reading difference, and the life cycle around the
// shared beam flag and the error-ratio check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/data/datatrees/testutil/in_process_module.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/decode/rectree/tree_cn_common.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/network_mngr_eot.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/decode/submods/offline_rec.h"
#include "engine/decode/submods/online_rec.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/list_res.h"
#include "engine/text/textproc/seri_arrays.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using decinvoke::rec_lists;

TPathLabel cand(const char* name, std::uint8_t code, float score, int start = 0, int end = 10) {
  TPathLabel r;
  r.set_label(name);
  r.mark[1] = code;
  r.total_likelihood = score;
  r.start = start;
  r.end = end;
  return r;
}

// ---- gwpp, log-add, numbers ---------------------------------------------------------------------

TEST(RecGwpp, EnglishAndChineseFormsOverTheTableOfCases) {
  struct row {
    const char* what;
    std::vector<TPathLabel> list;
    float en, cn;  // expected results (the aligned phone is code 1 / name "aa")
  };
  const float ln2 = std::log(2.0f);
  const row rows[] = {
      {"alone", {cand("aa", 1, -100)}, 0.0f, 0.0f},
      {"tie", {cand("aa", 1, -100), cand("bb", 2, -100)}, -ln2, -ln2},
      // A competitor 20 per frame better counts e^8 in English and e^10 in Chinese.
      {"capped", {cand("aa", 1, -300), cand("bb", 2, -100)}, -std::log(1 + std::exp(8.0f)), -std::log(1 + std::exp(10.0f))},
      // English leaves out multitask models ("xxen", "xxcn", "xxna"), not a phone named "na".
      {"multitask", {cand("aa", 1, -100), cand("aaen", 3, -100), cand("bbcn", 4, -100), cand("na", 5, -100)}, -ln2,
       -std::log(4.0f)},
      // The aligned phone's candidate need not come first.
      {"second", {cand("bb", 2, -100), cand("aa", 1, -110)}, -std::log(1 + std::exp(1.0f)), -std::log(1 + std::exp(1.0f))},
  };
  TPathLabel phone = cand("aa", 1, 0);
  for (const row& r : rows) {
    float en = 1, cn = 1;
    EXPECT_EQ(decinvoke::vctrl::calc_gwpp(r.list, 1, &en, 8.0f), 0) << r.what;
    EXPECT_NEAR(en, r.en, 1e-4f) << r.what;
    EXPECT_EQ(decinvoke::vctrl::calc_gwpp(r.list, phone, &cn, 10.0f), 0) << r.what;
    EXPECT_NEAR(cn, r.cn, 1e-4f) << r.what;
  }
}

TEST(RecGwpp, FailuresLeaveTheResultOrZeroIt) {
  float g = 5.0f;
  EXPECT_EQ(decinvoke::vctrl::calc_gwpp({}, 1, &g, 8.0f), static_cast<int>(0x80000000u));
  EXPECT_EQ(g, 5.0f);
  EXPECT_EQ(decinvoke::vctrl::calc_gwpp({cand("bb", 2, -1)}, 1, &g, 8.0f), static_cast<int>(0x80000000u));
  EXPECT_EQ(g, 5.0f);
  // A first candidate of no frame: no division; 0.0 and FAIL.
  EXPECT_EQ(decinvoke::vctrl::calc_gwpp({cand("aa", 1, -1, 4, 4), cand("bb", 2, -1, 4, 4)}, 1, &g, 8.0f),
            static_cast<int>(0x80000000u));
  EXPECT_EQ(g, 0.0f);
}

TEST(RecLogAdd, Cases) {
  EXPECT_NEAR(decinvoke::rec_log_add(-30.0, 0.0), 0.0, 1e-9);
  EXPECT_NEAR(decinvoke::rec_log_add(0.0, 0.0), std::log(2.0), 1e-12);
  EXPECT_EQ(decinvoke::rec_log_add(-1e10, -1e10), -1e10);
  EXPECT_EQ(decinvoke::rec_log_add(-5, -5 - 24), -5.0);  // beyond -23.02585: the larger alone
  EXPECT_NEAR(decinvoke::rec_log_add(-7, -8), -7 + std::log(1 + std::exp(-1.0)), 1e-12);
}

TEST(RecDebugNumbers, SignTruncationAndThreeDecimals) {
  EXPECT_EQ(decinvoke::debug_number(-0.25f), "-0.250");
  EXPECT_EQ(decinvoke::debug_number(-1.5f), "-1.500");
  EXPECT_EQ(decinvoke::debug_number(2.0004f), "2.000");
  EXPECT_EQ(decinvoke::debug_number(0.0f), "0.000");
  EXPECT_EQ(decinvoke::debug_number(12.3456f), "12.346");
}

// ---- one-best -----------------------------------------------------------------------------------

TEST(RecOneBest, BestCompetitorAndRunnerUp) {
  decinvoke::online_rec r("on_1st_rec");
  std::vector<TPathLabel> alignment(4, cand("ae", 1, 0));
  rec_lists lists = {
      // A two-letter competitor above the aligned phone is the one-best; the runner-up is the
      // best other candidate whatever the first's score.
      {cand("ae", 1, -100), cand("eh", 2, -90), cand("ah", 3, -95)},
      // Nobody beats the first: it stays the one-best; longer names and "sp" never count.
      {cand("ae", 1, -100), cand("aeen", 4, -10), cand("sp", 5, -10), cand("ih", 6, -120)},
      // "x", "ii", "cv" never become the one-best, though they are the runner-up.
      {cand("ae", 1, -100), cand("x", 7, -50)},
      // The first alone: an empty runner-up.
      {cand("ae", 1, -100)},
  };
  ASSERT_EQ(r.calc_one_best(&lists, &alignment), 0);
  EXPECT_STREQ(alignment[0].first_best, "eh");
  EXPECT_STREQ(alignment[0].first_best_noself, "eh");
  EXPECT_STREQ(alignment[1].first_best, "ae");
  EXPECT_STREQ(alignment[1].first_best_noself, "ih");
  EXPECT_STREQ(alignment[2].first_best, "ae");
  EXPECT_STREQ(alignment[2].first_best_noself, "x");
  EXPECT_STREQ(alignment[3].first_best, "ae");
  EXPECT_STREQ(alignment[3].first_best_noself, "");
}

// ---- worked data --------------------------------------------------------------------------------

TEST(RecWorkedData, NamesFlagsAndTakeOver) {
  std::vector<decinvoke::worked_data_entry> list;
  int a = 0, b = 0;
  list.push_back(decinvoke::make_worked_entry("NULL", &a, true, false));
  list.push_back(decinvoke::make_worked_entry("on_1st_rec", &a, true, false));
  list.push_back(decinvoke::make_worked_entry("on_1st_rec", &b, true, true));
  EXPECT_EQ(decinvoke::find_worked_data(list, "NULL"), nullptr);
  EXPECT_EQ(decinvoke::find_worked_data(list, ""), nullptr);
  EXPECT_EQ(decinvoke::find_worked_data(list, "on_1st_rec"), &a);  // the first of a name
  EXPECT_FALSE(decinvoke::taken_over(list, &a));
  EXPECT_TRUE(decinvoke::taken_over(list, &b));
  EXPECT_FALSE(decinvoke::taken_over(list, &list));
}

// ---- a world with the standard paper ------------------------------------------------------------

// A recogniser whose paper and settings tests may reach.
template <class Base>
struct open_rec : Base {
  using Base::Base;
  using Base::cfg_;
  using Base::lists_;
  using Base::rec_paper_;
  int post_decodes = 0;
};

struct rec_world {
  datatrees_test::in_process_module data_mngr;
  decinvoke_test::world w;
  decinvoke::submod_data d;
  paper_info_mgr* paper = nullptr;
  std::vector<DOMElement*> word_nodes;

  rec_world() {
    EXPECT_EQ(w.load(), 0);
    d.set_refs(w.refs());
  }
  // A standard paper: one sentence of words (text, readings, continuous readings, property).
  struct word_def {
    const char* text;
    std::vector<std::string> symbol, conti;
    int property = 0;
    bool ignore_prev = false, ignore_next = false;
  };
  void make_paper(const std::vector<word_def>& words) {
    paper = w.make_tree(true, false, "read_sentence");
    DOMElement* node = paper->create_child(paper->get_root(), -1, "node", 1, 1, 1);
    put_heap_string(&w.heap, "content", node, "node_name", 0x101);
    DOMElement* s = paper->create_child(node, -1, "sentence", 1, 1, 1);
    int index = 0;
    for (const word_def& def : words) {
      DOMElement* wn = paper->create_child(s, -1, "word", 1, 1, 1);
      put_private_attr_text(&w.heap, wn, "content", def.text);
      put_heap_value(&w.heap, "index", wn, std::int32_t{index}, 0x101);
      put_heap_value(&w.heap, "global_index", wn, std::int32_t{index++}, 0x101);
      seri::str_arr sym;
      sym.items = def.symbol;
      put_private_value(&w.heap, wn, "symbol", sym, 0x11);
      if (!def.conti.empty()) {
        seri::str_arr conti;
        conti.items = def.conti;
        put_private_value(&w.heap, wn, "continuas_symbol", conti, 0x11);
      }
      put_heap_value(&w.heap, "property", wn, std::int32_t{def.property}, 0x101);
      put_private_value(&w.heap, wn, "ignore_prev", def.ignore_prev, 0x101);
      put_private_value(&w.heap, wn, "ignore_next", def.ignore_next, 0x101);
      word_nodes.push_back(wn);
    }
    d.paper_tree = paper;
  }
};

// An aligned phone of word `word` (global id), `index` of `count` phones in it.
TPathLabel aligned(const char* name, const char* triphone, int word, int index, int count, int start, int end,
                   float score = -100.0f) {
  TPathLabel r = cand(name, 1, score, start, end);
  r.set_triphone_name(triphone);
  r.set_item("word", 0, word);
  r.set_item("phone", index, 0, count - index - 1);
  return r;
}

TPathLabel pause(const char* name, int start, int end, float score = -50.0f) { return cand(name, 0, score, start, end); }

// ---- word-reading check -------------------------------------------------------------------------

TEST(RecWordCheck, ARelabelledPhoneAndAMissingLastPhone) {
  rec_world f;
  f.make_paper({{"cat", {"k ae t"}, {}}, {"dog", {"d ao g"}, {}}});
  open_rec<decinvoke::online_rec> r("on_1st_rec");
  r.set_submod_data(&f.d);
  // "cat" read with a replacement reading ("0" in its first triphone) as "k eh"; "dog" regular.
  std::vector<TPathLabel> a = {pause("sil", 0, 10),
                               aligned("k", "sil-k0+eh", 0, 0, 2, 10, 20),
                               aligned("eh", "k-eh+d", 0, 1, 2, 20, 30),
                               aligned("d", "eh-d+ao", 1, 0, 3, 30, 40),
                               aligned("ao", "d-ao+g", 1, 1, 3, 40, 50),
                               aligned("g", "ao-g+sil", 1, 2, 3, 50, 60),
                               pause("sil", 60, 70)};
  r.lists_.assign(a.size(), {});
  r.lists_[2] = {cand("eh", 2, -100, 20, 30), cand("ae", 1, -90, 20, 30), cand("ah", 3, -120, 20, 30)};
  ASSERT_EQ(r.check_word_reading(&a), 0);
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[1].phone_dp_message, 0);
  EXPECT_STREQ(a[2].label, "ae");  // relabelled with the expected phone and rescored
  EXPECT_EQ(a[2].phone_dp_message, 128);
  EXPECT_NEAR(a[2].gwpp, -std::log(1 + std::exp(-1.0) + std::exp(-3.0)), 1e-5);
  EXPECT_STREQ(a[2].first_best, "");  // no competitor beats the new name
  EXPECT_STREQ(a[2].first_best_noself, "eh");
  // The missing "t" after the word's last phone: zero frames at its end.
  EXPECT_STREQ(a[3].label, "t");
  EXPECT_EQ(a[3].phone_dp_message, 16);
  EXPECT_EQ(a[3].start, 30);
  EXPECT_EQ(a[3].end, 30);
  EXPECT_EQ(a[3].gwpp, -7.0f);
  EXPECT_EQ(a[3].total_likelihood, -10000.0f);
  EXPECT_EQ(a[3].find_item("word")->v[1], 0);
  // The word's phones renumbered 0, 1, 2 with 2, 1, 0 left.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a[1 + k].find_item("phone")->v[0], k) << k;
    EXPECT_EQ(a[1 + k].find_item("phone")->v[2], 2 - k) << k;
  }
  // The regular reading of "dog" is passed over.
  for (int k = 4; k < 7; ++k) EXPECT_EQ(a[k].phone_dp_message, 0) << k;
}

TEST(RecWordCheck, AMissingFirstPhoneAnExtraPhoneAndAWordOutsideThePaper) {
  rec_world f;
  f.make_paper({{"stop", {"s t aa p"}, {}}});
  open_rec<decinvoke::online_rec> r("on_1st_rec");
  r.set_submod_data(&f.d);
  std::vector<TPathLabel> a = {aligned("t", "sil-t0+aa", 0, 0, 4, 0, 10), aligned("aa", "t-aa+p", 0, 1, 4, 10, 20),
                               aligned("p", "aa-p+ah", 0, 2, 4, 20, 30), aligned("ah", "p-ah+sil", 0, 3, 4, 30, 40),
                               // A word id past the paper's words: passed over.
                               aligned("k", "sil-k0+ae", 7, 0, 1, 40, 50)};
  r.lists_.assign(a.size(), {});
  ASSERT_EQ(r.check_word_reading(&a), 0);
  ASSERT_EQ(a.size(), 6u);
  EXPECT_STREQ(a[0].label, "s");  // inserted before the first aligned phone, at its start
  EXPECT_EQ(a[0].phone_dp_message, 16);
  EXPECT_EQ(a[0].start, 0);
  EXPECT_EQ(a[0].end, 0);
  EXPECT_EQ(a[4].phone_dp_message, 32);  // "ah" is extra
  EXPECT_STREQ(a[4].label, "ah");
  EXPECT_EQ(a[4].find_item("phone")->v[0], 4);
  EXPECT_EQ(a[4].find_item("phone")->v[2], 0);
  EXPECT_EQ(a[5].phone_dp_message, 0);  // untouched
}

// What the tree maker reads: end frames inclusive, records of no frame left out unless the word
// check inserted them, and the phones left in the word kept where the search wrote them.
TEST(RecMakerUnits, InclusiveEndsInsertedRecordsAndPhonesLeft) {
  TPathLabel missing = aligned("t", "ae-t+sil", 0, 2, 3, 30, 30);
  missing.phone_dp_message = 16;
  const std::vector<TPathLabel> a = {pause("sil", 0, 10), aligned("k", "sil-k+ae", 0, 0, 3, 10, 20),
                                     aligned("ae", "k-ae+t", 0, 1, 3, 20, 30), missing, pause("sp", 30, 30)};
  const std::vector<TPathLabel> u = decinvoke::rec_decoder_base::maker_units(a);
  ASSERT_EQ(u.size(), 4u);
  EXPECT_EQ(u[1].end, 19);
  EXPECT_EQ(u[3].start, 30);
  EXPECT_EQ(u[3].end, 30);
  for (int k = 0; k < 3; ++k) {
    const auto* phone = u[1 + k].find_item("phone");
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->v[0], k);
    EXPECT_EQ(phone->v[1], 0) << k;
    EXPECT_EQ(phone->v[2], 2 - k) << k;
  }
}

TEST(RecWordCheck, NoWordListFails) {
  rec_world f;
  open_rec<decinvoke::online_rec> r("on_1st_rec");
  r.set_submod_data(&f.d);
  std::vector<TPathLabel> a = {aligned("k", "sil-k0+ae", 0, 0, 1, 0, 10)};
  EXPECT_EQ(r.check_word_reading(&a), static_cast<int>(0x80000000u));
  // Regular readings need no paper.
  std::vector<TPathLabel> b = {aligned("k", "sil-k+ae", 0, 0, 1, 0, 10)};
  EXPECT_EQ(r.check_word_reading(&b), 0);
}

// ---- continuous reading -------------------------------------------------------------------------

TEST(RecContiRead, DiffLikeWithFillersBonusesAndTheRunnerUpException) {
  rec_world f;
  f.make_paper({{"want", {"w aa n t"}, {"w aa n"}, 0x10, true, false},
                {"to", {"t uw"}, {"t ah"}, 0, false, true}});
  open_rec<decinvoke::online_rec> r("on_1st_rec");
  r.set_submod_data(&f.d);
  f.w.set("on_1st_rec", "shortest_frame_size", "5");
  ASSERT_EQ(f.w.load(), 0);
  f.d.set_refs(f.w.refs());
  // Settings of the name are read at init; the data manager gives the papers.
  ASSERT_EQ(r.init(), 0);
  std::vector<TPathLabel> a = {aligned("w", "sil-w+aa", 0, 0, 2, 0, 10, -100), aligned("aa", "w-aa+t", 0, 1, 2, 10, 20, -100),
                               pause("fil", 20, 24, -40), aligned("t", "aa-t+ah", 1, 0, 2, 24, 34, -100),
                               aligned("ah", "t-ah+sil", 1, 1, 2, 34, 40, -60)};
  r.set_alignment(&a);
  decinvoke::online_rec::conti_pair pair;
  pair.word1 = 0;
  pair.first_frame = 0;
  pair.end_frame = 40;
  pair.first_record = 0;
  pair.word1_last = 1;
  pair.word2_last = 4;
  pair.filler_frames = 4;
  const std::vector<TPathLabel> path = {cand("w", 1, -200, 0, 20), cand("t", 1, -200, 20, 40)};
  // Own: 4 phones (-360) + 1000 for "aa" (10 frames > 5, ignore_prev) + 1000 for "t" (ignore_next).
  ASSERT_EQ(r.get_diff_like(f.word_nodes, pair, path), 0);
  EXPECT_NEAR(a[0].diff_like, (-360.0 + 2000.0) / 36.0 - (-400.0 / 40.0), 1e-3);
  // The second word's first phone whose runner-up reads its continuous reading gets no bonus.
  a[3].set_first_best_noself("t ah");
  ASSERT_EQ(r.get_diff_like(f.word_nodes, pair, path), 0);
  EXPECT_NEAR(a[0].diff_like, (-360.0 + 1000.0) / 36.0 + 10.0, 1e-3);
  r.fini();
}

// ---- life cycle ---------------------------------------------------------------------------------

struct counting_offline : open_rec<decinvoke::offline_rec> {
  using open_rec::open_rec;
  bool post_decode() override {
    ++post_decodes;
    return decinvoke::offline_rec::post_decode();
  }
};

TEST(RecLifeCycle, TheBeamFlagAndTheWatchedFlagGateTheWholeItemPass) {
  rec_world f;
  f.w.set("off_2ndrec_after_adp", "needed_result_of_beam", "true");
  f.w.set("off_2ndrec_after_adp", "using_beam_module", "on_1st_rec");
  ASSERT_EQ(f.w.load(), 0);
  f.d.set_refs(f.w.refs());
  counting_offline r("off_2ndrec_after_adp");
  r.set_submod_data(&f.d);
  ASSERT_EQ(r.init(), 0);
  // The flag false: nothing runs, the paper stays untouched.
  f.d.beam_flag = false;
  EXPECT_EQ(r.final_run(0), 0);
  EXPECT_EQ(r.post_decodes, 0);
  EXPECT_EQ(r.rec_paper()->get_root(), nullptr);
  // The flag true but the watched sub-module's flag false: no paper.
  f.d.beam_flag = true;
  EXPECT_EQ(r.final_run(0), 0);
  EXPECT_EQ(r.post_decodes, 1);
  EXPECT_FALSE(r.ready_flag());
  EXPECT_EQ(r.rec_paper()->get_root(), nullptr);
  r.fini();
}

TEST(RecLifeCycle, TheErrorRatioOfTheFirstPassDecidesTheSecond) {
  rec_world f;
  f.w.set("rec_decoder_base\\clr", "wcer", "0.3");
  f.w.set("rec_decoder_base\\clr", "ster", "0.4");
  f.w.set("rec_decoder_base\\strategy", "check_a_type", "clr");
  ASSERT_EQ(f.w.load(), 0);
  f.d.set_refs(f.w.refs());
  open_rec<decinvoke::online_rec> first("on_1st_rec");
  first.set_submod_data(&f.d);
  ASSERT_EQ(first.init(), 0);
  counting_offline second("off_2ndrec_after_adp");
  second.set_submod_data(&f.d);
  ASSERT_EQ(second.init(), 0);
  // A recognised paper of one sentence of 10 phones, the share of replaced words around ster.
  for (const int replaced_phones : {3, 5}) {
    paper_info_mgr* rec = f.w.make_tree(true, true, "read_sentence");
    const int ok = 0, sub = 128;
    DOMElement* a = f.w.add_word(rec, "a", &sub);
    DOMElement* b = f.w.add_word(rec, "b", &ok);
    put_heap_value(&f.w.heap, "fuzzy_phone_count", a, std::int32_t{replaced_phones}, 1);
    put_heap_value(&f.w.heap, "fuzzy_phone_count", b, std::int32_t{10 - replaced_phones}, 1);
    // Frames: the bad sentence's time (here 2 words x 1 frame + ...) against the paper's phones.
    put_heap_value(&f.w.heap, "end_pos", a, std::int32_t{1 + replaced_phones}, 1);
    put_heap_value(&f.w.heap, "end_pos", b, std::int32_t{2}, 1);
    paper_info_mgr_i* own = first.rec_paper_;
    first.rec_paper_ = rec;
    f.d.beam_flag = true;
    EXPECT_FALSE(first.check_error_ratio());
    first.rec_paper_ = own;
    const bool asked = f.d.beam_flag;
    EXPECT_EQ(f.d.submod_flags["on_1st_rec"], asked);
    const int before = second.post_decodes;
    EXPECT_EQ(second.final_run(0), 0);
    EXPECT_EQ(second.post_decodes - before, asked ? 1 : 0) << replaced_phones;
    EXPECT_EQ(asked, replaced_phones == 5) << replaced_phones;
  }
  first.fini();
  second.fini();
}

TEST(RecLifeCycle, PhoneByPhoneRecognitionOverTheCommonManagerIsNotSupported) {
  rec_world f;
  open_rec<decinvoke::online_rec> r("on_1st_rec");
  r.set_submod_data(&f.d);
  ASSERT_EQ(r.init(), 0);
  ASSERT_EQ(r.create_decoder(), 0);
  ASSERT_NE(r.phone_manager(), nullptr);
  std::vector<TPathLabel> a = {aligned("k", "sil-k+ae", 0, 0, 1, 0, 10)};
  rec_lists lists;
  EXPECT_EQ(r.solo_rec(&a, &lists), 3);
  EXPECT_TRUE(lists.empty());  // nothing searched
  // Re-splitting without a syllable manager.
  std::vector<TPathLabel> one;
  EXPECT_EQ(r.unit_rec(&a[0], &one), 23);
  r.fini();
}

TEST(RecLifeCycle, UnknownTreeMakersAndMissingSettings) {
  rec_world f;
  f.w.set("sub_module", "tree_maker", "tree_child");
  ASSERT_EQ(f.w.load(), 0);
  f.d.set_refs(f.w.refs());
  decinvoke::online_rec other("on_1st_rec");
  other.set_submod_data(&f.d);
  EXPECT_EQ(other.init(), 6);
  decinvoke::online_rec stray("on_3rd_rec");
  stray.set_submod_data(&f.d);
  EXPECT_EQ(stray.init(), 52);
}

// The Chinese maker needs the pinyin resource: unnamed 52, not in the package 1281; with it the
// recogniser works on the expected-text manager and its maker has the resource.
TEST(RecLifeCycle, TheChineseMakerTakesThePinyinResource) {
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr(&en);
  auto* const kept = *pexa::get_res_pack_mngr();
  *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  fake_res::pack* pack = &en;
  sres::pinyin_res pinyin;
  for (const auto& [name, code] : std::vector<std::pair<std::string, int>>{{"", 52}, {"pinyin_zh", 1281}, {"pinyin_zh", 0}}) {
    SCOPED_TRACE(name + " " + std::to_string(code));
    rec_world f;
    f.w.set("sub_module", "tree_maker", "tree_cn_common");
    f.w.set("sub_module\\res", "pinyin_res", name);
    ASSERT_EQ(f.w.load(), 0);
    f.d.set_refs(f.w.refs());
    if (code == 0) pack->resources["pinyin_zh"] = &pinyin;
    decinvoke::online_rec cn("on_1st_rec");
    cn.set_submod_data(&f.d);
    EXPECT_EQ(cn.init(), code);
    if (code == 0) {
      EXPECT_NE(dynamic_cast<decinvoke::tree_cn_common*>(cn.tree_maker()), nullptr);
      EXPECT_NE(dynamic_cast<network_mngr_eot*>(cn.phone_manager()), nullptr);
      ASSERT_EQ(cn.create_decoder(), 0);
      EXPECT_NE(dynamic_cast<network_mngr_eot*>(cn.phone_manager()), nullptr);
      // A cleared recogniser makes its Chinese maker again at the next item.
      cn.clear();
      EXPECT_EQ(cn.tree_maker(), nullptr);
    }
    pack->resources.erase("pinyin_zh");
  }
  *pexa::get_res_pack_mngr() = kept;
}

TEST(RecPrivatePointer, StoresThePointerItself) {
  rec_world f;
  paper_info_mgr* t = f.w.make_tree(true, false, "fa_label_tree");
  DOMElement* n = t->create_child(t->get_root(), -1, "phone", 1, 1, 1);
  TPathLabel r = cand("ae", 1, 0);
  ASSERT_EQ(fa_helpers::put_private_ptr(&f.w.heap, n, "content", &r, sizeof r), 0);
  std::string text;
  ASSERT_EQ(get_private_attr_text("content", n, &text), 0);
  EXPECT_EQ(text, "ae");  // the record's first field
  void* p = nullptr;
  ASSERT_EQ(get_private_attr_data("content", n, &p), 0);
  EXPECT_EQ(p, &r);
  EXPECT_EQ(fa_helpers::put_private_ptr(&f.w.heap, nullptr, "content", &r, sizeof r), 6);
  EXPECT_EQ(fa_helpers::put_private_ptr(&f.w.heap, n, nullptr, &r, sizeof r), 6);
}

}  // namespace
