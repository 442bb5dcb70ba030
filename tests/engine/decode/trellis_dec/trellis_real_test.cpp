// A whole decode through the real libTrellis.so: the sentences of a parsed paper spoken by
// espeak-ng, the staged English CI model (form 3), decoder dictionary and lexicon blobs of the
// paper's words (readings of the staged trellis_dict.txt) and forward and backward models
// estimated from the paper's sentences by tools/trvd_testkit, all handed to the wrapper through
// the stand-in resources' assign_to. The one-best, lattice and confusion-network texts go into
// the engine's log folder; the messages parse back; the confusion network's best path is the
// one-best.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/com_data_fmt/cn_mesh.pb.h"
#include "engine/data/com_data_fmt/onebest_mlf.pb.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "tests/engine/decode/trellis_dec/testutil/trvd_home.h"
#include "engine/decode/trellis_dec/trellis_wrapper.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/fake_res_pack/fake_trvd_res.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace trellis_real_test {

using decinvoke_family::decinvoke_trellis_dec;

// Four sentences and sixteen words. The sentence count asserted in the test and the word threshold
// at its end both depend on this text.
const char* const k_paper =
    "[content]Good morning. The weather is lovely this morning. She sells sea shells. Open the window please.";

// The paper's sentences as lower-case words.
std::vector<std::vector<std::string>> paper_sentences() {
  // Stays empty when the paper does not parse; the test then stops at its check for four
  // sentences.
  std::vector<std::vector<std::string>> out;
  search_test::parsed_paper paper(k_paper);
  if (!paper.tree) return out;
  const textproc_test::paper_reader r(paper.tree);
  for (DOMElement* s : r.below(r.root(), "sentence")) {
    out.emplace_back();
    for (std::string w : r.contents(s, "word")) {
      // Lower case makes the words match the first fields of the dictionary lines. The cast to
      // unsigned char is needed because tolower is undefined for negative char values.
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.back().push_back(w);
    }
  }
  return out;
}

// The staged decoder dictionary's lines of the words (every reading).
std::string dictionary_of(const std::set<std::string>& words) {
  // Compares only the first field of a line but copies the whole line, so a word with two readings
  // contributes two lines, in file order. Blank lines yield no field and drop out. A word without
  // an entry, or a file that does not open, adds nothing and raises no error here.
  std::ifstream in(search_test::staged_dir() / "trellis_dict.txt");
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    if (fields >> word && words.count(word)) out += line + "\n";
  }
  return out;
}

// The length is bounded by the array because a text that fills it has no terminating zero.
std::string text_of(const trvd_word_result& w) { return std::string(w.text, strnlen(w.text, sizeof w.text)); }

// A file that cannot be read comes back as an empty string, so callers check the writer's return
// code first.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One open() serves all four sentences. Each goes through speech, features, start, frames, results
// and stop, and the results are fetched between the last frame and stop().
TEST(TrellisRealDecode, PaperSentencesSpokenByEspeak) {
  const std::vector<std::vector<std::string>> sentences = paper_sentences();
  ASSERT_EQ(sentences.size(), 4u);
  std::set<std::string> vocabulary;
  std::vector<std::vector<std::string>> forward_text, backward_text;
  // The vocabulary is a set, so "morning", spoken in two sentences, selects its dictionary lines
  // once. Each sentence is wrapped twice, the flag choosing the form that feeds the backward
  // model.
  for (const auto& s : sentences) {
    vocabulary.insert(s.begin(), s.end());
    forward_text.push_back(trvd_testkit::wrap(s, false));
    backward_text.push_back(trvd_testkit::wrap(s, true));
  }
  std::unique_ptr<sres::hmm_res> model = search_test::staged_model();
  ASSERT_TRUE(model && model->GetACHMMSet() && model->m_pACModelData);
  // The raw model bytes are copied into a vector for the resources, while the wrapper is later
  // given the model object itself. That object stays owned by the unique_ptr, which is declared
  // before d and so outlives it.
  const auto* blob = static_cast<const std::uint8_t*>(model->m_pACModelData);
  trvd_testkit::Resources res(VEK_ENGINE_HOME "/bin", std::vector<std::uint8_t>(blob, blob + model->m_nACModelSize),
                              dictionary_of(vocabulary), trvd_testkit::arpa_from_sentences(forward_text),
                              trvd_testkit::arpa_from_sentences(backward_text));
  ASSERT_TRUE(res.ok()) << res.error();
  fake_res::trvd_dict dict;
  fake_res::trvd_lexnet lexnet;
  fake_res::trvd_lm forward, backward;
  dict.blob = res.dict_blob();
  lexnet.blob = res.lex_blob();
  forward.blob = res.forward_lm_blob();
  backward.blob = res.backward_lm_blob();

  trvd_home::home_table home({trvd_home::ssse3_build(), trvd_home::sse2_build()}, trvd_home::k_sse3 | trvd_home::k_ssse3);
  const std::filesystem::path log_folder = std::filesystem::path(home.home.path()) / "log";
  std::filesystem::create_directories(log_folder);
  decinvoke_trellis_dec d(2);
  d.set_hmm_res(model.get());
  d.set_dict_res(&dict, &lexnet);
  d.set_lm_res(&forward, &backward);
  ASSERT_EQ(d.open(), 0);

  // The buffer has room for 43 factors; the conversion below reads the first 39.
  std::vector<float> scale(43, 0.0f);
  model->GetFeatureScale(scale.data());
  int words_right = 0, words_total = 0;
  for (std::size_t k = 0; k < sentences.size(); ++k) {
    std::string spoken;
    for (const std::string& w : sentences[k]) spoken += (spoken.empty() ? "" : " ") + w;
    SCOPED_TRACE(spoken);
    refalign::Frames frames;
    std::string error;
    ASSERT_TRUE(refalign::engine_features(search_test::speak("fa_submods", spoken), &frames, &error)) << error;
    // Catches a synthesis that produced next to no audio, which would otherwise show up only as
    // missing words.
    ASSERT_GT(frames.size(), 50u);
    ASSERT_EQ(d.start(), 0);
    ASSERT_EQ(d.set_param(DEC_AC_SCALE, 100), 0);
    ASSERT_EQ(d.set_param(DEC_LM_SCALE, 46), 0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // The decoder's features: x c 16384 (c the model's scale), clamped to +-16383.
      std::vector<std::int16_t> f(40, 0);
      // Fills at most 39 of the 40 values a frame must have; the last one stays 0.
      for (std::size_t j = 0; j < 39 && j < frames[i].size(); ++j) {
        // With a scale of 1, a feature of 0.5 becomes 8192, while 1.2 becomes 19661 and is cut to
        // 16383 on the next line. The clamp comes before the narrowing, since 16 bits cannot hold
        // every product.
        const double v = std::lround(frames[i][j] * scale[j] * 16384.0);
        f[j] = static_cast<std::int16_t>(std::max(-16383.0, std::min(16383.0, v)));
      }
      const bool last = i + 1 == frames.size();
      // The decoder answers 0 while more frames are expected and 2 once the last one has completed
      // a path.
      ASSERT_EQ(d.process_frame(f, last), last ? 2 : 0) << i;
    }
    std::vector<trvd_word_result> one_best;
    ASSERT_EQ(d.get_one_best(one_best), 0);
    std::vector<trvd_lat_node> nodes;
    std::vector<trvd_lat_arc> arcs;
    ASSERT_EQ(d.get_lattice(nodes, arcs), 0);
    std::vector<trvd_cn_bin> bins;
    ASSERT_EQ(d.get_cn_net(bins), 0);

    std::vector<std::string> best, cn_best;
    // Sentence markers and empty texts are no spoken words, so they are left out before the
    // comparison.
    for (const trvd_word_result& w : one_best) {
      const std::string t = text_of(w);
      if (t != "<s>" && t != "</s>" && !t.empty()) best.push_back(t);
    }
    // The front entry counts as the bin's best. A bin led by "-" says that no word was spoken
    // there, so it adds nothing, just as the one-best has no word at that place.
    for (const trvd_cn_bin& b : bins) {
      const std::string t = b.front()->word;
      if (t != "<s>" && t != "</s>" && !t.empty() && t != "-") cn_best.push_back(t);
    }
    EXPECT_EQ(cn_best, best);
    std::string heard;
    for (const std::string& w : best) heard += " " + w;
    std::printf("heard:%s\n", heard.c_str());
    // Counts by position, not by alignment: hearing "weather is lovely" for "the weather is
    // lovely" scores 0, because every word has moved by one. The size test covers a result shorter
    // than the sentence.
    for (std::size_t i = 0; i < sentences[k].size(); ++i) words_right += i < best.size() && best[i] == sentences[k][i];
    words_total += static_cast<int>(sentences[k].size());

    const std::string stem = (log_folder / ("s" + std::to_string(k) + "_")).string();
    ASSERT_EQ(d.write_one_best(one_best, (stem + "trvd_one_best.mlf").c_str()), 0);
    ASSERT_EQ(d.write_lattice(nodes, arcs, (stem + "trvd_lattice.lat").c_str()), 0);
    ASSERT_EQ(d.write_cn(bins, (stem + "trvd_cn.mesh").c_str()), 0);
    const std::string mlf = read_file(stem + "trvd_one_best.mlf"), mesh = read_file(stem + "trvd_cn.mesh"),
                      lat = read_file(stem + "trvd_lattice.lat");
    EXPECT_EQ(mlf.substr(mlf.size() - 2), ".\n");
    // rfind with position 0 matches only at the start, so this checks that the header carries the
    // counts of the fetched vectors.
    EXPECT_EQ(lat.rfind("N=" + std::to_string(nodes.size()) + "\tL=" + std::to_string(arcs.size()) + "\n", 0), 0u);
    EXPECT_EQ(mesh.rfind("align 0 ", 0), 0u) << mesh;

    data_format::onebest_file ob;
    data_format::cn_file cn;
    d.one_best_to_proto(one_best, &ob);
    d.cn_to_proto(bins, &cn);
    data_format::onebest_file ob_back;
    data_format::cn_file cn_back;
    ASSERT_TRUE(ob_back.ParseFromString(ob.SerializeAsString()));
    ASSERT_TRUE(cn_back.ParseFromString(cn.SerializeAsString()));
    EXPECT_EQ(ob_back.line_size(), static_cast<int>(one_best.size()));
    // The mesh has one line per numbered bin plus the closing "." line: three newlines mean two
    // message lines. Comparing with bins.size() would be wrong, as skipped bins get no line.
    EXPECT_EQ(static_cast<std::size_t>(cn_back.line_size()),
              static_cast<std::size_t>(std::count(mesh.begin(), mesh.end(), '\n') - 1));
    ASSERT_EQ(d.stop(), 0);
  }
  EXPECT_EQ(d.close(), 0);
  // What the recognition heard (the CI model over espeak-ng speech; 8 of 16 when written: the
  // decoder misses "good", "this morning" and "open the"), pinned so that a regression shows.
  std::printf("trellis real decode: %d of %d words in place\n", words_right, words_total);
  // One word below the pinned result, which leaves room for a small change in the synthesised
  // speech.
  EXPECT_GE(words_right, 7);
}

}  // namespace trellis_real_test
