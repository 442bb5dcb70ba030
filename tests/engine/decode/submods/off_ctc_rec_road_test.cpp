// The speech network's evidence on real speech through the engine interface of the staged home
// (read_sentence, the shipped chain with off_ctc_rec and the hub's facebook/wav2vec2-base-960h
// from the standard cache): a handful of prompts of the real-speech set's fitting part (the
// recordings of asterisk-core-sounds-en-g722), each scored against its own text, against its text
// with one word swapped for a word the speaker did not say, against its text with an extra word,
// and against its text without a word the speaker says. Skipped when the model is not in the cache (scripts/bootstrap.sh fetches it).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "engine/decode/submods/w2v_model_note.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/testutil/real_paper.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/testutil/score_row.h"

namespace {

using namespace scorefit;

constexpr const char* k_source = "hub facebook/wav2vec2-base-960h main";
constexpr int k_prompts = 4;

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// The paper words of a scored answer in order (the words the paper holds: not 32 or 64).
std::vector<score_row::word> paper_words(const score_row& row) {
  std::vector<score_row::word> out;
  for (const auto& w : row.words)
    if (w.dp_message != 32 && w.dp_message != 64) out.push_back(w);
  return out;
}

std::string described(const score_row& row) {
  std::string s;
  for (const auto& w : row.words) s += w.content + "/" + std::to_string(w.dp_message) + " ";
  return s;
}

// The scored answer's words with the network's outcome, heard words and goodness of
// pronunciation ("morning[matched morning -0.12] ..."); each word's outcome into *outcomes.
std::string word_evidence(HPXEINST h, std::vector<std::string>* outcomes = nullptr) {
  std::string evidence;
  paper_info_mgr_i* rec = pexapi_test::rec_paper_of(h);
  if (!rec) return evidence;
  DOMElement* root = rec->get_root();
  const int n = rec->count_descendants(root, "word", 1);
  for (int i = 0; i < n; ++i) {
    DOMElement* w = rec->get_descendant(root, i, "word", 1);
    std::string content, outcome, heard;
    get_private_attr_text("content", w, &content);
    get_private_attr_text("ctc_outcome", w, &outcome);
    get_private_attr_text("ctc_heard", w, &heard);
    float gop = 0;
    get_private_value("ctc_gop", w, &gop);
    char g[32];
    std::snprintf(g, sizeof g, " %.2f", gop);
    evidence += content + "[" + outcome + (heard.empty() ? "" : " " + heard) + g + "] ";
    if (outcomes) outcomes->push_back(outcome);
  }
  return evidence;
}

TEST(OffCtcRecRoad, RealReadingsMarkTheSwappedAndTheExtraWord) {
  const std::string missing = decinvoke::w2v_missing_note(k_source);
  if (!missing.empty()) GTEST_SKIP() << missing;
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  ASSERT_FALSE(dict.empty()) << "pocketsphinx-en-us";
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  ASSERT_FALSE(all.empty()) << "asterisk-core-sounds-en-g722";

  pexapi_test::engine_home home;
  home.set_log_level("error");
  // The network's marks on (the shipped unit keeps them off until the score models are refitted).
  pexapi_test::set_unit_key(home.root / "cfg" / "decinvoke.cfu", "off_ctc_rec", "mark_words", "true");
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  testutil::ScratchDir scratch("/tmp/vek-ctc-road-XXXXXX");
  std::string evidence;  // the last answer's words with the network's outcome and heard words
  auto score = [&](const std::string& reference, const std::string& wav, score_row* row) {
    const std::string paper = scorefit_road::real_paper(reference, "sentence");
    if (paper.empty()) return false;
    HPXEINST h = scorefit_road::score_item(pxe, "read_sentence", paper, wav);
    EXPECT_NE(h, 0u) << reference;
    if (h == 0) return false;
    scorefit_road::read_score_row(pxe, h, row);
    evidence = word_evidence(h);
    pxe.pxeDestroyInstance(&h);
    return true;
  };

  int done = 0, right_words = 0, right_marked = 0, right_inserted = 0;
  std::string right_evidence_all;
  for (const real_prompt& p : all) {
    if (done == k_prompts || ::testing::Test::HasFailure()) break;
    // The fitting part's sentences of four to nine words.
    if (p.held_out || p.words.size() < 4 || p.words.size() > 9) continue;
    const std::string wav = real_take_wav(k_real_sounds, p, real_take{}, scratch.path());
    ASSERT_GT(wav.size(), 44u) << p.name << ": ffmpeg and sox";
    SCOPED_TRACE(p.name + ": " + joined(p.words));

    score_row right;
    if (!score(joined(p.words), wav, &right)) continue;  // a word the staged dictionary lacks
    const std::string right_evidence = evidence;
    const auto words = paper_words(right);
    EXPECT_EQ(words.size(), p.words.size()) << described(right) << "\n" << evidence;
    for (const auto& w : words) right_marked += w.dp_message != 0;
    right_words += static_cast<int>(words.size());
    right_inserted += static_cast<int>(right.words.size() - words.size());
    right_evidence_all += right_evidence + "\n";

    // A word the speaker did not say in place of the middle word, and that word added after it.
    const std::size_t k = p.words.size() / 2;
    std::string other;
    for (const char* candidate : {"elephant", "purple", "umbrella", "garden"}) {
      bool said = false;
      for (const auto& w : p.words) said = said || w == candidate;
      if (!said) {
        other = candidate;
        break;
      }
    }
    std::vector<std::string> swapped = p.words, extra = p.words;
    swapped[k] = other;
    extra.insert(extra.begin() + static_cast<std::ptrdiff_t>(k) + 1, other);
    score_row s, e;
    ASSERT_TRUE(score(joined(swapped), wav, &s));
    const std::string swapped_evidence = evidence;
    ASSERT_TRUE(score(joined(extra), wav, &e));
    const auto sw = paper_words(s), ew = paper_words(e);
    ASSERT_EQ(sw.size(), swapped.size()) << described(s);
    ASSERT_EQ(ew.size(), extra.size()) << described(e);
    EXPECT_EQ(sw[k].dp_message, 128) << described(s) << "\n" << swapped_evidence;
    EXPECT_EQ(ew[k + 1].dp_message, 16) << described(e) << "\n" << evidence;

    // The middle word left out of the paper while the speaker says it: a word coded 32 at its
    // place in the result, between the paper words around it, and the answer scored.
    std::vector<std::string> shorter = p.words;
    shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(k));
    score_row i;
    ASSERT_TRUE(score(joined(shorter), wav, &i));
    EXPECT_GE(i.exception, 0) << described(i);
    EXPECT_GT(i.total, 0.0f) << described(i);
    ASSERT_EQ(paper_words(i).size(), shorter.size()) << described(i);
    int before = 0, at = -1;  // paper words before the first word coded 32
    for (const auto& w : i.words) {
      if (w.dp_message == 32) {
        at = before;
        break;
      }
      before += w.dp_message != 64;
    }
    EXPECT_EQ(at, static_cast<int>(k)) << described(i) << "\n" << evidence;
    ++done;
  }
  EXPECT_EQ(done, k_prompts);
  // The right readings: the paper's words unmarked but one, "the" of "followed by the pound key"
  // (astcc-followed-by-the-pound-key, a clipped prompt), which the network hears as "a" and whose
  // letters fit its span at -3.1 a frame (the model's own error, as bad a fit as a misread word's);
  // the network's other mishearings there ("follow but", "b") fit their words and mark nothing.
  // No word is reported inserted.
  EXPECT_EQ(right_words, 23) << right_evidence_all;
  EXPECT_LE(right_marked, 1) << right_evidence_all;
  EXPECT_EQ(right_inserted, 0) << right_evidence_all;
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// Papers with a digit and with spelled letters, read by espeak-ng as a reader of them says them
// ("7" as "seven", "Q" as its letter's name): with the network's evidence and on the path
// without it (a model source that cannot be had), the answer is scored (before, "z." and "n.",
// kept with their full stops, had no reading and the answer failed: total -1), the result's
// words keep the texts the paper shows, and with the network every word, the digits too, carries
// its evidence. The vocabularies name the letters without a full stop, while the sentence's last
// letter keeps one ("z."), as a paper whose words were listed apart from its sentence has it. The
// network hears espeak-ng's letter names poorly ("q" as "cub", "s" as "ask", "d" as "the"): the
// totals and marks are pinned at the level reached.
TEST(OffCtcRecRoad, DigitsAndSpelledLettersAreScoredAsRead) {
  const std::string missing = decinvoke::w2v_missing_note(k_source);
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::vector<std::string> key_words = {"use", "the", "7", "key", "for", "q", "and", "the", "9", "key", "for", "z."};
  const std::vector<std::string> letters = {"m", "i", "s", "d", "n."};
  struct paper_case {
    const char* recording;
    const char* sentence;
    const std::vector<std::string>& shown;  // the result's words, in order
    std::vector<std::pair<std::string, std::string>> numbers;
    int most_marked;                        // with the network
  };
  const std::vector<paper_case> cases = {
      {"digit_key", "Use the 7 key for Q and the 9 key for Z.", key_words, {{"7", "seven"}, {"9", "nine"}}, 2},
      {"digit_key_en", "Use the 7 key for Q and the 9 key for Z.", key_words, {{"7", "seven"}, {"9", "nine"}}, 2},
      {"spelled", "M I S D N.", letters, {}, 2},
      {"spelled_slow", "M I S D N.", letters, {}, 2},
  };
  for (const bool network : {true, false}) {
    SCOPED_TRACE(network ? "with the network" : "without the network");
    pexapi_test::engine_home home;
    home.set_log_level("error");
    testutil::ScratchDir none("/tmp/vek-ctc-none-XXXXXX");
    if (!network)
      testutil::WriteText((home.root / "data" / "en" / "w2v_model.txt").string(),
                          "Norvane Resource File\n[head]\nname = w2v_model\nres_type = 33\nversion = 1.0.0.0\n"
                          "source = folder " + none.path() + "/absent\n\n[data]\n");
    pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
    ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
    for (const paper_case& c : cases) {
      SCOPED_TRACE(std::string(c.recording) + ": " + c.sentence);
      espeak_fixture::recording r;
      for (espeak_fixture::recording& k : espeak_fixture::read_list("spelled_road"))
        if (k.name == c.recording) r = std::move(k);
      ASSERT_FALSE(r.samples.empty()) << "target espeak_fixtures";
      // The paper as the paper compiler writes it: the numbers' readings and every word's.
      std::vector<std::string> words = paper_fixture::words_of(c.sentence);
      std::string numbers = "[number_replace]\n";
      for (const auto& [digits, said] : c.numbers) {
        numbers += digits + "/" + said + "/\n";
        for (std::string& w : words)
          if (w == digits) w = said;
      }
      std::string vocabulary = paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), words);
      for (const auto& [digits, said] : c.numbers) {
        const auto known = paper_fixture::readings_of(paper_fixture::staged_dictionary(), {said});
        ASSERT_EQ(known.count(said), 1u) << said;
        vocabulary += digits + "/" + known.at(said).front() + "/\n";
      }
      const std::string paper = paper_fixture::make_paper("[content]\n" + std::string(c.sentence) + "\n" +
                                                          (c.numbers.empty() ? "" : numbers) + vocabulary);
      HPXEINST h = scorefit_road::score_item(pxe, "read_sentence", paper, espeak_fixture::padded_wav(r.samples));
      ASSERT_NE(h, 0u) << home.all_logs();
      score_row row;
      scorefit_road::read_score_row(pxe, h, &row);
      std::vector<std::string> outcomes;
      const std::string evidence = word_evidence(h, &outcomes);
      if (network)
        for (const std::string& outcome : outcomes) EXPECT_TRUE(outcome != "" && outcome != "unspelt") << evidence;
      pxe.pxeDestroyInstance(&h);
      if (!network) {
        // The package names a speech model that is not there: its answers are not scored without
        // the network's verdicts (the evaluation ends with the model's code, no result).
        EXPECT_LT(row.total, 0.0f) << described(row);
        EXPECT_NE(home.all_logs().find("the item is not scored without it"), std::string::npos);
        continue;
      }
      EXPECT_EQ(row.exception, 0) << described(row);
      EXPECT_GE(row.total, 2.5f) << described(row) << "\n" << evidence;
      std::vector<std::string> shown;
      int marked = 0;
      for (const auto& w : paper_words(row)) {
        shown.push_back(w.content);
        marked += w.dp_message != 0;
      }
      EXPECT_EQ(shown, c.shown) << described(row);
      if (network) EXPECT_LE(marked, c.most_marked) << described(row) << "\n" << evidence;
      std::printf("[digits and letters] %s %s: total %.2f, %d of %zu words marked: %s\n", c.recording,
                  network ? "with the network" : "without it", row.total, marked, shown.size(), evidence.c_str());
    }
    EXPECT_EQ(pxe.pxeUninitialize(), 0);
  }
}

}  // namespace

