// Writes the seed corpora of the n-gram toolkit's fuzz targets (vocab_read, file_lines, count_buf,
// ngram_arpa_read, count_file_read, ngram_binary_read, nbest_read, skip_file_read) below a corpus
// folder with the toolkit's own writers and hand-written lines:
//   lm_fuzz_seeds CORPUS
// Each seed is the target's choice byte followed by the file or text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/lm/counts.h"
#include "engine/lm/file.h"
#include "engine/lm/ngram_lm.h"
#include "engine/lm/ngram_stats.h"
#include "engine/lm/nbest.h"
#include "engine/lm/skip_ngram.h"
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

  // Count files of every form. Choice: bits 0-1 reader, bit 2 limit, bit 3 meta tags, order
  // 1 + (choice >> 4) % 3.
  {
    Vocab cv;
    NgramStats counts(cv, 3);
    counts.countBuf(sentences);
    const std::string text = written([&](File& f) { counts.write(f, 0, true); });
    const std::string binary = written([&](File& f) { counts.writeCountsBinary(f, 0); });
    put("count_file_read", "text", 0x10, text);
    put("count_file_read", "text_limited", 0x14, text);
    put("count_file_read", "binary", 0x20, binary);
    put("count_file_read", "binary_at_order", 0x22, written([&](File& f) { counts.writeCountsBinary(f, 3); }));
    put("count_file_read", "binary_limited_into_bigrams", 0x14, binary);
    put("count_file_read", "min_counts", 0x19, "a\t7\na x\t5\na y\t1\na z\t1\nb\t2\nb x\t1\nx\t5\n");
    put("count_file_read", "malformed", 0x10, "a b\t3\n7\nb\t-3\n" + std::string(101, 'w') + "\t1\n");
    Vocab dv;
    NgramCounts<double> fractional(dv, 2);
    fractional.countBuf("a b\na c\n");
    put("count_file_read", "fractional", 0x13, "a b\t-1.5\na b\t0.25\nc\t1e3\n");
    put("count_file_read", "fractional_binary", 0x13, written([&](File& f) { fractional.writeCountsBinary(f, 0); }));
  }

  // Binary models: the single file (choice bit 0 clear) and index-and-data (set: two u16 lengths,
  // header, index, data). Choice bit 1 limit, order 1 + (choice >> 2) % 3.
  {
    Vocab mv;
    Ngram lm(mv, 3);
    std::FILE* f = std::tmpfile();
    const std::string text = model(sentences, 3);
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    {
      File in(f);
      lm.read(in);
    }
    const std::string single = written([&](File& out) { lm.writeBinaryModel(out); });
    put("ngram_binary_read", "single_trigram", 0x08, single);
    put("ngram_binary_read", "single_into_bigram", 0x04, single);
    put("ngram_binary_read", "single_limited", 0x0A, single);
    const fs::path work = fs::temp_directory_path() / "lm_fuzz_seeds_indexed";
    fs::create_directories(work);
    const std::string name = (work / "m.lm").string();
    {
      File out(name.c_str(), "w");
      lm.writeIndexedTree(out);
    }
    auto slurp = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string header = slurp(name), index = slurp(name + ".idx"), data = slurp(name + ".dat");
    fs::remove_all(work);
    auto lengths = [](std::size_t a, std::size_t b) {
      return std::string{static_cast<char>(a & 0xFF), static_cast<char>(a >> 8), static_cast<char>(b & 0xFF),
                         static_cast<char>(b >> 8)};
    };
    put("ngram_binary_read", "indexed_trigram", 0x09, lengths(header.size(), index.size()) + header + index + data);
    put("ngram_binary_read", "indexed_into_unigram", 0x01, lengths(header.size(), index.size()) + header + index + data);

    // Skip models: the model with skip probabilities, in text and with the binary base.
    // Choice: order 1 + value % 3, bit 2 limit.
    Vocab sv;
    SkipNgram skip(sv, 3);
    std::FILE* sf = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), sf);
    std::rewind(sf);
    {
      File in(sf);
      skip.read(in);
    }
    *skip.skipProbTable.insert(sv.lookupIndex("the")) = 0.25;
    *skip.skipProbTable.insert(sv.lookupIndex("cat")) = 0.5;
    const std::string skipText = written([&](File& out) { skip.write(out); });
    put("skip_file_read", "trigram", 0x02, skipText);
    put("skip_file_read", "into_bigram_limited", 0x05, skipText);
    put("skip_file_read", "binary_base", 0x02, written([&](File& out) { skip.writeBinaryModel(out); }));
    put("skip_file_read", "bad_line", 0x02, skipText + "word 0.5 extra\n");
  }

  // N-best lists in each form: written by the list's writer and by hand. Choice: bit 0 keep word
  // information, bit 1 split multiwords, bit 2 "<unk>" a word, maxSize (value >> 3) % 4.
  {
    const std::string plain = "-100.5 -12.25 4 my name is tom\n-101 -11 3 my name_is tom\n-90 -20 1 <unk>\n";
    const std::string backtrace =
        "NBestList2.0\n(-300) hello ( st: 0.00 et: 0.50 g: -40 a: -100 ) [hh] ( st: 0.00 et: 0.10 g: 0 a: 0 )"
        " x[eh_1] ( st: 0.10 et: 0.30 g: 0 a: 0 ) s-1 ( st: 0.30 et: 0.40 g: 0 a: 0 )"
        " world ( st: 0.51 et: 0.90 g: -30 a: -130 )\n(-310) yellow ( st: 0.00 et: 0.90 g: -80 a: -200 )\n";
    put("nbest_read", "plain", 0x00, plain);
    put("nbest_read", "plain_multiwords_limited", 0x0E, plain);
    put("nbest_read", "decipher_headerless", 0x00, "(-1000) a b\n(-1010) a c\n");
    put("nbest_read", "backtrace", 0x01, backtrace);
    put("nbest_read", "backtrace_without_records", 0x00, backtrace);
    put("nbest_read", "bad_lines", 0x00, "-1 -2 x a\n");
    put("nbest_read", "bad_backtrace", 0x01, "NBestList2.0\n(-1) a ( st: 0.1\n");
    Vocab nv;
    NBestList list(nv, 0, false, true);
    std::FILE* nf = std::tmpfile();
    std::fwrite(backtrace.data(), 1, backtrace.size(), nf);
    std::rewind(nf);
    {
      File in(nf);
      list.read(in);
    }
    put("nbest_read", "written_decipher", 0x01, written([&](File& out) { list.write(out, true); }));
    put("nbest_read", "written_plain", 0x00, written([&](File& out) { list.write(out, false); }));
  }
  return 0;
}
