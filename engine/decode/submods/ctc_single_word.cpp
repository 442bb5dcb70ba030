/*
 * Gathers the words that compete with a one-word paper, adds the paper word's accent variants and
 * hands both lists to ctc::judge_word with the letter posteriors. accent_rules_of parses the
 * learner's table into the rules that judge_single_word takes. The dictionary's lower-case words
 * come from a mutex-guarded cache of one vocabulary shared by the process. A missing dictionary or
 * a failed search makes the rival list poorer, but the judgement still runs.
 */
#include "engine/decode/submods/ctc_single_word.h"

#include <memory>

#include "engine/decode/ctc/ctc_beam.h"
#include "engine/decode/ctc/spelling.h"
#include "engine/decode/submods/dict_vocabulary.h"
#include "engine/framework/log.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace decinvoke {

namespace {

// The lower-case words of a vocabulary, kept for the last vocabulary asked (the process shares one).
std::shared_ptr<const ctc::word_lexicon> lexicon_of(const std::shared_ptr<const ctc::beam_vocabulary>& words) {
  // The lock is held for the lookup and the store, not while the lexicon is built. Two threads may
  // therefore build the same one; the later store stays, and the other caller's shared_ptr keeps
  // its own copy alive.
  static vek::Mutex lock;
  static std::shared_ptr<const ctc::beam_vocabulary> kept_words GUARDED_BY(lock);
  static std::shared_ptr<const ctc::word_lexicon> kept GUARDED_BY(lock);
  {
    vek::MutexLock hold(lock);
    // Vocabularies are compared by identity, not content. Because kept_words holds a reference,
    // that address can't be reused by another vocabulary while it is cached.
    if (kept && kept_words == words) return kept;
  }
  auto made = std::make_shared<ctc::word_lexicon>();
  for (int i = 0; i < words->size(); ++i)
    if (!words->letters_of(i).empty()) made->insert(ctc::fold_key(words->word(i)));
  vek::MutexLock hold(lock);
  kept_words = words;
  kept = made;
  return made;
}

}  // namespace

std::vector<ctc::accent_rule> accent_rules_of(sres::cost_weight_res_i* res) {
  std::vector<ctc::accent_rule> out;
  if (!res) return out;
  // The table gives no count; the first null item ends it.
  for (int i = 0;; ++i) {
    const auto* item = static_cast<const sres::cost_weight_item*>(res->item_at(i));
    if (!item) break;
    // The key may fill its field without a closing zero, so the length is bounded by the field.
    const std::string key(item->key, strnlen(item->key, sizeof item->key));
    ctc::accent_rule r;
    if (ctc::parse_accent_rule(key, item->weight, &r)) out.push_back(r);
    else log_warning("decinvoke::off_ctc_rec the learner's change \"%s\" is no rule: left out.", key.c_str());
  }
  return out;
}

ctc::word_judgement judge_single_word(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                                      const std::string& paper, const std::vector<ctc::heard_word>& heard,
                                      sres::trvd_dict_res_i* dict, const std::vector<ctc::accent_rule>& rules,
                                      const decinvoke_ctc_judge_options& vars) {
  std::vector<std::string> heard_texts;
  for (const ctc::heard_word& h : heard) heard_texts.push_back(h.text);
  std::vector<std::string> searched;
  std::shared_ptr<const ctc::word_lexicon> lexicon;
  if (dict && dict->word_count() > 0) {
    const std::shared_ptr<const ctc::beam_vocabulary> words = trvd_vocabulary(dict, letters);
    lexicon = lexicon_of(words);
    if (vars.searched > 0 && words->spelt() > 0) {
      ctc::beam_options o;
      o.nbest = vars.searched;
      // The beam must be at least as wide as the number of results wanted: a beam of 16 with 40
      // searched becomes 40.
      o.beam = std::max(o.beam, vars.searched);
      ctc::beam_result r;
      std::string error;
      if (ctc::beam_search(posteriors, letters, *words, nullptr, o, &r, &error) == 0) {
        for (const ctc::beam_hypothesis& h : r.nbest) {
          std::string text;
          for (const ctc::beam_word& w : h.words) text += (text.empty() ? "" : " ") + words->word(w.word);
          if (!text.empty()) searched.push_back(text);
        }
      } else {
        log_warning("decinvoke::off_ctc_rec the free search of the single word failed: %s", error.c_str());
      }
    }
  }
  static const ctc::word_lexicon k_no_words;
  std::vector<std::string> rivals;
  if (lexicon) {
    rivals = ctc::word_rivals(paper, heard_texts, searched, *lexicon);
  } else {
    // No dictionary: the heard words themselves are the rivals.
    ctc::word_lexicon heard_only;
    for (const std::string& h : heard_texts) heard_only.insert(ctc::fold_key(h));
    rivals = ctc::word_rivals(paper, heard_texts, {}, heard_only);
  }
  return ctc::judge_word(posteriors, letters, paper, ctc::accent_variants(paper, rules), rivals, vars.verdict);
}

}  // namespace decinvoke
