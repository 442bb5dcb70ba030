/*
 * Cuts text into sentences at end marks, working on a lower-case copy while the caller's text is
 * edited in step. process records protected ranges for abbreviations and numbers, scans for end
 * marks outside them, cleans each piece in handle_piece and finally joins pieces without letters
 * or digits to a neighbour. The ranges are inclusive byte offsets into the copy, so an insertion
 * or erasure has to be followed by a shift of the ranges behind it. sent_spliter_strategy owns the
 * splitter and answers not_initialised once fini has dropped it.
 */
#include "engine/text/textproc/sent_spliter.h"

#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/textproc/abbreviations.h"

namespace textproc {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_lower(c) || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_letter(c) || is_digit(c); }
bool is_space_kind(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Only ASCII letters and digits count, so a piece made of other bytes alone is joined to a
// neighbour.
bool has_content(const std::string& s) {
  for (char c : s)
    if (is_alnum(c)) return true;
  return false;
}

// True when the piece ends in a reading mark the word splitter reads ("what (c0)"): its closing
// bracket is part of the mark, not a trailing mark of the sentence, and must stay.
bool ends_in_reading_mark(const std::string& piece) {
  static const char* const marks[] = {"(p0)", "(c0)", "(s0)", "(t0)", "(t1)", "(t2)", "(lm)", "(hf)"};
  if (piece.size() < 4) return false;
  const std::string tail = piece.substr(piece.size() - 4);
  for (const char* mark : marks)
    if (tail == mark) return true;
  return false;
}

// The working state of one process call: the lower-case text the sentences are cut from, the
// caller's text kept aligned with it, and the protected ranges.
struct splitter_run {
  std::string& text;
  std::string work;
  sent_spliter_base::range_list ranges;

  void insert_blank(std::size_t at) {
    work.insert(at, 1, ' ');
    text.insert(at, 1, ' ');
  }
  void erase(std::size_t at, std::size_t count) {
    work.erase(at, count);
    text.erase(at, count);
  }
  // Ranges that start at or before position stay as they are.
  void shift_ranges_after(int position, int delta) {
    for (auto& r : ranges)
      if (r.first > position) {
        r.first += delta;
        r.second += delta;
      }
  }

  // Entries are compared with the lower-case copy, so a table entry with a capital letter would
  // never match.
  void protect_abbreviations() {
    for (const char* entry : abbreviation_table) {
      const std::size_t len = std::strlen(entry);
      for (std::size_t a = work.find(entry); a != std::string::npos; a = work.find(entry, a + 1)) {
        const int ai = static_cast<int>(a);
        // An entry found inside a longer word or number, or after an apostrophe, is not an
        // abbreviation.
        if (a > 0) {
          const char before = work[a - 1];
          if (is_lower(before) || is_digit(before) || before == '\'') continue;
        }
        // A start already covered by an earlier entry's range is skipped, so table order decides
        // between entries that begin at the same place.
        if (sent_spliter_base::among_range(ranges, ai)) continue;
        const std::size_t last = a + len - 1;
        // A dot that touches the next word gets a blank after it. For a 3-byte entry at 4, last is
        // 6, the blank goes in at 7 and ranges starting from 7 on move by one.
        if (last + 1 < work.size() && work[last] == '.' && is_alnum(work[a + len])) {
          insert_blank(a + len);
          shift_ranges_after(static_cast<int>(last), 1);
        }
        ranges.emplace_back(ai, static_cast<int>(last));
      }
    }
  }

  // In "a 3.14 b" the mark at 3 gives the range (2, 5); "1.2.3" gives two overlapping ranges, (0,
  // 2) and (2, 4).
  void protect_numbers(char mark) {
    for (std::size_t c = 1; c + 1 < work.size(); ++c) {
      if (work[c] != mark || !is_digit(work[c - 1]) || !is_digit(work[c + 1])) continue;
      std::size_t b = c - 1;
      while (b > 0 && is_digit(work[b - 1])) --b;
      std::size_t e = c + 1;
      while (e + 1 < work.size() && is_digit(work[e + 1])) ++e;
      ranges.emplace_back(static_cast<int>(b), static_cast<int>(e));
    }
  }

  // The range holding position, or null.
  const std::pair<int, int>* range_at(int position) const {
    for (const auto& r : ranges)
      if (r.first <= position && position <= r.second) return &r;
    return nullptr;
  }
};

}  // namespace

bool sent_spliter_base::among_range(const range_list& ranges, int position) {
  for (const auto& r : ranges) {
    if (position == r.first) return true;
    if (position > r.first && position <= r.second) {
      log_debug("split_sent::among_range Position[%d] is belong (%d, %d].", position, r.first, r.second);
      return true;
    }
  }
  return false;
}

int sent_spliter_en_common::set_param(const char* key, const char* value) {
  if (key && std::strcmp(key, "comma_split_sent") == 0) {
    // The flag acts twice in process: commas become end marks, and commas between digits become
    // protected.
    comma_split_sent_ = scom::str_to_int(value ? value : "") != 0;
    return scom::ret_code(scom::ec::ok);
  }
  log_error("sent_spliter_en_common::set_param invald param! - \"%s\", \"%s\"", key ? key : "", value ? value : "");
  return scom::ret_code(scom::ec::invalid_arg);
}

int sent_spliter_en_common::process(std::string& text, std::vector<std::string>& sentences) {
  scom::trim_gbk(text, ' ', false);
  if (text.empty()) return scom::ret_code(scom::ec::ok);

  // run.text refers to the caller's string, so blanks inserted and dots erased during the run show
  // up there.
  splitter_run run{text, text, {}};
  for (std::size_t i = 0; i < text.size(); ++i) {
    char& w = run.work[i];
    if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
    if (w == '\n') {
      w = ' ';
      text[i] = ' ';
    }
  }
  // Only this step inserts blanks, so number offsets recorded after it hold until handle_piece
  // erases something.
  run.protect_abbreviations();
  run.protect_numbers('.');
  // Without this, "1,000" would be cut in two once commas split.
  if (comma_split_sent_) run.protect_numbers(',');

  std::vector<std::string> result;
  // Handles the piece work[start .. end] (inclusive); returns how many bytes were erased before
  // the scan position.
  auto handle_piece = [&](int start, int end, bool last_piece) -> int {
    std::string piece = run.work.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1));
    // h indexes the last non-blank byte of the untrimmed piece, so start + h is still its offset
    // in work after the trim below.
    int h = static_cast<int>(piece.size()) - 1;
    while (h >= 0 && is_space_kind(piece[static_cast<std::size_t>(h)])) --h;
    const std::size_t whole = piece.size();
    scom::trim_gbk(piece, ' ', false);
    // In "wait.. go" the first dot closes "wait." and the second is a piece of its own. It is
    // erased from both strings, and the returned 1 moves the scan back to match.
    if (!piece.empty() && piece.find_first_not_of('.') == std::string::npos) {
      run.erase(static_cast<std::size_t>(start), whole);
      run.shift_ranges_after(start, -static_cast<int>(whole));
      return static_cast<int>(whole);
    }
    // A last piece whose very first byte lies in a protected range keeps its closing mark.
    const bool keep_all = last_piece && among_range(run.ranges, start);
    if (!piece.empty() && !keep_all) {
      const char x = piece.back();
      if (is_alnum(x)) {
      } else if (x == '.') {
        // The dot of a protected abbreviation belongs to the word and stays.
        if (!among_range(run.ranges, start + h)) piece.pop_back();
      } else if (x == '\'' && last_piece && piece.size() > 1) {
        // An apostrophe after s stays as a possible possessive, as in "the boys'".
        if (piece[piece.size() - 2] != 's') piece.pop_back();
      } else if (x == ')' && ends_in_reading_mark(piece)) {
      } else {
        piece.pop_back();
      }
    }
    // In "what?!" the "!" forms its own piece, loses its only byte above and is dropped here.
    if (!piece.empty()) result.push_back(std::move(piece));
    return 0;
  };

  const auto is_end_mark = [&](char c) {
    return c == '.' || c == '!' || c == '?' || c == ';' || (comma_split_sent_ && c == ',');
  };
  int start = 0;
  for (int i = 0; i < static_cast<int>(run.work.size()); ++i) {
    if (!is_end_mark(run.work[static_cast<std::size_t>(i)])) continue;
    if (const auto* r = run.range_at(i)) {
      // The loop's increment then steps past the range, so a dot that ends an abbreviation does
      // not end the sentence.
      i = r->second;
      continue;
    }
    i -= handle_piece(start, i, false);
    start = i + 1;
  }
  if (start < static_cast<int>(run.work.size())) handle_piece(start, static_cast<int>(run.work.size()) - 1, true);

  for (std::size_t i = 0; i < result.size(); ++i) {
    if (has_content(result[i])) continue;
    // Such a piece goes in front of the next one, or behind the previous one when it is last; if
    // it is the only piece, no sentence is given.
    if (i + 1 < result.size()) {
      result[i] += result[i + 1];
      result.erase(result.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else if (i > 0) {
      result[i - 1] += result[i];
      result.pop_back();
    } else {
      return scom::ret_code(scom::ec::ok);
    }
  }
  // Sentences are appended, so earlier entries of the caller's vector remain.
  sentences.insert(sentences.end(), result.begin(), result.end());
  return scom::ret_code(scom::ec::ok);
}

sent_spliter_strategy::sent_spliter_strategy() : impl_(new sent_spliter_en_common) {}
sent_spliter_strategy::~sent_spliter_strategy() {
  fini();
}
// init does not create a new splitter, so the object cannot be used again after fini.
int sent_spliter_strategy::init() { return impl_ ? impl_->init() : scom::ret_code(scom::ec::not_initialised); }
int sent_spliter_strategy::process(std::string& text, std::vector<std::string>& sentences) {
  return impl_ ? impl_->process(text, sentences) : scom::ret_code(scom::ec::not_initialised);
}
int sent_spliter_strategy::fini() {
  if (!impl_) return 0;
  const int rc = impl_->fini();
  delete impl_;
  impl_ = nullptr;
  return rc;
}
int sent_spliter_strategy::set_param(const char* key, const char* value) {
  return impl_ ? impl_->set_param(key, value) : scom::ret_code(scom::ec::not_initialised);
}

}  // namespace textproc
