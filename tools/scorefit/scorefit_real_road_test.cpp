// Real voices on the shipped read_sentence chain, never fitted on: the five LibriVox utterances of
// pocketsphinx-testdata, each scored against a paper of its own transcript in a private engine
// home. What the fitted models give a clean human reading: no answer off-topic (28676) or
// otherwise refused, few words marked (left out or replaced by the aligner, or a word score below
// the fit's mark), and totals within the band of the
// espeak-ng clean readings (the lowest held-out clean total of the score fit, docs/models.md, to
// 5). The figures are printed as "scorefit real: ..." lines and pinned at the level reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/scorefit/testutil/road.h"

namespace {

using namespace pexapi_test;

const char* const k_librivox = "/usr/share/pocketsphinx/test/data/librivox/";

// The lowest total of a held-out clean espeak-ng reading in the shipped score models' fit
// (score_models_manifest.txt: held_out_lowest_clean_total).
constexpr double k_clean_band_low = 2.23;
// The word score below which a word counts as marked (score_models_manifest.txt: word_mark).
constexpr float k_word_mark = 1.489f;

struct utterance {
  std::string name, text;
};

// The transcript's utterances: "<s> words </s> (name)" a line.
std::vector<utterance> transcripts() {
  std::vector<utterance> out;
  std::ifstream in(std::string(k_librivox) + "transcription");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t open = line.rfind('('), close = line.rfind(')');
    const std::size_t s = line.find("<s>"), e = line.find("</s>");
    if (open == std::string::npos || close == std::string::npos || s == std::string::npos || e == std::string::npos) continue;
    std::string text = line.substr(s + 3, e - s - 3);
    text = text.substr(text.find_first_not_of(' '));
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    out.push_back({line.substr(open + 1, close - open - 1), text + "."});
  }
  return out;
}

struct scored {
  float total = -1;
  int exception = -1;
  int words = 0, marked = 0;
};

void score_all(const std::vector<utterance>& list, std::vector<scored>* out) {
  engine_home home;
  home.set_log_level("error");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  for (const utterance& u : list) {
    SCOPED_TRACE(u.name);
    const std::string wav = testutil::ReadText(std::string(k_librivox) + u.name + ".wav");
    ASSERT_GT(wav.size(), 44u) << "pocketsphinx-testdata (scripts/packages.txt)";
    const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(u.text));
    HPXEINST h = scorefit_road::score_sentence(pxe, paper, wav);
    ASSERT_NE(h, 0u) << home.all_logs().substr(0, 4000);
    scored s;
    if (paper_info_mgr_i* rec = rec_paper_of(h)) {
      DOMElement* root = rec->get_root();
      const int n = rec->count_descendants(root, "word", 0);
      for (int k = 0; k < n; ++k) {
        DOMElement* w = rec->get_descendant(root, k, "word", 0);
        std::string content;
        if (!w || get_private_attr_text("content", w, &content) != 0 || content == "sil" || content == "fil" ||
            content == "sp" || content == "silv" || content == "filv")
          continue;
        int dp = 0;
        float total = -1;
        get_private_value("dp_message", w, &dp);
        get_private_value("total_score", w, &total);
        ++s.words;
        s.marked += dp != 0 || total < k_word_mark;
      }
    }
    PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
    int pron = 0, begin = 0, end = 0;
    std::vector<char> name(3200, '\0');
    pxe.pxeGetResult(h, &whole, &s.total, &pron, &s.exception, name.data(), &begin, &end);
    pxe.pxeDestroyInstance(&h);
    out->push_back(s);
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorefitRealReadings, LibriVoxUtterancesScoreAsCleanReadings) {
  const std::vector<utterance> list = transcripts();
  ASSERT_EQ(list.size(), 5u) << "pocketsphinx-testdata's LibriVox transcription";
  std::vector<scored> results;
  score_all(list, &results);
  ASSERT_EQ(results.size(), list.size());
  int words = 0, marked = 0, in_band = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const scored& s = results[i];
    std::printf("scorefit real: %s \"%s\": total %.2f, exception %d, %d of %d words marked\n", list[i].name.c_str(),
                list[i].text.c_str(), s.total, s.exception, s.marked, s.words);
    EXPECT_NE(s.exception, 28676) << list[i].name << ": off-topic";
    EXPECT_EQ(s.exception, 0) << list[i].name;
    words += s.words;
    marked += s.marked;
    in_band += s.total >= k_clean_band_low && s.total <= 5.0;
  }
  std::printf("scorefit real: %d of %d words marked, %d of %zu totals within the clean band [%.2f, 5]\n", marked, words,
              in_band, list.size(), k_clean_band_low);
  // Targets: words marked at most 15 %, every total within the band.
  EXPECT_LE(marked, 0.15 * words);
  EXPECT_EQ(in_band, static_cast<int>(list.size()));
}

}  // namespace
