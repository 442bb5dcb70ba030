// The word writer of the English element parsers: one "word" of the paper tree with all its values.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/text/textproc/module/node_parser.h"
#include "engine/text/textproc/module/node_parsers_lists.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/res_lookup.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/tree_values.h"

namespace textproc {

namespace {

using scom::ret_code;
namespace ec = scom::ec;

// The most combinations a hyphenated word's pronunciations may give.
constexpr std::uint64_t k_max_combinations = 4096;
// The standard form of a word is at most 63 bytes.
constexpr std::size_t k_styma_max = 63;

using variant_map = std::map<std::string, std::vector<std::string>>;

// The word's entries of map, or for a hyphenated word whose every piece has entries the
// combinations of the pieces' entries (the first piece varies slowest, each entry begins with a
// blank). False when nothing is to be written.
bool variants_of(const std::string& word, const variant_map& map, const char* what, seri::str_arr* out) {
  if (auto it = map.find(word); it != map.end()) {
    out->items = it->second;
    return true;
  }
  if (word.find('-') == std::string::npos) return false;
  std::vector<std::string> pieces;
  scom::split_str("-", word.c_str(), &pieces, true, true);
  if (pieces.empty()) return false;
  std::vector<const std::vector<std::string>*> lists;
  std::uint64_t total = 1;
  for (const std::string& piece : pieces) {
    auto it = map.find(piece);
    if (it == map.end()) return false;
    lists.push_back(&it->second);
    total *= it->second.size();
    if (total > k_max_combinations) {
      log_warning("node_parser_base::out_word_to_tree the pieces of \"%s\" give over %d \"%s\" entries; none written.",
                  word.c_str(), static_cast<int>(k_max_combinations), what);
      return false;
    }
  }
  for (std::uint64_t j = 0; j < total; ++j) {
    std::string entry;
    std::uint64_t span = total;
    for (const auto* list : lists) {
      span /= list->size();
      entry += " " + (*list)[static_cast<std::size_t>((j / span) % list->size())];
    }
    out->items.push_back(std::move(entry));
  }
  return true;
}

// Letters with apostrophes and hyphens, at least one letter.
bool is_english_word(const std::string& word) {
  bool letter = false;
  for (char c : word) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letter = true;
    else if (c != '\'' && c != '-') return false;
  }
  return letter;
}

// The word without the full stops the word splitter kept on it as an abbreviation's ("z." of a
// sentence that ends in the letter): the form a vocabulary may name the word by instead.
std::string without_final_stops(const std::string& word) {
  std::size_t end = word.size();
  while (end > 0 && word[end - 1] == '.') --end;
  return word.substr(0, end);
}

std::string joined(const std::vector<std::string>& items, const char* between) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? between : "") + items[i];
  return out;
}

}  // namespace

sres::dict_res_i* find_dictionary(sres::SRes_Pack* package, const char* name) {
  if (!package) return nullptr;
  sres::SRes_Resource* res = package->find_resource(name, nullptr);
  if (!res) return nullptr;
  const int type = res->type();
  if (type != 4 && type != 13 && type != 14 && type != 25) return nullptr;
  void* typed = nullptr;
  if (res->query_if(nullptr, &typed) != 0 || !typed) return nullptr;
  return static_cast<sres::dict_res_i*>(typed);
}

heap_mgr* node_parser_base::heap() const { return context_ ? context_->attr_pools() : nullptr; }

int node_parser_base::out_word_to_tree(word_item& word, DOMElement* sentence) {
  const tree::paper_tree t(tree_);
  DOMElement* node = t.insert_child(sentence, tree::k_word);
  if (!node) {
    log_error("node_parser_base::out_word_to_tree insert word node to std paper failed!");
    return ret_code(ec::fail);
  }
  heap_mgr* h = heap();
  put_heap_string(h, word.text.c_str(), node, tree::k_content, tree::k_flag_value);
  put_heap_value(h, tree::k_global_index, node, static_cast<std::int32_t>(word.global_index), tree::k_flag_value);
  put_heap_value(h, tree::k_index, node, static_cast<std::int32_t>(word.index), tree::k_flag_value);

  std::string styma;
  if (styma_) {
    sres::dict_res_i* dict = find_dictionary(context_ ? context_->res_package() : nullptr, "styma");
    if (!dict) {
      log_error("node_parser_base::out_word_to_tree Cannot find resource styma_dict.");
      return ret_code(ec::res_not_exist);
    }
    std::string text, form;
    read_node_text(tree::k_content, &text, node);
    styma = dict->Lookup(text.c_str(), &form) ? form.substr(0, std::min(form.size(), k_styma_max)) : text;
    // The form ends at its first zero byte, as a text does.
    styma.resize(std::strlen(styma.c_str()));
    put_heap_string(h, styma.c_str(), node, "styma_word", tree::k_flag_value);
  }

  if (context_) {
    const auto& keywords = context_->keyword_set;
    bool hit = false;
    if (keywords.count(word.text)) {
      context_->keyword_hit_set.insert(word.text);
      hit = true;
    }
    if (!styma.empty() && keywords.count(styma)) {
      context_->keyword_hit_set.insert(styma);
      hit = true;
    }
    if (hit) word.property |= tree::prop_keyword;
  }
  if (has_digit(word.text)) {
    word.property |= tree::prop_digit;
    if (context_) {
      if (auto it = context_->num_replace_map.find(word.text); it != context_->num_replace_map.end())
        put_heap_string(h, joined(it->second, "|").c_str(), node, "num_replace", tree::k_flag_value);
    }
  }
  put_heap_value(h, tree::k_property, node, static_cast<std::int32_t>(word.property), tree::k_flag_value);
  if (!context_) return ret_code(ec::ok);

  const auto& times = context_->video_time_list;
  if (!times.empty()) {
    const bool found = word.global_index >= 0 && static_cast<std::size_t>(word.global_index) < times.size() &&
                       times[static_cast<std::size_t>(word.global_index)].word == word.text;
    if (!found) {
      log_error("node_parser_content::out_word_to_tree word \t\t\t\t\t\t\"%s\"can't find in videotime!", word.text.c_str());
      return ret_code(ec::ex_paper_content);
    }
    const video_time& v = times[static_cast<std::size_t>(word.global_index)];
    put_heap_value(h, "video_beg", node, static_cast<std::int32_t>(v.begin), tree::k_flag_value);
    put_heap_value(h, "video_end", node, static_cast<std::int32_t>(v.end), tree::k_flag_value);
  }

  // A word kept with its full stop is read by its own entry, else by the entry of the word
  // without it (a vocabulary names the letter "z", the sentence ends in "Z.").
  const std::string bare = without_final_stops(word.text);
  const auto lookup = [&](const variant_map& map, const char* what, seri::str_arr* out) {
    return variants_of(word.text, map, what, out) ||
           (!bare.empty() && bare != word.text && variants_of(bare, map, what, out));
  };
  seri::str_arr replaced, symbols;
  if (lookup(context_->replace_symbol_map, "replace_symbol", &replaced))
    put_heap_str_arr(node, "replace_symbol", replaced, h, tree::k_flag_list);
  if (lookup(context_->symbol_map, "symbol", &symbols)) {
    put_heap_str_arr(node, "symbol", symbols, h, tree::k_flag_list);
  } else if (read_aloud_ && replaced.items.empty() && is_english_word(bare)) {
    // A word read aloud must have a reading to be aligned: one the vocabulary lacks is found in
    // the dictionary or by letter-to-sound, and serves the word's later occurrences too.
    symbols.items = node_parser_vocabulary::readings_of_unknown(context_, bare);
    if (!symbols.items.empty()) {
      context_->symbol_map[word.text] = symbols.items;
      put_heap_str_arr(node, "symbol", symbols, h, tree::k_flag_list);
    }
  }

  seri::str_arr stored;
  if (get_heap_str_arr(tree_, node, "symbol", &stored) == 0 && !stored.items.empty()) {
    std::size_t fewest = SIZE_MAX;
    for (const std::string& pron : stored.items) {
      std::vector<std::string> phones;
      scom::split_str(" \t", pron.c_str(), &phones, true, true);
      fewest = std::min(fewest, phones.size());
    }
    put_heap_value(h, "fuzzy_phone_count", node, static_cast<std::uint32_t>(fewest), tree::k_flag_value);
  }
  return ret_code(ec::ok);
}

}  // namespace textproc
