/*
 * Checks the text, cuts it into sentences and words, and writes them below a single part. One
 * running word count spans all sentences; it gives each word its global index and is compared at
 * the end with the paper's video times. Linking follows once every word is in the tree, and the
 * element's whole text is written last.
 */
#include "engine/text/textproc/module/node_parser_content.h"

#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/linking.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"

namespace textproc {

namespace {
using scom::ret_code;
namespace ec = scom::ec;
constexpr const char* k_name = "content";
}  // namespace

int node_parser_content::init() {
  const cfghelper_textproc* config = context_ ? context_->config() : nullptr;
  is_styma_on_ = config && config->content_styma_on;
  // Read in init and passed straight to open, so a later change of the setting has no effect until
  // init runs again.
  comma_split_sent_ = config ? config->is_comma_split_sent : std::string();
  return open(is_styma_on_, -1, comma_split_sent_);
}

int node_parser_content::process() {
  if (!inited_) {
    log_error("node_parser_content::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  paper_error_info* record = this->record();
  if (const int rc = parts_.codec->process(content_)) {
    record_codec_error(record, 0, k_name, parts_.codec->report());
    return rc;
  }
  const tree::paper_tree t(tree_);
  DOMElement* part = t.insert_child(node_, tree::k_part);
  if (!part) {
    log_error("node_parser_content::process insert part node to std paper failed!");
    return ret_code(ec::fail);
  }
  std::vector<std::string> sentences;
  if (const int rc = parts_.sents->process(content_, sentences)) return rc;
  // Not reset between sentences, because the video times are matched by a word's position in the
  // whole text: after a first sentence of 4 words, the second starts at 4.
  int written = 0;
  for (std::size_t s = 0; s < sentences.size(); ++s) {
    const int sno = static_cast<int>(s);
    DOMElement* sentence = t.insert_child(part, tree::k_sentence);
    if (!sentence) {
      log_error("node_parser_content::process insert sent node to std paper failed!");
      return ret_code(ec::fail);
    }
    put_heap_string(heap(), sentences[s].c_str(), sentence, tree::k_content, tree::k_flag_value);
    put_heap_value(heap(), tree::k_index, sentence, static_cast<std::int32_t>(sno), tree::k_flag_value);
    std::vector<word_item> words;
    if (const int rc = split_words(sentences[s], sno, words)) return rc;
    fold_leading_marks(tree_, heap(), node_, words, sentences[s], "node_parser_content::process");
    for (word_item& item : words) {
      item.global_index = written;
      if (const int rc = out_word_to_tree(item, sentence)) {
        // Only this code means a mismatch with the video times and gets the record below. Other
        // failures go back to the caller unchanged.
        if (rc != static_cast<int>(ec::ex_paper_content.code)) return rc;
        if (record) {
          record->set(3, 7, sno, item.index);
          record->node_name = "videotime";
          record->error_text = item.text;
        }
        log_error("node_parser_content::process the word: \"%s \"in [content] is not in [videotime]!", item.text.c_str());
        return ret_code(ec::ex_paper_content);
      }
      ++written;
    }
  }
  // The conditional yields a temporary vector, which the reference keeps alive until the function
  // ends.
  const auto& times = context_ ? context_->video_time_list : std::vector<video_time>();
  // A paper without video times skips the check. With 5 times and 4 words written, times[4].word
  // is reported, the first entry that no word matched.
  if (!times.empty() && times.size() != static_cast<std::size_t>(written)) {
    if (record) {
      record->set(3, 7, static_cast<int>(sentences.size()), 0);
      record->node_name = "videotime";
      record->error_text =
          static_cast<std::size_t>(written) < times.size() ? times[static_cast<std::size_t>(written)].word : std::string();
    }
    log_error("node_parser_content::process the number of the word in [content] is not equal in [videotime]!");
    return ret_code(ec::ex_paper_content);
  }
  // Needs all words in place, as a word may be joined with the first word of the next sentence. A
  // count mismatch returns before this, leaving the words unlinked.
  build_linking(tree_, context_);
  return out_to_tree();
}

}  // namespace textproc
