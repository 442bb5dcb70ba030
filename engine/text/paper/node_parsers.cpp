// The node parsers of the standard paper's elements.
#include "engine/text/paper/node_parsers.h"

#include <algorithm>

#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/text/paper/seri_node.h"
#include "engine/text/paper/text_utils.h"
#include "engine/text/textproc/codec_checker.h"
#include "engine/text/textproc/sent_spliter.h"
#include "engine/text/textproc/word_spliter.h"

namespace {

constexpr int k_paper_kind = paper_info_mgr_i::kind_paper;
// Tested as a bit, so other flags may be set beside it: a property of 9 (8 + 1) ends a sentence
// text just as 8 does.
constexpr std::int32_t k_sentence_end = 8;

std::vector<std::string> pieces_of(const char* delims, const std::string& text, bool drop_empty) {
  std::vector<std::string> out;
  scom::split_str(delims, text.c_str(), &out, true, drop_empty);
  return out;
}

void log_vocabulary_failure(const char* message) {
  log_error("get_sent_words_vocabulary --> (\"%s\")", message);
}

constexpr const char* k_content_failed = "tree_node_parser_content::process get sent words vocabulary failed!";
constexpr const char* k_lmtext_failed = "tree_node_parser_lmtext::process get sent words vocabulary failed!";
constexpr const char* k_choice_failed = "tree_node_parser_choice::process get sent words vocabulary failed!";
constexpr const char* k_topic_failed = "tree_node_parser_topic::process get sent words vocabulary failed!";
constexpr const char* k_keywords_failed = "tree_node_parser_keywords::process get sent words vocabulary failed!";
constexpr const char* k_answer_failed = "tree_node_parser_answer::process get sent words vocabulary failed!";
constexpr const char* k_question_failed = "tree_node_parser_question::process get sent words vocabulary failed!";

// The splitters of free text: a codec checker, a sentence splitter that also cuts at commas and a
// word splitter with or without its sentence-length check.
struct free_text_splitters {
  textproc::codec_checker_strategy codec;
  textproc::sent_spliter_strategy sentences;
  textproc::word_spliter_strategy words;

  // Runs on each way out, also after prepare stopped partway, so fini must accept a splitter whose
  // init was not reached. The order is the reverse of prepare's.
  ~free_text_splitters() {
    words.fini();
    sentences.fini();
    codec.fini();
  }
  int prepare(bool check_sent_length) {
    if (const int rc = codec.init()) return rc;
    if (const int rc = sentences.init()) return rc;
    if (const int rc = sentences.set_param("comma_split_sent", "1")) return rc;
    if (const int rc = words.init()) return rc;
    if (!check_sent_length)
      if (const int rc = words.set_param("check_sent_length", "0")) return rc;
    return 0;
  }
};

// Checks and splits text, collecting every sentence's non-empty words into target (sentence
// texts) and running each sentence's vocabulary; each finished sentence's words go to words_seen.
template <class Vocabulary>
int split_free_text(free_text_splitters& s, std::string& text, std::vector<std::string>* target,
                    Vocabulary&& vocabulary, std::vector<std::string>* words_seen) {
  // Text refused by the codec check leaves target and the vocabulary untouched. Failures further
  // down are different: sentences handled before them stay in target.
  if (const int rc = s.codec.process(text)) return rc;
  std::vector<std::string> sentences;
  if (const int rc = s.sentences.process(text, sentences)) return rc;
  for (const std::string& sentence : sentences) {
    std::vector<textproc::word_item> items;
    if (const int rc = s.words.process(sentence, items)) return rc;
    // A fresh collector per sentence keeps its words out of the next vocabulary call. One sentence
    // can add several texts to target when a word inside it carries the end flag, yet the
    // vocabulary still runs once over all its words.
    sentence_collector collect(target);
    for (const textproc::word_item& item : items)
      if (!item.text.empty()) collect.add(item.text, item.property);
    collect.finish();
    if (const int rc = vocabulary(collect.words())) return rc;
    // Reached only after the vocabulary succeeded. The linear search keeps first-seen order
    // without duplicates: with an empty list, the words "a b a" add a and b once each.
    if (words_seen)
      for (const std::string& w : collect.words())
        if (std::find(words_seen->begin(), words_seen->end(), w) == words_seen->end()) words_seen->push_back(w);
  }
  return 0;
}

}  // namespace

// ---- shared pieces ------------------------------------------------------------------------------

void sentence_collector::add(const std::string& word, std::int32_t property) {
  // Adding "good" with 0 and "morning" with 8 builds "good " and then "good morning ", and the
  // flag makes finish append "good morning" to the target. Words added later start a new text.
  words_.push_back(word);
  text_ += word + " ";
  if (property & k_sentence_end) finish();
}

// Clearing the text makes a second call harmless, which matters because callers finish after the
// last word even when its flag already did. A null target drops the text. words_ is left alone, so
// words() still spans the whole sentence.
void sentence_collector::finish() {
  scom::trim_gbk(text_, ' ', false);
  if (!text_.empty() && target_) target_->push_back(text_);
  text_.clear();
}

// "A: at 9:30\r\nOK" becomes " at 9:30\nOK": only the first colon of a line cuts, the blank after
// it stays, and the second line has no colon.
std::string strip_speaker_labels(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (c != '\r') clean += c;
  std::string out;
  std::size_t start = 0;
  while (start < clean.size()) {
    std::size_t end = clean.find('\n', start);
    end = end == std::string::npos ? clean.size() : end + 1;
    const std::string line = clean.substr(start, end - start);
    const std::size_t colon = line.find(':');
    out += colon == std::string::npos ? line : line.substr(colon + 1);
    start = end;
  }
  return out;
}

int tree_node_parser_common::process() { return tree_node_parser_base::process(); }

std::vector<DOMElement*> tree_node_parser_sentences::sentence_nodes() {
  std::vector<DOMElement*> out;
  if (!tree_ || !node_) return out;
  for (DOMElement* s = tree_->first_at_level(node_, "sentence", k_paper_kind); s;
       s = tree_->next_of_kind(s, k_paper_kind, node_))
    out.push_back(s);
  return out;
}

std::vector<DOMElement*> tree_node_parser_sentences::word_nodes(DOMElement* sentence) {
  std::vector<DOMElement*> out;
  if (!tree_ || !sentence) return out;
  for (DOMElement* w = tree_->first_at_level(sentence, nullptr, k_paper_kind); w;
       w = tree_->next_of_kind(w, k_paper_kind, sentence))
    out.push_back(w);
  return out;
}

std::string tree_node_parser_sentences::text_of(DOMElement* node, const char* key) {
  std::string text;
  if (get_private_attr_text(key, node, &text) != 0) text.clear();
  return text;
}

// As a property, the fallback 0 carries no end flag, so a word without the value does not end a
// sentence text.
std::int32_t tree_node_parser_sentences::value_of(DOMElement* node, const char* key) {
  std::int32_t value = 0;
  if (get_private_value(key, node, &value) != 0) value = 0;
  return value;
}

int tree_node_parser_sentences::sentence_vocabulary(const std::vector<std::string>& words,
                                                    const char* failure_message) {
  const int rc = get_sent_words_vocabulary(words, paper_);
  if (rc != 0) log_vocabulary_failure(failure_message);
  return rc;
}

// Needs a non-null paper_. Each sentence's texts are stored before its vocabulary runs, so after a
// failure the record still holds them and those of earlier sentences.
int tree_node_parser_sentences::collect_sentences(const char* failure_message) {
  for (DOMElement* sentence : sentence_nodes()) {
    sentence_collector collect(&paper_->sentences);
    for (DOMElement* word : word_nodes(sentence)) collect.add(text_of(word, "content"), value_of(word, "property"));
    collect.finish();
    if (const int rc = sentence_vocabulary(collect.words(), failure_message)) return rc;
  }
  return 0;
}

// ---- content ------------------------------------------------------------------------------------

int tree_node_parser_content::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  // Recomputed on each run; the root element's name picks the mode, and without a tree or a
  // readable name the paper counts as ordinary.
  read_mode_ = 0;
  if (tree_) {
    char root_name[64] = {};
    if (tree_->get_node_name(tree_->get_root(), root_name, sizeof root_name) == 0) {
      const std::string root = root_name;
      if (root == "read_word") read_mode_ = 1;
      else if (root == "read_sentence") read_mode_ = 2;
    }
  }
  for (DOMElement* sentence : sentence_nodes()) {
    sentence_collector collect(&paper_->sentences);
    for (DOMElement* node : word_nodes(sentence)) {
      const std::string word = text_of(node, "content");
      // Replacements matter only on the two reading papers. The count test spares words already in
      // repword_prons; a word the resource does not know is not recorded and is looked up again at
      // its next occurrence.
      if (read_mode_ != 0 && !paper_->repword_prons.count(word)) get_repword_vocabulary(word);
      paper_->content_words.push_back(word);
      collect.add(word, value_of(node, "property"));
    }
    collect.finish();
    if (const int rc = sentence_vocabulary(collect.words(), k_content_failed)) return rc;
  }
  return scom::ret_code(scom::ec::ok);
}

// Returns ok on every path: a missing resource, an unknown word or a replacement the dictionary
// cannot supply simply adds no pronunciations. The caller can therefore ignore the result.
int tree_node_parser_content::get_repword_vocabulary(const std::string& w) {
  if (!paper_ || !paper_->word_replace_res) return scom::ret_code(scom::ec::ok);
  std::string entry;
  if (!paper_->word_replace_res->Lookup(w.c_str(), &entry)) return scom::ret_code(scom::ec::ok);
  pron_list result;
  for (const std::string& replacement : pieces_of("|", entry, true)) {
    // For an entry "aE|b", a read_word paper looks up both replacements and a read_sentence paper
    // only b.
    if (replacement.find('E') != std::string::npos && read_mode_ != 1) continue;
    pron_list prons;
    if (get_vocabulary_from_dict(replacement, paper_->word_replace_dict_res, &prons) == 0)
      result.insert(result.end(), prons.begin(), prons.end());
  }
  // Stored even when the list is empty, which marks the word as done for the count test in
  // process.
  paper_->repword_prons[w] = result;
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_content::get_vocabulary_from_dict(const std::string& word, sres::dict_res_i* dict,
                                                       pron_list* prons) {
  std::string entry;
  if (!dict || !dict->Lookup(word.c_str(), &entry)) return scom::ret_code(scom::ec::data_not_found);
  const pron_list pieces = pieces_of("|", entry, true);
  // An entry of separators alone, such as "|", leaves no pieces and is reported as a conflict
  // rather than as an unknown word.
  if (pieces.empty()) {
    log_error("tree_node_parser_base::get_vocabulary_from_res word \t\t\t\t\t\"%s\" in res formate is error.",
              word.c_str());
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  prons->insert(prons->end(), pieces.begin(), pieces.end());
  return scom::ret_code(scom::ec::ok);
}

// ---- number replacements and the paper's vocabulary ---------------------------------------------

namespace {

// Each trimmed, non-empty line of text cut at "/" (pieces trimmed, empty ones kept).
template <class Line>
void for_each_slash_line(const std::string& text, Line&& line_fn) {
  std::vector<std::string> lines;
  pxe_text::split_lines(text, &lines);
  // Empty pieces are kept, so the count equals the slashes plus one and positions stay meaningful:
  // "12/twelve|a dozen/" gives "12", "twelve|a dozen" and "", three pieces.
  for (const std::string& line : lines) line_fn(line, pieces_of("/", line, false));
}

}  // namespace

int tree_node_parser_number_replace::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  // The line "12/twelve|a dozen/" stores "12" with the readings "twelve" and "a dozen"; the third
  // piece only has to exist. A malformed line is skipped with a warning and the paper goes on. A
  // number given twice keeps the readings of its later line.
  for_each_slash_line(text_, [this](const std::string& line, const std::vector<std::string>& pieces) {
    if (pieces.size() != 3)
      log_warning("tree_node_parser_number_replace::process There are not two '/' among \"%s\".", line.c_str());
    else if (pieces[0].empty() || pieces[1].empty())
      log_warning("tree_node_parser_number_replace::process There is an empty item \"%s\".", line.c_str());
    else
      paper_->number_replace_map[pieces[0]] = pieces_of("|", pieces[1], true);
  });
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_vocabulary::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  // Pieces after the second are ignored, so a trailing slash is allowed here. "word/" stores the
  // word with an empty list, and a repeated word takes its later line.
  for_each_slash_line(text_, [this](const std::string& line, const std::vector<std::string>& pieces) {
    if (pieces.size() < 2)
      log_warning("tree_node_parser_vocabulary::process There is not a '/' in \"%s\".", line.c_str());
    else
      paper_->user_vocabulary[pieces[0]] = pieces_of("|", pieces[1], true);
  });
  return scom::ret_code(scom::ec::ok);
}

// ---- free texts -------------------------------------------------------------------------------

int tree_node_parser_lmtext::process() {
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  free_text_splitters s;
  if (const int rc = s.prepare(false)) return rc;
  if (const int rc = tree_node_parser_base::process()) return rc;
  // Sentences that land in lm_sentences make the answer and question parsers skip their arrays, so
  // this parser has to run before them for that to work.
  return split_free_text(
      s, text_, &paper_->lm_sentences,
      [this](const std::vector<std::string>& words) { return sentence_vocabulary(words, k_lmtext_failed); },
      &paper_->lm_words);
}

int tree_node_parser_script::process() {
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  if (const int rc = tree_node_parser_base::process()) return rc;
  // The splitting works on a stripped copy because text_ must keep the speaker labels for the text
  // block.
  std::string copy = strip_speaker_labels(text_);
  free_text_splitters s;
  if (const int rc = s.prepare(true)) return rc;
  // Script sentences join the paper's ordinary sentences, and the null argument keeps their words
  // out of lm_words; they reach the vocabulary all the same.
  return split_free_text(
      s, copy, &paper_->sentences,
      [this](const std::vector<std::string>& words) { return sentence_vocabulary(words, k_lmtext_failed); },
      nullptr);
}

// ---- sentence elements --------------------------------------------------------------------------

int tree_node_parser_choice::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  return collect_sentences(k_choice_failed);
}

int tree_node_parser_topic::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  if (!paper_ || !tree_) return scom::ret_code(scom::ec::invalid_arg);
  for (DOMElement* part = tree_->first_at_level(node_, "part", k_paper_kind); part;
       part = tree_->next_of_kind(part, k_paper_kind, node_)) {
    seri::str_arr keywords;
    if (const int rc = seri::get_node_str_arr("keywords", part, nullptr, &keywords)) return rc;
    // Keywords "red car" and "bus" give the part text "red car bus " with its last blank kept,
    // while the vocabulary runs per phrase, first over red and car, then over bus.
    std::string part_text;
    for (const std::string& phrase : keywords.items) {
      part_text += phrase + " ";
      if (const int rc = sentence_vocabulary(pieces_of(" ", phrase, true), k_topic_failed)) return rc;
    }
    if (!part_text.empty()) paper_->sentences.push_back(part_text);
  }
  return collect_sentences(k_topic_failed);
}

int tree_node_parser_keywords::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  for (DOMElement* sentence : sentence_nodes()) {
    std::vector<std::string> words;
    std::string text;
    for (DOMElement* node : word_nodes(sentence)) {
      words.push_back(text_of(node, "content"));
      text += words.back() + " ";
    }
    // Stored before the vocabulary runs, so it remains after a failure there. Each word node adds
    // at least a blank, so only a sentence without word nodes is left out.
    if (!text.empty()) paper_->sentences.push_back(text);
    if (const int rc = sentence_vocabulary(words, k_keywords_failed)) return rc;
  }
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_answer::process_arrays(const char* failure_message) {
  if (const int rc = tree_node_parser_base::process()) return rc;
  if (!paper_) return scom::ret_code(scom::ec::invalid_arg);
  // Tests what has been processed so far: language-model text parsed later does not hold the
  // arrays back. Skipping counts as success.
  if (!paper_->lm_sentences.empty()) return scom::ret_code(scom::ec::ok);
  seri::str_arr sentences, words;
  if (const int rc = seri::get_node_str_arr("sent_arr", node_, nullptr, &sentences)) return rc;
  paper_->sentences.insert(paper_->sentences.end(), sentences.items.begin(), sentences.items.end());
  if (const int rc = seri::get_node_str_arr("word_arr", node_, nullptr, &words)) return rc;
  return sentence_vocabulary(words.items, failure_message);
}

int tree_node_parser_answer::process() { return process_arrays(k_answer_failed); }

// Differs from the answer parser only in the message logged on a vocabulary failure.
int tree_node_parser_question::process() { return process_arrays(k_question_failed); }
