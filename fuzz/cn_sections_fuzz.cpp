// The model sections of the Chinese analysis: name patterns, polyphone programs, the phrase model
// and the split dictionary. Input: u32 length and the name-pattern section, the same for the
// polyphone section and the phrase section, then the split dictionary. An instance is made over a
// resource file holding them and a small Mandarin lexicon with speaker 3; the loaders run, and a
// Chinese text runs through the whole front end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"
#include "fuzz/front_fuzz.h"
#include "tools/feres/cnlex.h"
#include "tools/feres/feres.h"

using front_fuzz::data_section;
using front_fuzz::take;

namespace {

// 甲 乙 丙 丁 行 业 with the words 甲乙, 乙丙 and 行业.
const std::vector<std::uint8_t>& lexicon() {
  static const std::vector<std::uint8_t> bytes = [] {
    using feres::pinyin_code;
    const std::string jia = "\xbc\xd7", yi = "\xd2\xd2", bing = "\xb1\xfb", ding = "\xb6\xa1", xing = "\xd0\xd0",
                      ye = "\xd2\xb5";
    std::vector<feres::cn_char_entry> chars = {
        {jia, {pinyin_code("jia3")}, 0, "n", 40, false},
        {yi, {pinyin_code("yi3")}, 0, "n", 40, false},
        {bing, {pinyin_code("bing3"), pinyin_code("bing1")}, 0, "n", 40, false},
        {ding, {pinyin_code("ding1")}, 0, "v", 200, false},
        {xing, {pinyin_code("xing2"), pinyin_code("hang2")}, 0, "vn", 150, false},
        {ye, {pinyin_code("ye4")}, 0, "n", 40, false},
    };
    std::vector<feres::cn_word_entry> words = {
        {jia + yi, {0, 0}, "n", 20, 0}, {yi + bing, {0, 1}, "n", 20, 0}, {xing + ye, {1, 0}, "n", 10, 0}};
    std::vector<std::uint8_t> out;
    std::string error;
    feres::cn_lexicon_bytes(chars, words, out, error);
    return out;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> names = take(data, size);
  std::vector<std::uint8_t> poly = take(data, size);
  std::vector<std::uint8_t> phrases = take(data, size);
  std::vector<std::uint8_t> split(data, data + size);

  front_fuzz::input in;
  std::vector<std::uint64_t> work(2000000 / 8);
  tfe_instance* handle = front_fuzz::open_instance(
      in, work,
      // speaker 3's own sections
      {},
      // the target's sections
      {data_section("{1dae236a-73c2-45d3-bb04-a780116bcdad}", lexicon()),
       data_section("{41005f49-a9e2-4d7f-83e6-b916278a1114}", names),
       data_section("{c7e90eec-5500-45ed-8df5-186c33183903}", poly),
       data_section("{dcf706f0-77ba-4632-a3dd-797924db941a}", phrases),
       data_section("{dd4a748b-f760-4879-af47-feb176ff359d}", split)});
  if (handle == nullptr) return 0;
  tfe_env* env = handle->env;
  cn_models models{};
  models.mode = 1;
  cn_names_load(env, &models, handle->sections);
  env->status = 1;
  cn_poly_load(env, &models, handle->sections);
  env->status = 1;
  cn_pph_load(env, &models, handle->sections);
  env->status = 1;
  cn_split_load(env, &models, handle->sections);
  static const char key[] = "\xbc\xd7\xd2\xd2";
  env->status = 1;
  cn_split_lookup(env, &models, key);
  env->status = 1;
  cn_poly_find(env, &models, key, 1);
  env->status = 1;
  cn_poly_find(env, &models, key, 2);
  env->status = 1;
  cn_split_unload(env, &models);
  cn_pph_unload(env, &models);
  cn_poly_unload(env, &models);
  cn_names_unload(env, &models);

  env->status = 1;
  tfe_set_param(handle, 256, 1);
  tfe_set_param(handle, 1296, 3);
  // 甲乙丙丁行业甲甲乙丙, 三百五十六, 丁丁.
  const std::string text = "\xbc\xd7\xd2\xd2\xb1\xfb\xb6\xa1\xd0\xd0\xd2\xb5\xbc\xd7\xbc\xd7\xd2\xd2\xb1\xfb\xa3\xac"
                           "\xc8\xfd\xb0\xd9\xce\xe5\xca\xae\xc1\xf9\xa3\xac\xb6\xa1\xb6\xa1.";
  tfe_process_text(handle, text.data(), static_cast<int>(text.size()));
  tfe_destroy(handle);
  return 0;
}
