// The English lexicon and the pattern tables of the text front end. Input: u32 length and the
// lexicon's main section, u32 length and its exception section, then a pattern table. An instance
// is made over a resource file holding them (speaker 3 with the English voice marker and the
// table); words are looked up and every candidate decoded, and utterances are matched.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"
#include "fuzz/front_fuzz.h"
#include "tools/feres/feres.h"

using front_fuzz::data_section;
using front_fuzz::take;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> main_section = take(data, size);
  std::vector<std::uint8_t> exceptions = take(data, size);
  std::vector<std::uint8_t> patterns(data, data + size);

  front_fuzz::input in;
  std::vector<std::uint64_t> work(400000 / 8);
  tfe_instance* handle = front_fuzz::open_instance(
      in, work,
      // speaker 3's own sections
      {
          data_section("{f2f9558c-4c2c-4326-b483-723430b30cb1}", {0, 0, 0, 0}),
          data_section("{da641651-6489-445c-9c18-191aefdcc874}", patterns)},
      // the target's sections
      {
          data_section("{4b8b5553-fb88-41af-abfb-20a87409471f}", main_section),
          data_section("{6ddd7e81-6f3f-47aa-91da-22b580486cbb}", exceptions)});
  if (handle == nullptr) return 0;
  tfe_env* env = handle->env;
  lexicon lex{};
  if (lexicon_open(env, &lex, handle->sections)) {
    static const char* const words[] = {"apple", "carries", "the", "leaves", "making", "zebra", "a", "abcdefghijklmnopqrstuvwxyz"};
    for (const char* w : words) {
      env->status = 1;
      lex_candidate c[lex_max_candidates];
      const int n = lexicon_lookup(env, &lex, w, c);
      for (int i = 0; i < n; ++i) {
        env->status = 1;
        lexeme x{};
        lexicon_decode(env, &lex, c[i].position, &x, w, static_cast<int>(std::strlen(w)));
        lexicon_value_a(env, &lex, c[i].position);
        lexicon_value_b(env, &lex, c[i].position);
        lexicon_association(env, &lex, c[i].position | lex_with_lists, 3, 0x1234);
      }
    }
    env->status = 1;
    lexicon_close(env, &lex);
  }
  env->status = 1;
  tfe_set_param(handle, 256, 2);
  const std::string text = "the apple and the carries leaves a zebra.";
  tfe_process_text(handle, text.data(), static_cast<int>(text.size()));
  tfe_destroy(handle);
  return 0;
}
