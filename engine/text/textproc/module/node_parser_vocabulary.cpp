// The vocabulary parsers: expected pronunciations through the voicing and joining rules into
// symbol_map, replacement pronunciations as written into replace_symbol_map.
#include <string>
#include <vector>

#include "engine/control/ifaces/speech_helpers_if.h"
#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/linking.h"
#include "engine/text/textproc/module/list_lines.h"
#include "engine/text/textproc/module/node_parsers_lists.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/res_lookup.h"
#include "engine/text/textproc/word_spliter.h"

namespace textproc {

namespace {

using scom::ret_code;
namespace ec = scom::ec;

struct phone_pair {
  const char* from;
  const char* to;
};
// Voiceless stops and their voiced forms, in search order.
constexpr phone_pair k_envoice[] = {{"t", "d"}, {"k", "g"}, {"p", "b"}, {"tr", "dr"}};
struct phone_join {
  const char* first;
  const char* second;
  const char* joined;
};
// None of the joined phones occurs as a first or second phone in this table, so the result of one
// join never takes part in another.
constexpr phone_join k_combine[] = {{"d", "r", "dr"}, {"t", "r", "tr"}, {"t", "s", "ts"}, {"d", "z", "dz"}};

std::vector<std::string> phones_of(const std::string& variant) { return split_keep(variant, ' ', true); }

// Joins the phones with single blanks. Empty phones are passed over because combine_phones empties
// the second phone of a joined pair: "dr", "", "ay" gives "dr ay" with no double blank.
std::string rebuild(const std::vector<std::string>& phones) {
  std::string out;
  for (const std::string& p : phones) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// The separators between syllables become single blanks; one blank is removed at each end.
std::string without_syllables(std::string v) {
  // The stress marks go together with the hyphens: "'hh ax - l ow" turns into " hh ax   l ow"
  // here, and into "hh ax l ow" by the end.
  for (char& c : v)
    if (c == '-' || c == '\'' || c == ',') c = ' ';
  // Each pass removes one blank of a pair and searches again, so a run of any length shrinks to
  // one. That is why removing a single blank at each end is enough afterwards.
  for (std::size_t at; (at = v.find("  ")) != std::string::npos;) v.erase(at, 1);
  if (!v.empty() && v.front() == ' ') v.erase(0, 1);
  if (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// An empty variant counts as blank too.
bool is_blank_variant(const std::string& v) { return v.find_first_not_of(" \t\r") == std::string::npos; }

// The voicing and joining rules on variants, unless the package's exception lists name the word
// (none apply without the lists).
void apply_phone_rules(sres::dict_res_i* not_combine, sres::dict_res_i* not_envoiced, const std::string& word,
                       std::vector<std::string>& variants) {
  // Both lists are needed: if either is missing, neither rule runs.
  if (!not_combine || !not_envoiced) return;
  std::string pron;
  // Only whether the word is listed matters; the looked-up text is not used. Voicing comes before
  // joining, so it sees the phones still apart: "s t r iy t" becomes "s d r iy t", then "s dr iy
  // t".
  if (!not_envoiced->Lookup(word.c_str(), &pron)) node_parser_vocabulary::envoice_phones(variants);
  if (!not_combine->Lookup(word.c_str(), &pron)) node_parser_vocabulary::combine_phones(variants);
}

// The letter-to-sound binding the engine interface publishes on module "main", or null (looked up
// on every use: the interface withdraws it when the engine stops). No holder is recorded: module
// "main" empties the holders it records when it leaves, and a call's own would be gone by then.
const pexa::lts_helper_rec* lts_binding() {
  if (!scom::this_module()) return nullptr;
  return static_cast<const pexa::lts_helper_rec*>(
      scom::acquire_if_by_name(pexa::lts_helper_rec::if_name(), nullptr, scom::this_module(), "main"));
}

// A letter-to-sound answer ("((k ae t)1) ((s ih)0)": each syllable's phones and its stress digit)
// as a vocabulary reading: syllables joined by " - ", one of primary stress opened by "'", one of
// secondary stress by ",". Empty for an answer of another form.
std::string reading_of_lts_answer(const std::string& answer) {
  // The answer "((k ae t)1) ((s ih)0)" gives "'k ae t - s ih".
  std::string out;
  std::size_t at = 0;
  while ((at = answer.find("((", at)) != std::string::npos) {
    const std::size_t close = answer.find(')', at + 2);
    // An answer that ends inside a syllable is rejected as a whole, so no partial reading gets
    // out. The second test also makes sure that there is a stress digit to read below.
    if (close == std::string::npos || close + 1 >= answer.size()) return {};
    const std::string phones = answer.substr(at + 2, close - at - 2);
    if (phones.empty() || phones.find_first_not_of("abcdefghijklmnopqrstuvwxyz ") != std::string::npos) return {};
    if (!out.empty()) out += " - ";
    // Any digit other than 1 or 2 leaves the syllable without a mark.
    const char digit = answer[close + 1];
    if (digit == '1') out += '\'';
    else if (digit == '2') out += ',';
    out += phones;
    at = close + 1;
  }
  return out;
}

// One entry line: the word and its variants. 0 with ok false for a skipped line; 28682 for an
// over-long variant.
int read_entry(const char* label, const std::string& line, std::string& word, std::vector<std::string>& variants,
               bool& ok) {
  ok = false;
  // A line such as "cat/k ae t|k ah t/" gives the word in the first piece and all its variants in
  // the second. Further pieces cause a warning but do not stop the entry from being read.
  const std::vector<std::string> pieces = split_keep(line, '/', false);
  if (pieces.size() < 2) {
    log_warning("%s::process There are less than two '/' among \"%s\".", label, line.c_str());
    return 0;
  }
  if (pieces.size() >= 4)
    log_warning("%s::process There are more than two '/' among \"%s\".", label, line.c_str());
  if (pieces[0].empty() || pieces[1].empty()) {
    log_warning("%s::process There is an empty item. \"%s\".", label, line.c_str());
    return 0;
  }
  variants.clear();
  for (std::string& v : split_keep(pieces[1], '|', true)) {
    // Unlike a malformed line, which is skipped, an over-long variant ends the reading of the
    // whole element, because both process methods return this code at once.
    if (v.size() > k_max_variant_bytes) {
      log_error("%s::process Symbol \"%s\" is longer than %d bytes!", label, v.c_str(),
                static_cast<int>(k_max_variant_bytes));
      return ret_code(ec::ex_paper_content);
    }
    variants.push_back(std::move(v));
  }
  word = pieces[0];
  ok = true;
  return 0;
}

}  // namespace

int node_parser_vocabulary::init() {
  // The setting stays false when there is no context or no configuration; syllable and stress
  // marks are then removed from the variants.
  is_need_syll_ = context_ && context_->config() && context_->config()->is_need_syll;
  return node_parser_base::init();
}

// Works on exact phones split at blanks, so a "-" between syllables is a phone of its own: "s t
// ey" becomes "s d ey", while "s - t ey" keeps its t because the phone before it is not s.
int node_parser_vocabulary::envoice_phones(std::vector<std::string>& variants) {
  log_debug("node_parser_vocabulary::envoice_phones Enter.");
  for (std::string& variant : variants) {
    std::vector<std::string> phones = phones_of(variant);
    for (std::size_t j = 1; j < phones.size(); ++j) {
      if (phones[j - 1] != "s") continue;
      for (const phone_pair& e : k_envoice) {
        if (phones[j] != e.from) continue;
        // The vowel may stand anywhere later in the variant, not just next to the stop. Without
        // one the stop stays as it is: "f ae s t" is unchanged.
        for (std::size_t k = j + 1; k < phones.size(); ++k) {
          if (is_vowel_phone(phones[k])) {
            phones[j] = e.to;
            break;
          }
        }
        break;
      }
    }
    if (!phones.empty()) variant = rebuild(phones);
  }
  log_debug("node_parser_vocabulary::envoice_phones Leave.");
  return 0;
}

// Goes through neighbouring phones from left to right: "k ae t s" becomes "k ae ts".
int node_parser_vocabulary::combine_phones(std::vector<std::string>& variants) {
  log_debug("node_parser_vocabulary::envoice_phones Enter.");
  for (std::string& variant : variants) {
    std::vector<std::string> phones = phones_of(variant);
    // Written as i + 1 < size because size - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < phones.size(); ++i) {
      for (const phone_join& c : k_combine) {
        if (phones[i] == c.first && phones[i + 1] == c.second) {
          phones[i] = c.joined;
          // The second phone is emptied, not erased, so the indexes stay valid. An empty phone
          // matches no table entry on the next turn, and rebuild drops it.
          phones[i + 1].clear();
          break;
        }
      }
    }
    if (!phones.empty()) variant = rebuild(phones);
  }
  log_debug("node_parser_vocabulary::envoice_phones Leave.");
  return 0;
}

int node_parser_vocabulary::process() {
  if (!inited_) {
    log_error("node_parser_vocabulary::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  std::string text = content_;
  // The phone tables are in lower case and compared exactly, so the text is lowered before
  // anything is read from it.
  to_lower_ascii(text);
  const std::vector<std::string> lines = split_keep(text, '\n', true);
  sres::dict_res_i* not_combine = nullptr;
  sres::dict_res_i* not_envoiced = nullptr;
  // Without a package both lists stay null and the phone rules are simply left out. With a package
  // both lists must be there, which is checked before the first line is stored.
  if (sres::SRes_Pack* package = context_ ? context_->res_package() : nullptr) {
    not_combine = find_dictionary(package, "not_combine_lst");
    not_envoiced = find_dictionary(package, "not_envoiced_lst");
    if (!not_combine || !not_envoiced) {
      log_error("node_parser_vocabulary::process can't find resource: not_combine_lst/not_envoiced_lst");
      return ret_code(ec::load_resource);
    }
  }
  for (const std::string& line : lines) {
    std::string word;
    std::vector<std::string> variants;
    bool ok = false;
    // Words stored from earlier lines stay in symbol_map when this returns, and the listing is not
    // rebuilt.
    if (const int rc = read_entry("node_parser_vocabulary", line, word, variants, ok)) return rc;
    if (!ok) continue;
    // A variant of blanks only has no phone for the rules to read: it is dropped.
    for (auto it = variants.begin(); it != variants.end();) {
      if (is_blank_variant(*it)) {
        log_warning("node_parser_vocabulary::process There is a blank symbol. \"%s\".", line.c_str());
        // erase returns the position after the removed variant, so the loop steps forward only in
        // the other branch.
        it = variants.erase(it);
      } else {
        ++it;
      }
    }
    // The exception lists are asked for the word as the line spells it; clean_word changes it only
    // afterwards, for use as the map key.
    apply_phone_rules(not_combine, not_envoiced, word, variants);
    clean_word(word);
    // This has to follow the phone rules. With the syllable marks already gone, "s - t ey" would
    // read "s t ey" and its t would be voiced.
    if (!is_need_syll_)
      for (std::string& v : variants) v = without_syllables(v);
    // A later line for the same word replaces the earlier variants. A word whose variants were all
    // blank is stored with an empty list and is listed as "word//".
    if (context_) context_->symbol_map[word] = variants;
  }
  listing_.clear();
  if (context_) {
    // The listing is built from the whole map, so it comes in key order, shows a repeated word
    // once and includes entries the map already held before this call.
    for (const auto& [word, variants] : context_->symbol_map) {
      listing_ += word + "/";
      for (std::size_t i = 0; i < variants.size(); ++i) listing_ += (i ? "|" : "") + variants[i];
      listing_ += "/\n";
    }
  }
  out_to_tree();
  return ret_code(ec::ok);
}

// Tries the sources in turn, each one only if those before it gave nothing: the dictionary entry,
// the letters' names for a word without vowel letters, then letter-to-sound.
std::vector<std::string> node_parser_vocabulary::readings_of_unknown(parser_base* context, const std::string& word) {
  std::vector<std::string> variants;
  sres::SRes_Pack* package = context ? context->res_package() : nullptr;
  const char* source = "the dictionary";
  if (sres::dict_res_i* dict = find_dictionary(package, "embed_dict")) {
    std::string entry;
    if (dict->Lookup(word.c_str(), &entry))
      for (std::string& v : split_keep(entry, '|', true))
        if (!is_blank_variant(v)) variants.push_back(std::move(v));
  }
  // Keeps the ASCII letters only, lowered by setting bit 0x20: "Don't" gives "dont".
  std::string letters;
  for (char c : word)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += static_cast<char>(c | 0x20);
  // The letter y counts as a vowel here, so a word like "my" is not spelled out but goes on to
  // letter-to-sound.
  if (variants.empty() && !letters.empty() && letters.find_first_of("aeiouy") == std::string::npos) {
    // No vowel letter (an abbreviation): the letters' names from the dictionary, a syllable each.
    source = "the dictionary's letter names";
    std::string spelled;
    sres::dict_res_i* dict = find_dictionary(package, "embed_dict");
    for (char c : letters) {
      std::string entry;
      const std::vector<std::string> names =
          dict && dict->Lookup(std::string(1, c).c_str(), &entry) ? split_keep(entry, '|', true) : std::vector<std::string>{};
      // One letter without a name gives up the whole spelling, which leaves the word to
      // letter-to-sound. Only the first name of each letter is used: "t iy" and "v iy" would give
      // "t iy - v iy".
      if (names.empty() || is_blank_variant(names.front())) {
        spelled.clear();
        break;
      }
      spelled += (spelled.empty() ? "" : " - ") + names.front();
    }
    if (!spelled.empty()) variants.push_back(std::move(spelled));
  }
  if (variants.empty()) {
    source = "letter-to-sound";
    const pexa::lts_helper_rec* lts = lts_binding();
    if (lts && lts->get && !letters.empty()) {
      char answer[1024] = {};
      lts->get(letters.c_str(), answer, "EN-US");
      answer[sizeof answer - 1] = '\0';
      std::string reading = reading_of_lts_answer(answer);
      if (!reading.empty()) variants.push_back(std::move(reading));
    }
  }
  // Returning here also guarantees a first variant for the log line at the end.
  if (variants.empty()) {
    log_warning("node_parser_vocabulary::readings_of_unknown \"%s\" is not in the paper's vocabulary, and neither "
                "the dictionary nor letter-to-sound gives it a reading.",
                word.c_str());
    return variants;
  }
  // A missing exception list is no error here, unlike in process: the reading is then used without
  // the phone rules.
  apply_phone_rules(find_dictionary(package, "not_combine_lst"), find_dictionary(package, "not_envoiced_lst"), word,
                    variants);
  // A static method has no is_need_syll_ to use, so it reads the setting from the configuration at
  // each call.
  const bool syllables = context && context->config() && context->config()->is_need_syll;
  if (!syllables)
    for (std::string& v : variants) v = without_syllables(v);
  log_warning("node_parser_vocabulary::readings_of_unknown \"%s\" is not in the paper's vocabulary; reading from %s: \"%s\".",
              word.c_str(), source, variants.front().c_str());
  return variants;
}

int node_parser_vocabulary::out_to_tree() {
  put_heap_string(heap(), listing_.c_str(), node_, tree::k_content, tree::k_flag_plain_content);
  return 0;
}

// Shares read_entry with the vocabulary parser but applies no phone rules, keeps syllable marks
// and blank variants, and so needs no exception lists.
int node_parser_word_repvocabulary::process() {
  if (!inited_) {
    log_error("node_parser_word_repvocabulary::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  std::string text = content_;
  to_lower_ascii(text);
  for (const std::string& line : split_keep(text, '\n', true)) {
    std::string word;
    std::vector<std::string> variants;
    bool ok = false;
    if (const int rc = read_entry("node_parser_word_repvocabulary", line, word, variants, ok)) return rc;
    if (!ok) continue;
    clean_word(word);
    // The last line for a word wins. Entries stored before a failing line remain in the map.
    if (context_) context_->replace_symbol_map[word] = variants;
  }
  if (const int rc = out_to_tree()) return rc;
  return ret_code(ec::ok);
}

}  // namespace textproc
