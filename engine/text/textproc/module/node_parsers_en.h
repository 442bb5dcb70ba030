#pragma once
// The English element parsers besides content: "choice" (one "part" per option line, its words in
// one "sentence"), "topic" (one "part" per point with its key words, a "sentence" per sentence of
// each answer variant), "keywords" and "antikeywords" (one "part" per "|"-separated phrase, its
// words into the key-word sets), "macanswer" and "question" (the words and sentences as lists on
// the element node, no children).
#include <string>
#include <vector>

#include "engine/text/textproc/module/en_components.h"

namespace textproc {

class node_parser_choice : public node_parser_en {
 public:
  node_parser_choice() : node_parser_en(0) {}
  int init() override;
  int process() override;

 private:
  bool is_styma_on_ = false;
};

class node_parser_topic : public node_parser_en {
 public:
  node_parser_topic() : node_parser_en(0) {}
  int init() override;
  int process() override;

 private:
  bool is_styma_on_ = false;
};

class node_parser_keywords : public node_parser_en {
 public:
  explicit node_parser_keywords(int level = 1) : node_parser_en(level) {}
  int init() override;
  int process() override;
};

// "macanswer" (level 1) and, through node_parser_question, "question" (level 0).
class node_parser_answer : public node_parser_keywords {
 public:
  explicit node_parser_answer(int level = 1) : node_parser_keywords(level) {}
  int process() override;
  int fini() override;
  // "content" (flag 1), "word_arr" and "sent_arr" on the element node.
  int out_to_tree() override;

 protected:
  virtual const char* label() const { return "node_parser_answer"; }

 private:
  std::vector<std::string> words_, sentences_;
};

class node_parser_question : public node_parser_answer {
 public:
  node_parser_question() : node_parser_answer(0) {}

 protected:
  const char* label() const override { return "node_parser_question"; }
};

}  // namespace textproc
