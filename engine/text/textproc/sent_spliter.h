#pragma once
// The sentence splitter of English paper text: lowers the text, protects abbreviations and
// numbers with decimal points (and digit-group commas) from being taken as sentence ends, cuts at
// the end marks, strips each sentence's end mark (not the ")" of a reading mark such as "(c0)"
// that ends the text: the word splitter reads the mark whole) and folds pieces without a letter
// or digit into their neighbours. It edits the caller's text in place so the element's content matches what was
// split (line feeds become blanks, a blank goes after an abbreviation glued to the next word,
// runs of bare full stops go).
#include <string>
#include <utility>
#include <vector>

namespace textproc {

class sent_spliter_i {
 public:
  virtual ~sent_spliter_i() = default;                                              // 0
  virtual int init() = 0;                                                           // 1
  virtual int process(std::string& text, std::vector<std::string>& sentences) = 0;  // 2
  virtual int fini() = 0;                                                           // 3
  virtual int set_param(const char* key, const char* value) = 0;                    // 4
};

class sent_spliter_base {
 public:
  // Inclusive byte ranges of the working text that no cut may fall into.
  using range_list = std::vector<std::pair<int, int>>;
  // True when position is a range's begin, or lies after a begin and not after its end.
  static bool among_range(const range_list& ranges, int position);

 protected:
  ~sent_spliter_base() = default;
};

class sent_spliter_en_common final : public sent_spliter_base, public sent_spliter_i {
 public:
  int init() override { return 0; }
  // Appends the sentences of text (lower case) in order; always 0.
  int process(std::string& text, std::vector<std::string>& sentences) override;
  int fini() override { return 0; }
  // "comma_split_sent" (integer with automatic base, non-zero: commas end sentences too); any
  // other key: 6.
  int set_param(const char* key, const char* value) override;

  bool comma_split_sent() const { return comma_split_sent_; }

 private:
  bool comma_split_sent_ = true;
};

// The splitter the parsers hold: creates and owns one sent_spliter_en_common.
class sent_spliter_strategy {
 public:
  sent_spliter_strategy();
  virtual ~sent_spliter_strategy();
  sent_spliter_strategy(const sent_spliter_strategy&) = delete;
  sent_spliter_strategy& operator=(const sent_spliter_strategy&) = delete;

  virtual int init();
  virtual int process(std::string& text, std::vector<std::string>& sentences);
  // Finishes and deletes the splitter; 0 when there is none.
  virtual int fini();
  virtual int set_param(const char* key, const char* value);

 private:
  sent_spliter_i* impl_;
};

}  // namespace textproc
