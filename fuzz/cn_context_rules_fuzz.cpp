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
#include "fuzz/front_fuzz.h"
#include "tools/feres/feres.h"

using front_fuzz::data_section;
using front_fuzz::take;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> rules = take(data, size);
  std::vector<std::uint8_t> classes(data, data + size);

  front_fuzz::input in;
  std::vector<std::uint64_t> work(2000000 / 8);
  tfe_instance* handle = front_fuzz::open_instance(
      in, work,
      // speaker 3's own sections
      {},
      // the target's sections
      {
          data_section("{875db0e3-c8fd-463e-ae2e-7f0ccee74eab}", rules),
          data_section("{ce10134c-9c24-4bff-80f7-7dbf3276855a}", classes)});
  if (handle == nullptr) return 0;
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
