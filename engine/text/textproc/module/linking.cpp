/*
 * Adds linked pronunciations for neighbouring words where the first carries prop_linked.
 * build_linking cuts the last phone off each pronunciation of that word and the first phone off
 * each one of its follower, puts every combination through link_phones, and joins the altered
 * phones to the remainders again. The results go to the "continuas_symbol" lists of both words,
 * with flags telling whether the touching phone vanished in every combination.
 */
#include "engine/text/textproc/module/linking.h"

#include <algorithm>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/framework/text.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/tree_values.h"

namespace textproc {

namespace {

constexpr const char* k_continuas = "continuas_symbol";

template <std::size_t N>
bool among(const char* const (&table)[N], const std::string& phone) {
  return std::any_of(std::begin(table), std::end(table), [&](const char* p) { return phone == p; });
}

std::vector<std::string> phones_of(const std::string& pron) {
  std::vector<std::string> pieces;
  scom::split_str(" -',", pron.c_str(), &pieces, true, true);
  return pieces;
}

// One word's list with the entries a pass adds (each once).
struct linked_list {
  seri::str_arr list;
  std::vector<std::string> added;
  void add(const std::string& entry) {
    if (std::find(added.begin(), added.end(), entry) == added.end()) added.push_back(entry);
  }
  // The attribute is removed and written again whole, with the entries read earlier in front of
  // the new ones.
  void write(const tree::paper_tree& t, DOMElement* word, heap_mgr* heap) {
    t.remove_attr(word, k_continuas);
    seri::str_arr out = list;
    out.items.insert(out.items.end(), added.begin(), added.end());
    put_heap_str_arr(word, k_continuas, out, heap, tree::k_flag_list);
  }
};

}  // namespace

bool is_plosive_phone(const std::string& phone) { return among(plosive_phones, phone); }
bool is_vowel_phone(const std::string& phone) { return among(vowel_phones, phone); }

// The rules are tried in order and at most one applies. A following "y" is settled first and ends
// there: "d" before "y" gives last "jh" and an empty first, while phones other than "t" and "d"
// stay as they are.
linked_phones link_phones(const std::string& last, const std::string& first, const std::string& text) {
  linked_phones r{false, last, first, ""};
  if (first == "y") {
    if (last == "t" || last == "d") {
      r.changed = true;
      r.last = last == "t" ? "ch" : "jh";
      r.first.clear();
    }
    return r;
  }
  // Of two plosives in a row, the first is dropped and the second kept.
  if (is_plosive_phone(last) && is_plosive_phone(first)) {
    r.changed = true;
    r.last.clear();
    return r;
  }
  const auto ends_with = [&](const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
  };
  // The phones alone do not decide this: the "r" is added only when the written word ends in it,
  // as in "far" or "more".
  if (is_vowel_phone(last) && is_vowel_phone(first) && (ends_with("r") || ends_with("re"))) {
    r.changed = true;
    r.added = "r";
    r.last = last + " r";
  }
  return r;
}

int build_linking(paper_info_mgr_i* mgr, parser_base* context) {
  const tree::paper_tree t(mgr);
  heap_mgr* heap = context ? context->attr_pools() : nullptr;
  DOMElement* root = t.root();
  for (DOMElement* w = t.first_descendant(root, tree::k_word); w; w = t.next_of_kind(w, root)) {
    if (!(get_property(w) & tree::prop_linked)) continue;
    DOMElement* n = t.next_of_kind(w);
    if (!n) continue;
    // Read afresh for each pair, because a word can be the second of one pair and the first of the
    // next; its entries from the earlier pair are then kept.
    seri::str_arr w_symbols, n_symbols;
    linked_list w_linked, n_linked;
    get_heap_str_arr(mgr, w, "symbol", &w_symbols);
    get_heap_str_arr(mgr, n, "symbol", &n_symbols);
    get_heap_str_arr(mgr, w, k_continuas, &w_linked.list);
    get_heap_str_arr(mgr, n, k_continuas, &n_linked.list);
    std::string w_text;
    read_node_text(tree::k_content, &w_text, w);

    // rest keeps the separators of the pronunciation: "d ih d" is cut into the phone "d" and the
    // rest "d ih ".
    struct cut {
      std::string phone, rest;
    };
    std::vector<cut> lasts, firsts;
    for (const std::string& pron : w_symbols.items) {
      const std::vector<std::string> phones = phones_of(pron);
      if (phones.empty()) continue;
      const std::string& last = phones.back();
      lasts.push_back({last, pron.substr(0, pron.size() - std::min(pron.size(), last.size()))});
    }
    for (const std::string& pron : n_symbols.items) {
      const std::vector<std::string> phones = phones_of(pron);
      if (phones.empty()) continue;
      const std::string& first = phones.front();
      firsts.push_back({first, pron.substr(std::min(pron.size(), first.size()))});
    }
    // These stay true only while every combination empties the phone. An unchanged combination
    // keeps its phones and counts against both, which is why they are updated before the test of
    // r.changed.
    bool all_drop_last = true, all_drop_first = true;
    std::string added;
    for (const cut& j : lasts) {
      for (const cut& h : firsts) {
        const linked_phones r = link_phones(j.phone, h.phone, w_text);
        all_drop_last = all_drop_last && r.last.empty();
        all_drop_first = all_drop_first && r.first.empty();
        // One " r " is appended for each combination that adds it, so words with several
        // pronunciations can repeat it.
        if (!r.added.empty()) added += " " + r.added + " ";
        if (!r.changed) continue;
        // For "d ih d" before "y uw" this adds "d ih jh" to the first word and " uw" to the
        // second, with the leading space left from the cut.
        w_linked.add(j.rest + r.last);
        n_linked.add(r.first + h.rest);
      }
    }
    // Both words gain entries together, so a pair in which no combination changes keeps its
    // attributes as they were.
    if (!w_linked.added.empty()) {
      w_linked.write(t, w, heap);
      put_heap_bool(heap, "ignore_prev", w, all_drop_last);
      put_heap_string(heap, added.c_str(), w, "add_phone", tree::k_flag_value);
    }
    if (!n_linked.added.empty()) {
      n_linked.write(t, n, heap);
      put_heap_bool(heap, "ignore_next", n, all_drop_first);
    }
  }
  return 0;
}

}  // namespace textproc
