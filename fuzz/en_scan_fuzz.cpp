// The English word scanner of the text front end. Input: one byte of word mode (0-2, taken modulo
// 3), then sentence text (GBK). An instance over a small lexicon scans the text into an utterance
// record (lexicon candidates, the cost lattice, prefixes and suffixes, letter-to-sound, spelling),
// and the lexicon candidates of every position are listed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/en_scan.h"
#include "engine/text/normalise/en_stage.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "fuzz/front_fuzz.h"
#include "tools/feres/enlex.h"
#include "tools/feres/feres.h"

using front_fuzz::data_section;

namespace {

// Phones are given by name and stresses as a string; each is turned into its numeric form before
// the entries are packed into one main section.
std::vector<std::uint8_t> lexicon_bytes() {
  auto word = [](const char* letters, std::vector<const char*> phones, const char* stresses, int a, int b) {
    feres::lex_entry e;
    e.letters = letters;
    for (const char* p : phones) e.phones.push_back(static_cast<std::uint8_t>(feres::en_phone_number(p)));
    e.pattern = feres::stress_pattern_of(stresses);
    e.value_a = a;
    e.value_b = b;
    return e;
  };
  std::vector<feres::lex_entry> words = {
      word("cat", {"k", "ae", "t"}, "y", 1, 200),        word("jump", {"jh", "ah", "m", "p"}, "y", 13, 150),
      word("run", {"r", "ah", "n"}, "y", 13, 150),       word("happy", {"hh", "ae", "p", "iy"}, "ya", 2, 180),
      word("make", {"m", "ey", "k"}, "y", 5, 160),       word("a", {"ax"}, "a", 46, 250),
      word("act", {"ae", "k", "t"}, "y", 13, 170),       word("house", {"hh", "aw", "s"}, "y", 1, 200)};
  std::vector<std::uint8_t> out;
  std::string error;
  feres::lexicon_main_bytes(words, out, error);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Byte 0 is the word mode, so a one-byte input scans an empty text and the longest text is 4095
  // bytes.
  if (size < 1 || size > 4096) return 0;
  // Built on the first run and kept, since the words do not depend on the input.
  static const std::vector<std::uint8_t> lexicon = lexicon_bytes();
  front_fuzz::input in;
  std::vector<std::uint64_t> work(400000 / 8);
  tfe_instance* handle = front_fuzz::open_instance(
      in, work, {data_section("{f2f9558c-4c2c-4326-b483-723430b30cb1}", {0, 0, 0, 0})},
      {data_section("{4b8b5553-fb88-41af-abfb-20a87409471f}", lexicon)});
  if (handle == nullptr) return 0;
  tfe_env* env = handle->env;
  // The scan and the candidate listing below share this stage, and so the same lexicon.
  en_sentence_stage* stage = &reinterpret_cast<en_factory*>(handle->en_stage)->sentence;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int length = static_cast<int>(text.size());
  auto u = std::make_unique<utterance>();
  en_stage_reset(stage, u.get());
  u->word_mode = static_cast<std::uint8_t>(data[0] % 3);
  en_scan_sentence(env, stage, u.get(), text.data(), length);
  // The scan must leave room for two more phones, two more syllables and one more word.
  if (u->phone_count + 2 > utt_max_phones || u->syllable_count + 2 > utt_max_syllables ||
      u->word_count > utt_max_words - 1)
    __builtin_trap();
  // Every byte offset is tried, so a lookup can also start on the second byte of a GBK character.
  // The status is not set back after the scan: if it is 0 by then, no position is listed.
  for (int i = 0; i < length && env->status != 0; ++i) {
    en_candidate c[en_max_candidates];
    const int n = en_lex_candidates(env, &stage->lex, text.data() + i, length - i, c);
    if (n < 0 || n > en_max_candidates) __builtin_trap();
    // An end is counted from position i, not from the start of the text. With 5 bytes and i = 3 it
    // must be 1 or 2: 0 would be an empty match, 3 would run past the text.
    for (int k = 0; k < n; ++k)
      if (c[k].end == 0 || c[k].end > length - i) __builtin_trap();
  }
  tfe_destroy(handle);
  return 0;
}
