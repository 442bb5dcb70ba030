/*
 * Cuts numbered item lines into options or topic points. A split call breaks the text into lines,
 * extends the previous item's number by a 0 level and has parse_item_line check each new number
 * against it; an accepted number becomes the predecessor of the next line. The first failing line
 * ends the call through fail, which stores what get_error hands out, while items accepted before
 * it stay in the caller's vector. part_spliter_strategy owns one concrete splitter and forwards
 * calls to it.
 */
#include "engine/text/textproc/part_spliter.h"

#include <cstdint>
#include <limits>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace textproc {

namespace {

int format_error() { return scom::ret_code(scom::ec::ex_paper_format); }

}  // namespace

int part_spliter_base::get_error(split_error& out) {
  out.kind = error_kind_;
  out.index = error_index_;
  out.text = error_text_;
  return 0;
}

// The record lasts until the next failure overwrites it; a successful split does not clear it, so
// read it only after a non-zero return.
int part_spliter_base::fail(int code, int accepted, const std::string& line) {
  error_kind_ = 4;
  error_index_ = accepted;
  error_text_ = line;
  return code;
}

int part_spliter_base::split_lines(const std::string& text, std::vector<std::string>& lines) {
  std::string s = text;
  for (char& c : s)
    if (c == '\r') c = '\n';
  // Collapsing makes "\r\n", by now two line feeds, end one line instead of adding an empty one.
  std::string collapsed;
  collapsed.reserve(s.size());
  for (const char c : s)
    if (!(c == '\n' && !collapsed.empty() && collapsed.back() == '\n')) collapsed.push_back(c);
  if (collapsed.empty()) return 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < collapsed.size(); ++i) {
    if (collapsed[i] != '\n') continue;
    lines.push_back(collapsed.substr(start, i + 1 - start));
    start = i + 1;
  }
  lines.push_back(collapsed.substr(start));
  return 0;
}

bool part_spliter_base::is_successive(const item_number& number, const item_number& previous) {
  const std::size_t n = number.size();
  // A number longer than the extended predecessor skips a level: "1.1.1." after "1." compares
  // three levels with {1, 0} and fails.
  if (n == 0 || previous.size() < n) return false;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (number[i] != previous[i]) return false;
  // After 1.3 the predecessor is {1, 3, 0}, so {1, 3, 1}, {1, 4} and {2} all pass. The sum is
  // taken in 64 bits because 2147483647 + 1 would overflow 32.
  return static_cast<std::int64_t>(number[n - 1]) == static_cast<std::int64_t>(previous[n - 1]) + 1;
}

// Levels are appended to number, so it must come in empty; text is set only on success.
int part_spliter_base::parse_item_line(const std::string& line, std::string& text, item_number& number,
                                       const item_number& previous) {
  // The level read so far; a level above the 32-bit range fails the line.
  std::uint64_t value = 0;
  bool digits = false, too_large = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      // Once the level exceeds 2147483647 further digits are not added, so value cannot wrap
      // however long the digit run is; the error comes at the next dot.
      if (!too_large) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        too_large = value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
      }
    } else if (c == '.') {
      if (!digits) {
        log_error("part_spliter_base::parse_item_line ID is missing.");
        return format_error();
      }
      if (too_large) {
        log_error("part_spliter_base::parse_item_line Invalid format of item.");
        return format_error();
      }
      number.push_back(static_cast<std::int32_t>(value));
      value = 0;
      // Clearing this makes a second dot without digits between, as in "1..", fail as a missing
      // ID.
      digits = false;
    } else if (c == ' ') {
      if (number.empty()) continue;
      if (!is_successive(number, previous)) {
        log_error("part_spliter_base::parse_item_line ID is not successive.");
        return format_error();
      }
      text = line.substr(i);
      return 0;
    } else {
      log_error("part_spliter_base::parse_item_line Invalid format of item.");
      return format_error();
    }
  }
  // The line ended before a blank followed a complete level, as in a bare "1.".
  log_error("part_spliter_base::parse_item_line Invalid format of item. - \"%s\"", line.c_str());
  return format_error();
}

int part_spliter_choice::split_options(const std::string& text, std::vector<std::string>& items) {
  std::vector<std::string> lines;
  split_lines(text, lines);
  item_number previous;
  int accepted = 0;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    // For the first line this gives {0}, so numbering has to start at 1.
    previous.push_back(0);
    std::string option;
    item_number number;
    if (const int rc = parse_item_line(line, option, number, previous)) return fail(rc, accepted, line);
    items.push_back(std::move(option));
    previous = std::move(number);
    ++accepted;
  }
  return 0;
}

int part_spliter_topic::split_points(const std::string& text, std::vector<topic_point>& points) {
  std::vector<std::string> lines;
  split_lines(text, lines);
  item_number previous;
  int accepted = 0;
  for (std::string line : lines) {
    // Trimming works on the loop's copy, and that trimmed line is what a failure records. A line
    // holding only its line feed becomes empty and is skipped.
    scom::trim_gbk(line, ' ', false);
    if (line.empty()) continue;
    previous.push_back(0);
    std::string item;
    item_number number;
    if (const int rc = parse_item_line(line, item, number, previous)) return fail(rc, accepted, line);
    if (const int rc = add_topic_item(item, number, points)) return fail(rc, accepted, line);
    previous = std::move(number);
    ++accepted;
  }
  return 0;
}

int part_spliter_topic::add_topic_item(const std::string& text, const item_number& number,
                                       std::vector<topic_point>& points) {
  if (number.size() == 1) {
    topic_point p;
    p.text = text;
    p.point = text;
    std::string keywords = text;
    // The cut is at the first "||"; "| |" is tried only when the text has no "||". With neither,
    // the whole text is both the point and the source of its key words.
    for (const char* cut : {"||", "| |"}) {
      const std::size_t at = text.find(cut);
      if (at == std::string::npos) continue;
      p.point = text.substr(0, at);
      keywords = text.substr(at + std::char_traits<char>::length(cut));
      break;
    }
    scom::split_str("|", keywords.c_str(), &p.keywords.items, true, true);
    // Checked before the push, so a rejected point leaves points unchanged.
    if (p.keywords.items.empty()) {
      log_error("part_spliter_topic::add_topic_item The point keyword is empty!");
      return format_error();
    }
    points.push_back(std::move(p));
    return 0;
  }
  if (number.size() == 2) {
    // The numbering rule puts an answer below the point just read; anything else has no point.
    const std::int32_t k = number[0], m = number[1];
    // k counts entries of points itself, so the vector must be empty when a split starts or
    // answers would land on older points.
    if (k < 1 || static_cast<std::size_t>(k) > points.size() || m < 1) {
      log_error("part_spliter_topic::add_topic_item no point %d for the answer %d!", k, m);
      return format_error();
    }
    std::vector<std::string>& answers = points[static_cast<std::size_t>(k - 1)].answers;
    // A direct call may skip variants: m = 3 on an empty list leaves two empty strings before the
    // answer.
    if (answers.size() < static_cast<std::size_t>(m)) answers.resize(static_cast<std::size_t>(m));
    answers[static_cast<std::size_t>(m - 1)] = text;
    return 0;
  }
  // parse_item_line accepts deeper numbers such as "1.1.1.", so they are turned away here.
  log_error("part_spliter_topic::add_topic_item number size is not in(%d, %d]!", 0, 2);
  return format_error();
}

part_spliter_strategy::part_spliter_strategy(int type) {
  switch (type) {
    case 0: impl_ = new part_spliter_base(); break;
    case 1: impl_ = new part_spliter_choice(); break;
    case 2: impl_ = new part_spliter_topic(); break;
    default: break;
  }
}

part_spliter_strategy::~part_spliter_strategy() { fini(); }

int part_spliter_strategy::fini() {
  if (!impl_) return 0;
  const int rc = impl_->fini();
  delete impl_;
  // Nulling the pointer lets the destructor call fini again after an explicit call without a
  // second delete.
  impl_ = nullptr;
  return rc;
}

}  // namespace textproc
