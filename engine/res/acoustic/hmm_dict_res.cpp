/*
 * Keeps dictionary names as phone codes and converts at the edges: lines are coded as they are
 * parsed, entries decoded as they are read. Lookup searches the coded words directly, so the
 * entries must be in ascending strcmp order of their coded words, not of their readable names.
 */
#include "engine/res/acoustic/hmm_dict_res.h"

#include <cstring>

#include "engine/res/acoustic/hmm_res_head.h"
#include "engine/res/acoustic/phone_codes.h"

namespace sres {

int hmm_dict_res::load(sr_res_cfg* cfg) {
  const int rc = dict_res::load(cfg);
  set_type(k_hmm_dict_res_type);  // the loader's foundry takes it back by its type
  return rc;
}

int hmm_dict_res::ParseOneLine(const std::string& line, std::string* word, std::string* pron) {
  const int rc = dict_res::ParseOneLine(line, word, pron);
  if (rc != 0) return rc;
  return EncodePhoneString(*word, *pron);
}

bool hmm_dict_res::GetEntry(int index, std::string* word, std::string* pron) {
  if (index < 0 || index >= entry_count() || !word || !pron) return false;
  *word = pool_text(words_[index]);
  *pron = pool_text(prons_[index]);
  return DecodePhoneString(*word, *pron) == 0;
}

bool hmm_dict_res::Lookup(const char* word, std::string* pron) {
  if (!word || !pron || std::strlen(word) >= 32) return false;
  std::string key(word);
  // Just the key is folded to lower case here; stored words are compared as they are.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string unused;
  if (EncodePhoneString(key, unused) != 0) return false;
  int lo = 0, hi = entry_count() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int cmp = std::strcmp(pool_.c_str() + words_[mid], key.c_str());
    if (cmp == 0) {
      // Decoding takes both names and rewrites them, so it gets a copy of the key.
      std::string stored = key;
      *pron = pool_text(prons_[mid]);
      return DecodePhoneString(stored, *pron) == 0;
    }
    if (cmp < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return false;
}

}  // namespace sres
