/*
 * Turns lines of scored hypotheses into NBestEntry objects and back, in three text forms: plain,
 * Decipher and backtrace. NBestList::read takes the form from an optional header line and hands
 * the lines to NBestEntry::parse, which fills in the scores, the word indices ended by NoIndex
 * and, for a backtrace, one timed record per word. The acoustic offset is taken off while parsing
 * and put back while writing, so both sides must use the same one. The functions on word records
 * compare, order and hash such words by time and index.
 */
#include "engine/lm/nbest.h"

#include "engine/lm/counts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace ngramkit {

namespace {

constexpr double kBytelogScale = 22.48730685789742;
constexpr double kLogScale = 0.044469531470319464;
// Leaves room for a backtrace line of kMaxWords tokens: 50,000 groups of 11 fields make 550,000,
// plus the total in front.
constexpr unsigned kMaxFields = 550003;
constexpr unsigned kMaxWords = 50000;
// The longest phone or duration text of a word.
constexpr std::size_t kMaxPhoneText = 100;

// The fields of the line being parsed.
std::vector<WordString>& fieldBuffer() {
  // One buffer per thread, overwritten by the next parse on that thread; parse therefore copies
  // the words it keeps into strings.
  thread_local std::vector<WordString> fields(kMaxFields + 2);
  return fields;
}

bool refuse(const std::string& message) {
  std::cerr << message << std::flush;
  return false;
}

// "(total)" of the Decipher and backtrace forms.
bool parseTotal(const char* field, double& total) { return std::sscanf(field, "(%lf", &total) == 1; }

// A state token: ending in "-" and one decimal digit.
bool isStateToken(const char* token) {
  const std::size_t n = std::strlen(token);
  return n >= 2 && token[n - 2] == '-' && std::isdigit(static_cast<unsigned char>(token[n - 1]));
}

// A phone's name in a backtrace token: after the first "[", cut at the last "]", then at the
// last "_".
std::string phoneName(const char* token) {
  // For example "x[ab_c_2]" becomes "ab_c_2" after the bracket cuts and "ab_c" after the last one.
  const char* open = std::strchr(token, '[');
  std::string name = open ? open + 1 : token;
  const std::size_t close = name.rfind(']');
  if (close != std::string::npos) name.erase(close);
  const std::size_t under = name.rfind('_');
  if (under != std::string::npos) name.erase(under);
  return name;
}

// Adds a piece in front of or after a ":"-separated text, unless it would pass the limit.
void addPiece(std::string& text, const std::string& piece, bool inFront) {
  // The sum counts the ":" and the test below adds the closing zero, so a text holds at most 99
  // characters. A piece that does not fit is dropped whole, never cut.
  const std::size_t grown = text.size() + piece.size() + (text.empty() ? 0 : 1);
  if (grown + 1 > kMaxPhoneText) return;
  if (inFront)
    text = piece + (text.empty() ? "" : ":") + text;
  else
    text += (text.empty() ? "" : ":") + piece;
}

}  // namespace

namespace {

// The value truncated to an int; beyond the range (an infinite value among them) its nearest end,
// not a number 0.
int truncated(double value) {
  // Converting a double outside the int range is undefined in C++, so the special cases must be
  // settled before the cast.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

int roundHalfAway(double scaled) { return truncated(scaled >= 0 ? scaled + 0.5 : scaled - 0.5); }
int logToBytelog(double value) { return roundHalfAway(value * kBytelogScale); }
double bytelogToLog(double bytelog) { return bytelog * kLogScale; }

// ---- word records ----

bool NBestWordRecord::parse(const char* text) {
  // The fields are read into locals first, so a text with fewer than six readable fields leaves
  // the record unchanged. The word index is not part of the text and is not set here.
  double s = 0, d = 0, a = 0, l = 0;
  char phones[101] = {0}, durations[101] = {0};
  if (std::sscanf(text, "%lg %lg %lg %lg %100s %100s", &s, &d, &a, &l, phones, durations) != 6) return false;
  start = static_cast<float>(s);
  duration = static_cast<float>(d);
  acScore = static_cast<float>(a);
  lmScore = static_cast<float>(l);
  phoneSeq = std::strcmp(phones, ":") == 0 ? "" : phones;
  phoneDurations = std::strcmp(durations, ":") == 0 ? "" : durations;
  return true;
}

// Writes the six fields in the order parse expects. An empty text is written as ":", since an
// empty field would vanish between the blanks and leave parse with fewer than six.
void NBestWordRecord::write(File& file) const {
  std::fprintf(file.stream(), "%lg %lg %lg %lg %s %s", static_cast<double>(start), static_cast<double>(duration),
               static_cast<double>(acScore), static_cast<double>(lmScore), phoneSeq.empty() ? ":" : phoneSeq.c_str(),
               phoneDurations.empty() ? ":" : phoneDurations.c_str());
}

void NBestWordRecord::merge(const NBestWordRecord& a, NBestWordRecord& b) {
  // The score per unit of time decides, so a longer word is not penalised for its length: -10 over
  // 0.5 (-20) replaces -30 over 1.0 (-30). On a tie b stays.
  if (a.acScore / a.duration > b.acScore / b.duration) b = a;
}

// For two non-empty lists the start of the first word and the end of the last must agree exactly;
// times in between are not compared, just the words.
bool sameWordRecords(const WordRecords& a, const WordRecords& b) {
  if (!a.empty() && !b.empty()) {
    if (a.size() != b.size()) return false;
    if (a.front().timed() != b.front().timed() || (a.front().timed() && a.front().start != b.front().start))
      return false;
    if (a.back().timed() != b.back().timed() ||
        (a.back().timed() && a.back().start + a.back().duration != b.back().start + b.back().duration))
      return false;
  }
  for (std::size_t i = 0; i < b.size(); ++i)
    if (i >= a.size() || a[i].word != b[i].word) return false;
  return true;
}

// Orders by time before words: an untimed first word comes before a timed one, a timed last word
// before an untimed one, then the earlier start, then the earlier end. An empty list skips the
// time tests and sorts before a non-empty one.
int compareWordRecords(const WordRecords& a, const WordRecords& b) {
  if (!a.empty() && !b.empty()) {
    if (a.front().timed() != b.front().timed()) return a.front().timed() ? 1 : -1;
    if (a.back().timed() != b.back().timed()) return a.back().timed() ? -1 : 1;
    if (a.front().timed() && a.front().start != b.front().start) return a.front().start < b.front().start ? -1 : 1;
    if (a.back().timed()) {
      const float ea = a.back().start + a.back().duration, eb = b.back().start + b.back().duration;
      if (ea != eb) return ea < eb ? -1 : 1;
    }
  }
  // Ends at the first differing word or at the end of a list; a list that is the beginning of the
  // other comes first.
  for (std::size_t i = 0;; ++i) {
    if (i >= a.size()) return i >= b.size() ? 0 : -1;
    if (i >= b.size()) return 1;
    if (a[i].word != b[i].word) return static_cast<int>(a[i].word) - static_cast<int>(b[i].word);
  }
}

std::uint32_t hashWordRecords(const WordRecords& records, unsigned bits) {
  // The start time is cut to a whole number before it seeds the hash. With start 1.7 and words 5
  // and 6, h goes from 1 to 4102 to 16805900. The end time is left out, so lists differing just
  // there share a slot.
  std::uint32_t h = !records.empty() && records.front().timed() ? static_cast<std::uint32_t>(records.front().start) : 0;
  for (const NBestWordRecord& r : records) h = r.word + h * 4097u;
  return hashSlot(h, bits);
}

// ---- hypotheses ----

bool NBestEntry::parse(char* line, Vocab& vocab, unsigned format, float offset, bool multiwords, bool backtrace) {
  *this = NBestEntry();
  // A refused line leaves the hypothesis empty.
  auto fail = [&](const std::string& message) {
    *this = NBestEntry();
    return refuse(message);
  };
  std::vector<WordString>& fields = fieldBuffer();
  // One field more than the limit is requested, so that an overlong line shows up as n >
  // kMaxFields.
  const unsigned n = Vocab::parseWords(line, fields.data(), kMaxFields + 1);
  if (n > kMaxFields) return fail("more than " + std::to_string(kMaxFields + 1) + " fields per line\n");
  if (n == 0) return fail("badly formatted hyp\n");
  enum class Form { Plain, Decipher, Backtrace } form = Form::Plain;
  // Without a header (format 0) a leading "(" selects the Decipher form. The backtrace form also
  // begins with "(", so it is recognised by its header alone.
  if (format == 1 || (format == 0 && fields[0][0] == '('))
    form = Form::Decipher;
  else if (format == 2)
    form = Form::Backtrace;
  // Word records are matched to words one to one, which splitting would break. This runs before
  // backtrace is cleared below, so a Decipher line read with backtrace on keeps its multiwords
  // whole too.
  if (backtrace) multiwords = false;
  if (form == Form::Decipher) backtrace = false;

  std::vector<std::string> texts;
  WordRecords records;
  if (form == Form::Plain) {
    if (n < 3) return fail("badly formatted hyp\n");
    if (n - 3 > kMaxWords) return fail("more than " + std::to_string(kMaxWords) + " words in hyp\n");
    if (!parseLog10Prob(fields[0], acScore)) return fail(std::string("bad acoustic score: ") + fields[0] + "\n");
    if (!parseLog10Prob(fields[1], lmScore)) return fail(std::string("bad LM score: ") + fields[1] + "\n");
    if (!parseUnsignedCount(fields[2], wordTotal)) return fail(std::string("bad word count: ") + fields[2] + "\n");
    // The combined score starts as the acoustic score alone; the LM score read from the line is
    // not mixed in.
    combinedScore = acScore;
    for (unsigned i = 3; i < n; ++i) texts.emplace_back(fields[i]);
  } else if (form == Form::Decipher) {
    if (n - 1 > kMaxWords) return fail("more than " + std::to_string(kMaxWords) + " words in hyp\n");
    double total = 0;
    if (!parseTotal(fields[0], total)) return fail(std::string("bad Decipher score: ") + fields[0] + "\n");
    // This form has a single total, so all of it goes to the acoustic score and the LM score is
    // zero.
    acScore = combinedScore = static_cast<float>(bytelogToLog(total));
    lmScore = 0.0f;
    for (unsigned i = 1; i < n; ++i) texts.emplace_back(fields[i]);
    wordTotal = static_cast<std::uint32_t>(texts.size());
  } else {
    // After the total, each token takes 11 fields, as NBestEntry::write prints them: token, "(",
    // "st:", start, "et:", end, "g:", LM score, "a:", acoustic score, ")". Hence the offsets 3, 5,
    // 7 and 9 below.
    if ((n - 1) % 11 != 0) return fail("badly formatted hyp\n");
    if ((n - 1) / 11 > kMaxWords) return fail("more than " + std::to_string(kMaxWords) + " tokens in hyp\n");
    double total = 0;
    if (!parseTotal(fields[0], total)) return fail(std::string("bad Decipher score: ") + fields[0] + "\n");
    double lastEnd = -1.0, acSum = 0.0, lmSum = 0.0, lastPhoneStart = -1e300;
    std::string phones, durations;
    // A word's phones follow its own token, so its record is completed late: when the next word
    // begins, and once more after the loop for the last word.
    auto closeWord = [&] {
      if (!backtrace || records.empty()) return;
      records.back().phoneSeq = phones;
      records.back().phoneDurations = durations;
    };
    for (unsigned g = 1; g < n; g += 11) {
      const char* token = fields[g];
      const double start = std::atof(fields[g + 3]), end = std::atof(fields[g + 5]);
      const int lm = std::atoi(fields[g + 7]), ac = std::atoi(fields[g + 9]);
      if (isStateToken(token)) continue;
      // A token that starts after the last word's end opens a new word; one that starts within it
      // is a phone of that word, and its scores are not added. After a word from 0.00 to 0.49, a
      // token at 0.00 is a phone and one at 0.50 is a word.
      if (start > lastEnd) {
        closeWord();
        texts.emplace_back(token);
        acSum += ac;
        lmSum += lm;
        lastEnd = end;
        if (backtrace) {
          NBestWordRecord record;
          record.start = static_cast<float>(start);
          // The end time names the last frame, so one frame of 0.01 is added: 0.00 to 0.49 lasts
          // 0.50.
          record.duration = static_cast<float>(end - start + 0.01);
          record.acScore = static_cast<float>(bytelogToLog(ac));
          record.lmScore = static_cast<float>(bytelogToLog(lm));
          records.push_back(record);
          phones.clear();
          durations.clear();
        }
      } else if (backtrace && !records.empty()) {
        // A phone that starts before the previous one goes in front, which keeps phones listed
        // backwards in time order. lastPhoneStart needs no reset for a new word, because on an
        // empty text both ends are the same.
        const bool inFront = start < lastPhoneStart;
        addPiece(phones, phoneName(token), inFront);
        // Counts frames with both ends included: 0.10 to 0.14 gives 4 + 1 = 5. The wider type
        // keeps the + 1 from overflowing when truncated returns its maximum.
        const long long frames = static_cast<long long>(truncated((end - start) / 0.01 + 0.5)) + 1;
        addPiece(durations, std::to_string(frames), inFront);
        lastPhoneStart = start;
      }
    }
    closeWord();
    wordTotal = static_cast<std::uint32_t>(texts.size());
    combinedScore = static_cast<float>(bytelogToLog(total));
    acScore = static_cast<float>(bytelogToLog(acSum));
    lmScore = static_cast<float>(bytelogToLog(lmSum));
  }
  // The offset applies to the acoustic and the combined score, not to the LM score.
  acScore -= offset;
  combinedScore -= offset;

  // The words, split at "_" when asked.
  words.clear();
  auto map = [&](const std::string& text) {
    const WordIndex w = vocab.unknownIsWord() ? vocab.lookupIndex(text.c_str(), vocab.unknownIndex())
                                              : vocab.insertWord(text.c_str());
    // NoIndex ends the word list, so storing one here would cut the list short; such a word is
    // left out, and words can then be fewer than wordTotal.
    if (w != NoIndex) words.push_back(w);
  };
  for (const std::string& text : texts) {
    if (!multiwords) {
      map(text);
      continue;
    }
    // Empty pieces are skipped: "_new__york_" gives "new" and "york", and "_" alone gives nothing.
    // wordTotal still counts the unsplit text.
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('_', from)) != std::string::npos; from = at + 1)
      if (at > from) map(text.substr(from, at - from));
    if (from < text.size()) map(text.substr(from));
  }
  words.push_back(NoIndex);
  // If a word was left out above, the sizes differ and the positions no longer match, so the
  // records are dropped rather than paired with the wrong words.
  if (form == Form::Backtrace && backtrace && records.size() == length()) {
    for (std::size_t i = 0; i < records.size(); ++i) records[i].word = words[i];
    wordRecords = std::move(records);
  }
  return true;
}

void NBestEntry::write(File& file, Vocab& vocab, bool decipherForm, float offset) const {
  std::FILE* out = file.stream();
  if (!out) return;
  if (decipherForm)
    std::fprintf(out, "(%d)", logToBytelog(combinedScore + offset));
  else
    std::fprintf(out, "%g %g %u", static_cast<double>(acScore + offset), static_cast<double>(lmScore),
                 static_cast<unsigned>(wordTotal));
  for (unsigned i = 0; i < length(); ++i) {
    const WordString text = vocab.lookupWord(words[i]);
    // Words with a record are written as the 11-field group that parse reads; others as bare
    // words. The frame added to the duration while parsing is taken off again for the end time.
    if (decipherForm && wordRecords && i < wordRecords->size()) {
      const NBestWordRecord& r = (*wordRecords)[i];
      std::fprintf(out, " %s ( st: %.2f et: %.2f g: %d a: %d )", text ? text : "", static_cast<double>(r.start),
                   static_cast<double>(r.start + r.duration - 0.01f), logToBytelog(r.lmScore), logToBytelog(r.acScore));
    } else {
      std::fprintf(out, " %s", text ? text : "");
    }
  }
  std::fputc('\n', out);
}

// ---- lists ----

NBestList::NBestList(Vocab& vocab, unsigned maxSize, bool splitMultiwords, bool withBacktrace)
    : vocab(vocab), maxSize(maxSize), splitMultiwords(splitMultiwords), withBacktrace(withBacktrace) {
  entryList.reserve(100);
}

bool NBestList::read(File& file) {
  unsigned format = 0;
  char* line = file.getline();
  if (line && std::strncmp(line, "NBestList1.0", 12) == 0)
    format = 1;
  else if (line && std::strncmp(line, "NBestList2.0", 12) == 0)
    format = 2;
  // A header line is consumed; otherwise the line already read is the first hypothesis.
  if (format != 0) line = file.getline();
  // The entries are collected aside, so a bad line makes the read fail with the previous list
  // still in place.
  std::vector<NBestEntry> read;
  for (; line && (maxSize == 0 || read.size() < maxSize); line = file.getline()) {
    NBestEntry entry;
    if (!entry.parse(line, vocab, format, acOffset, splitMultiwords, withBacktrace)) {
      file.position(std::cerr) << "bad n-best hyp\n";
      return false;
    }
    // Records the position in the file, which remains known after sortEntries has reordered the
    // list.
    entry.entryIndex = static_cast<std::int32_t>(read.size());
    read.push_back(std::move(entry));
  }
  entryList = std::move(read);
  entryTotal = static_cast<unsigned>(entryList.size());
  return true;
}

bool NBestList::write(File& file, bool decipherForm, unsigned maxHyps) {
  if (!file.stream()) return false;
  if (decipherForm) std::fprintf(file.stream(), "%s\n", withBacktrace ? "NBestList2.0" : "NBestList1.0");
  // A maxHyps of 0 writes the whole list.
  for (unsigned i = 0; i < entryTotal && (maxHyps == 0 || i < maxHyps); ++i)
    entryList[i].write(file, vocab, decipherForm, acOffset);
  return !file.error();
}

void NBestList::sortEntries() {
  // Best score first. std::sort does not keep the order of equal scores.
  std::sort(entryList.begin(), entryList.begin() + entryTotal,
            [](const NBestEntry& a, const NBestEntry& b) { return a.combinedScore > b.combinedScore; });
}

void NBestList::reportMemory(MemoryTally& stats) {
  stats.total += sizeof(*this) + entryTotal * sizeof(NBestEntry);
  // Reserved but unused entry slots count as wasted; the phone and duration texts of the records
  // are not counted separately.
  stats.wasted += (entryList.capacity() - entryTotal) * sizeof(NBestEntry);
  for (unsigned i = 0; i < entryTotal; ++i) {
    stats.total += entryList[i].words.size() * sizeof(WordIndex);
    if (entryList[i].wordRecords) stats.total += entryList[i].wordRecords->size() * sizeof(NBestWordRecord);
  }
}

}  // namespace ngramkit
