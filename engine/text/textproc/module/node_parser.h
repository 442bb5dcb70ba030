#pragma once
// Element parsers of a paper: the interface every parser implements, the base that writes an
// element's "node" below the paper tree's root and, for the English parsers, one word with all its
// values (the word writer), and the common parser that writes the element's whole text as its
// "content".
#include <string>

#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/text/textproc/word_spliter.h"

class heap_mgr;

namespace textproc {

class parser_base;

class node_parser_i {
 public:
  virtual ~node_parser_i() = default;
  virtual int init() = 0;
  virtual int process() = 0;
  virtual int fini() = 0;
  virtual void set_paper_info(paper_info_mgr_i* tree) = 0;
  virtual void set_parser(parser_base* context) = 0;
  virtual void set_content(const std::string& text) = 0;
  virtual void set_name(const std::string& name) = 0;
  virtual int level() const = 0;
  virtual void set_level(int level) = 0;
};

class node_parser_base : public node_parser_i {
 public:
  explicit node_parser_base(int level = 0) : level_(level) {}
  // Appends the element's "node" below the root with its "node_name": 0, or 259 when the tree
  // refuses it.
  int init() override;
  // 17 before init; else out_to_tree's code.
  int process() override;
  int fini() override {
    inited_ = false;
    return 0;
  }
  void set_paper_info(paper_info_mgr_i* tree) override { tree_ = tree; }
  void set_parser(parser_base* context) override { context_ = context; }
  void set_content(const std::string& text) override { content_ = text; }
  void set_name(const std::string& name) override { name_ = name; }
  int level() const override { return level_; }
  void set_level(int level) override { level_ = level; }
  // Writes the element's text as the node's "content".
  virtual int out_to_tree();
  // Appends one "word" below sentence with its content, indexes, standard form (styma on), key-word
  // mark, number readings, video times and pronunciations (a word to be read aloud that the
  // paper's vocabulary gives none: node_parser_vocabulary::readings_of_unknown). 0; 0x80000000
  // when the tree refuses the word; 1294 without a "styma" dictionary while styma is on; 28682
  // when the paper's video times have no entry for the word at its global index (the word stays
  // in the tree).
  virtual int out_word_to_tree(word_item& word, DOMElement* sentence);

  const std::string& name() const { return name_; }
  const std::string& content() const { return content_; }
  DOMElement* element_node() const { return node_; }
  void set_styma(int on) { styma_ = on; }

 protected:
  // The context's attribute pools (every put on the paper tree takes its values from them).
  heap_mgr* heap() const;
  paper_info_mgr_i* tree_ = nullptr;
  parser_base* context_ = nullptr;
  bool inited_ = false;
  std::string content_;
  int level_ = 0;
  std::string name_;
  DOMElement* node_ = nullptr;  // the element's "node"
  int styma_ = 0;
  // Set by the parsers of text read aloud (content, word lists): the alignment needs a reading of
  // every word they write.
  bool read_aloud_ = false;
};

class node_parser_common : public node_parser_base {
 public:
  using node_parser_base::node_parser_base;
};

}  // namespace textproc
