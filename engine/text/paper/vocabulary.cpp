// The vocabulary lookups of the node-parser base: the pronunciations of a sentence's words and the
// forecast of number readings through the text front end.
#include <algorithm>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/text/paper/string_dp.h"
#include "engine/text/paper/text_utils.h"
#include "engine/text/paper/tree_node_parser.h"
#include "engine/text/textproc/word_spliter.h"

namespace {

pron_list split_pieces(const char* delims, const std::string& text) {
  pron_list pieces;
  scom::split_str(delims, text.c_str(), &pieces, true, true);
  return pieces;
}

// Keeps first-seen order, so the earliest reading of a number stays at the front of its list.
void add_unique(pron_list* list, const std::string& value) {
  if (std::find(list->begin(), list->end(), value) == list->end()) list->push_back(value);
}

}  // namespace

// Fills paper->word_prons for the words of one sentence. A word with a digit first needs a
// reading, taken from number_replace_map or, when forecast_numbers is set, from one run of the
// front end over the joined sentence; get_vocabulary then turns the word into pronunciations. The
// first failure ends the loop, and entries stored for earlier words remain in the paper.
int tree_node_parser_base::get_sent_words_vocabulary(const std::vector<std::string>& words, isu_paper_base* paper) {
  if (!paper) return scom::ret_code(scom::ec::invalid_arg);
  std::string sentence;
  if (paper->forecast_numbers)
    for (const std::string& w : words) sentence += w + " ";
  pron_map forecast;
  bool forecast_done = false;
  for (const std::string& w : words) {
    if (textproc::has_digit(w)) {
      auto given = paper->number_replace_map.find(w);
      if (given != paper->number_replace_map.end()) {
        if (!paper->used_number_replace.count(w)) paper->used_number_replace[w] = given->second;
      } else if (!paper->forecast_numbers) {
        log_error("tree_node_parser_base::get_sent_words_vocabulary %s can't find replace info", w.c_str());
        return scom::ret_code(scom::ec::ex_oov_words);
      } else if (!forecast_done) {
        // One front-end run per sentence serves every number of it.
        forecast_done = true;
        const int rc = forecast_num_replace(sentence, &forecast);
        if (rc != 0) {
          log_error("tree_node_parser_base::get_sent_words_vocabulary forecast_num_replace error!");
          return rc;
        }
        // Merged before the lookup below, because get_vocabulary resolves numbers through
        // number_replace_map only. A reading already in that map is kept and the forecast one
        // ignored.
        for (const auto& [x, readings] : forecast) {
          if (!paper->number_replace_map.count(x)) paper->number_replace_map[x] = readings;
          if (!paper->used_number_replace.count(x)) paper->used_number_replace[x] = readings;
        }
      }
    }
    // A word resolved earlier is not looked up again. A number that the forecast gave no reading
    // for also gets this far and, unless word_prons already has it, fails in get_vocabulary with
    // ex_oov_words.
    if (paper->word_prons.count(w) || paper->new_words.count(w)) continue;
    pron_list dict, lts;
    const int rc = get_vocabulary(w, paper->user_vocabulary, paper->number_replace_map, &dict, &lts);
    if (rc != 0) {
      log_error("tree_node_parser_content::process \"%s\" get symbol failed.", w.c_str());
      return rc;
    }
    // The list that was filled tells the source. Letter-to-sound results go to new_words as well,
    // which marks them as not coming from a dictionary. If both lists are empty, as with an empty
    // user entry, the word gets no entry and no error.
    if (!dict.empty()) {
      paper->word_prons[w] = dict;
    } else if (!lts.empty()) {
      paper->word_prons[w] = lts;
      paper->new_words[w] = lts;
    }
  }
  return scom::ret_code(scom::ec::ok);
}

// Tries the sources in a fixed order: a word with a digit goes only through number_map; other
// words go to the user vocabulary, then the dictionaries, then letter-to-sound. Only the last
// writes lts_prons, and callers rely on that to tell a dictionary pronunciation from a derived
// one.
int tree_node_parser_base::get_vocabulary(const std::string& w, const pron_map& user_vocabulary,
                                          const pron_map& number_map, pron_list* dict_prons, pron_list* lts_prons) {
  if (textproc::has_digit(w)) {
    auto entry = number_map.find(w);
    if (entry == number_map.end()) {
      log_error("pxe_utility::get_vocabulary %s can't find replace info", w.c_str());
      return scom::ret_code(scom::ec::ex_oov_words);
    }
    // Readings are resolved by calling back into this method, so a number whose reading contains
    // itself would recurse without end. With "12" read as "12", the inner call finds "12" in
    // resolving_ and fails.
    if (resolving_.count(w)) {
      log_error("pxe_utility::get_vocabulary %s is read through itself", w.c_str());
      return scom::ret_code(scom::ec::ex_oov_words);
    }
    resolving_.insert(w);
    const int rc = get_num_replace_vocabulary(w, entry->second, user_vocabulary, number_map, dict_prons);
    // Removed on failure too; otherwise a later lookup of the same number would be taken for a
    // self-reference.
    resolving_.erase(w);
    return rc;
  }
  auto user = user_vocabulary.find(w);
  if (user != user_vocabulary.end()) {
    *dict_prons = user->second;
    return scom::ret_code(scom::ec::ok);
  }
  // Any failure here, a malformed entry included, moves on to letter-to-sound instead of being
  // returned.
  if (get_vocabulary_from_res(w, dict_prons) == 0 && !dict_prons->empty()) return scom::ret_code(scom::ec::ok);
  return get_vocabulary_from_lts(w, lts_prons);
}

// Builds a number's pronunciations from its readings: each reading is split into words, each word
// is looked up, and combine_prons appends the combinations to prons. A word that cannot be
// resolved fails the whole number, even if another reading would have worked.
int tree_node_parser_base::get_num_replace_vocabulary(const std::string& number, const pron_list& readings,
                                                      const pron_map& user_vocabulary, const pron_map& number_map,
                                                      pron_list* prons) {
  for (const std::string& reading : readings) {
    const pron_list tokens = split_pieces(" ", reading);
    if (tokens.empty()) continue;
    std::vector<pron_list> token_prons;
    for (const std::string& token : tokens) {
      pron_list dict, lts;
      const int rc = get_vocabulary(token, user_vocabulary, number_map, &dict, &lts);
      if (rc != 0) {
        log_error("tree_node_parser_base::get_num_replace_vocabulary \t\t\t\t\t%s can't get vocabulary", token.c_str());
        return rc;
      }
      // Words of a reading must have a dictionary, user or nested number pronunciation; one
      // derived by letter-to-sound is refused.
      if (!lts.empty() || dict.empty()) {
        log_error("tree_node_parser_base::get_num_replace_vocabulary\t\t\t\t\t\t\t%s can't get dict vocabulary",
                  token.c_str());
        return scom::ret_code(scom::ec::ex_oov_words);
      }
      token_prons.push_back(std::move(dict));
    }
    combine_prons(token_prons, 0, std::string(), prons);
  }
  if (prons->size() > k_max_number_prons) prons->resize(k_max_number_prons);
  // Only the first pronunciation is tested here, and its excess length is an error. Later ones
  // that do not fit are dropped below without one.
  if (!prons->empty() && prons->front().size() > k_max_number_pron_bytes) {
    log_error("tree_node_parser_base::get_num_replace_vocabulary\t\t\t\t\t%s can't get dict vocabulary, it's too long : %s!",
              number.c_str(), prons->front().c_str());
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  // Each pronunciation costs its size plus 3 bytes, and the list is cut before the one that brings
  // the total to the limit. Sizes 10 and 20 add up to 13, then 36. A first pronunciation within 3
  // bytes of the limit empties the list and so ends in ex_oov_words.
  std::size_t total = 0;
  for (std::size_t i = 0; i < prons->size(); ++i) {
    total += (*prons)[i].size() + 3;
    if (total >= k_max_number_pron_bytes) {
      prons->resize(i);
      break;
    }
  }
  if (prons->empty()) {
    log_error("tree_node_parser_base::get_num_replace_vocabulary \t\t\t\t\tnumber %s can't get dict vocabulary",
              number.c_str());
    return scom::ret_code(scom::ec::ex_oov_words);
  }
  return scom::ret_code(scom::ec::ok);
}

// Walks the tokens depth first, choosing one pronunciation for each, so the last token varies
// fastest. Tokens {a, b} and {c} give " a c" and " b c"; each result begins with a blank because
// the prefix starts empty. The size checks bound the work, since the number of combinations is the
// product of the list sizes.
void tree_node_parser_base::combine_prons(const std::vector<pron_list>& tokens, std::size_t index,
                                          const std::string& prefix, pron_list* out) {
  if (out->size() >= k_max_number_prons) return;
  if (index == tokens.size()) {
    out->push_back(prefix);
    return;
  }
  for (const std::string& p : tokens[index]) {
    combine_prons(tokens, index + 1, prefix + " " + p, out);
    if (out->size() >= k_max_number_prons) return;
  }
}

// Looks the whole word up in the customer dictionary, then in the embedded one, where "|"
// separates alternative pronunciations. Only when both miss is a hyphenated word put together from
// its parts.
int tree_node_parser_base::get_vocabulary_from_res(const std::string& w, pron_list* prons) {
  std::string entry;
  bool found = false;
  if (paper_ && paper_->customer_dict_res) found = paper_->customer_dict_res->Lookup(w.c_str(), &entry);
  if (!found && paper_ && paper_->embed_dict_res) found = paper_->embed_dict_res->Lookup(w.c_str(), &entry);
  if (found) {
    const pron_list pieces = split_pieces("|", entry);
    if (pieces.empty()) {
      log_error("tree_node_parser_base::get_vocabulary_from_res word \t\t\t\"%s\" in res formate is error.", w.c_str());
      return scom::ret_code(scom::ec::res_data_conflict);
    }
    prons->insert(prons->end(), pieces.begin(), pieces.end());
    return scom::ret_code(scom::ec::ok);
  }
  const std::size_t hyphen = w.find('-');
  if (hyphen == std::string::npos) return scom::ret_code(scom::ec::data_not_found);
  // The split is at the first hyphen and the right part may be split again: "a-b-c" becomes "a"
  // and "b-c", then "b" and "c". Both sides must be found, and every left pronunciation is joined
  // with every right one.
  pron_list left, right;
  if (get_vocabulary_from_res(w.substr(0, hyphen), &left) != 0 ||
      get_vocabulary_from_res(w.substr(hyphen + 1), &right) != 0)
    return scom::ret_code(scom::ec::data_not_found);
  for (const std::string& l : left)
    for (const std::string& r : right) prons->push_back(l + " " + r);
  return scom::ret_code(scom::ec::ok);
}

// Asks the letter-to-sound library for a pronunciation, sending only the letters of w. The length
// limit applies to w as given, before other characters are dropped.
int tree_node_parser_base::get_vocabulary_from_lts(const std::string& w, pron_list* prons) {
  if (w.size() > k_max_lts_word) {
    log_error("tree_node_parser_base::get_vocabulary_from_lts \t\t\t\t\tsize of %s is longer than 31!", w.c_str());
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  std::string letters;
  for (char c : w)
    if (pxe_text::is_letter(c)) letters += c;
  const pexa::lts_helper_rec& lts = lts_helper();
  char answer[1024] = {};
  // Without a letter-to-sound library the word has no pronunciation from it.
  if (lts.get) lts.get(letters.c_str(), answer, "EN-UK");
  // Ends the text even if the library filled the whole buffer, so the loop below stops inside it.
  answer[sizeof answer - 1] = '\0';
  if (!answer[0]) {
    log_error("tree_node_parser_base::output_tree %s can't get its symbol.", w.c_str());
    return scom::ret_code(scom::ec::fail);
  }
  // Only blanks and lower-case letters survive: an answer "ab1 c" is stored as "ab c".
  std::string pron;
  for (const char* p = answer; *p; ++p)
    if (*p == ' ' || pxe_text::is_lower(*p)) pron += *p;
  prons->push_back(pron);
  return scom::ret_code(scom::ec::ok);
}

// Derives readings by comparing the text with the front end's spoken form of it. Both are cut into
// words and aligned; where they differ, the source word becomes a key of out and the spoken words
// opposite it become its reading. Any substituted word is recorded, so out may hold words without
// digits.
int tree_node_parser_base::forecast_num_replace(const std::string& text, pron_map* out) {
  // A hyphen between two letters becomes a blank so that each half aligns as a word of its own:
  // "well-known" turns into "well known", while "3-4" stays whole. The loop bounds leave a
  // neighbour on both sides.
  std::string source = text;
  for (std::size_t i = 1; i + 1 < source.size(); ++i)
    if (source[i] == '-' && pxe_text::is_letter(source[i - 1]) && pxe_text::is_letter(source[i + 1])) source[i] = ' ';
  std::string segmented;
  const int rc = tts_normalise_text(paper_ ? paper_->tts_front_helper : nullptr, source.c_str(),
                                    static_cast<int>(std::min<std::size_t>(source.size(), 0x7FFFFFFF)), &segmented);
  if (rc != 0) return rc;

  dp::align_input input;
  input.first = split_pieces(" ", source);
  input.second = split_pieces("/", segmented);
  dp::string_dp aligner;
  aligner.align(input);

  std::string word, reading;
  // Stores the pending word without clearing it; the callers overwrite or clear it. A number met
  // twice with the same reading keeps one copy, while a different reading is added after the
  // first.
  auto flush = [&] {
    if (word.empty()) return;
    std::string r = reading;
    scom::trim_gbk(r, ' ', false);
    add_unique(&(*out)[word], r);
  };
  for (const dp::align_entry& e : aligner.entries) {
    switch (e.kind) {
      // Starts a new source word, after storing the one before it in case two stand side by side.
      // If "21" is paired with "twenty" and "one" is then inserted, the reading grows to "twenty
      // one " and is trimmed when stored.
      case dp::op_substitute:
        flush();
        word = e.other_word;
        reading = e.word + " ";
        break;
      case dp::op_insert:
        reading += e.word + " ";
        break;
      // An equal word on both sides closes the pending reading, so later insertions cannot be
      // added to it.
      case dp::op_match:
        if (!word.empty()) {
          flush();
          word.clear();
          reading.clear();
        }
        break;
      default:
        break;
    }
  }
  // Stores a number at the end of the sentence, which no match follows.
  flush();
  return scom::ret_code(scom::ec::ok);
}
