// The context rules and tone classes of the Chinese front end. Input: u32 length and the rule
// section ({875db0e3-...}: u16 count, then u16 length and rule text per rule), then the
// tone-class section. An instance is made over a resource file holding them with speaker 3, and
// Chinese texts with reduplications and trigger characters run through the whole front end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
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
  std::vector<std::uint8_t> rules = take(data, size);
  std::vector<std::uint8_t> classes(data, data + size);

  feres::section speaker;
  feres::id_bytes("{d4cca58d-745f-4bea-8f51-428e4ca7bac6}", speaker.id);
  speaker.container = true;
  speaker.children = {data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}", {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})};
  input in;
  in.bytes = feres::container({data_section("{81221afa-a316-40f4-826c-f2aec87fe800}", {2, 0, 0, 0, 0}),
                               data_section("{adb4b0ca-ebdc-4872-974d-80e12bc2c068}", {2, 0, 0, 0, 0}), speaker,
                               data_section("{875db0e3-c8fd-463e-ae2e-7f0ccee74eab}", rules),
                               data_section("{ce10134c-9c24-4bff-80f7-7dbf3276855a}", classes)});
  resource_desc desc{};
  desc.user = &in;
  desc.read = read_input;
  std::vector<std::uint64_t> work(2000000 / 8);
  tfe_instance* handle = nullptr;
  if (tfe_create(&handle, work.data(), work.size() * 8, nullptr, &desc, 1) != tfe_ok) return 0;
  tfe_env* env = handle->env;
  cn_models models{};
  cn_rules_load(env, &models, handle->sections);
  // Tone classes of words of two to four characters.
  static const char word[] = "\xbf\xb4\xbf\xb4\xd2\xbb\xbf\xb4";
  for (int n = 4; n <= 8; n += 2) {
    env->status = 1;
    char digit[2];
    cn_tone_class(env, &models, word, n, digit);
  }
  env->status = 1;
  cn_rules_unload(env, &models);

  env->status = 1;
  tfe_set_param(handle, 256, 1);
  tfe_set_param(handle, 1296, 3);
  // 看看书, 想一想, 吃不了, 看着, 八个.
  const std::string text = "\xbf\xb4\xbf\xb4\xca\xe9\xcf\xeb\xd2\xbb\xcf\xeb\xb3\xd4\xb2\xbb\xc1\xcb"
                           "\xbf\xb4\xd7\xc5\xb0\xcb\xb8\xf6.";
  tfe_process_text(handle, text.data(), static_cast<int>(text.size()));
  tfe_destroy(handle);
  return 0;
}
