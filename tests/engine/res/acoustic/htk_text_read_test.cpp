// The HTK text readers: plain definitions (form 0) and definitions with shared state and matrix
// macros (form 2), what they store, and the texts they refuse without touching the loaded set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/res/acoustic/phone_ids.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "tests/engine/res/testutil/res_files.h"

namespace htk_text_read_test {

using acoustic_test::load_file;
using sres::hmm_res;
using sres::test::temp_folder;

// The code these tests expect for most refused texts. A few refusals give 6 or
// acoustic_test::k_fail instead, so each case below carries its own code.
constexpr int k_load_failed = 1281;

// The count goes into data_size unchecked and has to match the number of ~h definitions that
// follow, unless a test wants a refusal. The defaults give vectors of 3 values in a packed size of
// 4, which leaves one padding cell per vector.
std::string text_head(int res_type_ex, int count, int vec = 3, int packed = 4) {
  return "Norvane Resource File\n[head]\nname = hmm_t\nres_type = 1\nres_type_ex = " + std::to_string(res_type_ex) +
         "\ndata_size = " + std::to_string(count) + "\npacked_vector_size = " + std::to_string(packed) +
         "\nvector_size = " + std::to_string(vec) + "\n[data]\n";
}

// Only <VECSIZE> follows the argument; the stream width stays 39 even for vectors of 3 values, and
// the reader accepts that. Passing a size other than the one given to text_head makes the two
// disagree.
std::string options(int vec = 3) {
  return "~o\n<STREAMINFO> 1 39\n<VECSIZE> " + std::to_string(vec) + "<NULLD><MFCC_E_D_A_Z><DIAGC>\n";
}

// One mixture of a state, as HTK writes it (value lines start with a blank).
std::string mixture(int m, double w, const std::string& mean = " 0.1 0.2 0.3", const std::string& var = " 0.5 0.5 0.5") {
  // The value lines go in exactly as passed, so the caller supplies the leading blank. The counts
  // after <MEAN> and <VARIANCE> stay at 3 whatever is passed, which lets a case write a line with
  // too few values. std::to_string prints six decimals, so 0.25 becomes 0.250000.
  return "<MIXTURE> " + std::to_string(m) + " " + std::to_string(w) + "\n<MEAN> 3\n" + mean + "\n<VARIANCE> 3\n" + var +
         "\n<GCONST> 1.5\n";
}

// The middle row belongs to the one emitting state: 0.6 stays in it and 0.4 leaves it. The tests
// look for the logs of these two numbers in the state record.
const char* k_transp3 = "<TRANSP> 3\n 0 1 0\n 0 0.6 0.4\n 0 0 0\n";

// A plain three-state HMM (one emitting state with one mixture).
std::string plain_hmm(const std::string& name, const std::string& state = "<NUMMIXES> 1\n" + mixture(1, 1.0),
                      const std::string& transp = k_transp3) {
  // Both the state body and the matrix are pasted in as they come, so a case can leave out
  // <NUMMIXES> or give a matrix of the wrong side while the rest of the definition stays valid.
  return "~h \"" + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n" + state + transp + "<ENDHMM>\n";
}

// Sets the file's text and loads it in text mode.
int load_text(hmm_res& r, const std::string& path, const std::string& text) {
  return load_file(r, path, acoustic_test::bytes(text.begin(), text.end()), sres::res_mode_text);
}

// The prefix has 4 characters and the tail 59, the longest name accepted; the refusal test adds
// one "x" to reach 64.
const std::string k_long_name = "a-b+" + std::string(59, 'c');  // 63 characters

// The definitions are written in an order that differs from the sorted one, so the index checks
// prove sorting and not just reading order.
TEST(HtkPlainReader, StoresLogsInverseVariancesAndNames) {
  temp_folder dir;
  hmm_res r;
  // The second mixture uses values that are easy to tell apart: its means differ by position, and
  // its variance of 4 must come back as the inverse 0.25.
  const std::string two_mix = "<NUMMIXES> 2\n" + mixture(1, 0.25) + mixture(2, 0.75, " 1 2 3", " 4 4 4");
  const std::string text = text_head(1, 3) + options() + plain_hmm("k-ah+t", two_mix) + plain_hmm("a-b+cdef") +
                           plain_hmm(k_long_name);
  ASSERT_EQ(load_text(r, dir.file("plain.txt"), text), 0);
  EXPECT_EQ(r.GetModelForm(), 0u);
  const sres::hmm_set_head* set = r.GetHMMSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->hmm_count, 3u);
  EXPECT_EQ(set->vec_size, 3u);
  EXPECT_GT(r.GetHMMSetSize(), 0);  // one image: it can be cloned
  EXPECT_TRUE(acoustic_test::points_inside(set, r.GetHMMSetSize()));
  // Sorted by name; names keep up to 63 characters.
  EXPECT_EQ(set->hmms[0]->name, k_long_name);
  // Both of the first two names begin with "a-b+c". The next character is "c" in the long name and
  // "d" in this one, so the long name comes first and "k-ah+t" last, at index 2.
  EXPECT_STREQ(set->hmms[1]->name, "a-b+cdef");
  const sres::hmm_def* kat = r.GetHMMByName("k-ah+t");
  ASSERT_NE(kat, nullptr);
  EXPECT_EQ(kat->id, sres::phone_ids::builtin_hmm_id("k-ah+t"));
  EXPECT_EQ(r.GetHMMById(kat->id), kat);  // through the pair table
  const sres::hmm_mix* m0 = kat->states[0]->mixes[0];
  const sres::hmm_mix* m1 = kat->states[0]->mixes[1];
  EXPECT_FLOAT_EQ(m0->term, std::log(0.25f));
  EXPECT_FLOAT_EQ(m1->mean[2], 3.0f);
  EXPECT_FLOAT_EQ(m1->ivar[0], 0.25f);
  // The mean has 3 values in a packed size of 4, so index 3 is the cell after the data and must be
  // zero, not left over memory.
  EXPECT_EQ(m1->mean[3], 0.0f);  // padding
  EXPECT_FLOAT_EQ(m0->gconst, 1.5f);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m1->ivar) % 16, 0u);
  // Transitions: 0 -> log zero, 1 -> 0; the state's own pair copied.
  EXPECT_EQ(kat->transp[0], sres::k_log_zero);
  // The matrix is stored row by row as logs: the first row "0 1 0" gives k_log_zero at index 0 and
  // log(1) = 0 at index 1.
  EXPECT_EQ(kat->transp[1], 0.0f);
  EXPECT_FLOAT_EQ(kat->states[0]->self_loop, std::log(0.6f));
  EXPECT_FLOAT_EQ(kat->states[0]->forward, std::log(0.4f));
  // A single mixture with weight 1 has log weight 0.
  EXPECT_EQ(set->hmms[1]->states[0]->mixes[0]->term, 0.0f);
  // The clone of a plain set is a whole set of its own.
  sres::hmm_set_head* copy = r.CloneHMMSet();
  // The copy belongs to the caller, who releases it with free_hmm_image. Finding mean[1] = 2 in
  // the second mixture of the last HMM shows that the inner pointers of the copy lead to the right
  // data.
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(acoustic_test::points_inside(copy, r.GetHMMSetSize()));
  EXPECT_STREQ(copy->hmms[2]->name, "k-ah+t");
  EXPECT_FLOAT_EQ(copy->hmms[2]->states[0]->mixes[1]->mean[1], 2.0f);
  sres::free_hmm_image(copy);
}

TEST(HtkPlainReader, CrLfLinesRead) {
  temp_folder dir;
  hmm_res r;
  std::string text = text_head(1, 1) + options() + plain_hmm("sil"), crlf;
  // The head and the options get the same line ends as the definitions, so every section of the
  // reader meets them.
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_EQ(load_text(r, dir.file("crlf.txt"), crlf), 0);
  // The third value stands last on its line, directly before the carriage return, so it is the one
  // a leftover "\r" would disturb.
  EXPECT_FLOAT_EQ(r.GetSilHMM()->states[0]->mixes[0]->mean[2], 0.3f);
}

TEST(HtkPlainReader, RefusedTextsKeepTheLoadedSet) {
  struct bad_case {
    const char* what;
    std::string body;
    int code;
  };
  // This valid definition comes first in each bad text, so the reader has already accepted one HMM
  // when it meets the fault.
  const std::string good = plain_hmm("sil");
  const bad_case cases[] = {
      {"state without <NUMMIXES>", plain_hmm("t", mixture(1, 1.0)), k_load_failed},
      {"trailing blank on a mean line", plain_hmm("t", "<NUMMIXES> 1\n" + mixture(1, 1.0, " 0.1 0.2 0.3 ")), k_load_failed},
      {"matrix side differs from N", plain_hmm("t", "<NUMMIXES> 1\n" + mixture(1, 1.0), "<TRANSP> 2\n 0 1\n 0 0\n"),
       k_load_failed},
      {"mixture index out of order", plain_hmm("t", "<NUMMIXES> 1\n" + mixture(2, 1.0)), k_load_failed},
      {"name of 64 characters", plain_hmm(k_long_name + "x"), k_load_failed},
      {"fewer definitions than data_size", "", k_load_failed},
  };
  temp_folder dir;
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    hmm_res r;
    ASSERT_EQ(load_text(r, dir.file("ok.txt"), text_head(1, 1) + options() + good), 0);
    const sres::hmm_set_head* before = r.GetHMMSet();
    // The head announces 2 definitions: "sil" and the one in the case body. With the empty body
    // only one is found, which is the refusal that case wants.
    EXPECT_EQ(load_text(r, dir.file("bad.txt"), text_head(1, 2) + options() + good + c.body), c.code);
    EXPECT_EQ(r.GetHMMSet(), before);
    EXPECT_NE(r.GetSilHMM(), nullptr);
  }
  // A <VECSIZE> other than the head's vector size fails the load.
  hmm_res r;
  // The head says 3 and the options say 4. Nothing was loaded into this object before, so its set
  // must still be null afterwards.
  EXPECT_EQ(load_text(r, dir.file("vec.txt"), text_head(1, 1) + options(4) + good), acoustic_test::k_fail);
  EXPECT_EQ(r.GetHMMSet(), nullptr);
}

// ---- macros ----

const std::string k_transp4 = "~t \"T4\"\n<TRANSP> 4\n 0 1 0 0\n 0 0.5 0.5 0\n 0 0 0.7 0.3\n 0 0 0 0\n";

// S1 is used twice, by state 2 of "k-ah+t" and by state 3 of "sil", while state 2 of "sil" is
// written inline. The extra text goes at the very end, after all macros are known, and count must
// include any HMM it adds.
std::string macro_text(const std::string& extra_hmms = "", int count = 2) {
  return text_head(3, count) + options() + "~t \"T3\"\n" + k_transp3 + k_transp4 + "~s \"S1\"\n<NUMMIXES> 2\n" +
         mixture(1, 0.25) + mixture(2, 0.75, " 1 2 3") +
         "~h \"k-ah+t\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~s \"S1\"\n~t \"T3\"\n<ENDHMM>\n"
         "~h \"sil\"\n<BEGINHMM>\n<NUMSTATES> 4\n<STATE> 2\n<NUMMIXES> 1\n" +
         mixture(1, 1.0, " 7 8 9") + "<STATE> 3\n~s \"S1\"\n~t \"T4\"\n<ENDHMM>\n" + extra_hmms;
}

TEST(HtkMacroReader, SharesStatesAndMatrices) {
  temp_folder dir;
  hmm_res r;
  ASSERT_EQ(load_text(r, dir.file("macro.txt"), macro_text()), 0);
  // A head with res_type_ex 3 loads as form 2, just as res_type_ex 1 gave form 0 in the plain
  // test.
  EXPECT_EQ(r.GetModelForm(), 2u);
  const sres::hmm_set_head* set = r.GetHMMSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->hmm_count, 2u);
  const sres::hmm_def* kat = r.GetHMMByName("k-ah+t");
  const sres::hmm_def* sil = r.GetSilHMM();
  ASSERT_TRUE(kat && sil);
  // The states array starts at the first emitting state, so HTK state n sits at index n - 2: state
  // 2 of "k-ah+t" is index 0 and state 3 of "sil" is index 1.
  EXPECT_EQ(kat->states[0], sil->states[1]);  // one shared record
  EXPECT_EQ(r.m_mapTranspByName.at("T3"), kat->transp);
  // State ids in order of definition, from 0; the state table follows them.
  EXPECT_EQ(kat->states[0]->id, 0);
  EXPECT_EQ(sil->states[0]->id, 1);
  // Three state positions in the two HMMs refer to only two records, since S1 counts once.
  EXPECT_EQ(r.GetStateNum(), 2u);
  EXPECT_EQ(r.GetState(0), kat->states[0]);
  EXPECT_EQ(r.GetState(1), sil->states[0]);
  EXPECT_FLOAT_EQ(sil->states[0]->mixes[0]->mean[1], 8.0f);
  EXPECT_FLOAT_EQ(kat->states[0]->mixes[1]->term, std::log(0.75f));
  // The shared state keeps the transitions of the last HMM that uses it (sil, its state 3).
  EXPECT_FLOAT_EQ(kat->states[0]->self_loop, std::log(0.7f));
  // Row 2 of T4 is "0 0.5 0.5 0", so the inline state moves on with 0.5. S1 took 0.7 from row 3,
  // replacing the 0.6 that T3 gave it through "k-ah+t".
  EXPECT_FLOAT_EQ(sil->states[0]->forward, std::log(0.5f));
  EXPECT_EQ(r.GetHMMById(sres::phone_ids::builtin_hmm_id("k-ah+t")), kat);
  // The image copies and relocates as one block.
  EXPECT_TRUE(acoustic_test::points_inside(set, r.GetHMMSetSize()));
  sres::hmm_set_head* copy = r.CloneHMMSet();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(acoustic_test::points_inside(copy, r.GetHMMSetSize()));
  sres::free_hmm_image(copy);
  // A second load of the same text starts afresh (ids from 0, no "loaded twice").
  ASSERT_EQ(load_text(r, dir.file("macro.txt"), macro_text()), 0);
  EXPECT_EQ(r.GetHMMByName("k-ah+t")->states[0]->id, 0);
}

TEST(HtkMacroReader, RefusedTextsKeepTheLoadedSet) {
  struct bad_case {
    const char* what;
    std::string text;
    int code;
  };
  // It stops right after <STATE> 2, so each case supplies the state body, the matrix and the end.
  // N = 3 leaves room for one emitting state, which the case with a <STATE> 3 exceeds.
  const std::string hmm_head = "~h \"t\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n";
  const bad_case cases[] = {
      {"matrix macro defined twice", macro_text(k_transp4), k_load_failed},
      {"undefined state macro", macro_text(hmm_head + "~s \"S9\"\n~t \"T3\"\n<ENDHMM>\n", 3), k_load_failed},
      {"undefined matrix macro", macro_text(hmm_head + "~s \"S1\"\n~t \"T9\"\n<ENDHMM>\n", 3), k_load_failed},
      {"inline state without <NUMMIXES>", macro_text(hmm_head + mixture(1, 1.0) + "~t \"T3\"\n<ENDHMM>\n", 3),
       k_load_failed},
      {"more definitions than data_size", macro_text(hmm_head + "~s \"S1\"\n~t \"T3\"\n<ENDHMM>\n", 2), k_load_failed},
      {"matrix side differs from N", macro_text(hmm_head + "~s \"S1\"\n~t \"T4\"\n<ENDHMM>\n", 3), k_load_failed},
      {"matrix row of two values", macro_text("~t \"T5\"\n<TRANSP> 3\n 0 1\n"), k_load_failed},
      {"more states than N - 2", macro_text(hmm_head + "~s \"S1\"\n<STATE> 3\n~s \"S1\"\n~t \"T3\"\n<ENDHMM>\n", 3), 6},
      {"mean line of two values",
       macro_text("~s \"S2\"\n<NUMMIXES> 1\n" + mixture(1, 1.0, " 1 2") + hmm_head + "~s \"S2\"\n~t \"T3\"\n<ENDHMM>\n", 3),
       6},
  };
  temp_folder dir;
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    hmm_res r;
    ASSERT_EQ(load_text(r, dir.file("ok.txt"), macro_text()), 0);
    const sres::hmm_set_head* before = r.GetHMMSet();
    EXPECT_EQ(load_text(r, dir.file("bad.txt"), c.text), c.code);
    EXPECT_EQ(r.GetHMMSet(), before);
    // Besides the same set pointer, the sharing inside the old set must be intact after the
    // refused load.
    EXPECT_EQ(r.GetHMMByName("k-ah+t")->states[0], r.GetSilHMM()->states[1]);
  }
}

TEST(HtkMacroReader, StateIdsStayInsideTheStateTable) {
  std::string states;
  // The loop runs from 0 to 10000 inclusive and adds 10001 state macros to the two states already
  // in the text. No HMM uses them, so definitions alone are enough to have the load refused, and
  // data_size stays at 2.
  for (int i = 0; i <= 10000; ++i) states += "~s \"s" + std::to_string(i) + "\"\n<NUMMIXES> 1\n" + mixture(1, 1.0);
  temp_folder dir;
  hmm_res r;
  EXPECT_EQ(load_text(r, dir.file("many.txt"), macro_text(states)), 6);
  EXPECT_EQ(r.GetHMMSet(), nullptr);
}

}  // namespace htk_text_read_test
