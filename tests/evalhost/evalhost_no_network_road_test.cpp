// Road test: a package without the speech network's resource (the shipped one with
// "[resource\en\w2v_model]" taken out, testutil/wrong_reading.h) through the staged host. A long
// reading of other texts (the real-speech set's prompts, their clean takes one after another)
// against a read_chapter paper of the prompts between them gets no marks, and the same prompts read
// against their own texts are scored, not refused, with the marks a right reading gets. The levels
// are those reached (docs/models.md, "Another text's reading where a chain scores without the
// network"): a 180 s reading of other texts is refused as off-topic (28676) on both parts of the
// set, with a total of 0; a 60 s one loses most of the paper's words as deleted ones and scores 0
// (code 0).
//
// Beside it, short readings (read_sentence) of the fitting part against their own and another
// text's paper.
//
// The default form: the fitting part, 60 s readings. VEK_NO_NETWORK_FULL=1 (the "slow" test):
// both parts of the set, 180 s readings (the longest answer the host scores).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/evalhost/testutil/wrong_reading.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using namespace evalhost_test;

bool full_form() {
  const char* v = std::getenv("VEK_NO_NETWORK_FULL");
  return v != nullptr && std::string(v) == "1";
}

TEST(NoNetworkRoad, AnotherTextsChapterIsRefusedAndTheRightOneScored) {
  const double seconds = full_form() ? 180 : 60;
  testutil::ScratchDir scratch("/tmp/vek-no-network-road-XXXXXX");
  for (const bool held_out : full_form() ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
    SCOPED_TRACE(held_out ? "held-out part" : "fitting part");
    const wrong_reading wrong = make_wrong_reading(seconds, scratch.path(), held_out);
    const wrong_reading right = make_wrong_reading(seconds, scratch.path(), held_out, true);
    ASSERT_GT(wrong.prompts_in_paper, 0) << "asterisk-core-sounds-en-g722, asterisk-core-sounds-en, pocketsphinx-en-us";
    ASSERT_GT(right.prompts_read, 0);
    ASSERT_EQ(right.prompts_read, right.prompts_in_paper);
    // The held-out part holds fewer prompts than the fitting part: its readings are shorter.
    ASSERT_GE(wrong.seconds, held_out ? seconds / 2 : seconds - 1);

    const verdict w = score_once(wrong.paper, wrong.wav, without_the_network);
    const verdict r = score_once(right.paper, right.wav, without_the_network);
    std::printf("[no network] %.1f s of other texts: code %d, total %.4f; %.1f s of its own: code %d, total %.4f\n",
                wrong.seconds, w.code, w.total, right.seconds, r.code, r.total);
    ASSERT_TRUE(w.answered);
    ASSERT_TRUE(r.answered);
    if (full_form())
      EXPECT_EQ(w.code, 28676) << w.root;
    else
      EXPECT_TRUE(w.code == 28676 || (w.code == 0 && w.total < 0.5)) << "code " << w.code << ", total " << w.total;
    // A refused answer carries no marks beside its refusal (the client takes a refused total at or
    // above its acceptance setting as a score).
    if (w.code == 28676) EXPECT_EQ(w.total, 0.0) << w.root;
    EXPECT_EQ(r.code, 0) << r.root;
    EXPECT_GE(r.total, 4.5) << r.root;
  }
}

// Short readings without the network (read_sentence), the fitting part's first two prompts of
// five words or more: each read against its own paper keeps code 0 and a right reading's marks;
// read against another text's paper (sharing fewer than half its words) it is refused, and a
// refused answer carries no marks. The levels are those reached: without the network the sentence
// chain's off-topic check refuses these two and about a fifth of the real-speech set's readings of
// other texts (docs/models.md, "The short readings").
TEST(NoNetworkRoad, ShortReadingsOfAnotherTextAreRefusedWithoutMarks) {
  testutil::ScratchDir scratch("/tmp/vek-no-network-short-XXXXXX");
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  const std::vector<const real_prompt*> picked = short_prompts(all, false);
  ASSERT_GE(picked.size(), 4u) << "asterisk-core-sounds-en-g722, asterisk-core-sounds-en, pocketsphinx-en-us";
  for (std::size_t i = 0; i < 2; ++i) {
    const real_prompt& read = *picked[2 * i];
    SCOPED_TRACE(read.name);
    const real_prompt* other = other_text(picked, 2 * i + 1, read);
    ASSERT_NE(other, nullptr);
    const std::string wav = real_take_wav(k_real_sounds, read, real_take{}, scratch.path());
    const verdict right = score_once(sentence_paper(read), wav, without_the_network, "read_sentence");
    const verdict wrong = score_once(sentence_paper(*other), wav, without_the_network, "read_sentence");
    std::printf("[no network] %s read: code %d, total %.4f; against %s: code %d, total %.4f\n", read.name.c_str(),
                right.code, right.total, other->name.c_str(), wrong.code, wrong.total);
    ASSERT_TRUE(right.answered);
    ASSERT_TRUE(wrong.answered);
    EXPECT_EQ(right.code, 0) << right.root;
    EXPECT_GE(right.total, 4.0) << right.root;
    EXPECT_EQ(wrong.code, 28676) << wrong.root;
    EXPECT_EQ(wrong.total, 0.0) << wrong.root;
  }
}

}  // namespace
