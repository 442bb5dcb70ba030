// The English number readers and the letter-by-letter reading of the text front end. Input: one
// byte of word mode (0-2, taken modulo 3), then the text. The readers read the text as a number,
// an ordinal and a digit string; the text's blank-separated pieces are spelt into an utterance
// record until it is full.
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/text/normalise/en_letters.h"
#include "engine/text/normalise/en_numbers.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"

namespace {

void count_word(tfe_env*, void* user, const char* word, int length) {
  auto* n = static_cast<std::size_t*>(user);
  *n += length == -1 ? std::strlen(word) : static_cast<std::size_t>(length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int mode = data[0] % 3;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const int length = static_cast<int>(size - 1);
  tfe_env env{};
  env.status = 1;
  std::size_t produced = 0;
  en_read_number(&env, text, length, &count_word, &produced);
  en_read_ordinal(&env, text, length, &count_word, &produced);
  en_read_integer(&env, text, length, &count_word, &produced, 0);
  en_read_digits(&env, text, mode, length, &count_word, &produced);
  auto u = std::make_unique<utterance>();
  std::memset(u.get(), 0, sizeof(utterance));
  u->syllable_count = utt_leading_syllables;
  u->word_mode = static_cast<std::uint8_t>(mode);
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i < length && text[i] != ' ') continue;
    if (i > start) {
      (void)en_read_as_letters(text + start, i - start);
      if (en_add_letters(u.get(), text + start, i - start) == 2) break;
    }
    start = i + 1;
  }
  if (u->phone_count + 2 > utt_max_phones || u->syllable_count + 2 > utt_max_syllables) __builtin_trap();
  (void)en_utt_full(u.get());
  return produced == static_cast<std::size_t>(-1) ? 1 : 0;
}
