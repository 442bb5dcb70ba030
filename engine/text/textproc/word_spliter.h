#pragma once
// The word splitter of English paper text: cuts one lower-case sentence into the words of the
// paper tree, reads the reading marks between words ("|", "(p0)", "(c0)", "(s0)", "(t0)", "(t1)",
// "(t2)", "(hf)", "(lm)") and those that commas and colons imply, cleans every word of surrounding
// punctuation, and enforces the limits later modules rely on (sentences below 1023 bytes, at most
// 100 words, words of at most 31 bytes). Failures are 28682 with a short error description.
#include <string>
#include <vector>

namespace textproc {

// Property bits of a word.
enum word_property : int {
  wp_pause = 0x002,        // "|" or "(p0)"
  wp_hf = 0x004,           // "(hf)", or a comma after the word
  wp_lm = 0x008,           // "(lm)", a comma or colon after the word; marks a sentence end too
  wp_c0 = 0x010,
  wp_s0 = 0x020,
  wp_t1 = 0x040,
  wp_t2 = 0x080,
  wp_t0 = 0x100,
  wp_has_digit = 0x200,
};

struct word_item {
  std::string text;
  int property = 0;
  int index = 0;         // position in the sentence
  int global_index = 0;  // set by the parsers
};

struct split_error {
  int kind = 0;  // 1 mark not supported, 2 word too long, 3 too many words, 4 sentence too long
  int index = 0;
  std::string text;
};

class word_spliter_i {
 public:
  virtual ~word_spliter_i() = default;                                                   // 0
  virtual int init() = 0;                                                                // 1
  virtual int process(const std::string& sentence, std::vector<word_item>& words) = 0;  // 2
  virtual int fini() = 0;                                                                // 3
  virtual int set_param(const char* key, const char* value) = 0;                         // 4
  virtual int get_error(split_error& out) = 0;                                           // 5
};

class word_spliter_base : public word_spliter_i {
 public:
  int init() override { return 0; }
  int process(const std::string&, std::vector<word_item>&) override { return 0; }
  int fini() override { return 0; }
  int set_param(const char*, const char*) override { return 0; }
  // Copies the last failure's kind, index and text.
  int get_error(split_error& out) override;

 protected:
  int error_kind_ = 0;
  int error_index_ = 0;
  std::string error_text_;
};

class word_spliter_en_common final : public word_spliter_base {
 public:
  // Appends the words of sentence; 0 or 28682 (the words appended before the failure stay).
  int process(const std::string& sentence, std::vector<word_item>& words) override;
  // "check_sent_length" (integer with automatic base, non-zero: on); other keys are ignored.
  int set_param(const char* key, const char* value) override;
  // Cuts a sentence into tokens; always 0.
  virtual int do_split(const std::string& sentence, std::vector<std::string>& tokens);

 private:
  int fail(int kind, int index, const std::string& text);
  bool check_sent_length_ = true;
};

// The splitter the parsers hold: creates and owns one word_spliter_en_common.
class word_spliter_strategy {
 public:
  word_spliter_strategy();
  virtual ~word_spliter_strategy();
  word_spliter_strategy(const word_spliter_strategy&) = delete;
  word_spliter_strategy& operator=(const word_spliter_strategy&) = delete;

  virtual int init();
  virtual int set_param(const char* key, const char* value);
  virtual int process(const std::string& sentence, std::vector<word_item>& words);
  virtual int get_error(split_error& out);
  // Finishes and deletes the splitter; 0 when there is none.
  virtual int fini();

 private:
  word_spliter_i* impl_;
};

// Trims the punctuation around a word in place (an abbreviation keeps its final full stop, a
// plural possessive its apostrophe); a word without a letter or digit becomes empty.
void clean_word(std::string& word);
// True when the word holds an ASCII digit.
bool has_digit(const std::string& word);

}  // namespace textproc
