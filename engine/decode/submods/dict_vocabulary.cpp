/*
 * Digests the dictionary's words, then returns the one kept letter tree if digest and letter set
 * both match, or builds a new tree and keeps that instead.
 */
#include "engine/decode/submods/dict_vocabulary.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace decinvoke {

std::shared_ptr<const ctc::beam_vocabulary> trvd_vocabulary(sres::trvd_dict_res_i* dict, const w2v::letter_set& letters) {
  static vek::Mutex lock;
  static std::uint64_t kept_key GUARDED_BY(lock) = 0;
  static const w2v::letter_set* kept_letters GUARDED_BY(lock) = nullptr;
  static std::shared_ptr<const ctc::beam_vocabulary> kept GUARDED_BY(lock);
  const int count = dict->word_count();
  std::uint64_t key = 1469598103934665603ull ^ static_cast<std::uint64_t>(count);
  for (int i = 0; i < count; ++i) {
    for (const char* c = dict->word_at(i); c && *c; ++c) key = (key ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    // A separator after each word, so that "ab", "c" and "a", "bc" give different digests.
    key = (key ^ 0xffu) * 1099511628211ull;
  }
  {
    vek::MutexLock hold(lock);
    if (kept && kept_key == key && kept_letters == &letters) return kept;
  }
  // Built without holding the lock, so other callers are not held up; two threads may then build
  // the same tree, and the later one stays kept.
  std::vector<std::string> names(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (const char* w = dict->word_at(i)) names[static_cast<std::size_t>(i)] = w;
  auto made = std::make_shared<const ctc::beam_vocabulary>(names, letters);
  vek::MutexLock hold(lock);
  kept_key = key;
  kept_letters = &letters;
  kept = made;
  return made;
}

}  // namespace decinvoke
