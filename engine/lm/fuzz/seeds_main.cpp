// Writes the seed corpora of the n-gram toolkit's fuzz targets (vocab_read, file_lines, count_buf,
// ngram_arpa_read) below a corpus folder with the toolkit's own writers:
//   lm_fuzz_seeds CORPUS
// Each seed is the target's choice byte followed by the file or text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/lm/counts.h"
#include "engine/lm/file.h"
#include "engine/lm/ngram_stats.h"
#include "engine/lm/ngram_train.h"
#include "engine/lm/vocab.h"

namespace {

namespace fs = std::filesystem;
using namespace ngramkit;

fs::path g_root;

void put(const std::string& target, const std::string& name, char choice, const std::string& bytes) {
  fs::create_directories(g_root / target);
  std::ofstream(g_root / target / name, std::ios::binary) << choice << bytes;
}

// What a writer puts into a file.
std::string written(const std::function<void(File&)>& write) {
  std::FILE* f = std::tmpfile();
  std::string bytes;
  {
    File file(f);
    write(file);
    std::fflush(f);
    std::rewind(f);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) bytes += static_cast<char>(c);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lm_fuzz_seeds CORPUS\n");
    return 2;
  }
  g_root = argv[1];

  // A vocabulary with ordinary, capitalised, meta-tag and long words, counted from a text.
  Vocab vocab;
  static const char prefix[] = "__meta";
  vocab.metaWordPrefix() = prefix;
  NgramStats stats(vocab, 3);
  const std::string text =
      "the cat sat on the mat\n<s> The Cat </s>\n\n   \n__meta7 __meta __metax words\n" + std::string(300, 'w') +
      " long\nno final line feed";
  stats.countBuf(text.c_str());
  vocab.insertWordAlias(vocab.lookupIndex("cat"), "kitty");

  const std::string sorted = written([&](File& f) { vocab.write(f, true); });
  const std::string indexMap = written([&](File& f) { vocab.writeIndexMapFile(f); });
  const std::string aliases = written([&](File& f) {
    const WordString pairs[][3] = {{"kitty", "cat", nullptr}, {"Colour", "color", nullptr}, {"single", nullptr, nullptr}};
    for (const auto& p : pairs) {
      Vocab::write(f, p);
      std::fputc('\n', f.stream());
    }
  });
  // Choice bits: 0-1 reader, 2 lower case, 3 meta prefix, 4 index-map limit, 5 sorted write.
  put("vocab_read", "vocabulary", 0x28, sorted);
  put("vocab_read", "vocabulary_lower", 0x04, written([&](File& f) { vocab.write(f, false); }));
  put("vocab_read", "aliases", 0x01, aliases);
  put("vocab_read", "index_map", 0x22, indexMap);
  put("vocab_read", "index_map_limit", 0x1a, indexMap + "junk after the end\n");
  put("vocab_read", "index_map_malformed", 0x02, "3 a\nx b\n");

  // Lines of numbers as model and n-best files hold them, comments and blank lines, and binary
  // counts of every length.
  put("file_lines", "numbers", 0x00,
      "## comment\n-9.5 the cat -0.25\n\n-Inf <unk>\n-infinity 1e-5 +3 -\n-1.23456789 12345678\n" + sorted);
  put("file_lines", "long_line", 0x03, std::string(1000, 'x') + "\n##kept\nlast without line feed");
  const std::string binary = written([&](File& f) {
    for (std::uint64_t count : {std::uint64_t{0}, std::uint64_t{32767}, std::uint64_t{32768}, std::uint64_t{1} << 30,
                                (std::uint64_t{1} << 62) - 1})
      writeBinaryCount(f.stream(), count);
    writeBinaryCount(f.stream(), 5, 4);
    writeBinaryCount(f.stream(), 5, 8);
  });
  put("file_lines", "binary_counts", 0x00, binary);
  put("file_lines", "binary_counts_32", 0x04, binary + "\x80");

  // Texts as the per-paper training counts them.
  put("count_buf", "bigram", 0x01, text);
  put("count_buf", "trigram_closed", 0x06, "the cat\nthe dog barks\n\t\r\n<s> the </s>\n");
  put("count_buf", "unigram", 0x00, "a b c a\n");

  // Model texts from the training entry (orders 1-3, one read into a smaller model, one with a
  // limited vocabulary) and texts the reader warns about or refuses.
  auto model = [](const char* sentences, int order) {
    ngram_holder holder;
    std::int64_t length = 0;
    if (ngramTrain(&holder, sentences, order, &length) != 0) return std::string();
    std::string out(static_cast<std::size_t>(length), '\0');
    ngramCopyOut(&holder, &length, out.data());
    return out;
  };
  const char* sentences = "a b\na c\nb c\nthe cat sat on the mat\n";
  put("ngram_arpa_read", "unigram", 0x00, model(sentences, 1));
  put("ngram_arpa_read", "bigram", 0x01, model(sentences, 2));
  put("ngram_arpa_read", "trigram", 0x02, model(sentences, 3));
  put("ngram_arpa_read", "trigram_into_bigram_limited", 0x0d, model(sentences, 3));
  put("ngram_arpa_read", "warnings", 0x01,
      "\\data\\\nngram 1=3\nngram 2=2\n\\1-grams:\n0.5 a\n-1 <unk>\n-99 b -1\n\\2-grams:\n-1 b a -0.5\n"
      "-1 a b\n-1 b c\n\\end\\\n");
  put("ngram_arpa_read", "truncated", 0x02, "\\data\\\nngram 1=2\nngram 3=1\n\\1-grams:\n-1 a\n\\3-grams:\n");
  return 0;
}
