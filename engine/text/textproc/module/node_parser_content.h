#pragma once
// The content element's parser: the read-aloud text becomes one "part" with a "sentence" per
// sentence and a "word" per word (the word writer), then the linking pass over the paper's words.
#include <string>

#include "engine/text/textproc/module/en_components.h"

namespace textproc {

class node_parser_content : public node_parser_en {
 public:
  node_parser_content() : node_parser_en(0) { read_aloud_ = true; }
  // The styma setting, the checker and splitters of the content settings, then the element node.
  int init() override;
  // 17 before init; the checker's and splitters' codes (with the error record); 0x80000000 when
  // the tree refuses a part or sentence; 28682 when the words and the paper's video times differ.
  int process() override;

 private:
  bool is_styma_on_ = false;
  std::string comma_split_sent_;
};

}  // namespace textproc
