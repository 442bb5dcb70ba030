#pragma once
// The part splitters of English paper text: cut an element written as numbered item lines
// ("1. apple", "1.1. answer") into items. The choice splitter gives one option per line; the topic
// splitter gives the points of an open answer with their key words ("1. point||key|words") and
// their reference-answer variants ("1.2. answer"). Item numbers must run without gaps: a line
// continues its level (2 after 1), goes one level down starting at 1 (1.1 after 1) or back up
// (2 after 1.3). Every grammar failure is 28693 with the failing line kept in the split error.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/textproc/seri_arrays.h"
#include "engine/text/textproc/word_spliter.h"

namespace textproc {

// One level per entry: "1.2." is {1, 2}.
using item_number = std::vector<std::int32_t>;

// A point of a topic element: the whole item text, the point before its key words, the key words
// and the answer variants (indexed by the second level of their item numbers, from 1).
struct topic_point {
  std::string text;
  std::string point;
  seri::str_arr keywords;
  std::vector<std::string> answers;
};

class part_spliter_i {
 public:
  virtual ~part_spliter_i() = default;                                                          // 0
  virtual int init() = 0;                                                                       // 1
  virtual int split_points(const std::string& text, std::vector<topic_point>& points) = 0;       // 2
  virtual int split_options(const std::string& text, std::vector<std::string>& items) = 0;      // 3
  virtual int fini() = 0;                                                                       // 4
  virtual int unused() = 0;                                                                     // 5
  virtual int get_error(split_error& out) = 0;                                                  // 6
};

class part_spliter_base : public part_spliter_i {
 public:
  int init() override { return 0; }
  int split_points(const std::string&, std::vector<topic_point>&) override { return 0; }
  int split_options(const std::string&, std::vector<std::string>&) override { return 0; }
  int fini() override { return 0; }
  int unused() override { return 0; }
  // Copies the last failure: kind 4, the number of items accepted before it, the failing line.
  int get_error(split_error& out) override;

  // Carriage returns become line feeds, runs of line feeds one; the pieces keep their line feed
  // (the rest after the last one is the last piece, empty when the text ends with a line feed).
  static int split_lines(const std::string& text, std::vector<std::string>& lines);
  // True when number continues previous (which the callers extend by a 0 level).
  static bool is_successive(const item_number& number, const item_number& previous);
  // Reads "N.N. text" from line: 0 with the text from the blank after the number (blank
  // included), or 28693 (logged). Digits after the last dot are ignored ("1.2 a" is item 1).
  int parse_item_line(const std::string& line, std::string& text, item_number& number, const item_number& previous);

 protected:
  // Records a failure at line after accepted items; returns code.
  int fail(int code, int accepted, const std::string& line);

  int error_kind_ = 0;
  int error_index_ = 0;
  std::string error_text_;
};

class part_spliter_choice : public part_spliter_base {
 public:
  // One option per non-empty line, with its line feed; lines are not trimmed.
  int split_options(const std::string& text, std::vector<std::string>& items) override;
};

class part_spliter_topic : public part_spliter_base {
 public:
  // Lines trimmed of blanks and control bytes (single-byte); one level makes a point, two levels
  // an answer variant of a point.
  int split_points(const std::string& text, std::vector<topic_point>& points) override;
  int add_topic_item(const std::string& text, const item_number& number, std::vector<topic_point>& points);
};

// The splitter a parser holds: type 0 the base, 1 choice, 2 topic. Another type holds none; then
// only fini and the destructor may be called.
class part_spliter_strategy {
 public:
  explicit part_spliter_strategy(int type);
  virtual ~part_spliter_strategy();
  part_spliter_strategy(const part_spliter_strategy&) = delete;
  part_spliter_strategy& operator=(const part_spliter_strategy&) = delete;

  virtual int init() { return impl_->init(); }
  virtual int split_points(const std::string& text, std::vector<topic_point>& points) {
    return impl_->split_points(text, points);
  }
  virtual int split_options(const std::string& text, std::vector<std::string>& items) {
    return impl_->split_options(text, items);
  }
  // Finishes and deletes the splitter; 0 when there is none.
  virtual int fini();
  virtual int get_error(split_error& out) { return impl_->get_error(out); }

 private:
  part_spliter_i* impl_ = nullptr;
};

}  // namespace textproc
