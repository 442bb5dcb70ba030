// The engine's speech model from a fresh install: the staged host over an engine home made of the
// shipped units and resources (no seeded settings), the model found where the bootstrap fetched it
// (the hub's standard cache of the environment), scoring a prompt of the real-speech set's fitting
// part (tools/scorefit/real_set.h: one speaker's recorded prompt, decoded into a scratch folder)
// read right and against its reference with one word replaced. The shipped units let the network
// mark the words ([off_ctc_rec] mark_words = true; the score models are fitted on its codes): the
// start reply has no notice, both answers are scored and the network's evidence is in the client's
// result: the replaced word is coded 128 (the alignment never writes it) and the right reading has
// no such word, and the scores are the refitted models' (a package of the models fitted before the
// network scores them otherwise). With mark_words off the words keep the alignment's codes. Without
// the models (an empty hub cache) the start reply says which commands fetch the speech model and the
// sentence-meaning model, and the same answers are scored on the acoustic model alone, by the
// models fitted before the network: the scores of a package holding only those. Models damaged
// before the host's first start (weights with a flipped bit, a vocabulary with two lines swapped)
// are named in that start's reply.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nn/w2v/hub_file_check.h"
#include "tests/engine/nn/sbert/testutil/tiny_sbert.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/testutil/real_paper.h"

namespace {

namespace fs = std::filesystem;
using namespace scorefit;

using evalhost_test::attr;

// The dp_message of the recognised paper's words that the paper has (silences and the words found
// between them left out), in order.
std::vector<int> paper_word_codes(const std::string& xml) {
  std::vector<int> out;
  const std::size_t rec = xml.find("<rec_paper");
  if (rec == std::string::npos) return out;
  for (std::size_t at = xml.find("<word ", rec); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    const std::string content = attr(tag, "content");
    if (content.empty() || content == "sil" || content == "sp" || content == "fil") continue;
    const int dp = std::atoi(attr(tag, "dp_message").c_str());
    if (dp == 32 || dp == 64) continue;
    out.push_back(dp);
  }
  return out;
}

// A fitting-part prompt of five words or more, right and with one word misread (clean takes): the
// answers (paper, wav) and the misread word's place.
struct prompt_answers {
  std::vector<std::pair<std::string, std::string>> items;  // right, misread
  int misread_at = -1;
  std::string text;
};

prompt_answers fitting_prompt(const std::string& scratch) {
  prompt_answers out;
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  EXPECT_FALSE(all.empty()) << "asterisk-core-sounds-en-g722, asterisk-core-sounds-en, pocketsphinx-en-us";
  std::size_t chosen = all.size();
  for (std::size_t i = 0; i < all.size() && chosen == all.size(); ++i)
    if (!all[i].held_out && all[i].words.size() >= 5) chosen = i;
  if (chosen == all.size()) return out;
  std::string wav;
  for (const real_answer& a : real_answer_set(all, dict)) {  // the edits draw words from the whole set
    if (a.prompt != chosen || a.set != "sentence" || a.take.effect != "clean" ||
        (a.kind != "correct" && a.kind != "misread"))
      continue;
    if (wav.empty()) wav = real_take_wav(k_real_sounds, all[chosen], a.take, scratch);
    std::string reference;
    for (const std::string& w : a.reference) reference += (reference.empty() ? "" : " ") + w;
    const std::string paper = scorefit_road::real_paper(reference, "sentence");
    if (paper.empty() || wav.size() <= 44) continue;
    if (a.kind == "correct" && out.items.empty()) {
      out.items.emplace_back(paper, wav);
      out.text = reference;
    } else if (a.kind == "misread" && out.items.size() == 1) {
      out.items.emplace_back(paper, wav);
      out.misread_at = a.edit_at;
    }
  }
  return out;
}

// The host's replies to the two answers through a staged host, its session's figures in *session.
// The score models fitted on the network's evidence, each shipped beside the one fitted before the
// network ("<name>_no_network").
constexpr const char* k_refitted[] = {"score_lr",      "score_final_pw", "score_acc_lr",
                                      "score_flu_lr",  "score_itg_lr",   "score_std_lr",
                                      "score_word_lr", "score_item_word_lr", "rej_svm"};

// The staged home's refitted models replaced by the ones fitted before the network (under their
// own names): the package the engine shipped before the refit.
void ship_the_models_before_the_network(const evalhost_test::staged_host& staged) {
  const fs::path data = staged.home.root / "data" / "en";
  for (const char* name : k_refitted) {
    std::string text = testutil::ReadText((data / (std::string(name) + "_no_network.txt")).string());
    const std::string head = std::string("name = ") + name + "_no_network";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << name;
    text.replace(at, head.size(), std::string("name = ") + name);
    testutil::WriteText((data / (std::string(name) + ".txt")).string(), text);
  }
}

// The recognised paper's root of a result: its scores and verdict.
std::string result_root(const std::string& xml) {
  const std::size_t rec = xml.find("<rec_paper");
  const std::size_t root = rec == std::string::npos ? rec : xml.find("<read_chapter ", rec);
  return root == std::string::npos ? std::string() : xml.substr(root, xml.find('>', root) - root);
}

std::vector<evalhost_test::Received> mark_both(const prompt_answers& p, bool mark_words,
                                               evalhost_test::session_figures* session,
                                               bool models_before_the_network = false) {
  evalhost_test::staged_host staged;
  if (models_before_the_network) ship_the_models_before_the_network(staged);
  if (!mark_words) {
    const fs::path unit = staged.home.root / "cfg" / "decinvoke.cfu";
    std::string text = testutil::ReadText(unit.string());
    const std::size_t at = text.find("mark_words = true");
    EXPECT_NE(at, std::string::npos) << "the shipped decinvoke.cfu sets mark_words = true";
    if (at != std::string::npos) text.replace(at, 17, "mark_words = false");
    testutil::WriteText(unit.string(), text);
  }
  return evalhost_test::mark_papers(staged, "VekSpeechModelRoad", p.items, {}, "read_sentence", session);
}

TEST(SpeechModelRoad, AFreshInstallFindsTheModelAndScores) {
  testutil::ScratchDir scratch("/tmp/vek-speech-model-road-XXXXXX");
  const prompt_answers p = fitting_prompt(scratch.path());
  ASSERT_EQ(p.items.size(), 2u) << "no fitting-part prompt with a misread answer";
  for (const bool mark_words : {true, false}) {
    SCOPED_TRACE(mark_words ? "as shipped (mark_words on)" : "mark_words off");
    evalhost_test::session_figures session;
    const std::vector<evalhost_test::Received> replies = mark_both(p, mark_words, &session);
    ASSERT_EQ(replies.size(), 2u);
    ASSERT_EQ(session.start_notice, "") << "the engine lacks its speech model (python3 scripts/fetch_model.py)";
    const std::vector<int> right = paper_word_codes(replies[0].c("resultxml"));
    const std::vector<int> misread = paper_word_codes(replies[1].c("resultxml"));
    ASSERT_FALSE(right.empty()) << replies[0].text;
    ASSERT_GT(static_cast<int>(misread.size()), p.misread_at) << replies[1].text;
    for (const evalhost_test::Received& r : replies) EXPECT_EQ(r.c("msgcode"), "0") << r.text;
    // "p.text" read right: no word substituted. The replaced word: substituted only where the
    // network may mark it.
    for (std::size_t i = 0; i < right.size(); ++i) EXPECT_NE(right[i], 128) << p.text << ", word " << i;
    if (mark_words) {
      EXPECT_EQ(misread[static_cast<std::size_t>(p.misread_at)], 128) << p.text << ", word " << p.misread_at << "\n"
                                                                       << replies[1].c("resultxml");
      // With the network's evidence the refitted models score: a package holding only the models
      // fitted before the network scores the same answers otherwise.
      const std::vector<evalhost_test::Received> old_package = mark_both(p, true, nullptr, true);
      ASSERT_EQ(old_package.size(), 2u);
      for (std::size_t i = 0; i < replies.size(); ++i)
        EXPECT_NE(result_root(replies[i].c("resultxml")), result_root(old_package[i].c("resultxml"))) << "answer " << i;
    }
    else
      for (int c : misread) EXPECT_NE(c, 128) << "the alignment alone never substitutes";
  }
}

// Without the speech model the answers of a category whose off-topic check and word marks lean on
// the network are not scored on the path without it (which passes another text's reading): each
// is answered with the model's code (1282), which the client shows with what to do, and no score.
TEST(SpeechModelRoad, WithoutTheModelsTheStartReplySaysHowToFetchThemAndTheAnswersAreNotScored) {
  testutil::ScratchDir scratch("/tmp/vek-speech-model-road-XXXXXX");
  const prompt_answers p = fitting_prompt(scratch.path());
  ASSERT_EQ(p.items.size(), 2u);
  fs::create_directories(scratch.path() + "/empty-hub-cache");
  testutil::ScopedEnv cache("HF_HUB_CACHE", scratch.path() + "/empty-hub-cache");
  evalhost_test::session_figures session;
  const std::vector<evalhost_test::Received> replies = mark_both(p, true, &session);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_NE(session.start_notice.find("facebook/wav2vec2-base-960h"), std::string::npos)
      << session.start_reply;
  EXPECT_NE(session.start_notice.find("snapshot_download"), std::string::npos) << session.start_notice;
  // The sentence-meaning model is not in that cache either: the same reply names its command too.
  EXPECT_NE(session.start_notice.find("; the sentence-meaning model \"hub sentence-transformers/all-MiniLM-L12-v2 main\" "
                                      "is not installed"),
            std::string::npos)
      << session.start_notice;
  EXPECT_NE(session.start_notice.find("'1_Pooling/*'"), std::string::npos) << session.start_notice;
  for (const evalhost_test::Received& r : replies) {
    EXPECT_EQ(r.c("msgcode"), "1282") << r.text;
    EXPECT_EQ(r.c("msgstr"), "ORVO_RESMISSING") << r.text;
    EXPECT_EQ(r.c("resultfs"), "") << r.text;
    EXPECT_EQ(r.c("resultxml"), "") << r.text;
  }
}

// A hub cache whose models (tiny ones under the shipped names) were damaged before this install's
// first start: no load has seen them, and the start reply names both, with what to do.
TEST(SpeechModelRoad, ModelsDamagedBeforeTheFirstStartAreNamedInItsReply) {
  testutil::ScratchDir scratch("/tmp/vek-speech-model-road-XXXXXX");
  const std::string cache = scratch.path() + "/hub";
  const w2v::testutil::tiny_shape shape;
  std::string weights = w2v::testutil::safetensors_bytes(w2v::testutil::make_tiny_weights(shape, 3));
  const std::string speech = w2v::testutil::write_tiny_hub_snapshot(cache, "facebook/wav2vec2-base-960h",
                                                                    std::string(40, 'a'), shape, weights);
  weights[weights.size() - 7] ^= 0x08;
  w2v::testutil::write_text(fs::canonical(speech + "/model.safetensors").string(), weights);
  sbert::testutil::write_tiny_sbert(scratch.path() + "/made", sbert::testutil::tiny_shape{}, 3);
  const std::string meaning = w2v::testutil::write_hub_snapshot_of(cache, "sentence-transformers/all-MiniLM-L12-v2",
                                                                   std::string(40, 'b'), scratch.path() + "/made");
  const std::string vocab = fs::canonical(meaning + "/vocab.txt").string();
  std::string words = w2v::testutil::read_text(vocab);
  words.replace(words.find("cat\nsat\n"), 8, "sat\ncat\n");
  w2v::testutil::write_text(vocab, words);
  testutil::ScopedEnv hub("HF_HUB_CACHE", cache);
  testutil::ScopedEnv fresh("XDG_CACHE_HOME", scratch.path() + "/xdg");
  evalhost_test::staged_host staged;
  evalhost_test::session_figures session;
  evalhost_test::mark_papers(staged, "VekSpeechModelRoad", {}, {}, "read_sentence", &session);
  EXPECT_NE(session.start_notice.find("the speech model \"hub facebook/wav2vec2-base-960h main\" cannot be used: "
                                      "model.safetensors is damaged: its SHA-256 is "),
            std::string::npos)
      << session.start_reply;
  EXPECT_NE(session.start_notice.find("; the sentence-meaning model \"hub sentence-transformers/all-MiniLM-L12-v2 main\" "
                                      "cannot be used: vocab.txt is damaged: its git blob SHA-1 is " +
                                      w2v::git_blob_sha1(words)),
            std::string::npos)
      << session.start_reply;
  EXPECT_NE(session.start_notice.find("delete that file and fetch the model again with: python3 -c"), std::string::npos)
      << session.start_notice;
}

}  // namespace
