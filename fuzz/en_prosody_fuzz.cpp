// The English prosody sections: the tagger's trigram costs, the phrase-break model (sections A and
// B), the grouping model and the accent trees. Input: u32 length and the trigram section, the
// same for section A, section B, the grouping section, then the accent section. An instance is
// made over a resource file holding them; the loaders run, and tagging, grouping, phrase breaks
// and accents run over a small sentence.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/en_accents.h"
#include "engine/text/normalise/en_breaks.h"
#include "engine/text/normalise/en_pos.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "fuzz/front_fuzz.h"

using front_fuzz::data_section;
using front_fuzz::take;

namespace {

// "the old man walked a dog": words of one or two syllables with ambiguous class rows.
void sentence(utterance* u) {
  static const char* const texts[] = {"the", "old", "man", "walked", "a", "dog"};
  static const std::uint8_t rows[] = {46, 17, 13, 12, 46, 13};
  static const std::uint8_t phones[][4] = {{14, 39}, {40, 23, 19}, {21, 35, 22}, {26, 28, 8, 7}, {39}, {19, 28, 20}};
  static const int counts[] = {2, 3, 3, 4, 1, 3};
  en_sentence_stage stage{};
  en_stage_reset(&stage, u);
  for (int w = 0; w < 6; ++w) {
    utt_word& word = u->words[w];
    word.text = texts[w];
    word.letters = static_cast<std::uint8_t>(std::strlen(texts[w]));
    word.tag = rows[w];
    word.first_syllable = static_cast<std::uint16_t>(u->syllable_count);
    word.first_phone = static_cast<std::uint16_t>(u->phone_count);
    const int made = en_make_syllables(u->syllables + u->syllable_count, phones[w], counts[w], nullptr);
    for (int k = 0; k < made; ++k) {
      utt_syllable& s = u->syllables[u->syllable_count + k];
      s.first_phone = static_cast<std::uint16_t>(s.first_phone + u->phone_count);
      s.level = k + 1 == made ? 2 : 0;
      s.stress = k == 0 ? stress_primary : stress_none;
    }
    std::memcpy(u->phones + u->phone_count, phones[w], static_cast<std::size_t>(counts[w]));
    word.syllables = static_cast<std::uint8_t>(made);
    u->segments[w] = word.first_syllable;
    u->syllable_count += made;
    u->phone_count += counts[w];
    ++u->word_count;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> trigrams = take(data, size);
  std::vector<std::uint8_t> model_a = take(data, size);
  std::vector<std::uint8_t> model_b = take(data, size);
  std::vector<std::uint8_t> groups = take(data, size);
  std::vector<std::uint8_t> accents(data, data + size);

  front_fuzz::input in;
  std::vector<std::uint64_t> work(600000 / 8);
  tfe_instance* handle = front_fuzz::open_instance(
      in, work, {},
      {data_section("{8f65c611-c259-4c2f-b3b7-f18d780b13f8}", trigrams),
       data_section("{d9c0fa35-8f55-45c6-81de-9376877af5b6}", model_a),
       data_section("{d787422f-9eae-43f3-84ea-93698573e1d2}", model_b),
       data_section("{7087956b-5062-413b-b4f4-c4147affd1aa}", groups),
       data_section("{3826ca7e-f166-44b7-b316-031782b36a9a}", accents)});
  if (handle == nullptr) return 0;
  tfe_env* env = handle->env;
  auto u = std::make_unique<utterance>();
  sentence(u.get());

  fe_stream* pos = en_pos_load(env, handle->sections);
  en_pos_tag(env, pos, u.get());
  env->status = 1;
  fe_stream* group = en_group_load(env, handle->sections);
  en_group_syllables(env, group, u.get(), false);
  env->status = 1;
  en_break_model breaks{};
  if (en_break_load(env, &breaks, handle->sections)) en_phrase_breaks(env, &breaks, u.get(), nullptr);
  env->status = 1;
  en_accent_model model{};
  if (en_accent_load(env, &model, handle->sections)) en_place_accents(env, &model, u.get(), nullptr);
  env->status = 1;
  en_accent_unload(env, &model);
  en_break_unload(env, &breaks);
  en_group_unload(env, group);
  en_pos_unload(env, pos);
  tfe_destroy(handle);
  return 0;
}
