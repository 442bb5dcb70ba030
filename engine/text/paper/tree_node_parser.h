#pragma once
// The node parsers of the control module's paper parser. Every parser is bound to one element of
// the standard paper (its tree, node, element name and text) and to the paper vocabulary record
// that all parsers of the paper share; it parses the element once (process) and writes its parts
// of the binary paper: a directory record, a data block and a text section. The base gives every
// word of a sentence its pronunciations: from the paper's own vocabulary, the customer and
// embedded dictionaries, number readings (given in the paper or forecast through the text front
// end) or letter-to-sound.
//
// Positions and capacities count bytes from the start of the binary paper; every block must end
// strictly before the capacity (36 "缓冲区大小不够" otherwise, nothing written).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/text/paper/isu_paper_base.h"

class paper_info_mgr_i;

class tree_node_parser_i {
 public:
  virtual ~tree_node_parser_i() = default;                                                  // 0
  virtual int out_to_head(char* buffer, std::int32_t capacity, std::int32_t* position) = 0;  // 1
  virtual int out_to_bin(char* buffer, std::int32_t capacity, std::int32_t* position) = 0;   // 2
  virtual int out_to_text(char* buffer, std::int32_t capacity, std::int32_t* position) = 0;  // 3
  virtual int process() = 0;                                                                 // 4
  virtual void set_tree(paper_info_mgr_i* tree) = 0;                                         // 5
  virtual void set_paper(isu_paper_base* paper) = 0;                                         // 6
  virtual void set_node(DOMElement* node) = 0;                                               // 7
  virtual void set_name(const char* name) = 0;                                               // 8
  virtual std::int32_t get_priority() = 0;                                                   // 9
  virtual void set_priority(std::int32_t priority) = 0;                                      // 10
  // A caller's record in which a parser may describe its failure (not owned).
  virtual void set_error_info(void* record) = 0;                                             // 11
};

class tree_node_parser_base : public tree_node_parser_i {
 public:
  static constexpr std::size_t k_max_number_prons = 19;
  static constexpr std::size_t k_max_number_pron_bytes = 2048;
  static constexpr std::size_t k_max_lts_word = 31;

  // The 72-byte directory record with the element name: 0, or 36.
  int out_to_head(char* buffer, std::int32_t capacity, std::int32_t* position) override;
  // Nothing; 0.
  int out_to_bin(char* buffer, std::int32_t capacity, std::int32_t* position) override;
  // "[" name "]" CR LF text CR LF: 0, or 36.
  int out_to_text(char* buffer, std::int32_t capacity, std::int32_t* position) override;
  // Reads the node's "content" text: 0, or 2055 "找不到数据" when it has none.
  int process() override;
  void set_tree(paper_info_mgr_i* tree) override { tree_ = tree; }
  void set_paper(isu_paper_base* paper) override { paper_ = paper; }
  void set_node(DOMElement* node) override { node_ = node; }
  void set_name(const char* name) override { name_ = name ? name : ""; }
  std::int32_t get_priority() override { return priority_; }
  void set_priority(std::int32_t priority) override { priority_ = priority; }
  void set_error_info(void* record) override { error_info_ = record; }

  // Gives every word of one sentence its pronunciations in the record (word_prons, new_words,
  // used_number_replace). 28694 "存在未登录词" for a number without readings or a word without
  // any pronunciation source; the first failure of a lookup otherwise.
  virtual int get_sent_words_vocabulary(const std::vector<std::string>& words, isu_paper_base* paper);  // 12
  // Segments text through the record's front end and collects, for every source word the front
  // end rewrote, the phrases aligned with it.
  virtual int forecast_num_replace(const std::string& text, pron_map* out);                             // 13

  const std::string& name() const { return name_; }
  const std::string& text() const { return text_; }
  void set_text(const std::string& text) { text_ = text; }

 protected:
  // Pronunciations of w: from the number map for a word with a digit, else from the user
  // vocabulary, the dictionaries or, failing those, letter-to-sound.
  int get_vocabulary(const std::string& w, const pron_map& user_vocabulary, const pron_map& number_map,
                     pron_list* dict_prons, pron_list* lts_prons);
  // Every combination of the dictionary pronunciations of each reading's tokens, at most 19 and
  // 2048 bytes in all.
  int get_num_replace_vocabulary(const std::string& number, const pron_list& readings, const pron_map& user_vocabulary,
                                 const pron_map& number_map, pron_list* prons);
  // Appends prefix + " " + one pronunciation of each token from index on; stops once out holds 19.
  static void combine_prons(const std::vector<pron_list>& tokens, std::size_t index, const std::string& prefix,
                            pron_list* out);
  int get_vocabulary_from_res(const std::string& w, pron_list* prons);
  int get_vocabulary_from_lts(const std::string& w, pron_list* prons);

  paper_info_mgr_i* tree_ = nullptr;
  isu_paper_base* paper_ = nullptr;
  std::string text_;
  std::int32_t priority_ = 0;
  std::string name_;
  DOMElement* node_ = nullptr;
  void* error_info_ = nullptr;

 private:
  // Numbers whose readings are being resolved: a reading that leads back to one of them fails.
  std::set<std::string> resolving_;
};
