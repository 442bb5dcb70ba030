// LmMode: the ARPA reader. One parser runs over two line sources: a file read line by line
// (stream positions to re-read a section and to step back in front of the line that ended
// one) and the lines of a text in memory (list positions). Each parse step continues where the
// one before stopped.
#include "engine/trellis/lm_mode.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/trellis/lm_dict.h"
#include "engine/trellis/res_codes.h"
#include "engine/trellis/successor_sort.h"
#include "engine/trellis/text_lines.h"

namespace trellisres {

// Trimmed, non-empty lines with positions.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual bool next(std::string_view& line) = 0;
  // A position means something only to the source that returned it: a stream position for a file,
  // a list index for memory. Pass seek nothing but a value from tell.
  virtual int64_t tell() const = 0;
  virtual void seek(int64_t pos) = 0;
  // next returns false both at the end and after a failed read; the parsers ask error() afterwards
  // to tell the two apart.
  virtual bool error() const { return false; }
  // A memory source whose lines are used up.
  virtual bool exhausted() const { return false; }
};

namespace {

class FileSource : public LineSource {
 public:
  explicit FileSource(std::FILE* f) : lines_(f) {}
  bool next(std::string_view& line) override {
    std::string_view raw;
    // Blank lines are passed over here, so a position taken before the call may lie in front of
    // them; after a seek back they are simply skipped again.
    while (lines_.next(raw)) {
      line = trim_line(raw);
      if (!line.empty()) return true;
    }
    return false;
  }
  int64_t tell() const override { return lines_.tell(); }
  void seek(int64_t pos) override { lines_.seek(static_cast<long>(pos)); }
  bool error() const override { return lines_.error(); }

 private:
  StreamLines lines_;
};

class MemorySource : public LineSource {
 public:
  // The lines are views into the caller's text, which therefore has to outlive this source.
  explicit MemorySource(const char* text) { split_tokens(text, kLineSeps, lines_); }
  bool empty() const { return lines_.empty(); }
  bool next(std::string_view& line) override {
    if (at_ >= lines_.size()) return false;
    line = lines_[at_++];
    return true;
  }
  int64_t tell() const override { return static_cast<int64_t>(at_); }
  void seek(int64_t pos) override { at_ = static_cast<std::size_t>(pos); }
  bool exhausted() const override { return at_ >= lines_.size(); }

 private:
  std::vector<std::string_view> lines_;
  std::size_t at_ = 0;
};

constexpr std::string_view k1Grams = "\\1-grams:";
constexpr std::string_view k2Grams = "\\2-grams:";
constexpr std::string_view k3Grams = "\\3-grams:";
constexpr std::string_view kEnd = "\\end\\";
// This is 2147483644. parse_header adds 3 to the unigram count, and 2147483644 + 3 = 2147483647 is
// the largest int32.
constexpr int64_t kMaxHeadCount = (int64_t{1} << 31) - 4;

bool has(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// Reads up to and including the first line that holds `marker`.
bool find_marker(LineSource& src, std::string_view marker) {
  std::string_view line;
  while (src.next(line)) {
    if (has(line, marker)) return true;
  }
  return false;
}

// The next entry line of a section, or false (positioned in front of the line that ends the
// section, or at the end of the source).
bool next_entry(LineSource& src, std::string_view end1, std::string_view end2, std::string_view& line) {
  // Taken before the read so that a section marker can be given back: the next parse step searches
  // for that same line with find_marker.
  const int64_t pos = src.tell();
  if (!src.next(line)) return false;
  // An empty end2 has to be excluded, since a search for an empty string matches at once and would
  // end the section on its first line.
  if (has(line, end1) || (!end2.empty() && has(line, end2))) {
    src.seek(pos);
    return false;
  }
  return true;
}

// strtod needs a terminated string and a view has none, hence the copy. tok may be at most
// kTokenMax characters long; text that does not start with a number yields 0.
double number(std::string_view tok) {
  char buf[kTokenMax + 1];
  std::memcpy(buf, tok.data(), tok.size());
  buf[tok.size()] = '\0';
  return std::strtod(buf, nullptr);
}

// fmt must hold one %s and no other conversion, since the copied text is the single argument.
void print_line(const char* fmt, std::string_view s) {
  std::string copy(s);
  std::printf(fmt, copy.c_str());
}

}  // namespace

LmMode::LmMode() { clear(); }

// info_ exposes raw pointers into the vectors, so this must run after an array is assigned, moved
// in or released and after a has_ flag changes. A part whose flag is down shows as null. The
// trigram history pointers repeat the bigram ones, since trigrams are stored by bigram position.
void LmMode::sync() {
  info_.uni_prob = has_uni_ ? uni_prob_.data() : nullptr;
  info_.uni_bow = has_uni_ ? uni_bow_.data() : nullptr;
  info_.bi_start = has_bi_ ? bi_start_.data() : nullptr;
  info_.bi_w2 = has_bi_ ? bi_w2_.data() : nullptr;
  info_.bi_prob = has_bi_ ? bi_prob_.data() : nullptr;
  info_.bi_bow = has_bi_ ? bi_bow_.data() : nullptr;
  info_.tri_bi_start = info_.bi_start;
  info_.tri_w2_list = info_.bi_w2;
  info_.tri_start = has_tri_ ? tri_start_.data() : nullptr;
  info_.tri_w3 = has_tri_ ? tri_w3_.data() : nullptr;
  info_.tri_prob = has_tri_ ? tri_prob_.data() : nullptr;
}

// The flag goes down before sync, which then publishes null for these arrays; free_bi and free_tri
// work the same way.
void LmMode::free_uni() {
  has_uni_ = false;
  uni_prob_ = {};
  uni_bow_ = {};
  sync();
}

void LmMode::free_bi() {
  has_bi_ = false;
  bi_start_ = {};
  bi_w2_ = {};
  bi_prob_ = {};
  bi_bow_ = {};
  sync();
}

void LmMode::free_tri() {
  has_tri_ = false;
  tri_start_ = {};
  tri_w3_ = {};
  tri_prob_ = {};
  sync();
}

// Resets the type and the counts along with the arrays but leaves dict_ alone; the text loaders
// set it themselves.
void LmMode::clear() {
  info_ = trvd::LmInfo{};
  free_uni();
  free_bi();
  free_tri();
}

// An id outside 0 to word_num - 1 becomes -1, so a non-negative result can index the per-word
// arrays. This relies on load_text setting word_num before a section is parsed.
int32_t LmMode::word(std::string_view name) const {
  const int32_t id = dict_->word_id(name);
  return id >= 0 && id < info_.word_num ? id : -1;
}

// Null arguments leave the present model untouched, whereas a file that cannot be opened empties
// it and still records the new dictionary.
int32_t LmMode::LoadFromTextFile(const char* path, const LmDict* dict) {
  if (!path || !dict) {
    std::printf("LmMode::LoadFromTextFile dict is NULL!\n");
    return kNullArg;
  }
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    clear();
    dict_ = dict;
    std::printf("LmMode::LoadFromTextFile Cannot open file \"%s\"\n", path);
    return kOpenFailed;
  }
  int32_t rc = LoadFromTextStream(f, dict);
  std::fclose(f);
  return rc;
}

int32_t LmMode::LoadFromTextStream(std::FILE* f, const LmDict* dict) {
  if (!f || !dict) {
    std::printf("LmMode::LoadFromTextFile dict is NULL!\n");
    return kNullArg;
  }
  FileSource src(f);
  return load_text(src, dict, true);
}

int32_t LmMode::LoadFromTextContent(const char* text, const LmDict* dict) {
  if (!text || !dict) {
    std::printf("LmMode::LoadFromTextContent pcText or dict is NULL!\n");
    return kNullArg;
  }
  MemorySource src(text);
  if (src.empty()) {
    clear();
    dict_ = dict;
    std::printf("LmMode::LoadFromTextContent text content is empty!\n");
    return kBadSize;
  }
  return load_text(src, dict, false);
}

// The old model is dropped first, so a failed load does not bring it back. The header has to be
// read before the sections because it sets lm_type and the counts they test.
int32_t LmMode::load_text(LineSource& src, const LmDict* dict, bool from_file) {
  clear();
  dict_ = dict;
  const char* who = from_file ? "LmMode::LoadFromTextFile" : "LmMode::LoadFromTextContent";
  if (int32_t rc = parse_header(src); rc != kOk) return rc;
  const int32_t W = dict->word_count();
  // uni_num already includes the 3 added by parse_header: a header with 10 unigrams needs a
  // dictionary of at least 13 words.
  if (W < info_.uni_num) {
    std::printf("%s The dict word number(%d) < lm file UniNum(%d)!\n", who, W, info_.uni_num);
    return kFormat;
  }
  info_.word_num = W;
  struct Step {
    int32_t (LmMode::*parse)(LineSource&);
    const char* name;
  };
  // The order is fixed: each parser searches forward from where the previous one stopped, and the
  // trigram step looks up positions in the sorted bigram arrays.
  for (Step step : {Step{&LmMode::parse_unigram, "ParseUniGram"}, Step{&LmMode::parse_bigram, "ParseBiGram"},
                    Step{&LmMode::parse_trigram, "ParseTriGram"}}) {
    if (int32_t rc = (this->*step.parse)(src); rc != kOk) {
      std::printf("%s %s failed! ERR[0x%x]\n", who, step.name, static_cast<unsigned>(rc));
      return rc;
    }
  }
  return kOk;
}

// lm_type takes the order of the last count line, not the highest one. "ngram 1=5" followed by
// "ngram 2=7" gives lm_type 2, uni_num 8 and bi_num 7. A header without a count line is a format
// error.
int32_t LmMode::parse_header(LineSource& src) {
  if (src.error()) return kReadFailed;
  bool found = false;
  std::string_view line;
  std::vector<std::string_view> parts;
  for (;;) {
    const int64_t pos = src.tell();
    if (!src.next(line)) break;
    if (has(line, k1Grams)) {
      // The marker line is given back because parse_unigram looks for it itself.
      src.seek(pos);
      break;
    }
    int order = 0;
    if (has(line, "ngram 1=")) {
      order = 1;
    } else if (has(line, "ngram 2=")) {
      order = 2;
    } else if (has(line, "ngram 3=")) {
      order = 3;
    } else {
      continue;
    }
    split_tokens(line, "=", parts);
    long long value = -1;
    if (parts.size() == 2) {
      std::string digits(parts[1]);
      // Base 0 also takes a 0x prefix as hexadecimal and a leading 0 as octal, so 010 counts as 8.
      // A number too large for long long is clamped to its limits and fails the range test below.
      value = std::strtoll(digits.c_str(), nullptr, 0);
    }
    // A count that does not split or that the arrays cannot hold.
    if (parts.size() != 2 || value < 0 || value > kMaxHeadCount) {
      print_line("LmMode::ParseHeader format is wrong - %s\n", line);
      return kFormat;
    }
    const int32_t n = static_cast<int32_t>(value);
    found = true;
    info_.lm_type = order;
    if (order == 1) info_.uni_num = n + 3;
    if (order == 2) info_.bi_num = n;
    if (order == 3) info_.tri_num = n;
  }
  if (src.error()) return kReadFailed;
  return found ? kOk : kFormat;
}

int32_t LmMode::parse_unigram(LineSource& src) {
  if (!dict_) return kNullArg;
  if (src.error()) return kReadFailed;
  if (src.exhausted()) return kBadInput;
  if (info_.lm_type < 1) {
    std::printf("LmMode::ParseUniGram lm type is not 1-gram!\n");
    return kFormat;
  }
  if (!find_marker(src, k1Grams)) {
    std::printf("LmMode::ParseUniGram Cannot find \"\\1-grams:\" string in the lm file!\n");
    return kFormat;
  }
  const int32_t W = info_.word_num;
  // Words without an entry keep NO_SCORE and a back-off of 0. The number of entries is not
  // compared with the header, and a repeated word keeps its last line.
  uni_prob_.assign(W, trvd::NO_SCORE);
  uni_bow_.assign(W, 0);
  has_uni_ = true;
  // The pointers can be published before the filling because the loop writes elements only and
  // does not resize the vectors.
  sync();
  std::vector<std::string_view> tok;
  std::string_view line;
  while (next_entry(src, k2Grams, kEnd, line)) {
    split_tokens(line, kEntrySeps, tok);
    if (tok.size() != 2 && tok.size() != 3) {
      print_line("LmMode::ParseUniGram the item format is wrong - %s\n", line);
      free_uni();
      return kFormat;
    }
    const int32_t id = word(tok[1]);
    if (id < 0) {
      print_line("LmMode::ParseUniGram word(%s) id is invalid!\n", tok[1]);
      free_uni();
      return kFormat;
    }
    uni_prob_[id] = trvd::q_score(number(tok[0]));
    uni_bow_[id] = tok.size() == 3 ? trvd::q_score(number(tok[2])) : 0;
  }
  if (src.error()) return kReadFailed;
  return kOk;
}

// Goes over the section twice: the first pass counts entries per history word so that each history
// gets one contiguous range, the second writes them there. The ranges are then sorted by second
// word.
int32_t LmMode::parse_bigram(LineSource& src) {
  if (!dict_) return kNullArg;
  if (src.error()) return kReadFailed;
  // Tested before the order, so even a pure unigram text in memory must leave a line such as
  // "\end\" unread after its entries.
  if (src.exhausted()) return kBadInput;
  if (info_.lm_type < 2) return kOk;
  if (!find_marker(src, k2Grams)) {
    std::printf("LmMode::ParseBiGram Cannot find \"\\2-grams:\" string in the lm file!\n");
    return kFormat;
  }
  const int32_t W = info_.word_num;
  const int64_t start = src.tell();
  std::vector<std::string_view> tok;
  std::string_view line;

  // Counting pass. A history word below 3 owns no bigram range.
  std::vector<int32_t> count(static_cast<std::size_t>(W) + 1, 0);
  int64_t total = 0;
  while (next_entry(src, k3Grams, kEnd, line)) {
    split_tokens(line, kEntrySeps, tok);
    if (tok.size() != 3 && tok.size() != 4) {
      print_line("LmMode::ParseBiGram the item format is wrong - %s\n", line);
      return kFormat;
    }
    const int32_t w1 = word(tok[1]);
    // Catches the -1 of an unknown word as well as the low ids that cannot be a history.
    if (w1 < trvd::WORD_SENT_START) {
      print_line("LmMode::ParseBiGram word(%s) id is invalid!\n", tok[1]);
      free_bi();
      return kFormat;
    }
    ++count[w1];
    ++total;
  }
  if (src.error()) return kReadFailed;
  // The arrays are sized from the header count while the write positions come from the counted
  // entries, so the two have to agree before anything is stored.
  if (total != info_.bi_num) {
    std::printf("LmMode::ParseBiGram 2-gram number is wrong(content:%lld != head:%d)\n", static_cast<long long>(total),
                info_.bi_num);
    free_bi();
    return kFormat;
  }

  const int32_t B = info_.bi_num;
  bi_start_.assign(static_cast<std::size_t>(W) + 1, 0);
  // Running sum of the counts. With W = 6, two entries for word 3 and one for word 5, the starts
  // are 0, 0, 0, 0, 2, 2, 3: word 3 owns 0 to 1, word 4 nothing, word 5 position 2.
  for (int32_t w = trvd::WORD_SENT_START; w < W; ++w) bi_start_[w + 1] = bi_start_[w] + count[w];
  bi_w2_.assign(B, 0);
  bi_prob_.assign(B, 0);
  bi_bow_.assign(B, 0);
  has_bi_ = true;
  sync();

  // Filling pass: each entry into the next free position of its history's range.
  std::vector<int32_t> cursor(bi_start_.begin(), bi_start_.end() - 1);
  src.seek(start);
  while (next_entry(src, k3Grams, kEnd, line)) {
    split_tokens(line, kEntrySeps, tok);
    if (tok.size() != 3 && tok.size() != 4) {
      print_line("LmMode::ParseBiGram the item format is wrong - %s\n", line);
      free_bi();
      return kFormat;
    }
    const int32_t w1 = word(tok[1]);
    if (w1 < trvd::WORD_SENT_START) {
      print_line("LmMode::ParseBiGram word1(%s) id is invalid!\n", tok[1]);
      free_bi();
      return kFormat;
    }
    const int32_t w2 = word(tok[2]);
    if (w2 < 0) {
      print_line("LmMode::ParseBiGram word2(%s) id is invalid!\n", tok[2]);
      free_bi();
      return kFormat;
    }
    // Entries of one history land in text order, and the cursor ends at the start of the next
    // range.
    const int32_t at = cursor[w1]++;
    bi_w2_[at] = w2;
    bi_prob_[at] = trvd::q_score(number(tok[0]));
    bi_bow_[at] = tok.size() == 4 ? trvd::q_score(number(tok[3])) : 0;
  }
  if (src.error()) return kReadFailed;

  SuccessorSort sorter;
  for (int32_t w = trvd::WORD_SENT_START; w < W; ++w) {
    const int32_t b = bi_start_[w], n = bi_start_[w + 1] - b;
    // parse_trigram finds a bigram by binary search on the second word, so each range must be in
    // ascending order, with probability and back-off moved along with their word. The last
    // argument turns true from 10 entries here but from 11 in the trigram sort.
    sorter.sort(bi_w2_.data() + b, bi_prob_.data() + b, bi_bow_.data() + b, n, n >= 10);
  }
  return kOk;
}

int32_t LmMode::parse_trigram(LineSource& src) {
  if (!dict_) return kNullArg;
  if (src.error()) return kReadFailed;
  if (src.exhausted()) return kBadInput;
  if (info_.lm_type < 3) return kOk;
  if (!find_marker(src, k3Grams)) {
    std::printf("LmMode::ParseTriGram Cannot find \"\\3-grams:\" string in the lm file!\n");
    return kFormat;
  }
  const int64_t start = src.tell();
  std::vector<std::string_view> tok;
  std::string_view line;

  // The bigram position of (w1, w2), or -1; -2 for an invalid word (reported).
  auto bigram = [&](const char* pass) -> int32_t {
    // Works on the tokens of the current entry, so tok must be split before each call.
    const int32_t w1 = word(tok[1]);
    if (w1 < trvd::WORD_SENT_START) {
      print_line("LmMode::ParseTriGram word1(%s) id is invalid!\n", tok[1]);
      return -2;
    }
    const int32_t w2 = word(tok[2]);
    if (w2 < 0) {
      print_line("LmMode::ParseTriGram word2(%s) id is invalid!\n", tok[2]);
      return -2;
    }
    // hi is the last position of the range, so a history without bigrams gives hi = lo - 1 and
    // falls through to -1. For a range of 4 to 8 the first probe is 6; a larger w2 continues in 7
    // to 8 and probes 7.
    int32_t lo = bi_start_[w1], hi = bi_start_[w1 + 1] - 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (bi_w2_[mid] == w2) return mid;
      if (bi_w2_[mid] < w2) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    std::printf("LmMode::ParseTriGram Cannot find w2 in the tri_w2_list%s!\n", pass);
    return -1;
  };

  // Counting pass: only "\end\" ends the section.
  const int32_t B = info_.bi_num;
  // One counter per bigram position, not per word: a trigram belongs to the bigram that forms its
  // history.
  std::vector<int32_t> count(static_cast<std::size_t>(B) + 1, 0);
  int64_t total = 0;
  while (next_entry(src, kEnd, {}, line)) {
    split_tokens(line, kEntrySeps, tok);
    if (tok.size() != 4) return kFormat;
    const int32_t j = bigram("");
    // An invalid word drops the whole model, while a history missing from the bigrams only fails
    // this step and keeps the unigrams and bigrams.
    if (j == -2) {
      clear();
      return kFormat;
    }
    if (j < 0) return kFormat;
    ++count[j];
    ++total;
  }
  if (src.error()) return kReadFailed;
  if (total != info_.tri_num) {
    std::printf("LmMode::ParseTriGram The tri-number is wrong!(content:%lld != head:%d)\n", static_cast<long long>(total),
                info_.tri_num);
    return kFormat;
  }

  const int32_t T = info_.tri_num;
  tri_start_.assign(static_cast<std::size_t>(B) + 1, 0);
  // Three bigrams with 2, 0 and 1 trigrams give the starts 0, 2, 2, 3, so the second one has an
  // empty range.
  for (int32_t k = 0; k < B; ++k) tri_start_[k + 1] = tri_start_[k] + count[k];
  tri_w3_.assign(T, 0);
  tri_prob_.assign(T, 0);
  has_tri_ = true;
  sync();

  std::vector<int32_t> cursor(tri_start_.begin(), tri_start_.end() - 1);
  src.seek(start);
  while (next_entry(src, kEnd, {}, line)) {
    split_tokens(line, kEntrySeps, tok);
    if (tok.size() != 4) {
      print_line("LmMode::ParseTriGram item format is wrong - \"%s\"\n", line);
      free_tri();
      return kFormat;
    }
    const int32_t j = bigram(" for reading");
    // w3 is 0 after a failed lookup so that the test for a bad third word does not fire on a
    // missing bigram, which has its own exit below. The counting pass ignores the third word, so a
    // bad one first shows up here.
    const int32_t w3 = j >= 0 ? word(tok[3]) : 0;
    if (j >= 0 && w3 < 0) print_line("LmMode::ParseTriGram word3(%s) id is invalid!\n", tok[3]);
    if (j == -2 || w3 < 0) {
      clear();
      return kFormat;
    }
    if (j < 0) {
      free_tri();
      return kFormat;
    }
    const int32_t at = cursor[j]++;
    tri_w3_[at] = w3;
    tri_prob_[at] = trvd::q_score(number(tok[0]));
  }
  if (src.error()) return kReadFailed;

  SuccessorSort sorter;
  for (int32_t k = 0; k < B; ++k) {
    const int32_t b = tri_start_[k], n = tri_start_[k + 1] - b;
    // Trigrams carry no back-off weight, hence the null third array.
    sorter.sort(tri_w3_.data() + b, tri_prob_.data() + b, nullptr, n, n > 10);
  }
  return kOk;
}

}  // namespace trellisres
