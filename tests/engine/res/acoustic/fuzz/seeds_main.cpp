// Writes the seed corpora of the acoustic-model resource fuzz targets:
//   acoustic_fuzz_seeds CORPUS
// CORPUS gets hmm_image, ac_blob, hmm_dict_text, htk_text_plain and htk_text_macro folders. Every
// seed is made by the writers of this tree (hmmimage, acblob, the resource head writer).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/res/acoustic/fuzz/fuzz_fixture.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& data) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                     static_cast<std::streamsize>(data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: acoustic_fuzz_seeds CORPUS\n");
    return 2;
  }
  const fs::path root = argv[1];
  using namespace acoustic_test;
  put(root / "hmm_image", "form0.bin", hmmimage::write_resource(parse_set(small_set_desc(0))));
  put(root / "hmm_image", "form2.bin", hmmimage::write_resource(parse_set(small_set_desc(2))));
  put(root / "hmm_image", "form4.bin", res_file(model_file_of_blob(form4_blob()), 39, 40, 5, 0.25f, 1));
  const std::vector<std::uint8_t> blob = acoustic_fuzz::reached_blob(acoustic_fuzz::tiny_desc());
  put(root / "hmm_image", "form3.bin", res_file(model_file_of_blob(blob), 2, 4));
  put(root / "ac_blob", "small.acb", blob);
  put(root / "ac_blob", "head_only.acb", std::vector<std::uint8_t>(blob.begin(), blob.begin() + trvd::AC_HEAD_BYTES));
  const std::string dict = acoustic_fuzz::dict_text();
  put(root / "hmm_dict_text", "small.txt", std::vector<std::uint8_t>(dict.begin(), dict.end()));
  const std::string plain = acoustic_fuzz::htk_plain_text(), macro = acoustic_fuzz::htk_macro_text();
  put(root / "htk_text_plain", "small.txt", std::vector<std::uint8_t>(plain.begin(), plain.end()));
  put(root / "htk_text_macro", "small.txt", std::vector<std::uint8_t>(macro.begin(), macro.end()));
  return 0;
}
