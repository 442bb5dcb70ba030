// Writes the seed corpora of the free-text fuzz targets (run by hand when a format changes):
//   build/tests/freetxt_fuzz_seeds fuzz/corpus
// freetxt_bin_paper: an old-paper choice byte, then a binary paper with word-vector entries;
// word_res_text: an order byte, then the morph, synonym and styma files (byte 0 between them) as
// tools/wordres writes them; crf_model: CRF model images (a tagger of unigram, suffix and bigram
// features; a two-column boundary model) and one cut short.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/features/alg/crf.h"
#include "tests/engine/features/freetxt/testutil_bin_paper.h"
#include "tools/wordres/wordres.h"

namespace fs = std::filesystem;
using namespace freetxt_test;

namespace {

void seed(const fs::path& corpus, const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(corpus / target);
  std::ofstream(corpus / target / name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path corpus = argv[1];
  const std::string model = model_entry({"cat", "dog"}, {{0.5f, -0.5f}, {1.0f, 1.0f}}, {0.1f, 0.2f});
  seed(corpus, "freetxt_bin_paper", "models",
       std::string(1, '\0') + bin_paper({{"uni_model", model}, {"uni_ww", float_bytes({1, 2, 3})},
                                         {"uni_lso", float_bytes({4})}}));
  seed(corpus, "freetxt_bin_paper", "old_paper",
       std::string(1, '\1') + bin_paper({{"rbm_ww_u_rbm_res_1", model}, {"uni_lso", float_bytes({4})}}));
  seed(corpus, "freetxt_bin_paper", "no_entries", std::string(1, '\0') + bin_paper({}));
  std::string past = bin_paper({{"uni_model", model}, {"uni_ww", float_bytes({1})}});
  past[208 + 64 + 3] = '\x7f';  // the model's offset far past the paper
  seed(corpus, "freetxt_bin_paper", "offset_past_end", std::string(1, '\0') + past);
  seed(corpus, "freetxt_bin_paper", "short_names",
       std::string(1, '\0') + bin_paper({{"uni_model", len_block(std::string(3, '\x10'))}, {"uni_ww", float_bytes({1})}}));

  const std::string morph = wordres::dictionary_text("morph", "seed", {{"children", "child"}, {"ran", "run"}});
  const std::string synonym =
      wordres::dictionary_text("synonym", "seed", {{"big", "large|huge"}, {"child", "kid"}, {"quick", ""}});
  const std::string styma = wordres::dictionary_text("styma", "seed", {{"running", "run"}, {"runs", "run"}});
  seed(corpus, "word_res_text", "three_tables", std::string(1, '\0') + morph + '\0' + synonym + '\0' + styma);
  seed(corpus, "word_res_text", "rotated", std::string(1, '\1') + styma + '\0' + morph + '\0' + synonym);
  seed(corpus, "word_res_text", "short_count",
       std::string(1, '\0') + "[head]\nname = morph\ndata_size = 1\n[data]\na|b\nc|d\n" + '\0' + synonym);

  alg::crf_model pos;
  pos.columns = 1;
  pos.labels = {"NN", "VB", "DT"};
  pos.template_texts = {"U00:%x[0,0]", "U01:%x[-1,0]/%s[0,0,2]", "B"};
  pos.compile();
  pos.features = {{"U00:the", 0}, {"U00:cat", 3}, {"U01:the/at", 6}, {"B", 9}};
  pos.weights.assign(18, 0.0f);
  for (std::size_t i = 0; i < pos.weights.size(); ++i) pos.weights[i] = static_cast<float>(i % 5) - 2.0f;
  const std::vector<std::uint8_t> pos_image = pos.image();
  seed(corpus, "crf_model", "pos", std::string(pos_image.begin(), pos_image.end()));
  seed(corpus, "crf_model", "cut_short", std::string(pos_image.begin(), pos_image.end() - 5));
  alg::crf_model bound;
  bound.columns = 2;
  bound.labels = {"O", "."};
  bound.template_texts = {"U00:%x[0,0]", "U01:%x[0,1]", "U02:%x[1,1]"};
  bound.compile();
  bound.features = {{"U00:sat", 0}, {"U01:NN", 2}, {"U02:_B+1", 4}};
  bound.weights = {0.0f, 3.0f, 1.0f, -1.0f, 0.0f, 2.0f};
  const std::vector<std::uint8_t> bound_image = bound.image();
  seed(corpus, "crf_model", "boundary", std::string(bound_image.begin(), bound_image.end()));
  return 0;
}
