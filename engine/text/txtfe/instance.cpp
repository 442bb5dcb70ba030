/*
 * Builds the whole front end inside one caller-supplied work area and drives it from text to
 * units. fe_create lays out heap, instance and resources, makes the components in dependency order
 * and sends out the starting parameters; fe_destroy takes them down in reverse. Settings such as
 * the language travel as notifications along the listener list, where fe_on_param mirrors the ones
 * it knows into the instance. fe_put_text stores a text, and repeated fe_get_unit calls each run
 * the text processor through fe_run until the cursor reaches the text's length. The busy flag
 * guards a run in progress, and a context status of 0 turns results into fe_err_aborted.
 */
#include "engine/text/txtfe/instance.h"

#include "engine/text/txtfe/cn_processor.h"
#include "engine/text/txtfe/en_processor.h"
#include "engine/text/txtfe/markup.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/processor.h"
#include "engine/text/txtfe/punct.h"

namespace txtfe {

const fe_id fe_instance_tag = {0xa85cb2ef, 0x6a9f, 0x480a, {0x9b, 0x92, 0x86, 0xae, 0xb5, 0xad, 0xcf, 0x37}};
const fe_id fe_front_section_id = {0xec86dd40, 0x2a7b, 0x4db9, {0x92, 0x8b, 0x09, 0xc7, 0x81, 0xe3, 0x02, 0xda}};
const fe_id fe_trad_table_id = {0xbd007d38, 0x3e20, 0x4d8c, {0xbc, 0xfe, 0x9b, 0x12, 0x7f, 0x84, 0x47, 0x17}};

// The voices a resource file may carry (none is shipped): fixed ids, voice k in its last byte.
#define TXTFE_VOICE(k) {0x5f1c3a00u + (k), 0x7a3e, 0x4d21, {0x9b, 0x60, 0x3c, 0x8e, 0x42, 0x11, 0xd7, (k)}}
const fe_id fe_voice_ids[fe_instance_voices] = {
    TXTFE_VOICE(0),  TXTFE_VOICE(1),  TXTFE_VOICE(2),  TXTFE_VOICE(3),  TXTFE_VOICE(4),  TXTFE_VOICE(5),
    TXTFE_VOICE(6),  TXTFE_VOICE(7),  TXTFE_VOICE(8),  TXTFE_VOICE(9),  TXTFE_VOICE(10), TXTFE_VOICE(11),
    TXTFE_VOICE(12), TXTFE_VOICE(13), TXTFE_VOICE(14), TXTFE_VOICE(15), TXTFE_VOICE(16), TXTFE_VOICE(17),
    TXTFE_VOICE(18), TXTFE_VOICE(19), TXTFE_VOICE(20), TXTFE_VOICE(21), TXTFE_VOICE(22), TXTFE_VOICE(23),
    TXTFE_VOICE(24), TXTFE_VOICE(25)};
#undef TXTFE_VOICE

// Language parameters carry the address of one of these rows, and fe_on_param compares addresses,
// not contents. A copy of a row held elsewhere would be taken for the automatic language.
const std::uint8_t fe_languages[4][3] = {{255, 1, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 2}};

// The table is writable and is read while an instance is being created, so replacing an entry
// affects only instances made afterwards. A null entry leaves that component out, and its slot in
// the instance stays null.
fe_component_makers fe_makers{fe_markup_factory_create, fe_punct_factory_create, fe_cn_factory_create,
                              fe_en_factory_create,     fe_dispatcher_create,    fe_processor_create};

namespace {

const std::uint8_t* const lang_auto = fe_languages[fe_lang_auto];
const std::uint8_t* const lang_chinese = fe_languages[fe_lang_chinese];
const std::uint8_t* const lang_english = fe_languages[fe_lang_english];
const std::uint8_t* const lang_fourth = fe_languages[fe_lang_fourth];

std::intptr_t lang_value(const std::uint8_t* d) { return reinterpret_cast<std::intptr_t>(d); }

// A handle counts as live while its tag matches. fe_create writes the tag and fe_destroy wipes its
// first four bytes, so a destroyed handle is refused as long as the area has not been reused.
bool inst_valid(const fe_instance* instance) {
  return instance != nullptr && fe_id_equal(&instance->tag, &fe_instance_tag);
}

// The result reflects the status word after the listeners ran, not what they returned, so a status
// that was already 0 also gives fe_err_aborted.
std::uint16_t inst_notify(fe_instance* instance, const char* name, std::intptr_t value) {
  fe_context* context = instance->context;
  return fe_notify(&instance->listeners, value, context, name) != 0 ? fe_ok : fe_err_aborted;
}

void inst_release(fe_context* context, fe_object* object) {
  if (object != nullptr && object->ops != nullptr && object->ops->release != nullptr) object->ops->release(context, object);
}

// The order must match the codecs in inst_make_components, because entry i is paired with codec i
// there. fe_set_param also accepts exactly these values for 0x0101.
const std::uint16_t inst_code_pages[7] = {936, 950, 437, 23456, 65001, 1200, 1201};

struct create_pass {
  fe_context* context = nullptr;
  fe_instance* instance = nullptr;
  std::uint32_t largest = 0;
};

// Steps shared by both passes of creation: heap, context, instance, resources.
std::uint16_t inst_lay_out(void* work, std::uint32_t size, void* user, const fe_res_desc* descs, std::uint32_t count,
                           const fe_res_desc* first_override, bool check_sizes, create_pass* pass) {
  // Starting the heap again over the same area discards everything an earlier pass placed in it,
  // so the context and instance pointers of that pass must not be used afterwards.
  if (!fe_heap_init(work, size, &pass->context)) return fe_err_work_area;
  fe_context* context = pass->context;
  context->reserved = 0;
  context->limits[0] = 1024;
  context->limits[1] = 128;
  context->limits[2] = 1024;
  context->limits[3] = 128;
  auto* instance = static_cast<fe_instance*>(fe_alloc_high(sizeof(fe_instance), context->heap));
  if (instance == nullptr) return fe_err_aborted;
  fe_memzero(sizeof(fe_instance), instance);
  instance->tag = fe_instance_tag;
  instance->user = user;
  instance->work = work;
  instance->work_size = size;
  instance->context = context;
  // The resource array sits at the low end, away from the instance and components that are stacked
  // on the high end.
  auto* resources = static_cast<fe_resource*>(fe_alloc_low(sizeof(fe_resource) * count, context->heap));
  if (resources == nullptr) return fe_err_aborted;
  pass->largest = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A copy is edited, so the caller's descriptors stay as they were given.
    fe_res_desc d = descs[i];
    // With an override, the first resource takes the new cache and the others lose theirs, leaving
    // one cached resource.
    if (first_override != nullptr) {
      if (i == 0) {
        d = *first_override;
      } else {
        d.cache_tags = nullptr;
        d.cache_blocks = nullptr;
      }
    }
    fe_open_resource(&resources[i], &d);
    resources[i].index = i & 0xFF;
    // Only the first pass checks for empty resources; the second opens the same ones again.
    if (check_sizes && resources[i].size == 0) return fe_err_resource;
    if (resources[i].size > pass->largest) pass->largest = resources[i].size;
  }
  instance->resources = resources;
  instance->resource_count = count;
  pass->instance = instance;
  return fe_ok;
}

// The order follows the dependencies: codecs need the conversion tables, the selector needs the
// codecs, the dispatcher the factories, and the text processor the selector and dispatcher.
// fe_destroy relies on this order, so a component added here needs its release at the mirrored
// place there.
std::uint16_t inst_make_components(fe_instance* instance) {
  fe_context* context = instance->context;
  if (!fe_conv_tables_create(context, &instance->tables, instance->streams, &instance->listeners)) return fe_err_aborted;
  fe_input* in = &instance->input;
  fe_codec* made[7] = {
      fe_codec_gbk(context, instance->streams, &instance->tables, in),
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  if (made[0] == nullptr) return fe_err_aborted;
  made[1] = fe_codec_big5(context, instance->streams, &instance->tables, in);
  if (made[1] == nullptr) return fe_err_aborted;
  made[2] = fe_codec_ascii(context, in);
  if (made[2] == nullptr) return fe_err_aborted;
  made[3] = fe_codec_phonetic(context, in);
  if (made[3] == nullptr) return fe_err_aborted;
  made[4] = fe_codec_utf8(context, &instance->tables, in);
  if (made[4] == nullptr) return fe_err_aborted;
  made[5] = fe_codec_utf16(context, &instance->tables, in, false);
  if (made[5] == nullptr) return fe_err_aborted;
  made[6] = fe_codec_utf16(context, &instance->tables, in, true);
  if (made[6] == nullptr) return fe_err_aborted;
  for (int i = 0; i < 7; ++i) instance->codecs[i] = {inst_code_pages[i], made[i]};
  instance->selector = fe_cp_selector_create(context, instance->codecs, 7);
  if (instance->selector == nullptr) return fe_err_aborted;
  instance->reserved = 0;
  using factory_maker = fe_factory* (*)(fe_context*, fe_stream_set*, fe_listener**);
  const factory_maker factory_makers[4] = {fe_makers.markup_factory, fe_makers.punctuation_factory,
                                           fe_makers.chinese_factory, fe_makers.english_factory};
  for (int i = 0; i < 4; ++i) {
    // A missing maker is allowed, but a maker that answers null or leaves the status word at 0
    // ends the creation.
    if (factory_makers[i] == nullptr) continue;
    instance->factories[i] = factory_makers[i](context, instance->streams, &instance->listeners);
    if (instance->factories[i] == nullptr || context->status == 0) return fe_err_aborted;
  }
  if (fe_makers.dispatcher != nullptr) {
    instance->dispatcher = fe_makers.dispatcher(context, instance->factories, &instance->listeners);
    if (instance->dispatcher == nullptr || context->status == 0) return fe_err_aborted;
  }
  if (fe_makers.text_processor != nullptr) {
    instance->text_processor = fe_makers.text_processor(context, instance->streams, instance->selector,
                                                        instance->dispatcher, &instance->listeners);
    if (instance->text_processor == nullptr || context->status == 0) return fe_err_aborted;
  }
  return fe_ok;
}

void inst_set_voices(fe_object* object, std::uint32_t mask) {
  if (object != nullptr && object->ops != nullptr && object->ops->set_voices != nullptr) object->ops->set_voices(object, mask);
}

void inst_set_voices(fe_factory* factory, std::uint32_t mask) {
  if (factory != nullptr && factory->ops != nullptr && factory->ops->set_voices != nullptr)
    factory->ops->set_voices(factory, mask);
}

// The unit's preparation (steps shared by the two text operations).
void inst_start_unit(fe_instance* instance, pexa::fe_unit* unit) {
  // The unit belongs to the caller and is lent for one run; fe_get_unit and fe_process_text reset
  // this pointer as soon as fe_run returns.
  instance->unit = unit;
  fe_memzero(sizeof(pexa::fe_unit), unit);
  instance->unit_flags = 0;
  unit->boundary_count = 1;
  // The unit opens with one boundary of code 254, which fe_finish_boundaries later turns into 0 or
  // 100.
  unit->boundary_codes[0] = 254;
  instance->unit_desc_flag = instance->desc_flag;
  instance->saved_length = 0;
}

std::uint16_t inst_finish_unit(fe_instance* instance, pexa::fe_unit* unit) {
  // Flags in the low byte end the work here: the unit keeps its raw boundary codes and its output
  // text is not re-encoded.
  if ((instance->unit_flags & 0xFF) != 0) return instance->unit_flags;
  // A Chinese unit's output is re-encoded by the codec of the output code page (the input's when
  // none is set). The input code page is selected again afterwards, so the next unit of the text
  // is still read in the caller's code page.
  fe_context* context = instance->context;
  const std::uint16_t input_code_page = instance->selector->code_page;
  // With no output code page set the value is 0, which matches none of the known pages; the call
  // answers fe_err_range, the result is ignored and the input page stays selected. It must come
  // after fe_run has cleared busy, or the change would be refused.
  fe_set_param(0x0101, instance, instance->output_code_page);
  if (context->window_language == 0) {
    // The codec works directly on the unit's own output buffer, with its full size as the limit,
    // so the new length has to be copied back afterwards.
    fe_unit_text t{reinterpret_cast<std::uint8_t*>(unit->output_text), unit->output_length,
                   static_cast<std::uint16_t>(sizeof unit->output_text), instance->saved_text, instance->saved_length};
    fe_cp_unit_text(context, instance->selector, &t);
    unit->output_length = t.length;
  }
  fe_cp_select(context, instance->selector, input_code_page);
  // A window language still undecided (255) gets the Chinese codes, since only 1 counts as
  // English.
  fe_finish_boundaries(unit, context->window_language == 1);
  return instance->unit_flags;
}

// Only the text's address is kept, so the caller must leave the text in place until its last unit
// has been fetched. Whatever step fails, the answer is fe_err_process.
std::uint16_t inst_set_text(const pexa::fe_text_desc* desc, fe_instance* instance) {
  if (fe_set_codepage(desc->codepage, instance, 0x2001) != fe_ok) return fe_err_process;
  if (fe_set_param(0x0201, instance, reinterpret_cast<std::intptr_t>(desc->text)) != fe_ok) return fe_err_process;
  if (fe_set_param(0x0202, instance, desc->length) != fe_ok) return fe_err_process;
  return fe_ok;
}

}  // namespace

bool fe_big5_from_input(const fe_instance* instance) {
  return instance != nullptr && instance->output_code_page == 950 && instance->selector != nullptr &&
         instance->selector->code_page == 950;
}

// Closes the boundary list and translates its two marker codes. For Chinese, {254, 3, 255} loses
// the final 255, gains a closing 254 and ends as {100, 3, 100}; for English the same list ends as
// {0, 3, 0}. Call it once per unit: translated codes are no longer recognised as a closing marker,
// so a second call would append another one.
void fe_finish_boundaries(pexa::fe_unit* unit, bool english) {
  std::uint16_t& n = unit->boundary_count;
  // The count is a reference into the unit, so the clamp and the later changes are stored there
  // directly. It also keeps the loops inside the code array.
  if (n > pexa::fe_unit::k_codes) n = pexa::fe_unit::k_codes;
  // Only one trailing 255 is dropped. In {254, 255, 255} the second 255 remains, counts as a
  // closing marker and becomes 101 or 1.
  if (n > 0 && unit->boundary_codes[n - 1] == 255) --n;
  // A closing 254 is added only when there is room; a full list keeps its last code as it is.
  if ((n == 0 || (unit->boundary_codes[n - 1] != 254 && unit->boundary_codes[n - 1] != 255)) &&
      n < pexa::fe_unit::k_codes)
    unit->boundary_codes[n++] = 254;
  for (std::uint16_t i = 0; i < n; ++i) {
    if (unit->boundary_codes[i] == 254) unit->boundary_codes[i] = english ? 0 : 100;
    else if (unit->boundary_codes[i] == 255) unit->boundary_codes[i] = english ? 1 : 101;
  }
}

std::uint16_t fe_create(fe_instance** out, void* work, std::uint32_t work_size, void* user, const fe_res_desc* descs,
                        std::uint32_t count) {
  if (out == nullptr || work == nullptr || descs == nullptr || count == 0) return fe_err_argument;
  *out = nullptr;
  if (work_size < fe_min_work_area) return fe_err_work_area;
  // Every descriptor is checked before the work area is written to.
  for (std::uint32_t i = 0; i < count; ++i)
    if (!fe_desc_valid(&descs[i])) return fe_err_argument;
  create_pass pass;
  // The first pass uses the whole area to open the resources and learn the largest size, which
  // decides below whether a cache is made.
  std::uint16_t r = inst_lay_out(work, work_size, user, descs, count, nullptr, true, &pass);
  if (r != fe_ok) return r;
  // A block cache for the first resource from the top of the work area. Below 64617 bytes there
  // is no valid block count, and such an area works without a cache.
  if (work_size > fe_min_work_area + pass.largest / 256 && descs[0].cache_tags == nullptr &&
      work_size >= 60009 + (9u << 9)) {
    // Counts the 512-byte blocks that fit beyond 60009 bytes, less 8 extra ones, and rounds down
    // to a power of two. An area of 100000 bytes gives 78 - 8 = 70, hence 64 blocks; the smallest
    // accepted, 64617, gives exactly 1.
    const std::uint32_t d = ((work_size - 60009) >> 9) - 8;
    std::uint32_t e = 1;
    while (e * 2 <= d) e *= 2;
    // Each block costs 512 bytes plus a one-byte tag, and 4104 is 8 times 513 for the extra
    // blocks. With 100000 bytes and 64 blocks, f is 100000 - 32832 - 4104 = 63064: 72 tags start
    // there, and 72 blocks from 63136 fill the area to its end.
    const std::uint32_t f = work_size - 513 * e - 4104;
    auto* base = static_cast<unsigned char*>(work);
    fe_res_desc first = descs[0];
    first.cache_tags = base + f;
    first.cache_blocks = base + f + e + 8;
    first.block_size = 512;
    first.block_count = e;
    first.extra_blocks = 8;
    // The second pass rebuilds everything in the first f bytes only, so the heap can never grow
    // into the cache above it.
    r = inst_lay_out(work, f, user, descs, count, &first, false, &pass);
    if (r != fe_ok) return r;
  }
  fe_instance* instance = pass.instance;
  fe_context* context = pass.context;
  // Set before the components are made, because the codecs are handed the address of this input.
  instance->input = {&fe_buffer_input_ops, nullptr, 0, 0};
  instance->listeners = nullptr;
  // The instance listens first, so its node ends at the tail of the list: listeners linked later
  // are called before it, and fe_destroy removes it last.
  if (!fe_listen(context, &instance->listeners, fe_on_param, instance)) return fe_err_aborted;
  instance->user_mode = 0;
  instance->streams = fe_stream_set_open(count, context, instance->resources);
  if (instance->streams == nullptr) return fe_err_aborted;
  // The check can fail in two ways, told apart by the status word: 0 means the run-time context
  // failed, otherwise the resource's tag was not accepted.
  if (!fe_check_resource_tag(context, instance->streams)) return context->status == 0 ? fe_err_aborted : fe_err_version;
  r = inst_make_components(instance);
  if (r != fe_ok) return r;
  // Set after the components exist and before the first notification, so listeners can reach the
  // instance through the context while the makers cannot.
  context->instance = instance;
  const struct {
    const char* name;
    std::intptr_t value;
  } initial[] = {{fe_name_language, lang_value(lang_auto)},
                 {fe_name_inner_language, lang_value(lang_chinese)},
                 {fe_name_style, 1},
                 {fe_name_voice_output, -1},
                 {fe_name_user_mode, instance->user_mode},
                 {fe_name_text_mark, 1},
                 {fe_name_state, 1}};
  for (const auto& n : initial)
    if (inst_notify(instance, n.name, n.value) != fe_ok) return fe_err_aborted;
  bool spoken = false;
  for (std::uint32_t k = 0; k < fe_instance_voices; ++k) {
    fe_stream_set* found = fe_find_sections(instance->streams, context, &fe_voice_ids[k]);
    if (context->status == 0) return fe_err_aborted;
    if (found == nullptr) continue;
    fe_stream_set_release(found, context);
    // The first voice found becomes the speaker. Its id is passed by address, which stays valid
    // because the ids are static.
    if (!spoken) {
      spoken = true;
      if (inst_notify(instance, fe_name_speaker, reinterpret_cast<std::intptr_t>(&fe_voice_ids[k])) != fe_ok)
        return fe_err_aborted;
    }
    // Voices 0 to 24 take the bits from the top down (voice 0 is 0x80000000, voice 24 is 0x80),
    // while voice 25 takes bit 0.
    instance->voice_mask |= k < 25 ? 1u << (31 - k) : 1u;
  }
  fe_stream* front = fe_find_section(instance->streams, context, &fe_front_section_id);
  if (context->status == 0) return fe_err_aborted;
  if (front == nullptr) return fe_err_resource;
  front->cursor = front->start + 8;
  const std::uint8_t kind = fe_read_u8(front, context);
  fe_stream_release(front, context);
  if (context->status == 0) return fe_err_aborted;
  // The byte 8 past the section's start must be 'e'; the stream is released before the test, so a
  // refusal does not leave it open.
  if (kind != 'e') return fe_err_resource;
  inst_set_voices(instance->factories[0], instance->voice_mask);
  inst_set_voices(instance->text_processor, instance->voice_mask);
  fe_cp_select(context, instance->selector, 936);
  instance->text_mark = 1;
  instance->trad_table = fe_find_section(instance->streams, context, &fe_trad_table_id);
  if (context->status == 0) return fe_err_aborted;
  // Replaces the automatic language announced above, so a new instance starts with English as both
  // outer and inner language.
  r = fe_set_codepage(2, instance, 0x2003);
  instance->last_callback = r;
  if (r != fe_ok) return r;
  *out = instance;
  return fe_ok;
}

// Every component gives back high-end memory by size alone, so the releases must mirror the order
// of creation exactly; swapping two would return bytes still in use by the other. The work area
// itself stays with the caller. A run in progress is refused with fe_err_state.
std::uint16_t fe_destroy(fe_instance* instance) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (instance->busy != 0) return fe_err_state;
  fe_context* context = instance->context;
  fe_stream_release(instance->trad_table, context);
  inst_release(context, instance->text_processor);
  if (instance->dispatcher != nullptr) instance->dispatcher->ops->release(context, instance->dispatcher);
  for (int i = fe_factory_count - 1; i >= 0; --i)
    if (instance->factories[i] != nullptr) instance->factories[i]->ops->release(context, instance->factories[i]);
  fe_cp_selector_release(context, instance->selector);
  for (int i = 6; i >= 0; --i)
    if (instance->codecs[i].codec != nullptr) instance->codecs[i].codec->ops->release(context, instance->codecs[i].codec);
  fe_conv_tables_release(context, &instance->tables);
  fe_stream_set_release(instance->streams, context);
  // With the components gone, the head of the list is the node fe_create linked first.
  fe_unlisten(&instance->listeners, context->heap);
  fe_memzero(4, &instance->tag);
  return fe_ok;
}

// Stores a changed parameter in the instance and reports it to the host's callback under its
// numeric id. Names are matched by address, and unknown ones are ignored without a report. The
// value reported is the numeric form where the parameter itself is a row address or a range code.
std::intptr_t fe_on_param(fe_context*, void* user, const char* name, std::intptr_t value) {
  auto* instance = static_cast<fe_instance*>(user);
  std::uint32_t id = 0;
  std::intptr_t kept = value;
  // State changes return before the callback is reached, so the state 0 sent further down cannot
  // call the callback again.
  if (name == fe_name_state) {
    instance->state = value;
    return 0;
  }
  if (name == fe_name_language) {
    const auto* d = reinterpret_cast<const std::uint8_t*>(value);
    id = 0x0100;
    kept = d == lang_chinese ? 1 : d == lang_english ? 2 : d == lang_fourth ? 3 : 0;
    instance->language = static_cast<std::uint8_t>(kept);
  } else if (name == fe_name_text_range) {
    id = 0x0103;
    // Undoes the mapping fe_set_param applies for 0x0103: 0x10005 comes back as 3, and an unknown
    // code counts as 0.
    kept = value == 0x10001 ? 1 : value == 0x10002 ? 2 : value == 0x10005 ? 3 : 0;
    instance->text_range = static_cast<std::uint8_t>(kept);
  } else if (name == fe_name_pinyin_input) {
    id = 0x0105;
    instance->pinyin = value != 0 ? 1 : 0;
  } else if (name == fe_name_number_strategy) {
    id = 0x0302;
    instance->number_strategy = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_chinese_one) {
    id = 0x0303;
    instance->chinese_one = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_english_zero) {
    id = 0x0305;
    instance->english_zero = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_name_reading) {
    id = 0x0301;
    instance->name_reading = value != 0 ? 1 : 0;
  } else if (name == fe_name_prosody) {
    id = 0x0304;
    instance->prosody = value != 0 ? 1 : 0;
  } else if (name == fe_name_word_mode) {
    id = 0x0306;
    instance->word_mode = value;
  } else if (name == fe_name_voice_output) {
    id = 0x0400;
    instance->voice_output = value != 0 ? 1 : 0;
  } else if (name == fe_name_user_mode) {
    id = 0x0701;
    const int bit = value == 3 ? 0 : static_cast<int>(value);
    // A mode that is out of range or not allowed leaves the stored one unchanged.
    if (value >= 0 && value <= 3 && (instance->allowed_modes >> bit & 1) != 0)
      instance->user_mode = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_effect_mode) {
    id = 0x0600;
    instance->in_setting = 0;
  } else {
    return 0;
  }
  // Changes made through fe_set_param are not echoed to the callback, since in_setting is raised
  // during that call. A nonzero answer is kept for fe_run to return and sends state 0 to all
  // listeners.
  if (instance->in_setting == 0 && instance->callback != nullptr) {
    instance->last_callback = instance->callback(instance->user, id, kept);
    if (instance->last_callback != 0) inst_notify(instance, fe_name_state, 0);
  }
  return 0;
}

std::uint16_t fe_set_param(std::uint32_t id, fe_instance* instance, std::intptr_t value) {
  if (!inst_valid(instance)) return fe_err_handle;
  // Lowers in_setting on every way out, the early error returns included; a flag left raised would
  // silence the callback for later changes.
  struct setting {
    fe_instance* i;
    explicit setting(fe_instance* in) : i(in) { i->in_setting = 1; }
    ~setting() { i->in_setting = 0; }
  } guard(instance);
  const bool busy = instance->busy != 0;
  switch (id) {
    case 0x0100: {
      if (busy) return fe_err_state;
      if (value == 3) return fe_err_unavailable;
      const std::uint8_t* outer = value == 0 ? lang_auto : value == 1 ? lang_chinese : value == 2 ? lang_english : nullptr;
      if (outer == nullptr) return fe_err_range;
      // Automatic needs a definite inner language and takes Chinese; otherwise inner and outer are
      // the same row.
      const std::uint8_t* inner = value == 0 ? lang_chinese : outer;
      if (inst_notify(instance, fe_name_language, lang_value(outer)) != fe_ok) return fe_err_aborted;
      return inst_notify(instance, fe_name_inner_language, lang_value(inner));
    }
    case 0x0101:
      if (busy) return fe_err_state;
      for (std::uint16_t cp : inst_code_pages)
        if (value == cp) {
          fe_cp_select(instance->context, instance->selector, cp);
          return fe_ok;
        }
      return fe_err_range;
    case 0x0102:
      if (value == 2) return fe_err_unavailable;
      if (value != 0 && value != 1) return fe_err_range;
      return inst_notify(instance, fe_name_text_mark, value);
    case 0x0103: {
      // Turns the public value 0 to 3 into the code the listeners receive, for example 2 into
      // 0x10002.
      static const std::intptr_t ranges[4] = {0, 0x10001, 0x10002, 0x10005};
      if (value < 0 || value > 3) return fe_err_range;
      return inst_notify(instance, fe_name_text_range, ranges[value]);
    }
    case 0x0200:
      if (busy) return fe_err_state;
      if (value == 1) return fe_err_unsupported;
      if (value != 0) return fe_err_range;
      instance->input_mode = 0;
      instance->input.ops = &fe_buffer_input_ops;
      return fe_ok;
    case 0x0201:
      if (busy) return fe_err_state;
      // Text and length are kept twice, for the instance's cursor checks and for the input the
      // codecs read, and must stay in step.
      instance->text = reinterpret_cast<const std::uint8_t*>(value);
      instance->input.text = instance->text;
      return fe_ok;
    case 0x0202:
      if (busy) return fe_err_state;
      instance->text_length = static_cast<std::uint32_t>(value);
      instance->input.length = instance->text_length;
      return fe_ok;
    case 0x0301:
      return inst_notify(instance, fe_name_name_reading, value);
    case 0x0302:
      if (value < 0 || value > 2) return fe_err_range;
      return inst_notify(instance, fe_name_number_strategy, value);
    case 0x0303:
      if (value < 0 || value > 1) return fe_err_range;
      return inst_notify(instance, fe_name_chinese_one, value);
    case 0x0304:
      return inst_notify(instance, fe_name_prosody, value);
    case 0x0305:
      if (value < 0 || value > 1) return fe_err_range;
      return inst_notify(instance, fe_name_english_zero, value);
    case 0x0306:
      return inst_notify(instance, fe_name_word_mode, value);
    case 0x0501:
      if (value < 0 || value > 2) return fe_err_range;
      return inst_notify(instance, fe_name_style, value);
    case 0x0701: {
      if (value < 0 || value > 3) return value > 3 ? fe_err_range : fe_err_unsupported;
      // Modes 0 and 3 share permission bit 0, while modes 1 and 2 use bits 1 and 2.
      const int bit = value == 3 ? 0 : static_cast<int>(value);
      if ((instance->allowed_modes >> bit & 1) == 0) return fe_err_unsupported;
      return inst_notify(instance, fe_name_user_mode, value);
    }
    // These ids are known but answer fe_err_unsupported, which lets a caller tell them from an
    // unknown id, answered with fe_err_param.
    case 0x0203: case 0x0204: case 0x0205: case 0x0206: case 0x0402: case 0x0403: case 0x0502: case 0x0503:
    case 0x0504: case 0x0505: case 0x0600: case 0x0601: case 0x0602: case 0x0603: case 0x0604: case 0x0605:
      return fe_err_unsupported;
    default:
      return fe_err_param;
  }
}

std::uint16_t fe_get_param(fe_instance* instance, std::uint32_t id, std::intptr_t* value) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (value == nullptr) return fe_err_argument;
  switch (id) {
    case 0x0100:
      *value = instance->language;
      return fe_ok;
    case 0x0101:
      *value = instance->selector->code_page;
      return fe_ok;
    case 0x0102:
      *value = 1;
      return fe_ok;
    case 0x0103:
      *value = instance->text_range;
      return fe_ok;
    case 0x0104:
      return fe_err_unsupported;
    case 0x0105:
      *value = instance->pinyin;
      return fe_ok;
    default:
      return fe_err_param;
  }
}

// The third argument picks what is set: the input page, the output page or the language. Indexes
// are positions in the small table below, so 4 means 950, and 437 and 23456 can be reached only
// through fe_set_param.
std::uint16_t fe_set_codepage(std::uint32_t index, fe_instance* instance, std::uint32_t selector_id) {
  if (!inst_valid(instance)) return fe_err_handle;
  static const std::uint16_t inputs[5] = {936, 65001, 1200, 1201, 950};
  switch (selector_id) {
    case 0x2001:
      if (index > 4) return fe_err_range;
      if (instance->busy != 0) return fe_err_state;
      fe_cp_select(instance->context, instance->selector, inputs[index]);
      return fe_ok;
    case 0x2002:
      // Index 1 (65001) is accepted for input but refused for output.
      if (index > 4 || index == 1) return fe_err_range;
      instance->output_code_page = inputs[index];
      return fe_ok;
    // Sets outer and inner language to the same row, so automatic cannot be chosen here. As
    // in_setting is not raised, a registered callback hears of the change.
    case 0x2003: {
      if (index != 1 && index != 2) return fe_err_range;
      if (instance->busy != 0) return fe_err_state;
      const std::uint8_t* d = index == 1 ? lang_chinese : lang_english;
      if (inst_notify(instance, fe_name_language, lang_value(d)) != fe_ok) return fe_err_aborted;
      return inst_notify(instance, fe_name_inner_language, lang_value(d));
    }
    default:
      return fe_err_range;
  }
}

std::uint16_t fe_put_text(const pexa::fe_text_desc* desc, fe_instance* instance) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (desc == nullptr) return fe_err_argument;
  if (inst_set_text(desc, instance) != fe_ok) return fe_err_process;
  instance->text_cursor = 0;
  // The rewind follows the new text and code page, so reading begins at the new text's start with
  // the selected codec.
  fe_cp_rewind(instance->context, instance->selector);
  instance->desc_flag = desc->flags;
  instance->english_words = 0;
  return fe_ok;
}

// Runs the text processor once, with busy raised so that a nested run, a new text or a destroy is
// refused meanwhile. Every path after that passes the line lowering busy again.
std::uint16_t fe_run(fe_instance* instance) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (instance->busy != 0) return fe_err_state;
  instance->busy = 1;
  instance->last_callback = 0;
  fe_context* context = instance->context;
  const std::uint32_t position = fe_cp_position(context, instance->selector);
  // The listeners hear 3 when reading continues inside a text and 1 when it starts at position 0.
  std::uint16_t r = inst_notify(instance, fe_name_state, position != 0 ? 3 : 1);
  if (r == fe_ok && instance->text_processor != nullptr && instance->text_processor->ops->run != nullptr &&
      instance->text_processor->ops->run(context, instance->text_processor) != 0)
    r = fe_err_process;
  if (r == fe_ok && context->status == 0) r = fe_err_aborted;
  instance->busy = 0;
  // An error of the run itself goes first; otherwise the host callback's last answer is returned,
  // so a nonzero one makes fe_get_unit fail with fe_err_process.
  return r != fe_ok ? r : instance->last_callback;
}

// Accepted only while a run is in progress. It just sends state 0 to the listeners; busy is
// lowered by fe_run when the processor returns.
std::uint16_t fe_stop(fe_instance* instance) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (instance->busy == 0) return fe_err_state;
  return inst_notify(instance, fe_name_state, 0);
}

std::uint16_t fe_get_unit(fe_instance* instance, pexa::fe_unit* unit) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (unit == nullptr) return fe_err_argument;
  // An empty text ends here at once, as cursor and length are both 0, and the caller's unit is
  // left untouched.
  if (instance->text_cursor >= instance->text_length) return fe_no_more_units;
  inst_start_unit(instance, unit);
  const std::uint32_t before = instance->text_cursor;
  const std::uint16_t run = fe_run(instance);
  instance->unit = nullptr;
  if (run != fe_ok) return fe_err_process;
  // The unit's span is the distance the cursor moved: from 10 to 34 gives start 10 and length 24.
  unit->input_start = static_cast<std::uint16_t>(before);
  unit->input_length = static_cast<std::uint16_t>(instance->text_cursor - before);
  return inst_finish_unit(instance, unit);
}

std::uint16_t fe_process_text(const pexa::fe_text_desc* desc, fe_instance* instance, pexa::fe_unit* unit) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (desc == nullptr || unit == nullptr) return fe_err_argument;
  if (inst_set_text(desc, instance) != fe_ok) return fe_err_process;
  inst_start_unit(instance, unit);
  const std::uint16_t run = fe_run(instance);
  instance->unit = nullptr;
  if (run != fe_ok) return fe_err_process;
  // A run without any syllable answers fe_err_empty, and the boundary codes are then left
  // untranslated.
  if (unit->syllable_count == 0) return fe_err_empty;
  return inst_finish_unit(instance, unit);
}

std::uint16_t fe_process_buffer(fe_instance* instance, const void* text, std::int32_t length) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (text == nullptr) return fe_err_argument;
  if (instance->busy != 0) return fe_err_state;
  const auto* bytes = static_cast<const std::uint8_t*>(text);
  std::uint32_t n = static_cast<std::uint32_t>(length);
  // A length of -1 means zero-terminated text. For the two UTF-16 pages the end is a zero pair on
  // an even offset, so 41 00 00 00 gives 2 bytes; a plain byte search would stop after 1.
  if (length == -1) {
    const std::uint16_t cp = instance->selector->code_page;
    n = 0;
    if (cp == 1200 || cp == 1201) {
      while (bytes[n] != 0 || bytes[n + 1] != 0) n += 2;  // byte-wise: the text need not be aligned
    } else {
      n = static_cast<std::uint32_t>(fe_strlen(static_cast<const char*>(text)));
    }
  }
  std::uint16_t r = fe_set_param(0x0200, instance, 0);
  if (r == fe_ok) r = fe_set_param(0x0201, instance, reinterpret_cast<std::intptr_t>(text));
  if (r == fe_ok) r = fe_set_param(0x0202, instance, n);
  if (r != fe_ok) return r;
  // No unit is attached, so the processor runs without a caller's unit to fill.
  instance->unit = nullptr;
  return fe_run(instance);
}

std::uint16_t fe_process_callback_input(fe_instance* instance) {
  if (!inst_valid(instance)) return fe_err_handle;
  if (instance->busy != 0) return fe_err_state;
  instance->input_mode = 1;
  instance->unit = nullptr;
  return fe_run(instance);
}

}  // namespace txtfe
