#pragma once
// The node parsers of the standard paper: one class per kind of paper element. Each reads its
// node of the paper-information tree (paper-kind nodes only, so silence, filler and pause nodes
// are never seen), feeds the paper vocabulary record with sentences, words and pronunciations and
// writes its text section into the binary paper (the base's out_to_text) unless it says otherwise.
// The factory (node_factory.h) makes them by element name; the RBM parsers live in rbm_parsers.h.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/paper/tree_node_parser.h"

// Elements whose text is carried over as it is ("lr_res", "fsm", "videotime" ...).
class tree_node_parser_common : public tree_node_parser_base {
 public:
  int process() override;
  // No directory record: the element travels as its text section.
  int out_to_head(char*, std::int32_t, std::int32_t*) override { return 0; }
};

// Gathers the words of a sentence; a word whose flags have bit 3 (value 8) ends a sentence text.
// Finished texts are trimmed of blanks and appended to *target when not empty.
class sentence_collector {
 public:
  explicit sentence_collector(std::vector<std::string>* target) : target_(target) {}
  void add(const std::string& word, std::int32_t property);
  // Appends what is left of the text; the gathered words stay for the vocabulary.
  void finish();
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string>* target_;
  std::vector<std::string> words_;
  std::string text_;
};

// Shared walks and readings of the parsers that read "sentence" children.
class tree_node_parser_sentences : public tree_node_parser_base {
 public:
  int out_to_head(char*, std::int32_t, std::int32_t*) override { return 0; }

 protected:
  // The paper-kind "sentence" nodes below the node, in order.
  std::vector<DOMElement*> sentence_nodes();
  // The paper-kind children of a sentence, in order.
  std::vector<DOMElement*> word_nodes(DOMElement* sentence);
  // The node's text value under key ("" when it has none).
  static std::string text_of(DOMElement* node, const char* key);
  // The node's 32-bit value under key (0 when it has none).
  static std::int32_t value_of(DOMElement* node, const char* key);
  // Every "sentence" child's words ("content" values) collected into sentences; then each
  // sentence's vocabulary. A vocabulary failure is logged with the parser's message and returned.
  int collect_sentences(const char* failure_message);
  // The vocabulary of one sentence's words, logging the parser's message on failure.
  int sentence_vocabulary(const std::vector<std::string>& words, const char* failure_message);
};

// "content" and "word": the paper's reading text, with word replacements on read_word and
// read_sentence papers.
class tree_node_parser_content : public tree_node_parser_sentences {
 public:
  int process() override;
  std::int32_t read_mode() const { return read_mode_; }

 protected:
  // Pronunciations of the replacement words of w (from word_replace_res) into repword_prons[w];
  // a replacement with an upper-case "E" is used only on read_word papers. 0 (also when the
  // resource does not know w), or a dictionary's format failure.
  int get_repword_vocabulary(const std::string& w);
  // Pronunciations of word from the one dictionary: 0, 2055 "找不到数据" when unknown, 1290
  // "资源数据冲突" for an entry without pronunciations.
  int get_vocabulary_from_dict(const std::string& word, sres::dict_res_i* dict, pron_list* prons);

  std::int32_t read_mode_ = 0;  // 0 ordinary paper, 1 read_word, 2 read_sentence
};

// Lines "number/reading|reading/" into number_replace_map.
class tree_node_parser_number_replace : public tree_node_parser_base {
 public:
  int process() override;
  int out_to_head(char*, std::int32_t, std::int32_t*) override { return 0; }
  int out_to_text(char*, std::int32_t, std::int32_t*) override { return 0; }
};

// Lines "word/pronunciation|pronunciation" into user_vocabulary.
class tree_node_parser_vocabulary : public tree_node_parser_base {
 public:
  int process() override;
  int out_to_head(char*, std::int32_t, std::int32_t*) override { return 0; }
  int out_to_text(char*, std::int32_t, std::int32_t*) override { return 0; }
};

// Free text for the paper's language models: its sentences go to lm_sentences, its words to
// lm_words.
class tree_node_parser_lmtext : public tree_node_parser_sentences {
 public:
  int process() override;
  int out_to_text(char*, std::int32_t, std::int32_t*) override { return 0; }
};

class tree_node_parser_choice : public tree_node_parser_sentences {
 public:
  int process() override;
};

// Keyword phrases of each "part" (one sentence text per part), then the "sentence" children.
class tree_node_parser_topic : public tree_node_parser_sentences {
 public:
  int process() override;
};

// "keywords" and "antikeywords": sentence texts untrimmed, without looking at word flags.
class tree_node_parser_keywords : public tree_node_parser_sentences {
 public:
  int process() override;
};

// "macanswer": the "sent_arr" sentences and the "word_arr" words, unless the LM text already
// covers the answers.
class tree_node_parser_answer : public tree_node_parser_sentences {
 public:
  int process() override;

 protected:
  int process_arrays(const char* failure_message);
};

class tree_node_parser_question : public tree_node_parser_answer {
 public:
  int process() override;
};

// A dialogue script: the sentences without their speaker labels; the text block keeps the whole
// script.
class tree_node_parser_script : public tree_node_parser_sentences {
 public:
  int process() override;
};

// Removes every CR and keeps of each line (cut after LF, which it keeps) only what follows its
// first ":"; a line without ":" stays whole.
std::string strip_speaker_labels(const std::string& text);
