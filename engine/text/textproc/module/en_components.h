#pragma once
// The pieces the English element parsers share: their codec checker, part splitter, sentence and
// word splitters (made, configured and inited in that order, finished and deleted together), the
// error records of a failed check or split, and the fold of a sentence's leading marks into the
// word before it.
#include <string>
#include <vector>

#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/text/textproc/codec_checker.h"
#include "engine/text/textproc/module/node_parser.h"
#include "engine/text/textproc/part_spliter.h"
#include "engine/text/textproc/sent_spliter.h"
#include "engine/text/textproc/word_spliter.h"

class heap_mgr;

namespace textproc {

class cfghelper_textproc;
struct paper_error_info;

struct en_components {
  en_components() = default;
  ~en_components() { close(); }
  en_components(const en_components&) = delete;
  en_components& operator=(const en_components&) = delete;

  // The codec checker with the limits of section "node", the part splitter of part_type (none
  // when negative), the sentence splitter with "comma_split_sent" and the word splitter; the
  // first failing step's code.
  int open(const cfghelper_textproc* config, int part_type, const std::string& comma_split_sent);
  // Finishes and deletes each one made.
  void close();

  codec_checker_strategy* codec = nullptr;
  part_spliter_strategy* parts = nullptr;
  sent_spliter_strategy* sents = nullptr;
  word_spliter_strategy* words = nullptr;
};

// A failed codec check: {4, 0, index, 0}, the element name and the checker's report without its
// last two characters.
void record_codec_error(paper_error_info* record, int index, const std::string& node_name, const std::string& report);
// A failed part split: {3, 4, line, 0}, the element name and the failing line.
void record_part_error(paper_error_info* record, const split_error& error, const std::string& node_name);
// A failed word split of sentence (number sentence_no): the record its kind calls for.
void record_word_error(paper_error_info* record, const split_error& error, int sentence_no,
                       const std::string& sentence, const std::string& node_name);

// When words begins with an empty item (marks opening the sentence), ORs its property into the
// last word below element and removes it; with no such word the marks are dropped and logged
// ("<label> no word exist before this sent: ...").
void fold_leading_marks(paper_info_mgr_i* tree, heap_mgr* heap, DOMElement* element, std::vector<word_item>& words,
                        const std::string& sentence, const char* label);
// Removes an empty first item.
void drop_leading_marks(std::vector<word_item>& words);

// The base of the English element parsers: their components, made by open and finished by fini.
class node_parser_en : public node_parser_base {
 public:
  using node_parser_base::node_parser_base;
  // Finishes and deletes the components; clears the initialised flag.
  int fini() override;

 protected:
  // The styma flag, the components (part splitter of part_type, none when negative), then the
  // element node.
  int open(bool styma, int part_type, const std::string& comma_split_sent);
  // Word split of sentence (number sentence_no of the element): its code, with the error record
  // its failure calls for.
  int split_words(const std::string& sentence, int sentence_no, std::vector<word_item>& words);
  paper_error_info* record() const;

  en_components parts_;
};

}  // namespace textproc
