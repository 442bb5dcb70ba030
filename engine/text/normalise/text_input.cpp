#include "engine/text/normalise/text_input.h"

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"

namespace {

struct text_input {
  const fe_op* ops;
  fe_codepage_entry* table;
  int count;
  std::uint16_t code_page;
  fe_object* decoder;
};

fe_word input_free(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  pool_free(env->pool, self, sizeof(text_input));
  return 0;
}
fe_word input_get_cp(tfe_env*, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return static_cast<text_input*>(self)->code_page;
}
// A code page without a decoder is ignored; a switch carries the position over.
fe_word input_set_cp(tfe_env* env, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* in = static_cast<text_input*>(self);
  for (int i = 0; i < in->count; ++i) {
    if (in->table[i].code_page != static_cast<std::uint16_t>(a) || in->table[i].decoder == nullptr) continue;
    if (in->table[i].decoder != in->decoder) {
      fe_word position = in->decoder != nullptr ? fe_call(env, in->decoder, decoder_position) : 0;
      fe_call(env, in->table[i].decoder, decoder_seek, position);
      in->decoder = in->table[i].decoder;
    }
    in->code_page = in->table[i].code_page;
    return 0;
  }
  return 0;
}
fe_word input_reset(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return fe_call(env, static_cast<text_input*>(self)->decoder, decoder_seek, 0);
}
fe_word input_position(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return fe_call(env, static_cast<text_input*>(self)->decoder, decoder_position);
}
fe_word input_seek(tfe_env* env, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return fe_call(env, static_cast<text_input*>(self)->decoder, decoder_seek, a);
}
fe_word input_decode(tfe_env* env, void* self, fe_word a, fe_word b, fe_word, fe_word, fe_word, fe_word) {
  auto* in = static_cast<text_input*>(self);
  if (in->decoder == nullptr) {
    *reinterpret_cast<int*>(b) = 0;
    return 0;
  }
  return fe_call(env, in->decoder, decoder_decode, a, b);
}

const fe_op input_ops[7] = {&input_free, &input_get_cp, &input_set_cp, &input_reset,
                            &input_position, &input_seek, &input_decode};

}  // namespace

fe_object* text_input_create(tfe_env* env, section_set*, fe_object* source, fe_codepage_entry* table, int count) {
  auto* in = static_cast<text_input*>(pool_alloc(env->pool, sizeof(text_input)));
  if (in == nullptr) return nullptr;
  in->ops = input_ops;
  in->table = table;
  in->count = count;
  for (int i = 0; i < count; ++i) decoder_attach(table[i].decoder, source);
  in->code_page = count > 0 ? table[0].code_page : 936;
  in->decoder = count > 0 ? table[0].decoder : nullptr;
  return reinterpret_cast<fe_object*>(in);
}
