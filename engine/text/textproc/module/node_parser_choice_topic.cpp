// The choice and topic element parsers.
#include <cstdint>

#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/node_parsers_en.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/tree_values.h"

namespace textproc {

namespace {
using scom::ret_code;
namespace ec = scom::ec;

// Changes the letters A to Z in place, so "TV" becomes "tv", and leaves other bytes as they are.
void lower_ascii(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
}  // namespace

// ---- choice -------------------------------------------------------------------------------------

int node_parser_choice::init() {
  const cfghelper_textproc* config = context_ ? context_->config() : nullptr;
  // Without a configuration the standard form is off.
  is_styma_on_ = config && config->choice_styma_on;
  return open(is_styma_on_, 1, "1");
}

int node_parser_choice::process() {
  if (!inited_) {
    log_error("node_parser_choice::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  paper_error_info* record = this->record();
  std::vector<std::string> options;
  if (const int rc = parts_.parts->split_options(content_, options)) {
    split_error e;
    // The splitter keeps the details of its last failure, and they are fetched here before
    // returning.
    parts_.parts->get_error(e);
    record_part_error(record, e, name_);
    return rc;
  }
  // Every option is checked before the first part is inserted, so an option refused here leaves no
  // half-written choice in the tree. The error record carries the option's position, counted from
  // 0.
  for (std::size_t o = 0; o < options.size(); ++o) {
    if (const int rc = parts_.codec->process(options[o])) {
      record_codec_error(record, static_cast<int>(o), name_, parts_.codec->report());
      return rc;
    }
  }
  const tree::paper_tree t(tree_);
  // Runs on across the options: with options of 2 and 3 words, the second option's words get
  // global indexes 2 to 4.
  int written = 0;
  for (std::size_t o = 0; o < options.size(); ++o) {
    const int ono = static_cast<int>(o);
    DOMElement* part = t.insert_child(node_, tree::k_part);
    if (!part) {
      log_error("node_parser_choice::process insert choice node to std paper failed!");
      return ret_code(ec::fail);
    }
    put_heap_string(heap(), options[o].c_str(), part, tree::k_content, tree::k_flag_value);
    put_heap_value(heap(), tree::k_index, part, static_cast<std::uint32_t>(o), tree::k_flag_value);
    std::vector<std::string> sentences;
    if (const int rc = parts_.sents->process(options[o], sentences)) return rc;
    std::string joined;
    for (std::size_t s = 0; s < sentences.size(); ++s) joined += (s ? " " : "") + sentences[s];
    DOMElement* sentence = t.insert_child(part, tree::k_sentence);
    put_heap_string(heap(), joined.c_str(), sentence, tree::k_content, tree::k_flag_value);
    // The sentence index starts at 1 while the part index starts at 0, so the option at position 0
    // has part index 0 and sentence index 1.
    put_heap_value(heap(), tree::k_index, sentence, static_cast<std::int32_t>(ono + 1), tree::k_flag_value);
    std::vector<word_item> words;
    if (const int rc = split_words(joined, ono, words)) return rc;
    for (word_item& item : words) {
      item.global_index = written++;
      if (const int rc = out_word_to_tree(item, sentence)) {
        log_error("node_parser_choice::process out_word_to_tree failed");
        return rc;
      }
    }
  }
  // The element's whole text goes onto its node last, once the options are written.
  return out_to_tree();
}

// ---- topic --------------------------------------------------------------------------------------

int node_parser_topic::init() {
  const cfghelper_textproc* config = context_ ? context_->config() : nullptr;
  is_styma_on_ = config && config->topic_styma_on;
  return open(is_styma_on_, 2, "1");
}

int node_parser_topic::process() {
  if (!inited_) {
    log_error("node_parser_topic::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  paper_error_info* record = this->record();
  std::vector<topic_point> points;
  if (const int rc = parts_.parts->split_points(content_, points)) {
    split_error e;
    parts_.parts->get_error(e);
    record_part_error(record, e, name_);
    return rc;
  }
  // Sentences split so far in the element (key words included) number the word-split errors.
  int sent_no = 0;
  // Numbers the texts checked, for the error record: a point's own text, then its answers. A first
  // point with two answers uses 0, 1 and 2, and the next point starts at 3. Key-word phrases do
  // not advance it.
  int checked = 0;
  for (topic_point& p : points) {
    if (const int rc = parts_.codec->process(p.text)) {
      record_codec_error(record, checked, name_, parts_.codec->report());
      return rc;
    }
    ++checked;
    seri::str_arr keywords;
    // Each phrase is taken as a copy, so lower-casing it leaves the original list alone while the
    // loop still reads from it.
    for (std::string phrase : p.keywords.items) {
      if (const int rc = parts_.codec->process(phrase)) return rc;
      lower_ascii(phrase);
      std::vector<std::string> sentences;
      if (const int rc = parts_.sents->process(phrase, sentences)) return rc;
      for (const std::string& s : sentences) {
        std::vector<word_item> words;
        if (const int rc = split_words(s, sent_no, words)) return rc;
        ++sent_no;
        drop_leading_marks(words);
        // A phrase is stored word by word, so one that splits into two words becomes two entries
        // of the list.
        for (const word_item& w : words) keywords.items.push_back(w.text);
      }
    }
    // From here the point holds single lower-case words in place of its phrases, and this is the
    // list written to the part below.
    p.keywords = keywords;
    for (std::string& answer : p.answers) {
      if (const int rc = parts_.codec->process(answer)) {
        record_codec_error(record, checked, name_, parts_.codec->report());
        return rc;
      }
      ++checked;
    }
  }
  // Writing starts only after the texts, key words and answers of all points have passed their
  // checks, so a refusal above leaves no part behind.
  const tree::paper_tree t(tree_);
  for (std::size_t pi = 0; pi < points.size(); ++pi) {
    topic_point& p = points[pi];
    DOMElement* part = t.insert_child(node_, tree::k_part);
    put_heap_value(heap(), tree::k_index, part, static_cast<std::uint32_t>(pi), tree::k_flag_value);
    put_heap_str_arr(part, tree::k_keywords, p.keywords, heap(), tree::k_flag_list);
    for (std::size_t a = 0; a < p.answers.size(); ++a) {
      std::vector<std::string> sentences;
      if (const int rc = parts_.sents->process(p.answers[a], sentences)) return rc;
      // Starts again for each answer, unlike the choice parser's count: answers of 3 and 2 words
      // are numbered 0 to 2 and 0 to 1.
      int written = 0;
      for (std::size_t s = 0; s < sentences.size(); ++s) {
        DOMElement* sentence = t.insert_child(part, tree::k_sentence);
        put_heap_string(heap(), sentences[s].c_str(), sentence, tree::k_content, tree::k_flag_value);
        put_heap_value(heap(), tree::k_index, sentence, static_cast<std::int32_t>(s), tree::k_flag_value);
        // Sentences of all answers lie side by side below one part and their index restarts with
        // each answer, so this value is what tells the answers apart.
        put_heap_value(heap(), tree::k_ans_index, sentence, static_cast<std::uint32_t>(a), tree::k_flag_value);
        std::vector<word_item> words;
        if (const int rc = split_words(sentences[s], sent_no, words)) return rc;
        ++sent_no;
        // Done before the numbering below, so the indexes count the words as this call leaves
        // them.
        fold_leading_marks(tree_, heap(), node_, words, sentences[s], "node_parser_topic::process");
        for (word_item& item : words) {
          item.global_index = written;
          if (const int rc = out_word_to_tree(item, sentence)) {
            log_error("node_parser_topic::process out_word_to_tree failed");
            return rc;
          }
          ++written;
        }
      }
    }
  }
  return out_to_tree();
}

}  // namespace textproc
