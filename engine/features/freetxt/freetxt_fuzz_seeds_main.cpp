// Writes the seed corpora of the free-text fuzz targets (run by hand when a format changes):
//   build/tests/freetxt_fuzz_seeds fuzz/corpus
// freetxt_bin_paper: an old-paper choice byte, then a binary paper with word-vector entries;
// word_res_text: an order byte, then the morph, synonym and styma files (byte 0 between them) as
// tools/wordres writes them.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/features/freetxt/testutil_bin_paper.h"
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
  return 0;
}
