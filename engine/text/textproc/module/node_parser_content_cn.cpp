// The Chinese content element: study papers through the study parser, other text through the
// front end and its result reader; the three writers of the paper tree.
#include "engine/text/textproc/module/node_parser_content_cn.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "engine/control/ifaces/speech_helpers_if.h"
#include "engine/control/named/heap_forms.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/text/normalise/fe_entry.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/res_lookup.h"
#include "platform/win/file.h"

namespace textproc {

namespace {

using scom::ret_code;
namespace ec = scom::ec;

// The resource type that find_pinyin requires before it casts the interface.
constexpr int k_pinyin_type = 6;
// A paper type in which one-character words are not marked as "is_single_syll_word".
constexpr int k_singleword = 8;

// The two-byte range of the GB2312 characters: 0xB0 0xA1 is the first one inside it, while a pair
// such as 0x81 0x41 is outside.
bool is_hanzi(unsigned char a, unsigned char b) { return a >= 0xB0 && a <= 0xF7 && b >= 0xA1 && b <= 0xFE; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The marks the front end reads as sentence and phrase ends: ， 。 ！ ； ？ … “
bool is_kept_mark(unsigned char a, unsigned char b) {
  return (a == 0xA3 && (b == 0xAC || b == 0xA1 || b == 0xBB || b == 0xBF)) ||
         (a == 0xA1 && (b == 0xA3 || b == 0xAD || b == 0xB0));
}
bool is_kept_ascii_mark(char c) { return c == ';' || c == ',' || c == '.' || c == '?' || c == '!'; }
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c); }

sres::pinyin_res_i* find_pinyin(sres::SRes_Pack* package, const char* name) {
  if (!package) return nullptr;
  sres::SRes_Resource* res = package->find_resource(name, nullptr);
  // The type is compared first because the interface comes back as an untyped pointer, and the
  // cast below relies on it being a pinyin table. Null stands for every kind of failure here.
  if (!res || res->type() != k_pinyin_type) return nullptr;
  void* typed = nullptr;
  if (res->query_if(nullptr, &typed) != 0 || !typed) return nullptr;
  return static_cast<sres::pinyin_res_i*>(typed);
}

// The process's front-end lock, looked up from module "main" and kept once found.
pexa::ctts_helper_imp* tts_helper_instance() {
  static void* holder = nullptr;
  // A failed lookup leaves holder null, so the next call tries again.
  if (!holder && scom::this_module())
    scom::acquire_if_by_name(pexa::ctts_helper::if_name(), &holder, scom::this_module(), "main");
  // The pointer is turned back into the interface type first and only then into the
  // implementation, so that any offset between the two is applied.
  return static_cast<pexa::ctts_helper_imp*>(static_cast<pexa::ctts_helper*>(holder));
}

// The engine home: module "main"'s path configuration, else this module's.
std::string engine_home() {
  auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf());
  const char* home = conf ? conf->home() : cfg::srconf::instance().home();
  // A null home gives an empty string, which gets no separator, so paths built from it are
  // relative.
  std::string out = home ? home : "";
  // The configured home ends with its separator; one given without gets it.
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
  return out;
}

// Holds the front end's lock for a scope, so each return path releases it. The helper must not be
// null, as the constructor calls it at once.
struct helper_lock {
  explicit helper_lock(pexa::ctts_helper_imp* h) : helper(h) { helper->enter(); }
  ~helper_lock() { helper->leave(); }
  helper_lock(const helper_lock&) = delete;
  helper_lock& operator=(const helper_lock&) = delete;
  pexa::ctts_helper_imp* helper;
};

// Gives the key for the pinyin table by removing one final digit: "ma3" becomes "ma". A string of
// one character is kept whole, so the key never becomes empty through this.
std::string key_of(const std::string& pinyin) {
  std::string key = pinyin;
  if (key.size() > 1 && is_digit(key.back())) key.pop_back();
  return key;
}

}  // namespace

// The tone is read from the last character and only 0 to 4 are accepted: "ma3" gives "TONE3",
// while "ma5", "ma" and an empty symbol give "TONE0".
std::string tone_text(const std::string& symbol) {
  const char last = symbol.empty() ? '\0' : symbol.back();
  return std::string("TONE") + (last >= '0' && last <= '4' ? last : '0');
}

// The last character, normally the tone digit, is left as it is: "MA3" becomes "ma3", but "ER"
// becomes "eR". Comparing i + 1 with the size also keeps an empty string from wrapping below zero.
std::string lower_symbol(const std::string& pinyin) {
  std::string out = pinyin;
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 0x20);
  return out;
}

node_parser_content_cn::~node_parser_content_cn() = default;

// Picks the pronunciation resource and the reader of the text. The text decides between study and
// front-end reading, so set_content has to come before this call.
int node_parser_content_cn::init() {
  const cfghelper_textproc* config = context_ ? context_->config() : nullptr;
  is_triphone_ = config && config->is_triphone;
  sres::SRes_Pack* package = context_ ? context_->res_package() : nullptr;
  const std::string name = config ? (is_triphone_ ? config->dict_res : config->pinyin_res) : std::string();
  // Both are cleared so that a repeated init cannot keep a resource of the other mode. After a
  // successful init exactly one of them is set, and the writers use that to tell the modes apart.
  dict_ = nullptr;
  pinyin_ = nullptr;
  if (is_triphone_)
    dict_ = find_dictionary(package, name.c_str());
  else
    pinyin_ = find_pinyin(package, name.c_str());
  if (!dict_ && !pinyin_) {
    log_error("node_parser_content_cn::init can't find resource %s", name.c_str());
    return ret_code(ec::load_resource);
  }
  is_study_ = is_study_paper(content_);
  // Only one of the two readers exists after this, matching is_study_, and process uses the one
  // that flag selects.
  study_.reset();
  reader_.reset();
  if (is_study_)
    study_ = std::make_unique<compat_parser_cn_study>(content_);
  else
    reader_ = std::make_unique<smeta_parser>();
  // Comes last, so a missing resource does not leave an empty node in the tree.
  return node_parser_base::init();
}

int node_parser_content_cn::fini() {
  study_.reset();
  reader_.reset();
  // The results of a study paper are not cleared here; the next study run of process replaces
  // them.
  fe_sentences_.clear();
  inited_ = false;
  return 0;
}

int node_parser_content_cn::process() {
  if (!inited_) {
    log_error("node_parser_content_cn::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  if (is_study_) {
    const int type = context_ ? context_->paper_type() : 0;
    // The three steps run in this order, and the results are fetched only after all of them
    // succeed. The first failing code is returned as it is.
    if (const int rc = study_->text_analysis()) {
      log_error("paper_parser::ready text_parser_->text_analysis()");
      return rc;
    }
    if (const int rc = study_->check_paper(type)) {
      log_error("paper_parser::ready text_parser_->check_paper()!");
      return rc;
    }
    if (const int rc = study_->split_words()) {
      log_error("paper_parser::ready text_parser_->split_words()!");
      return rc;
    }
    // These lists are flat over the whole paper. Each sentence refers to its share through
    // first_word, word_count and first_syllable, and the erhua flags are indexed like the
    // syllables.
    study_sentences_ = study_->sentences();
    study_words_ = study_->words();
    study_syllables_ = study_->syllables();
    erhua_flags_ = study_->erhua_flags();
    return out_to_tree();
  }
  const std::string directory = engine_home() + "./data/tts/";
  pexa::ctts_helper_imp* helper = tts_helper_instance();
  // Without the helper there is no lock for the front end, so the text is refused before any
  // front-end call.
  if (!helper) {
    log_error("node_parser_content_cn::process get tts_help failed!");
    return ret_code(ec::fail);
  }
  std::string input;
  if (const int rc = filter_for_front_end(input)) return rc;
  std::string output;
  // Here -1 means that the front end could not be opened. A front end that opened but gave no
  // document shows up as an empty output below and is reported as a content error.
  if (run_front_end(directory, output, helper, input.c_str()) == -1) {
    log_error("node_parser_content_cn::process Failed to call kvodrin!");
    return -1;
  }
  if (output.empty()) {
    log_error("node_parser_content_cn::process the front end refused the text of %zu bytes.", input.size());
    return ret_code(ec::ex_paper_content);
  }
  if (reader_->parse_xml(output.c_str()) != 0) {
    log_error("node_parser_content_cn::process parse_xml failed.");
    return ret_code(ec::ex_paper_content);
  }
  fe_sentences_ = reader_->sentences();
  return out_to_tree();
}

// Opens the front end, analyses one text and closes it again, all under the lock. A null document
// still returns 0 with out empty, so the caller has to test out as well as the code.
int node_parser_content_cn::run_front_end(const std::string& directory, std::string& out,
                                          pexa::ctts_helper_imp* helper, const char* input) {
  out.clear();
  if (!helper) return -1;
  // Taken before fe_open and held past fe_close, so another user of the same lock cannot come in
  // between the calls.
  helper_lock lock(helper);
  // The directory ends in "./data/tts/"; the path adds a separator and the file name.
  const std::string path = win::ResolvePath(directory + "/" + k_front_resource_name);
  if (fe_open(path.c_str()) == 0) return -1;
  const char* document = fe_analyse_text(input ? input : "");
  // Copied before fe_close, so the result does not depend on how long the front end keeps its
  // buffer.
  if (document) out = document;
  fe_close();
  return 0;
}

// Works in two passes. The first keeps characters, marks, letters and digits and counts them for
// the size limits; the second drops the letters and digits, which count but are not read. For
// "中a，b." the counts are 1 character and 5 other bytes, and the result is "中，.".
int node_parser_content_cn::filter_for_front_end(std::string& out) {
  out.clear();
  std::string kept;
  kept.reserve(content_.size());
  long hanzi = 0, other = 0;
  for (std::size_t i = 0; i < content_.size();) {
    const auto a = static_cast<unsigned char>(content_[i]);
    // A final byte without a partner gets 0 here, which matches none of the two-byte tests.
    const auto b = i + 1 < content_.size() ? static_cast<unsigned char>(content_[i + 1]) : 0;
    if (is_hanzi(a, b)) {
      kept.append(content_, i, 2);
      ++hanzi;
      i += 2;
    } else if (is_kept_mark(a, b)) {
      kept.append(content_, i, 2);
      // Marks count by bytes, so a two-byte mark adds 2, whereas a Chinese character adds 1 to its
      // own count.
      other += 2;
      i += 2;
    } else if (a >= 0x80 && b != 0) {
      // Both bytes of an unwanted pair are skipped together. Otherwise the second byte of a pair
      // such as 0x81 0x41 would be taken for the letter "A".
      i += 2;
    } else {
      const char c = content_[i];
      if (is_ascii_alnum(c) || is_kept_ascii_mark(c)) {
        kept += c;
        ++other;
      }
      // A lone high byte at the end of the text also comes here; it is not kept, and the step of
      // one ends the loop.
      ++i;
    }
  }
  const int type = context_ ? context_->paper_type() : 0;
  // A value of -1 means no limit, so paper types not named below skip the whole test, including
  // the one for at least one Chinese character.
  long max_other = -1, max_hanzi = -1;
  if (type == 1 || type == 6) {
    max_other = 10000;
    max_hanzi = 1000;
  } else if (type == 7 || type == k_singleword) {
    max_other = 5000;
    max_hanzi = 200;
  }
  // The limits are inclusive: for type 7, a text of 200 characters passes and one of 201 is
  // refused, as is a text with none.
  if (max_other >= 0 && (other > max_other || hanzi < 1 || hanzi > max_hanzi)) return ret_code(ec::ex_paper_content);
  for (std::size_t i = 0; i < kept.size();) {
    // High bytes entered kept only as whole pairs, so one found here starts a pair and both bytes
    // are copied.
    if (static_cast<unsigned char>(kept[i]) >= 0x80 && i + 1 < kept.size()) {
      out.append(kept, i, 2);
      i += 2;
      continue;
    }
    if (is_kept_ascii_mark(kept[i])) out += kept[i];
    ++i;
  }
  return ret_code(ec::ok);
}

// Replaces the base's writing step, so the element node gets no "content" of its own; the text is
// on the sentences. The first failing sentence ends the run, and those written before it stay in
// the tree.
int node_parser_content_cn::out_to_tree() {
  const std::size_t count = is_study_ ? study_sentences_.size() : fe_sentences_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const int index = static_cast<int>(i);
    // Front-end text uses one writer in both modes. For a study paper the mode chosen in init
    // selects the writer, since each needs its own resource.
    const int rc = !is_study_      ? insert_sentence_all(index)
                   : is_triphone_ ? insert_sentence_all_tri(index)
                                  : insert_sentence_all_ex(index);
    if (rc != 0) {
      log_error("node_parser_content_cn::out_to_tree Failed to insert all nodes to papertree");
      return rc;
    }
  }
  return ret_code(ec::ok);
}

// Shared by the three writers for the case where syllables and characters do not line up; going on
// would give characters the pronunciation of others.
int node_parser_content_cn::fail_short(const char* writer, int sentence) {
  log_error("node_parser_content_cn::%s sentence %d has fewer syllables than its words have characters!", writer,
            sentence);
  return ret_code(ec::ex_paper_content);
}

// Gives each sentence a part of its own, unlike the content parser, which puts all sentences below
// one. Null covers a refused node as well as a failed value, and the callers report both as a
// general failure.
DOMElement* node_parser_content_cn::open_sentence(const std::string& text, int index) {
  const tree::paper_tree t(tree_);
  DOMElement* part = t.insert_child(node_, tree::k_part);
  if (!part) {
    log_error("node_parser_content::process insert part node to std paper failed!");
    return nullptr;
  }
  DOMElement* sentence = t.insert_child(part, tree::k_sentence);
  if (!sentence) {
    log_error("node_parser_content_cn::out_to_tree insert sentence node to std paper failed!");
    return nullptr;
  }
  if (put_heap_string(heap(), text.c_str(), sentence, tree::k_content, tree::k_flag_value) != 0 ||
      put_heap_value(heap(), tree::k_index, sentence, static_cast<std::uint32_t>(index), tree::k_flag_value) != 0)
    return nullptr;
  return sentence;
}

namespace {

// Checked puts: the first failing code ends the writer.
struct putter {
  heap_mgr* heap;
  int rc = 0;
  void text(DOMElement* n, const char* name, const std::string& v) {
    // After a failure the later puts do nothing and rc keeps the first code, so a writer can make
    // a row of puts and test rc once. The test has to come before new nodes are added.
    if (rc == 0) rc = put_heap_string(heap, v.c_str(), n, name, tree::k_flag_value);
  }
  void uns(DOMElement* n, const char* name, std::uint32_t v) {
    if (rc == 0) rc = put_heap_value(heap, name, n, v, tree::k_flag_value);
  }
  void num(DOMElement* n, const char* name, std::int32_t v) {
    if (rc == 0) rc = put_heap_value(heap, name, n, v, tree::k_flag_value);
  }
  // A float's four bytes under "lv3_score".
  void score(DOMElement* n, float v) {
    // The bits are copied, not converted, so a reader has to turn them back the same way: 1.0 is
    // stored as 1065353216.
    std::int32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    if (rc == 0) rc = put_heap_value(heap, "lv3_score", n, bits, tree::k_flag_value);
  }
};

}  // namespace

// Writes a syllable's two phones, initial and final, from the pinyin table. An unknown key returns
// 0 with found false and writes nothing, so each caller decides what that means. With found true
// the code can still be an error from the tree.
int node_parser_content_cn::put_phones(DOMElement* syll, const std::string& key, const std::string& tone, bool* found) {
  *found = false;
  const sres::pinyin_item* item = pinyin_ ? pinyin_->lookup(key.c_str()) : nullptr;
  if (!item) return 0;
  *found = true;
  const tree::paper_tree t(tree_);
  putter p{heap()};
  DOMElement* first = t.insert_child(syll, tree::k_phone);
  if (!first) return ret_code(ec::fail);
  // The length is bounded by the array, so a name that fills it without a closing zero is not read
  // past its end.
  p.text(first, tree::k_content, std::string(item->initial, strnlen(item->initial, sizeof item->initial)));
  DOMElement* second = p.rc == 0 ? t.insert_child(syll, tree::k_phone) : nullptr;
  // Null has two causes: an earlier put failed, and then its code is returned, or the tree refused
  // the second phone.
  if (!second) return p.rc ? p.rc : ret_code(ec::fail);
  p.text(second, tree::k_content, std::string(item->final_, strnlen(item->final_, sizeof item->final_)));
  // The tone goes on the final's phone and on the syllable; the initial's phone carries none.
  p.text(second, "tone", tone);
  p.text(syll, "tone", tone);
  p.uns(syll, "fuzzy_phone_count", 2);
  return p.rc;
}

// Writes a front-end sentence as words and syllables. The words and the syllables are separate
// lists in the same order, and one cursor walks the syllables: with words of 2 and 1 characters,
// the first takes syllables 0 and 1 and the second takes 2.
int node_parser_content_cn::insert_sentence_all(int index) {
  const smeta_sentence& s = fe_sentences_[static_cast<std::size_t>(index)];
  DOMElement* sentence = open_sentence(s.text, index);
  if (!sentence) return ret_code(ec::fail);
  const tree::paper_tree t(tree_);
  const int type = context_ ? context_->paper_type() : 0;
  putter p{heap()};
  std::size_t cursor = 0;
  for (std::size_t k = 0; k < s.words.size(); ++k) {
    const smeta_word& w = s.words[k];
    DOMElement* word = t.insert_child(sentence, tree::k_word);
    if (!word) return ret_code(ec::fail);
    // Two bytes are one Chinese character, so this marks a word of one character, except in
    // single-word papers.
    const std::uint32_t single = w.text.size() == 2 && type != k_singleword ? 1 : 0;
    p.text(word, tree::k_content, w.text);
    p.uns(word, tree::k_index, static_cast<std::uint32_t>(k));
    p.text(word, "symbol", w.pinyin);
    p.uns(word, "is_single_syll_word", single);
    if (p.rc) return p.rc;
    // A text of less than two bytes holds no character, so the word gets no syllables and the
    // cursor stays where it is.
    if (w.text.size() < 2) continue;
    const std::size_t n = w.text.size() / 2;
    for (std::size_t j = 0; j < n; ++j) {
      // Tested for each syllable, because the number of characters comes from the word and not
      // from the syllable list.
      if (cursor >= s.syllables.size()) return fail_short("insert_sentence_all", index);
      const smeta_syllable& y = s.syllables[cursor];
      const std::string symbol = lower_symbol(y.pinyin);
      const std::string tone = tone_text(symbol);
      DOMElement* syll = t.insert_child(word, tree::k_syll);
      if (!syll) return ret_code(ec::fail);
      p.text(syll, tree::k_content, y.text);
      p.num(syll, tree::k_index, static_cast<std::int32_t>(j));
      p.text(syll, "symbol", symbol);
      p.uns(syll, "is_single_syll_word", single);
      // A score of zero is not written, so a syllable without "lv3_score" had a score of 0.
      if (y.score != 0) p.score(syll, y.score);
      p.uns(syll, "sent_index", static_cast<std::uint32_t>(index));
      p.uns(syll, "word_index", static_cast<std::uint32_t>(k));
      p.text(syll, "word_content", w.text);
      p.text(syll, "word_symbol", w.pinyin);
      // Marks the end of the sentence, not of each word: the last character of the last word.
      p.uns(syll, "is_last_syllable", k + 1 == s.words.size() && j + 1 == n ? 1 : 0);
      p.text(syll, "sent_content", s.text);
      if (p.rc) return p.rc;
      // In triphone mode there is no pinyin table, and the syllables are written without phones.
      if (pinyin_) {
        const std::string key = key_of(y.pinyin);
        bool found = false;
        if (const int rc = put_phones(syll, key, tone, &found)) return rc;
        if (!found) {
          log_error("node_parser_content_cn::::insert_sentence_all parse syllable [%s] failed!", y.pinyin.c_str());
          return -1;
        }
      }
      // Moves on only after the syllable is complete, since the lines above still read the current
      // entry.
      ++cursor;
    }
  }
  return ret_code(ec::ok);
}

// Tells whether the pinyin table has every syllable of a study word, without touching the tree. An
// index out of range, a missing table or a syllable list that ends too early gives false.
bool node_parser_content_cn::word_syllables_known(int sentence, int word) const {
  if (!pinyin_ || sentence < 0 || static_cast<std::size_t>(sentence) >= study_sentences_.size()) return false;
  const study_sentence& st = study_sentences_[static_cast<std::size_t>(sentence)];
  if (word < 0 || word >= st.word_count) return false;
  std::size_t cursor = static_cast<std::size_t>(st.first_syllable);
  // Adds up the characters of the words before this one. With first_syllable 5 and earlier words
  // of 2 and 1 characters, 4 and 2 bytes, the third word starts at syllable 8.
  for (int k = 0; k < word; ++k) cursor += study_words_[static_cast<std::size_t>(st.first_word + k)].size() / 2;
  const std::size_t n = study_words_[static_cast<std::size_t>(st.first_word + word)].size() / 2;
  for (std::size_t j = 0; j < n; ++j) {
    if (cursor + j >= study_syllables_.size()) return false;
    if (!pinyin_->lookup(key_of(lower_symbol(study_syllables_[cursor + j])).c_str())) return false;
  }
  return true;
}

// Writes a study sentence with phones from the pinyin table. cursor walks the paper's flat
// syllable list while position counts characters in this sentence's text, so both have to move by
// the same amount, also past a word that is left out.
int node_parser_content_cn::insert_sentence_all_ex(int index) {
  const study_sentence& st = study_sentences_[static_cast<std::size_t>(index)];
  DOMElement* sentence = open_sentence(st.text, index);
  if (!sentence) return ret_code(ec::fail);
  const tree::paper_tree t(tree_);
  const int type = context_ ? context_->paper_type() : 0;
  putter p{heap()};
  std::size_t cursor = static_cast<std::size_t>(st.first_syllable);
  std::size_t position = 0;
  int skipped = 0;
  for (int k = 0; k < st.word_count; ++k) {
    const std::string& hanzi = study_words_[static_cast<std::size_t>(st.first_word + k)];
    const std::size_t n = hanzi.size() / 2;
    // Both ranges are checked for the whole word before anything of it is written, so the reads
    // below stay inside the syllable list and the text.
    if (cursor + n > study_syllables_.size() || (position + n) * 2 > st.text.size())
      return fail_short("insert_sentence_all_ex", index);
    // Asked before the word node is added, so an unknown syllable leaves no half-written word in
    // the tree.
    if (!word_syllables_known(index, k)) {
      // The word is left out, but its characters and syllables are its own: later words keep theirs.
      log_warning("node_parser_content_cn::insert_sentence_all_ex the syllables of \"%s\" are not all known.",
                  hanzi.c_str());
      ++skipped;
      cursor += n;
      position += n;
      continue;
    }
    DOMElement* word = t.insert_child(sentence, tree::k_word);
    if (!word) return ret_code(ec::fail);
    const std::uint32_t single = hanzi.size() == 2 && type != k_singleword ? 1 : 0;
    p.text(word, tree::k_content, hanzi);
    // Words left out do not leave gaps in the numbering: with first_word 4, k 2 and one word
    // skipped, the index is 5 and the syllables' "word_index" is 1.
    p.uns(word, tree::k_index, static_cast<std::uint32_t>(st.first_word + k - skipped));
    p.uns(word, "is_single_syll_word", single);
    if (p.rc) return p.rc;
    std::string symbols;
    std::vector<DOMElement*> sylls;
    for (std::size_t j = 0; j < n; ++j) {
      const std::string symbol = lower_symbol(study_syllables_[cursor]);
      const std::string tone = tone_text(symbol);
      DOMElement* syll = t.insert_child(word, tree::k_syll);
      if (!syll) return ret_code(ec::fail);
      sylls.push_back(syll);
      symbols += symbol;
      // Two bytes per character, so position 3 takes bytes 6 and 7 of the sentence text.
      p.text(syll, tree::k_content, st.text.substr(position * 2, 2));
      p.num(syll, tree::k_index, static_cast<std::int32_t>(j));
      p.text(syll, "symbol", symbol);
      p.uns(syll, "is_single_syll_word", single);
      p.uns(syll, "sent_index", static_cast<std::uint32_t>(index));
      p.uns(syll, "word_index", static_cast<std::uint32_t>(k - skipped));
      p.text(syll, "word_content", hanzi);
      p.uns(syll, "is_last_syllable", k + 1 == st.word_count && j + 1 == n ? 1 : 0);
      if (p.rc) return p.rc;
      // Formed the same way as in word_syllables_known, so a key that passed there is found again
      // here.
      const std::string key = key_of(symbol);
      bool found = false;
      if (const int rc = put_phones(syll, key, tone, &found)) return rc;
      if (!found) {
        log_error("node_parser_content_cn::insert_sentence_all_ex cannot find py resource of [%s] ", key.c_str());
        return ret_code(ec::ex_paper_content);
      }
      ++cursor;
      ++position;
    }
    // The word's symbol is complete only after its last syllable, "ni3" and "hao3" giving
    // "ni3hao3", so the syllables receive it in a second pass.
    p.text(word, "symbol", symbols);
    for (DOMElement* syll : sylls) p.text(syll, "word_symbol", symbols);
    if (p.rc) return p.rc;
  }
  return ret_code(ec::ok);
}

// Writes a study sentence for the triphone dictionary. Each character becomes a word node with one
// syllable below it, and the word it came from survives only in the syllable's "word_index",
// "word_content" and "word_symbol".
int node_parser_content_cn::insert_sentence_all_tri(int index) {
  const study_sentence& st = study_sentences_[static_cast<std::size_t>(index)];
  DOMElement* sentence = open_sentence(st.text, index);
  if (!sentence) return ret_code(ec::fail);
  const tree::paper_tree t(tree_);
  putter p{heap()};
  std::size_t cursor = static_cast<std::size_t>(st.first_syllable);
  std::size_t position = 0;
  for (int k = 0; k < st.word_count; ++k) {
    const std::string& hanzi = study_words_[static_cast<std::size_t>(st.first_word + k)];
    const std::size_t n = hanzi.size() / 2;
    if (cursor + n > study_syllables_.size() || (position + n) * 2 > st.text.size())
      return fail_short("insert_sentence_all_tri", index);
    std::string symbols;
    std::vector<DOMElement*> sylls;
    for (std::size_t j = 0; j < n; ++j) {
      DOMElement* word = t.insert_child(sentence, tree::k_word);
      if (!word) return ret_code(ec::fail);
      p.text(word, tree::k_content, hanzi.substr(j * 2, 2));
      // The cursor starts at the sentence's first syllable in the paper's list, so this number
      // runs on from sentence to sentence, while "index" below is the character's place in its
      // source word.
      p.uns(word, tree::k_global_index, static_cast<std::uint32_t>(cursor));
      p.num(word, tree::k_index, static_cast<std::int32_t>(j));
      if (p.rc) return p.rc;
      DOMElement* syll = t.insert_child(word, tree::k_syll);
      if (!syll) return ret_code(ec::fail);
      sylls.push_back(syll);
      const std::string symbol = lower_symbol(study_syllables_[cursor]);
      const std::string tone = tone_text(symbol);
      symbols += symbol;
      put_heap_string(heap(), symbol.c_str(), word, "symbol", tree::k_flag_value);
      put_heap_string(heap(), tone.c_str(), word, "tone", tree::k_flag_value);
      p.text(syll, tree::k_content, st.text.substr(position * 2, 2));
      p.num(syll, tree::k_index, static_cast<std::int32_t>(j));
      p.text(syll, "symbol", symbol);
      // The flag list may be shorter than the syllable list; a syllable beyond its end counts as
      // 0.
      p.uns(syll, "is_erhua_syll_word",
            cursor < erhua_flags_.size() ? static_cast<std::uint32_t>(erhua_flags_[cursor]) : 0u);
      p.uns(syll, "sent_index", static_cast<std::uint32_t>(index));
      p.uns(syll, "word_index", static_cast<std::uint32_t>(k));
      p.text(syll, "word_content", hanzi);
      p.uns(syll, "is_last_syllable", k + 1 == st.word_count && j + 1 == n ? 1 : 0);
      if (p.rc) return p.rc;
      std::string pron;
      // Looked up with the tone digit still on, unlike the pinyin table's keys. A missing entry
      // ends the writing with a content error, where the pinyin writer would leave the word out.
      if (!dict_ || !dict_->Lookup(symbol.c_str(), &pron)) {
        log_error("node_parser_content_cn::insert_sentence_all_tri cannot find triphone resource of [%s] ",
                  symbol.c_str());
        return ret_code(ec::ex_paper_content);
      }
      p.text(syll, "tri_symbol", pron);
      p.text(syll, "tone", tone);
      // Counts the items of the pronunciation as runs of non-blank characters, so repeated blanks
      // add nothing: "a b  c" gives 3. An empty pronunciation gives 0.
      std::uint32_t items = 0;
      bool in_item = false;
      for (char c : pron) {
        const bool blank = c == ' ';
        if (!blank && !in_item) ++items;
        in_item = !blank;
      }
      // Stored on the word node here, whereas put_phones stores its fixed 2 on the syllable.
      p.uns(word, "fuzzy_phone_count", items);
      if (p.rc) return p.rc;
      ++cursor;
      ++position;
    }
    // Waits until the source word's last character is done, because symbols grows with each one
    // and its syllables all need the full string.
    for (DOMElement* syll : sylls) p.text(syll, "word_symbol", symbols);
    if (p.rc) return p.rc;
  }
  return ret_code(ec::ok);
}

}  // namespace textproc
