/*
 * Builds the front end inside the caller's memory, runs one text at a time through it and takes it
 * down again. tfe_create sets up the pool, opens the resources, makes the components in dependency
 * order and broadcasts their starting values. tfe_process_text stores the text through the
 * parameter calls and then enters tfe_run, which starts the interpreter; the text input made
 * earlier was given the embedded text source to read from. Failures travel through env->status,
 * tested between steps, and through run_result, which the caller's own notification can also set.
 */
#include "engine/text/normalise/instance.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/pool.h"

const fe_id tfe_instance_tag{0xa85cb2ef, 0x6a9f, 0x480a, {0x9b, 0x92, 0x86, 0xae, 0xb5, 0xad, 0xcf, 0x37}};

namespace {

constexpr std::size_t min_work = 100000;
constexpr std::size_t cache_work = 109252;
constexpr std::uint32_t cache_block = 1024;
constexpr std::uint32_t cache_extra = 8;

// The embedded text source over the caller's text (ids 513, 514).
fe_word source_get(tfe_env*, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return static_cast<fe_text_source*>(self)->position;
}
fe_word source_set(tfe_env*, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  static_cast<fe_text_source*>(self)->position = static_cast<std::uint32_t>(a);
  return 0;
}
// Reads the text and length from the instance on each call, so values set by ids 513 and 514 apply
// without rebuilding the source. With 10 bytes and position 4 it gives text + 4 and answers 6.
fe_word source_remaining(tfe_env* env, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* source = static_cast<fe_text_source*>(self);
  tfe_instance* inst = env->instance;
  auto** out = reinterpret_cast<const char**>(a);
  fe_word length = inst->text_length;
  // An advance may carry the position to the end or past it; this test keeps the pointer below
  // inside the text.
  if (inst->text == nullptr || source->position >= static_cast<std::uint64_t>(length)) {
    if (out != nullptr) *out = inst->text;
    return 0;
  }
  if (out != nullptr) *out = inst->text + source->position;
  return length - static_cast<fe_word>(source->position);
}
fe_word source_advance(tfe_env*, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  static_cast<fe_text_source*>(self)->position += static_cast<std::uint32_t>(a);
  return 0;
}
// Slot 0 is the one destroy() calls. The source is part of the instance and has nothing of its own
// to release, so tfe_destroy leaves it out.
const fe_op text_source_ops[5] = {nullptr, source_get, source_set, source_remaining, source_advance};

// Comparing with v / 2 keeps the shift from overflowing: v = 11 goes 1, 2, 4, 8 and stops because
// 8 > 5. For v = 0 the answer is 1.
std::uint32_t largest_power_of_two(std::uint32_t v) {
  std::uint32_t p = 1;
  while (p <= v / 2) p <<= 1;
  return p;
}

// A component whose maker was absent stays null, so teardown can pass every pointer here untested.
void destroy(tfe_env* env, fe_object* object) {
  if (object != nullptr) fe_call(env, object, 0);
}

}  // namespace

// The tag is read through the handle, so a destroyed handle is refused only while the caller's
// work area is still readable.
bool tfe_handle_ok(const tfe_instance* handle) {
  return handle != nullptr && id_equal(&handle->tag, &tfe_instance_tag);
}

// An early return runs no teardown: what was built so far is left in the work area, and *handle
// stays null.
std::uint32_t tfe_create(tfe_instance** handle, void* work, std::size_t work_size, void* user,
                         const resource_desc* descriptors, int count) {
  if (handle == nullptr) return tfe_bad_handle;
  *handle = nullptr;
  if (work == nullptr || descriptors == nullptr || count <= 0) return tfe_missing_argument;
  if (work_size < min_work) return tfe_work_too_small;
  for (int i = 0; i < count; ++i)
    if (!resource_desc_valid(&descriptors[i])) return tfe_missing_argument;

  // A block cache for the first resource, carved from the end of the work area.
  resource_desc first = descriptors[0];
  bool carved = false;
  // A cache supplied by the caller is kept. 109252 is the smallest size that yields a block here:
  // (109252 - 100000) / 1028 = 9, less the 8 extra blocks leaves 1.
  if (work_size >= cache_work && first.cache_tags == nullptr) {
    // Each block costs 1028 bytes, 1024 of data and a 4-byte tag. With 120000 bytes, n is 19, d is
    // the power of two below 11, which is 8, and 16 * 1028 = 16448 bytes are carved, leaving
    // 103552 for the pool.
    const auto n = static_cast<std::uint32_t>((work_size - min_work) / 1028);
    const std::uint32_t d = largest_power_of_two(n - cache_extra);
    work_size -= 8224 + 1028 * static_cast<std::size_t>(d);
    auto* end = static_cast<unsigned char*>(work) + work_size;
    // The d + 8 tags come first, taking 4 * d + 32 bytes, and the data blocks follow them.
    first.cache_tags = reinterpret_cast<std::int32_t*>(end);
    first.cache_blocks = end + 4 * d + 32;
    first.block_size = cache_block;
    first.block_count = d;
    first.extra_blocks = cache_extra;
    carved = true;
  }

  tfe_env* env = nullptr;
  // The pool must get the reduced work_size, or its allocations would run into the cache at the
  // end.
  if (!pool_init(&env, work, work_size)) return tfe_read_failed;
  env->speed_a = 1024;
  env->speed_a_companion = 128;
  env->speed_b = 1024;
  env->speed_b_companion = 128;

  void* mem = pool_alloc(env->pool, sizeof(tfe_instance));
  if (mem == nullptr) return tfe_read_failed;
  // Value initialisation zeroes the fields; later code relies on it, for example on notify being
  // null and modes being 0.
  auto* inst = new (mem) tfe_instance{};
  inst->env = env;
  inst->tag = tfe_instance_tag;
  inst->work = work;
  inst->work_size = work_size;
  inst->user = user;
  env->instance = inst;
  if (carved) inst->special_speaker = 99;

  inst->records = static_cast<resource_record*>(pool_alloc_temp(env->pool, sizeof(resource_record) * count));
  if (inst->records == nullptr) return tfe_read_failed;
  inst->record_count = count;
  for (int i = 0; i < count; ++i) {
    inst->records[i].index = static_cast<std::uint32_t>(i);
    resource_desc_init(&inst->records[i], i == 0 ? &first : &descriptors[i]);
    if (inst->records[i].size == 0) return tfe_no_resources;
  }
  inst->audio_format = 528;

  inst->text_source.ops = text_source_ops;
  inst->audio.ops = audio_sink_ops;
  inst->audio.owner = inst;
  inst->units.ops = unit_sink_ops;
  inst->units.owner = inst;
  inst->unit_user = user;
  inst->listeners = nullptr;
  // The instance's own listener goes on the list before any component is made and comes off in
  // tfe_destroy after they are gone.
  if (!listener_push(env, &inst->listeners, tfe_on_named_param, inst)) return tfe_read_failed;

  inst->gate = output_gate_create(env, &inst->listeners);
  inst->user_mode = 0;
  inst->sections = section_set_create(env, inst->records, count);
  if (inst->gate == nullptr || inst->sections == nullptr || env->status == 0) return tfe_read_failed;
  // An invalid first stream has two causes: status 0 means reading failed, otherwise the data was
  // read but its head was not accepted.
  if (!resource_is_valid(env, &inst->sections->streams[0]))
    return env->status == 0 ? tfe_read_failed : tfe_bad_resource_head;

  // Makers are optional, and a missing one leaves its component null. Only the interpreter is
  // indispensable, as tested further down.
  if (fe_makers.char_tables != nullptr) inst->char_tables = fe_makers.char_tables(env, inst->sections, &inst->listeners);
  if (env->status == 0) return tfe_read_failed;
  for (int i = 0; i < fe_codepage_count; ++i) {
    inst->code_pages[i].code_page = fe_codepages[i];
    if (fe_makers.decoder != nullptr)
      inst->code_pages[i].decoder = fe_makers.decoder(env, fe_codepages[i], inst->char_tables, inst->sections);
    if (env->status == 0) return tfe_read_failed;
  }
  inst->code_page = 936;
  auto* source = reinterpret_cast<fe_object*>(&inst->text_source);
  if (fe_makers.text_input != nullptr)
    inst->text_input = fe_makers.text_input(env, inst->sections, source, inst->code_pages, fe_codepage_count);
  if (fe_makers.pause_stage != nullptr)
    inst->pause_stage = fe_makers.pause_stage(env, &inst->audio, inst->gate, &inst->listeners, &inst->units);
  if (fe_makers.cn_stage != nullptr)
    inst->cn_stage = fe_makers.cn_stage(env, &inst->audio, &inst->units, &inst->listeners);
  if (fe_makers.en_stage != nullptr)
    inst->en_stage = fe_makers.en_stage(env, &inst->audio, &inst->units, &inst->listeners);
  if (fe_makers.pipeline != nullptr)
    inst->pipeline = fe_makers.pipeline(env, inst->pause_stage, inst->cn_stage, inst->en_stage, &inst->listeners);
  if (env->status == 0) return tfe_read_failed;

  // A user mode is available when its rule set or its lexicon is present.
  auto present = [&](const fe_id* id) {
    // The lookup hands back an open stream, which is released at once because only its existence
    // matters.
    fe_stream* s = section_find(env, inst->sections, id);
    if (s != nullptr) stream_free(env, s);
    return s != nullptr;
  };
  // Both tables are indexed by mode, so either entry i is enough to set bit i.
  for (const fe_id* table : {fe_rule_set_ids, fe_lexicon_ids}) {
    for (int i = 0; i < 5; ++i) {
      if (present(&table[i])) inst->modes |= 1u << i;
      if (env->status == 0) return tfe_read_failed;
    }
  }
  inst->special_lexicon = present(&fe_special_lexicon_id) ? 1 : 0;
  if (env->status == 0) return tfe_read_failed;
  if (inst->modes == 0) return tfe_no_resources;
  // The lowest available mode of 0, 1 and 2 wins; when only higher ones exist the default is still
  // 0.
  inst->default_mode = (inst->modes & 1u) != 0 ? 0 : (inst->modes & 2u) != 0 ? 1 : (inst->modes & 4u) != 0 ? 2 : 0;

  if (fe_makers.interpreter != nullptr)
    inst->interpreter =
        fe_makers.interpreter(env, inst->sections, inst->text_input, inst->pipeline, &inst->listeners, inst->gate);
  if (env->status == 0) return tfe_read_failed;
  if (inst->interpreter == nullptr) return tfe_no_resources;

  // These wait until the components exist, so that listeners they registered receive the starting
  // values too. The caller has no notify function set yet, so only mirrors and components see
  // them.
  broadcast_param(env, &inst->listeners, fe_name_language, reinterpret_cast<fe_word>(&fe_language_auto));
  broadcast_param(env, &inst->listeners, fe_name_internal_language, reinterpret_cast<fe_word>(&fe_language_fixed0));
  broadcast_param(env, &inst->listeners, fe_name_style, 1);
  broadcast_param(env, &inst->listeners, fe_name_output_voice, -1);
  broadcast_param(env, &inst->listeners, fe_name_user_mode, inst->default_mode);
  broadcast_param(env, &inst->listeners, fe_name_volume, 0);
  broadcast_param(env, &inst->listeners, fe_name_state, 1);
  if (env->status == 0) return tfe_read_failed;

  bool first_speaker = true;
  for (int i = 0; i < fe_speaker_count; ++i) {
    if (i == fe_speaker_count - 1) inst->special_speaker = 99;
    section_set* found = section_find_all(env, inst->sections, &fe_speaker_ids[i]);
    if (env->status == 0) return tfe_read_failed;
    if (found == nullptr) continue;
    // The first speaker found in table order becomes the starting voice.
    if (first_speaker) {
      broadcast_param(env, &inst->listeners, fe_name_speaker, reinterpret_cast<fe_word>(&fe_speaker_ids[i]));
      first_speaker = false;
    }
    // Speakers fill the mask from the top bit down, so index 0 is bit 31 and index 9 is bit 22.
    // The last entry, number 99 to the caller, takes bit 0.
    inst->speaker_mask |= i == fe_speaker_count - 1 ? 1u : 1u << (31 - i);
    section_set_free(env, found);
    if (env->status == 0) return tfe_read_failed;
  }
  if (fe_makers.interpreter_set_speakers != nullptr) fe_makers.interpreter_set_speakers(inst->interpreter, inst->speaker_mask);

  if (inst->text_input != nullptr) fe_call(env, inst->text_input, 2, 936);
  inst->speed = 0;
  inst->volume = 0;
  inst->level = 0;
  inst->buffer_callback = nullptr;
  inst->buffer = nullptr;
  inst->buffer_size = 0;
  inst->audio.user = user;
  inst->audio_ring.chunk = -1;
  // The handle is published only past this last test, so a caller never receives a half-built
  // instance.
  if (env->status == 0) return tfe_read_failed;
  *handle = inst;
  return tfe_ok;
}

// Components go in reverse order of making, so that none outlives something it was given. A
// callback inside a run gets tfe_busy.
std::uint32_t tfe_destroy(tfe_instance* handle) {
  if (!tfe_handle_ok(handle)) return tfe_bad_handle;
  if (handle->busy != 0) return tfe_busy;
  tfe_env* env = handle->env;
  destroy(env, handle->interpreter);
  destroy(env, handle->pipeline);
  destroy(env, handle->en_stage);
  destroy(env, handle->cn_stage);
  destroy(env, handle->pause_stage);
  destroy(env, handle->text_input);
  for (int i = fe_codepage_count - 1; i >= 0; --i) destroy(env, handle->code_pages[i].decoder);
  destroy(env, handle->char_tables);
  section_set_free(env, handle->sections);
  destroy(env, handle->gate);
  listener_pop(env, &handle->listeners);
  // The size must match the allocation in tfe_create, so record_count has to stay unchanged for
  // the life of the instance.
  pool_free_temp(env->pool, handle->records, sizeof(resource_record) * handle->record_count);
  pool_free(env->pool, handle, sizeof(tfe_instance));
  pool_fini(env);
  // The instance lies in the caller's memory, so the tag can still be written here; clearing its
  // start makes tfe_handle_ok refuse the old handle.
  std::memset(&handle->tag, 0, 4);
  return tfe_ok;
}

std::uint32_t tfe_process_text(tfe_instance* handle, const void* text, int length) {
  if (!tfe_handle_ok(handle)) return tfe_bad_handle;
  if (text == nullptr || length == 0) return tfe_missing_argument;
  // A length of -1 asks for a zero-terminated text to be measured, in bytes.
  if (length == -1) {
    fe_word code_page = 0;
    tfe_get_param(handle, 257, &code_page);
    // These code pages use two-byte units, so a single zero byte does not end the text; both bytes
    // of a unit must be zero. Three units give a length of 6.
    if (code_page == 1200 || code_page == 1201) {
      const auto* units = static_cast<const unsigned char*>(text);
      int n = 0;
      while (units[2 * n] != 0 || units[2 * n + 1] != 0) ++n;
      length = 2 * n;
    } else {
      length = static_cast<int>(std::strlen(static_cast<const char*>(text)));
    }
    if (length == 0) return tfe_missing_argument;
  }
  // These ids are refused during a run, so a nested call fails at the first one, before the
  // current text pointer is replaced.
  std::uint32_t code = tfe_set_param(handle, 512, 0);
  if (code == tfe_ok) code = tfe_set_param(handle, 513, reinterpret_cast<fe_word>(text));
  if (code == tfe_ok) code = tfe_set_param(handle, 514, length);
  if (code != tfe_ok) return code;
  if (handle->env->status == 0) return tfe_read_failed;
  return tfe_run(handle);
}

// Runs the text already stored by ids 513 and 514, from its start, so the same text can be run
// again without setting it anew.
std::uint32_t tfe_run(tfe_instance* handle) {
  if (!tfe_handle_ok(handle)) return tfe_bad_handle;
  if (handle->busy != 0) return tfe_busy;
  tfe_env* env = handle->env;
  handle->busy = 1;
  handle->abort = 0;
  if (handle->ring_ready != 0) handle->audio_ring.progress[0] = handle->audio_ring.progress[1] = 0;
  handle->text_source.position = 0;
  if (handle->text_input != nullptr) fe_call(env, handle->text_input, 3);
  // Cleared before the broadcast and the interpreter call, since a notification during either may
  // store the caller's stop code here. State 1 also undoes the 0 that such a stop broadcast in an
  // earlier run.
  handle->run_result = 0;
  broadcast_param(env, &handle->listeners, fe_name_state, 1);
  if (env->status == 0) handle->run_result = tfe_read_failed;
  if (handle->run_result == 0) {
    fe_call(env, handle->interpreter, 1);
    if (env->status == 0) handle->run_result = tfe_read_failed;
  }
  // Skipped after an error or a stop requested by the caller, whose code is then the result.
  if (handle->run_result == 0) fe_call(env, handle->gate, 1);
  handle->busy = 0;
  if (handle->ring_ready != 0) handle->audio_ring.progress[0] = handle->audio_ring.progress[1] = 0;
  return handle->run_result;
}
