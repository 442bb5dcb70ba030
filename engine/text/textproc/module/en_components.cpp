/*
 * Builds and releases the checker and splitters behind the English element parsers, and turns
 * their failures into the paper's error record. node_parser_en ties these together: open makes the
 * components and then the element node, split_words runs the word splitter and records a failure,
 * and fini releases the components. The two leading-mark helpers work on the word list that a
 * split returns.
 */
#include "engine/text/textproc/module/en_components.h"

#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/tree_values.h"

namespace textproc {

// Starts with close, so a second open replaces the earlier set. After a failed step the components
// made so far stay in place until close, which the destructor also calls.
int en_components::open(const cfghelper_textproc* config, int part_type, const std::string& comma_split_sent) {
  close();
  codec = new codec_checker_strategy();
  const std::string widechar = config ? config->max_widechar_percent : "0";
  const std::string unknown = config ? config->max_unknown_percent : "0";
  if (const int rc = codec->set_param("max_widechar_percent", widechar.c_str())) return rc;
  if (const int rc = codec->set_param("max_unknown_percent", unknown.c_str())) return rc;
  if (const int rc = codec->init()) return rc;
  if (part_type >= 0) {
    parts = new part_spliter_strategy(part_type);
    if (const int rc = parts->init()) return rc;
  }
  sents = new sent_spliter_strategy();
  if (const int rc = sents->set_param("comma_split_sent", comma_split_sent.c_str())) return rc;
  if (const int rc = sents->init()) return rc;
  words = new word_spliter_strategy();
  return words->init();
}

// Each pointer is cleared after its delete, so close can run again, as it does when the destructor
// follows fini.
void en_components::close() {
  if (codec) codec->fini();
  delete codec;
  codec = nullptr;
  delete parts;  // its destructor finishes it
  parts = nullptr;
  delete sents;
  sents = nullptr;
  delete words;
  words = nullptr;
}

void record_codec_error(paper_error_info* record, int index, const std::string& node_name, const std::string& report) {
  if (!record) return;
  record->set(4, 0, index, 0);
  record->node_name = node_name;
  // The size test is needed because size() - 2 would wrap round for a shorter report.
  record->error_text = report.size() >= 2 ? report.substr(0, report.size() - 2) : std::string();
}

void record_part_error(paper_error_info* record, const split_error& error, const std::string& node_name) {
  if (!record) return;
  record->set(3, 4, error.index, 0);
  record->node_name = node_name;
  record->error_text = error.text;
}

// Kinds 1 and 2 point at one item, with its index and text; kinds 3 and 4 concern the sentence, so
// the index is 0 and the whole sentence is the text. Other kinds leave the record untouched, node
// name included.
void record_word_error(paper_error_info* record, const split_error& error, int sentence_no,
                       const std::string& sentence, const std::string& node_name) {
  if (!record) return;
  switch (error.kind) {
    case 1:
      record->set(3, 2, sentence_no, error.index);
      record->error_text = error.text;
      break;
    case 2:
      record->set(2, 4, sentence_no, error.index);
      record->error_text = error.text;
      break;
    case 3:
      record->set(2, 3, sentence_no, 0);
      record->error_text = sentence;
      break;
    case 4:
      record->set(2, 2, sentence_no, 0);
      record->error_text = sentence;
      break;
    default:
      return;
  }
  record->node_name = node_name;
}

void fold_leading_marks(paper_info_mgr_i* mgr, heap_mgr* heap, DOMElement* element, std::vector<word_item>& words,
                        const std::string& sentence, const char* label) {
  if (words.empty() || !words.front().text.empty()) return;
  const tree::paper_tree t(mgr);
  // This must still be a word of an earlier sentence, so the fold has to run before the current
  // sentence's words are added below element. The OR keeps the property bits the word already has.
  if (DOMElement* last = t.last_descendant(element, tree::k_word)) {
    put_heap_value(heap, tree::k_property, last, static_cast<std::int32_t>(get_property(last) | words.front().property),
                   tree::k_flag_value);
  } else {
    log_error("%s no word exist before this sent: \"%s\"!", label, sentence.c_str());
  }
  words.erase(words.begin());
}

// Unlike fold_leading_marks, this discards the property of the marks without a log line.
void drop_leading_marks(std::vector<word_item>& words) {
  if (!words.empty() && words.front().text.empty()) words.erase(words.begin());
}

int node_parser_en::fini() {
  parts_.close();
  inited_ = false;
  return 0;
}

int node_parser_en::open(bool styma, int part_type, const std::string& comma_split_sent) {
  set_styma(styma ? 1 : 0);
  // A failed component returns before the base init, so the element node is set up only once the
  // components are complete.
  if (const int rc = parts_.open(context_ ? context_->config() : nullptr, part_type, comma_split_sent)) return rc;
  return node_parser_base::init();
}

int node_parser_en::split_words(const std::string& sentence, int sentence_no, std::vector<word_item>& words) {
  const int rc = parts_.words->process(sentence, words);
  // The details of the failure are held by the splitter. Without a context the record is null,
  // which record_word_error ignores.
  if (rc != 0) {
    split_error e;
    parts_.words->get_error(e);
    record_word_error(record(), e, sentence_no, sentence, name_);
  }
  return rc;
}

paper_error_info* node_parser_en::record() const { return context_ ? context_->error_info() : nullptr; }

}  // namespace textproc
