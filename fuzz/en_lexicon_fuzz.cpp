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
  std::vector<std::uint8_t> main_section = take(data, size);
  std::vector<std::uint8_t> exceptions = take(data, size);
  std::vector<std::uint8_t> patterns(data, data + size);

  feres::section speaker;
  feres::id_bytes("{d4cca58d-745f-4bea-8f51-428e4ca7bac6}", speaker.id);
  speaker.container = true;
  speaker.children = {data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}", {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0}),
                      data_section("{f2f9558c-4c2c-4326-b483-723430b30cb1}", {0, 0, 0, 0}),
                      data_section("{da641651-6489-445c-9c18-191aefdcc874}", patterns)};
  input in;
  in.bytes = feres::container({data_section("{81221afa-a316-40f4-826c-f2aec87fe800}", {2, 0, 0, 0, 0}),
                               data_section("{adb4b0ca-ebdc-4872-974d-80e12bc2c068}", {2, 0, 0, 0, 0}), speaker,
                               data_section("{4b8b5553-fb88-41af-abfb-20a87409471f}", main_section),
                               data_section("{6ddd7e81-6f3f-47aa-91da-22b580486cbb}", exceptions)});
  resource_desc desc{};
  desc.user = &in;
  desc.read = read_input;
  std::vector<std::uint64_t> work(400000 / 8);
  tfe_instance* handle = nullptr;
  if (tfe_create(&handle, work.data(), work.size() * 8, nullptr, &desc, 1) != tfe_ok) return 0;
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
