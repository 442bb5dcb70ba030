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
#include "tools/feres/feres.h"

namespace {

struct input {
  std::vector<std::uint8_t> bytes;
};

int read_input(void* user, void* destination, std::uint32_t offset, std::uint32_t size) {
  auto* in = static_cast<input*>(user);
  if (offset > in->bytes.size() || size > in->bytes.size() - offset) return 0;
  std::memcpy(destination, in->bytes.data() + offset, size);
  return 1;
}

std::vector<std::uint8_t> take(const std::uint8_t*& data, std::size_t& size) {
  if (size < 4) {
    std::vector<std::uint8_t> rest(data, data + size);
    data += size;
    size = 0;
    return rest;
  }
  std::uint32_t n = static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16) | static_cast<std::uint32_t>(data[3]) << 24;
  data += 4;
  size -= 4;
  if (n > size) n = static_cast<std::uint32_t>(size);
  std::vector<std::uint8_t> out(data, data + n);
  data += n;
  size -= n;
  return out;
}

feres::section data_section(const char* id, std::vector<std::uint8_t> bytes) {
  feres::section s;
  feres::id_bytes(id, s.id);
  s.data = std::move(bytes);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> lexicon_section = take(data, size);
  std::vector<std::uint8_t> mode_section(data, data + size);

  feres::section speaker;
  feres::id_bytes("{d4cca58d-745f-4bea-8f51-428e4ca7bac6}", speaker.id);
  speaker.container = true;
  speaker.children = {data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}", {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})};
  input in;
  in.bytes = feres::container({data_section("{81221afa-a316-40f4-826c-f2aec87fe800}", {2, 0, 0, 0, 0}),
                               data_section("{adb4b0ca-ebdc-4872-974d-80e12bc2c068}", {2, 0, 0, 0, 0}), speaker,
                               data_section("{1dae236a-73c2-45d3-bb04-a780116bcdad}", lexicon_section),
                               data_section("{7c7e2a8b-5776-46f1-8fd6-a0bfdd49d3c6}", mode_section)});
  resource_desc desc{};
  desc.user = &in;
  desc.read = read_input;
  std::vector<std::uint64_t> work(2000000 / 8);
  tfe_instance* handle = nullptr;
  if (tfe_create(&handle, work.data(), work.size() * 8, nullptr, &desc, 1) != tfe_ok) return 0;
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
