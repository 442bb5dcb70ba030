// The key-word ("keywords", "antikeywords"), reference-answer ("macanswer") and question parsers.
#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/node_parsers_en.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/tree_values.h"

namespace textproc {

namespace {
using scom::ret_code;
namespace ec = scom::ec;
}  // namespace

// The first argument is the switch that node_parser_word::init takes from word_styma_on; here it
// stays off whatever the configuration says.
int node_parser_keywords::init() { return open(false, -1, "1"); }

// Builds a part per phrase, a sentence node per sentence of the phrase and a word node per word,
// and collects the words in the context on the way. An error return leaves the nodes and set
// entries made so far in place.
int node_parser_keywords::process() {
  if (!inited_) {
    log_error("node_parser_keywords::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  paper_error_info* record = this->record();
  if (const int rc = parts_.codec->process(content_)) {
    record_codec_error(record, 0, name_, parts_.codec->report());
    return rc;
  }
  // Lower-casing comes before the split, so the phrase, sentence and word texts below all derive
  // from the lower-case form.
  for (char& c : content_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<std::string> phrases;
  scom::split_str("|", content_.c_str(), &phrases, true, true);
  const tree::paper_tree t(tree_);
  const bool keywords = name_ == "keywords";
  // Counts sentences across all phrases and does not restart at a new part: for two phrases of one
  // sentence each, split_words gets 0 and then 1.
  int sent_no = 0;
  for (std::string& phrase : phrases) {
    DOMElement* part = t.insert_child(node_, tree::k_part);
    if (!part) {
      log_error("node_parser_keywords::process insert part node to std paper failed!");
      return ret_code(ec::fail);
    }
    put_heap_string(heap(), phrase.c_str(), part, tree::k_content, tree::k_flag_value);
    std::vector<std::string> sentences;
    if (const int rc = parts_.sents->process(phrase, sentences)) return rc;
    for (const std::string& s : sentences) {
      DOMElement* sentence = t.insert_child(part, tree::k_sentence);
      if (!sentence) {
        log_error("node_parser_keywords::process insert sent node to std paper failed!");
        return ret_code(ec::fail);
      }
      put_heap_string(heap(), s.c_str(), sentence, tree::k_content, tree::k_flag_value);
      std::vector<word_item> words;
      if (const int rc = split_words(s, sent_no, words)) return rc;
      ++sent_no;
      // Must run before the loop, so that what it removes reaches neither the tree nor the sets.
      drop_leading_marks(words);
      for (const word_item& item : words) {
        DOMElement* word = t.insert_child(sentence, tree::k_word);
        put_heap_string(heap(), item.text.c_str(), word, tree::k_content, tree::k_flag_value);
        // Any element name other than "keywords" fills antikeyword_set. Words go in one at a time,
        // so the set does not tell which phrase a word came from. Without a context only the tree
        // is filled.
        if (context_) (keywords ? context_->keyword_set : context_->antikeyword_set).insert(item.text);
      }
    }
  }
  return out_to_tree();
}

// process appends to both lists without clearing them, so they must be emptied here or a later run
// would add to the old answer.
int node_parser_answer::fini() {
  words_.clear();
  sentences_.clear();
  return node_parser_keywords::fini();
}

// Unlike the key-word parser, this one neither splits at '|' nor lower-cases. It gathers
// everything in words_ and sentences_ first and leaves the writing to out_to_tree, so a failed
// split writes no list.
int node_parser_answer::process() {
  if (!inited_) {
    log_error("%s::process do init before process!", label());
    return ret_code(ec::not_initialised);
  }
  paper_error_info* record = this->record();
  if (const int rc = parts_.codec->process(content_)) {
    record_codec_error(record, 0, name_, parts_.codec->report());
    return rc;
  }
  std::vector<std::string> sentences;
  if (const int rc = parts_.sents->process(content_, sentences)) return rc;
  for (std::size_t s = 0; s < sentences.size(); ++s) {
    std::vector<word_item> words;
    if (const int rc = split_words(sentences[s], static_cast<int>(s), words)) return rc;
    drop_leading_marks(words);
    for (const word_item& item : words) words_.push_back(item.text);
    sentences_.push_back(sentences[s]);
  }
  return out_to_tree();
}

// Stores the answer as values on the element's own node, with no part, sentence or word nodes
// below it. The word list is flat: sentences of three and two words give five words and two
// sentences, without a mark where the second one starts.
int node_parser_answer::out_to_tree() {
  put_heap_string(heap(), content_.c_str(), node_, tree::k_content, tree::k_flag_plain_content);
  seri::str_arr words, sentences;
  words.items = words_;
  sentences.items = sentences_;
  put_heap_str_arr(node_, tree::k_word_arr, words, heap(), tree::k_flag_list);
  put_heap_str_arr(node_, tree::k_sent_arr, sentences, heap(), tree::k_flag_list);
  return ret_code(ec::ok);
}

}  // namespace textproc
