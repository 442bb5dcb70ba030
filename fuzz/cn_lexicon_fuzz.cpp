// The Chinese lexicon and the mode lexicon of the text front end. Input: u32 length and the
// Mandarin lexicon section, then the mode-0 lexicon section. An instance is made over a resource
// file holding them with speaker 3; words are looked up at every length with their POS lists,
// roles and readings, the mode lexicon is matched with its readings and sub-words, and a Chinese
// text runs through the whole front end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/mode_lexicon.h"
#include "engine/text/normalise/resource.h"
#include "fuzz/front_fuzz.h"
#include "tools/feres/feres.h"

using front_fuzz::data_section;
using front_fuzz::take;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> lexicon_section = take(data, size);
  std::vector<std::uint8_t> mode_section(data, data + size);

  front_fuzz::input in;
  std::vector<std::uint64_t> work(2000000 / 8);
  tfe_instance* handle = front_fuzz::open_instance(
      in, work,
      // speaker 3's own sections
      {},
      // the target's sections
      {
          data_section("{1dae236a-73c2-45d3-bb04-a780116bcdad}", lexicon_section),
          data_section("{7c7e2a8b-5776-46f1-8fd6-a0bfdd49d3c6}", mode_section)});
  if (handle == nullptr) return 0;
  tfe_env* env = handle->env;
  // 一二三四, 银行, a symbol, a trail byte of 0xFF.
  static const char* const texts[] = {"\xd2\xbb\xb6\xfe\xc8\xfd\xcb\xc4", "\xd2\xf8\xd0\xd0\xd2\xbb\xd2\xbb",
                                      "\xa3\xa1\xd2\xbb\xd2\xbb\xd2\xbb", "\xb0\xff\xd2\xbb\xd2\xbb\xd2\xbb"};
  cn_models models{};
  cn_lex_load(env, &models, handle->sections, nullptr);
  for (const char* t : texts) {
    env->status = 1;
    cn_lex_result r{};
    cn_lex_lookup(env, &models, t, 4, &r);
    for (int n = 0; n < 4; ++n) {
      env->status = 1;
      cn_pos_set pos{};
      cn_lex_word_pos(env, &models, r.ids[n], &pos);
      cn_role_set roles{};
      cn_lex_word_roles(env, &models, r.ids[n], &roles);
    }
    for (int i = 0; i < 3; ++i) {
      env->status = 1;
      cn_lex_char_reading(env, &models, r.readings, i, nullptr, nullptr, nullptr);
    }
    env->status = 1;
    cn_lex_lookup_len(env, &models, t, 3, &r);
  }
  env->status = 1;
  cn_lex_unload(env, &models);

  mode_lexicon lex{};
  mode_lexicon_open(env, &lex, handle->sections, 0);
  for (const char* t : texts) {
    env->status = 1;
    if (mode_lexicon_match(env, &lex, t, static_cast<int>(std::strlen(t))) == 0) continue;
    const int n = mode_lexicon_match_length(&lex);
    mode_lexicon_match_class(&lex);
    const int segments = mode_lexicon_segment_count(env, &lex);
    for (int i = 0; i < segments && i < 16; ++i) mode_lexicon_segment_size(env, &lex, i);
    for (int i = 0; i <= n && i < 16; ++i) {
      char buffer[64];
      mode_lexicon_reading(env, &lex, i, buffer, sizeof buffer);
    }
  }
  env->status = 1;
  mode_lexicon_close(env, &lex);

  env->status = 1;
  tfe_set_param(handle, 256, 1);
  tfe_set_param(handle, 1296, 3);
  const std::string text = "\xd2\xf8\xd0\xd0\xd2\xbb\xb6\xfe\xa3\xac" "2024\xc4\xea" "13812345678.";
  tfe_process_text(handle, text.data(), static_cast<int>(text.size()));
  tfe_destroy(handle);
  return 0;
}
