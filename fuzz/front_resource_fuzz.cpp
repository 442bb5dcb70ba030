// The text front end's resource file: an instance is created over the input (through the block
// cache carved from its work area) and the container is walked by section lookups, with and
// without the cache, for the ids the engine asks for.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"

namespace {

// Puts the input bytes through two paths that share one resource_desc, whose callback serves
// ranges from memory. The first creates an instance with a stub interpreter maker installed, sets
// three parameters and destroys it. The second sets up a pool by hand, checks the root stream and
// lets walk look up ids recursively.
struct input {
  const std::uint8_t* data;
  std::size_t size;
};

// The offset is checked before it is subtracted, so the difference can't wrap: with 10 input
// bytes, offset 8 and 3 requested, 3 > 2 returns 0 and nothing is copied.
int read_input(void* user, void* destination, std::uint32_t offset, std::uint32_t size) {
  auto* in = static_cast<input*>(user);
  if (offset > in->size || size > in->size - offset) return 0;
  std::memcpy(destination, in->data + offset, size);
  return 1;
}

// Handed out through a reinterpret_cast to fe_object, so the operation table pointer has to stay
// first.
struct interpreter {
  const fe_op* ops;
};
fe_word destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  pool_free(env->pool, self, sizeof(interpreter));
  return 0;
}
const fe_op interpreter_ops[2] = {destroy, nullptr};
fe_object* make_interpreter(tfe_env* env, section_set*, fe_object*, fe_object*, fe_listener**, fe_object*) {
  auto* i = static_cast<interpreter*>(pool_alloc(env->pool, sizeof(interpreter)));
  if (i != nullptr) i->ops = interpreter_ops;
  return reinterpret_cast<fe_object*>(i);
}

void walk(tfe_env* env, section_set* set, int depth) {
  static const fe_id probes[] = {fe_rule_set_ids[0], fe_english_rules_id, fe_speaker_ids[2], fe_speaker_ids[25],
                                 {0x98fb194b, 0x582d, 0x4ec0, {0x99, 0x5a, 0x5e, 0xa1, 0x4f, 0x64, 0xf1, 0xc9}}};
  for (const fe_id& id : probes) {
    // Set again so a failure in one probe doesn't carry into the next.
    env->status = 1;
    fe_stream* s = section_find(env, set, &id);
    if (s == nullptr) continue;
    unsigned char head[section_head_size];
    resource_read_head(env, s, head);
    env->status = 1;
    // Depths 0 and 1 descend and depth 2 doesn't, which bounds the probes at 5 + 25 + 125 however
    // deeply sections nest.
    if (depth < 2) {
      section_set inner{s, 1};
      walk(env, &inner, depth + 1);
    }
    // Freed only after the inner walk, whose set points at this stream.
    stream_free(env, s);
  }
  env->status = 1;
  section_set* all = section_find_all(env, set, &fe_speaker_ids[25]);
  if (all != nullptr) section_set_free(env, all);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input in{data, size};
  resource_desc desc{};
  desc.user = &in;
  desc.read = read_input;

  fe_makers.interpreter = make_interpreter;
  std::vector<std::uint64_t> work(120000 / 8);
  tfe_instance* handle = nullptr;
  if (tfe_create(&handle, work.data(), work.size() * 8, nullptr, &desc, 1) == tfe_ok) {
    tfe_set_param(handle, 1296, 3);
    tfe_set_param(handle, 1280, 99);
    tfe_set_param(handle, 1793, 3);
    tfe_destroy(handle);
  }

  // The reader alone, without a cache.
  std::vector<std::uint64_t> area(8192);
  tfe_env* env = nullptr;
  if (!pool_init(&env, area.data(), area.size() * 8)) return 0;
  resource_record record{};
  resource_desc_init(&record, &desc);
  section_set* set = section_set_create(env, &record, 1);
  if (set != nullptr && resource_is_valid(env, &set->streams[0])) walk(env, set, 0);
  return 0;
}
