// Writes the seed corpora of the decoder-resource fuzz targets:
//   trellis_fuzz_seeds ENGINE_CORPUS ACBLOB_CORPUS
// ENGINE_CORPUS gets dict_text, arpa_text, dict_blob, lm_blob, lex_blob and ac_mode folders;
// ACBLOB_CORPUS the acblob_desc folder. Every seed is made by the writers of this tree.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/trellis/fuzz/fuzz_fixture.h"
#include "engine/trellis/lex_net.h"
#include "engine/trellis/lm_mode.h"

namespace {

namespace fs = std::filesystem;

// Missing parent folders are created too, and an existing seed of the same name is overwritten, so
// the writer can be run again over an old corpus.
void put(const fs::path& dir, const std::string& name, const void* data, std::size_t size) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
// Writes the text's own bytes without a terminating zero, so a target reads exactly what a text
// file would hold.
void put(const fs::path& dir, const std::string& name, const std::string& text) {
  put(dir, name, text.data(), text.size());
}

// The counts in the header match the sections: six, four and two entries. Some entries carry a
// back-off weight and others omit it, so both line forms are in the seed.
const char* kTrigram =
    "\\data\\\nngram 1=6\nngram 2=4\nngram 3=2\n\n\\1-grams:\n-1.0 <s> -0.5\n-1.2 </s>\n-1.5 the -0.3\n"
    "-1.7 cat -0.2\n-2.0 a\n-99 tack\n\n\\2-grams:\n-0.3 <s> the -0.1\n-0.4 the cat\n-0.5 the a -0.2\n"
    "-0.2 cat </s>\n\n\\3-grams:\n-0.1 <s> the cat\n-0.2 <s> the a\n\n\\end\\\n";
const char* kUnigram = "\\data\\\nngram 1=2\n\\1-grams:\n-0.5 cat\n-0.7 at -0.1\n\\end\\\n";
// Starts straight at the counts and stops after the last entry, without the opening and closing
// marker lines the other two texts have.
const char* kBigramNoEnd = "ngram 1=2\nngram 2=1\n\\1-grams:\n-1 cat\n-1 at\n\\2-grams:\n-1 cat at\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trellis_fuzz_seeds ENGINE_CORPUS ACBLOB_CORPUS\n");
    return 2;
  }
  const fs::path root = argv[1], acblob_root = argv[2];
  using namespace trellis_fuzz;

  put(root / "dict_text", "small.txt", dict_text());
  // Covers the sentence markers as words, an empty line with a carriage return, leading blanks, a
  // tab and doubled spaces.
  put(root / "dict_text", "markers.txt", "<s> sil\n</s> sil\n\r\n  cat\tK AE  T \r\n");
  put(root / "arpa_text", "trigram.arpa", kTrigram);
  put(root / "arpa_text", "unigram.arpa", kUnigram);
  put(root / "arpa_text", "bigram_no_end.arpa", kBigramNoEnd);

  // This dictionary needs phone names alone, so the dictionary and language model seeds do not
  // depend on the acoustic model. It also resolves the words of both ARPA texts below.
  trellisres::LmDict cmu(&cmu_phone_table());
  if (load_dict_text(cmu, dict_text()) != 0) return 1;
  int32_t n = 0;
  cmu.GetMemorySize(0, &n);
  std::vector<char> dict_blob(n);
  cmu.SaveToMemory(dict_blob.data(), n, 0);
  put(root / "dict_blob", "small.blob", dict_blob.data(), dict_blob.size());

  for (const auto& [name, text] : {std::pair{"trigram.blob", kTrigram}, std::pair{"unigram.blob", kUnigram}}) {
    trellisres::LmMode lm;
    if (lm.LoadFromTextContent(text, &cmu) != 0) return 1;
    lm.GetMemorySize(&n);
    std::vector<char> b(n);
    lm.SaveToMemory(b.data(), n);
    put(root / "lm_blob", name, b.data(), b.size());
  }

  SmallModel model;
  // The constructor reports no error; an empty blob is the sign that the description was not
  // parsed.
  if (model.blob.empty()) return 1;
  // A second dictionary over the model's own phone table, because the tree is built from that
  // model and phone indices must mean the same in both.
  trellisres::LmDict dict(&model.phones);
  if (load_dict_text(dict, dict_text()) != 0) return 1;
  trellisres::LexNet tree;
  if (tree.Build(&model.ac, &model.phones, &dict) != 0) return 1;
  tree.GetMemorySize(&n);
  std::vector<char> tree_blob(n);
  tree.SaveToMemory(tree_blob.data(), &n);
  put(root / "lex_blob", "small.blob", tree_blob.data(), tree_blob.size());
  put(root / "ac_mode", "small.acb", model.blob.data(), model.blob.size());
  // Just the leading AC_HEAD_BYTES of the model, so the header is intact while the data it
  // describes is absent.
  put(root / "ac_mode", "head_only.acb", model.blob.data(), trvd::AC_HEAD_BYTES);

  put(acblob_root / "acblob_desc", "small.desc", small_desc());
  // Uses the raw, shift and scale forms, which small.desc does not contain.
  put(acblob_root / "acblob_desc", "raw.desc",
      "dims 2\nshift 7\nscale raw 32768 15 24576 13\nphone A raw 0 177 177\nphone sil raw 1 100 300 2 90 400 3 80 500\n"
      "tri sil A sil 3\nstate 0 raw -5000 100 -100 256 300\nstate 1 raw 0 0 0 64 64 -20 1 1 1 1\n"
      "state 2 raw 7 0 0 1 1\nstate 3 raw 7 0 0 1 1\n");
  return 0;
}
