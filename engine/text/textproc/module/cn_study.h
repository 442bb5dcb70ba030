#pragma once
// Chinese study papers: pairs of lines, hanzi words separated by "|" and then their pinyin
// syllables (each with its tone digit) separated by "|". The parser strips the paper header, reads
// the line pairs, checks the paper's size for its type and pairs every character with one
// syllable, with the erhua suffix written either as its own character 儿 with "r" after the tone
// ('hua1r') or as "r" before the tone ('huar1').
#include <string>
#include <vector>

namespace textproc {

struct study_sentence {
  std::string text;  // the line's characters without "|"
  int word_count = 0;
  int first_word = 0;      // index in the words of the paper
  int first_syllable = 0;  // index in the syllables of the paper
};

// True when text is a study paper: it holds "<customizer: interphonic>" or "#!paper!#", or its
// letters L, hanzi H and digits D give L >= H and 0.7 H <= D <= 1.3 H.
bool is_study_paper(const std::string& text);

class cn_content_parser {
 public:
  explicit cn_content_parser(const std::string& text);
  virtual ~cn_content_parser() = default;
  // Strips the header and reads the line pairs: 0, or 28682 when nothing is left.
  virtual int text_analysis() = 0;
  // Pairs characters and syllables: 0 or 28682.
  virtual int split_words() = 0;
  // One line's worth from the hanzi or pinyin position, appended to out.
  virtual void read_hanzi_line(std::string& out) = 0;
  virtual void read_pinyin_line(std::string& out) = 0;
  // The paper's size for its parser type: 0 or 28682.
  virtual int check_paper(int parser_type) = 0;

  std::vector<study_sentence> sentences() const { return study_sentences_; }
  std::vector<std::string> words() const { return study_words_; }
  std::vector<std::string> syllables() const { return study_syllables_; }
  // One flag per syllable: 1 for a syllable of an erhua token and for "er0".
  std::vector<int> erhua_flags() const { return erhua_flags_; }
  const std::vector<std::string>& hanzi_lines() const { return hanzi_lines_; }
  const std::vector<std::string>& pinyin_lines() const { return pinyin_lines_; }
  int hanzi_count() const { return hanzi_count_; }

 protected:
  int text_size_ = 0;
  int hanzi_count_ = 0;
  std::string text_;
  std::vector<std::string> hanzi_lines_, pinyin_lines_;
  std::size_t hanzi_pos_ = 0, pinyin_pos_ = 0;
  std::vector<study_sentence> study_sentences_;
  std::vector<std::string> study_words_;
  std::vector<std::string> study_syllables_;
  std::vector<int> erhua_flags_;
};

class compat_parser_cn_study : public cn_content_parser {
 public:
  using cn_content_parser::cn_content_parser;
  int text_analysis() override;
  int split_words() override;
  void read_hanzi_line(std::string& out) override;
  void read_pinyin_line(std::string& out) override;
  int check_paper(int parser_type) override;
};

}  // namespace textproc
