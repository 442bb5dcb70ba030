/*
 * Builds three independent tables: the tagger's trigram costs, a phrase-break model that holds one
 * bias value, and the phrase-break word records. The trigram path maps both vocabularies to tag
 * numbers, expands the run-coded counts into a dense table, adds them up per tag and turns each
 * row into one-byte costs. The two builders that parse input touch out only after every check has
 * passed, so a failure leaves it as it was.
 */
#include "tools/feres/enprosody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace feres {

namespace {

// The index is the tag number. vbp has no entry because en_trigram_tag sends it to 26, the place
// of vb.
const char* const tag_names[en_trigram_tags] = {"",    "cc",  "cd",  "dt",  "ex",  "fw",  "in",   "jj",  "jjr",
                                                 "jjs", "md",  "nn",  "nnp", "nnps", "nns", "of",  "pdt", "pos",
                                                 "prp", "rb",  "rbr", "rbs", "rp",  "sym", "to",  "uh",  "vb",
                                                 "vbd", "vbg", "vbn", "vbz", "wdt", "wp",  "wrb"};

std::vector<std::string> split_words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

int en_trigram_tag(const std::string& name) {
  if (name == "vbp") return 26;
  if (name == "punc" || name == "ls" || name == "1" || name == "2") return 0;
  // Starts at 1 so that an empty name does not match the boundary's empty entry; it gives -1
  // instead.
  for (int t = 1; t < en_trigram_tags; ++t)
    if (name == tag_names[t]) return t;
  return -1;
}

bool en_trigram_bytes(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out, std::string& error) {
  // Three text lines: the magic with the order, the context vocabulary, the predicted vocabulary.
  std::size_t at = 0;
  std::string lines[3];
  for (auto& line : lines) {
    const auto nl = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), '\n');
    if (nl == bytes.end()) {
      error = "n-gram file: missing header line";
      return false;
    }
    line.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), nl);
    at = static_cast<std::size_t>(nl - bytes.begin()) + 1;
  }
  if (split_words(lines[0]) != std::vector<std::string>{"NgramBin_2", "3"}) {
    error = "n-gram file: not a binary trigram file";
    return false;
  }
  const std::vector<std::string> context = split_words(lines[1]);
  const std::vector<std::string> predicted = split_words(lines[2]);
  std::vector<int> cmap, pmap;
  // Both maps go from a column of the file to a tag number. Several columns may share a tag, as vb
  // and vbp do, and their counts meet later.
  for (const auto& v : {std::make_pair(&context, &cmap), std::make_pair(&predicted, &pmap)})
    for (const auto& name : *v.first) {
      const int t = en_trigram_tag(name);
      if (t < 0) {
        error = "n-gram file: unknown tag " + name;
        return false;
      }
      v.second->push_back(t);
    }
  const std::size_t nc = cmap.size(), np = pmap.size();
  if (nc == 0 || np == 0) {
    error = "n-gram file: empty vocabulary";
    return false;
  }
  const std::size_t total = nc * nc * np;
  std::vector<double> dense;
  dense.reserve(total);
  for (; at + 8 <= bytes.size() && dense.size() < total; at += 8) {
    std::uint64_t raw = 0;
    // Putting the bytes together in an integer, highest first, makes the copy into a double come
    // out right whatever the host's byte order.
    for (int i = 0; i < 8; ++i) raw = raw << 8 | bytes[at + static_cast<std::size_t>(i)];
    double d = 0;
    std::memcpy(&d, &raw, sizeof d);
    if (!std::isfinite(d)) {
      error = "n-gram file: a count that is not a number";
      return false;
    }
    if (d < 0) {
      const double zeros = -d - 1;
      // A value of -5 stands for 4 zeros. The run is compared with the room left before the
      // insert, so a huge value is an error and not a huge allocation.
      if (zeros > static_cast<double>(total - dense.size())) {
        error = "n-gram file: a run of zeros past the table";
        return false;
      }
      dense.insert(dense.end(), static_cast<std::size_t>(zeros), 0.0);
    } else {
      dense.push_back(d);
    }
  }
  // The loop also stops once the table is full, so the test of at catches bytes left over after a
  // complete table.
  if (dense.size() != total || at != bytes.size()) {
    error = "n-gram file: the table has " + std::to_string(dense.size()) + " counts, not " + std::to_string(total);
    return false;
  }
  constexpr int n = en_trigram_tags;
  std::vector<double> counts(static_cast<std::size_t>(n * n * n), 0.0);
  // a is the tag two back, b the one before and c the predicted one, in the same order in the file
  // and in the new table. Adding rather than assigning merges columns with a common tag.
  for (std::size_t a = 0; a < nc; ++a)
    for (std::size_t b = 0; b < nc; ++b)
      for (std::size_t c = 0; c < np; ++c)
        counts[static_cast<std::size_t>((cmap[a] * n + cmap[b]) * n + pmap[c])] += dense[(a * nc + b) * np + c];
  out.assign(static_cast<std::size_t>(n * n * n), 0);
  for (int t2 = 0; t2 < n; ++t2)
    for (int t1 = 0; t1 < n; ++t1) {
      const std::size_t row = static_cast<std::size_t>((t2 * n + t1) * n);
      double sum = 0;
      for (int t0 = 0; t0 < n; ++t0) sum += counts[row + static_cast<std::size_t>(t0)];
      for (int t0 = 0; t0 < n; ++t0) {
        // A row without counts gives 1/34 throughout: ln 34 is about 3.526, times 20 rounds to 71.
        // A count of 66 in a row that sums to 66 gives 67/100 and a cost of 8.
        const double p = (counts[row + static_cast<std::size_t>(t0)] + 1) / (sum + n);
        const long cost = std::lround(-std::log(p) * 20);
        out[row + static_cast<std::size_t>(t0)] = static_cast<std::uint8_t>(std::clamp(cost, 0L, 255L));
      }
    }
  return true;
}

std::vector<std::uint8_t> en_break_model_bytes(std::uint16_t bias) {
  std::vector<std::uint8_t> out;
  put32(out, 4);  // T: no word feature keys
  // The key count takes 4 bytes and the 65 offsets 260, so the bias table starts at 264, exactly
  // where the writes below arrive. The bias itself goes high byte first, unlike the 32-bit
  // numbers.
  const std::uint32_t bias_at = 4 + 65 * 4;
  put32(out, bias_at);
  for (int t = 1; t < 65; ++t) put32(out, 0);
  put32(out, 4);  // the bias table: no keys, one value
  out.push_back(static_cast<std::uint8_t>(bias >> 8));
  out.push_back(static_cast<std::uint8_t>(bias & 0xff));
  return out;
}

bool en_break_words_bytes(const std::string& text, std::vector<std::uint8_t>& out, std::string& error) {
  std::map<std::string, int> words;
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> w = split_words(line);
    if (w.empty() || w[0][0] == '#') continue;
    auto fail = [&](const std::string& what) {
      error = "break words line " + std::to_string(line_no) + ": " + what;
      return false;
    };
    if (w.size() != 2) return fail("expected a word and a value");
    std::string word = w[0];
    if (word.size() > 15) return fail("a word longer than 15 letters");
    // Lower-casing comes before the map insert, so The and the count as a repeated word.
    for (char& c : word) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (!((c >= 'a' && c <= 'z') || c == '\'' || c == '-')) return fail("not a word: " + w[0]);
    }
    char* end = nullptr;
    const long v = std::strtol(w[1].c_str(), &end, 10);
    // The test of *end refuses trailing text such as 12x. A number too large for long is clamped
    // by strtol and fails the range check.
    if (end == nullptr || *end != '\0' || v < 0 || v > 255) return fail("a value outside 0-255: " + w[1]);
    if (!words.emplace(word, static_cast<int>(v)).second) return fail("a repeated word: " + word);
  }
  out.clear();
  // The map hands the words out in byte order, and zero padding keeps a word ahead of its longer
  // continuations, so the records come out sorted. At most 15 bytes are copied, which leaves byte
  // 15 to the value.
  for (const auto& [word, v] : words) {
    std::uint8_t record[16] = {};
    std::memcpy(record, word.data(), word.size());
    record[15] = static_cast<std::uint8_t>(v);
    out.insert(out.end(), record, record + 16);
  }
  return true;
}

}  // namespace feres
