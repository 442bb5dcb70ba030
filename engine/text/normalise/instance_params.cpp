// Parameters of the front end instance: the numeric ids of tfe_set_param / tfe_get_param, the
// named broadcasts they turn into, speakers, user modes, the reset, and the audio ring buffer.
#include <cstring>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"

namespace {

bool in_range(fe_word v, fe_word lo, fe_word hi) { return v >= lo && v <= hi; }

bool supported_code_page(fe_word v) {
  for (std::uint16_t cp : fe_codepages)
    if (v == cp) return true;
  return false;
}

// Known ids without support get tfe_unsupported, which lets callers tell them from ids that are
// simply unknown. Id 4101 is listed because it cannot be set; tfe_get_param answers it before
// asking here.
bool unsupported_id(std::uint32_t id) {
  switch (id) {
    case 258: case 260: case 262: case 515: case 516: case 517: case 518: case 769: case 1283: case 1298:
    case 4101: case 4355: case 4356: case 8193:
      return true;
    default:
      return id >= 1536 && id <= 1541;
  }
}

// Numbers count from 1 and the mask from bit 31 down, so speaker 3 is tested at bit 29. The range
// test comes first to keep the shift valid.
bool speaker_available(const tfe_instance* inst, int n) {
  return n >= 1 && n <= 25 && (inst->speaker_mask & (1u << (31 - (n - 1)))) != 0;
}

// Mode 3 shares the availability of mode 0; callers still pass on the 3 itself.
bool mode_available(const tfe_instance* inst, fe_word m) {
  if (m == 3) m = 0;
  return m >= 0 && m <= 4 && (inst->modes & (1u << m)) != 0;
}

const char* speaker_name(std::uint32_t id) {
  return id == 1296 ? fe_name_cn_speaker : id == 1297 ? fe_name_en_speaker : fe_name_speaker;
}

// The result is taken from env->status, so a failure left over from an earlier step is reported
// here as well.
std::uint32_t broadcast(tfe_instance* inst, const char* name, fe_word value) {
  broadcast_param(inst->env, &inst->listeners, name, value);
  return inst->env->status == 0 ? tfe_read_failed : tfe_ok;
}

// Turns a speaker number into a pointer to its id record and broadcasts that. The speaker mirrors
// are not written here but by tfe_on_named_param when the broadcast comes round.
std::uint32_t set_speaker(tfe_instance* inst, std::uint32_t id, fe_word n) {
  tfe_env* env = inst->env;
  // Numbers 26 to 31 also end here, since speaker_available knows none above 25.
  if (n >= 1 && n <= 31 && !speaker_available(inst, static_cast<int>(n))) return tfe_unsupported;
  if (in_range(n, 32, 50) || in_range(n, 58, 98)) return tfe_unsupported;
  if (in_range(n, 51, 57)) {
    // The bits are those of speakers 15, 20 and 3: for n = 56, bit 17 is 31 - (15 - 1). The answer
    // is tfe_unsupported either way; the speaker's presence only decides whether the two rule
    // switches are turned off.
    const int bit = n == 56 ? 17 : n == 57 ? 12 : 29;
    if ((inst->speaker_mask & (1u << bit)) != 0) {
      broadcast(inst, fe_name_taiwan_rules, 0);
      broadcast(inst, fe_name_taiwan_text_rules, 0);
    }
    return tfe_unsupported;
  }
  // Both rule switches go off before any voice change, so that leaving speaker 10 or 22 does not
  // keep them on for the next voice.
  if (broadcast(inst, fe_name_taiwan_rules, 0) != tfe_ok) return tfe_read_failed;
  if (broadcast(inst, fe_name_taiwan_text_rules, 0) != tfe_ok) return tfe_read_failed;
  if (n >= 1 && n <= 25) {
    std::uint32_t code = broadcast(inst, speaker_name(id), reinterpret_cast<fe_word>(&fe_speaker_ids[n - 1]));
    // Only these two speakers turn the rules on, and only once the speaker broadcast has
    // succeeded.
    if (code == tfe_ok && (n == 10 || n == 22)) {
      code = broadcast(inst, fe_name_taiwan_rules, -1);
      if (code == tfe_ok) code = broadcast(inst, fe_name_taiwan_text_rules, -1);
    }
    return code;
  }
  // All these numbers select the same last table entry. The exact number survives only in
  // special_speaker, while the speaker mirror reads 99.
  if (n == 99 || in_range(n, 50001, 99999)) {
    inst->special_speaker = static_cast<std::uint32_t>(n);
    const fe_id* special = &fe_speaker_ids[fe_speaker_count - 1];
    section_set* found = section_find_all(env, inst->sections, special);
    if (env->status == 0) return tfe_read_failed;
    // The mask is not consulted here; the sections are searched again, and the number just stored
    // is withdrawn when nothing is found.
    if (found == nullptr) {
      inst->special_speaker = 0;
      return tfe_out_of_range;
    }
    section_set_free(env, found);
    return broadcast(inst, speaker_name(id), reinterpret_cast<fe_word>(special));
  }
  return tfe_out_of_range;
}

std::uint32_t set_user_mode(tfe_instance* inst, fe_word m) {
  if (m < 0 || m > 4) return tfe_out_of_range;
  if (!mode_available(inst, m)) return tfe_unsupported;
  return broadcast(inst, fe_name_user_mode, m);
}

// Stops at the first failed broadcast, leaving the later values as they were. Language, speaker,
// code page and text range are not part of the reset.
std::uint32_t reset_named(tfe_instance* inst) {
  const struct {
    const char* name;
    fe_word value;
  } first[] = {{fe_name_read_punct, 0},   {fe_name_style, 1},         {fe_name_number_strategy, 0},
               {fe_name_name_reading, 0}, {fe_name_coarse_split, 0},  {fe_name_prosody_marks, 0},
               {fe_name_en_word_mode, 0}, {fe_name_user_mode, inst->default_mode}};
  for (const auto& p : first)
    if (broadcast(inst, p.name, p.value) != tfe_ok) return tfe_read_failed;
  // Must precede the speed broadcast: tfe_on_named_param ignores speed names while this is 0.
  inst->env->speed_split = 1;
  // Speed and volume mirrors are written by hand because the listener only reports these two and
  // does not store them.
  inst->speed = 0;
  if (broadcast(inst, fe_name_speed, 0) != tfe_ok) return tfe_read_failed;
  inst->volume = 0;
  if (broadcast(inst, fe_name_volume, 0) != tfe_ok) return tfe_read_failed;
  if (broadcast(inst, fe_name_cn_one_reading, 0) != tfe_ok) return tfe_read_failed;
  return broadcast(inst, fe_name_en_zero_reading, 0);
}

// The ring writer that stands in for the audio callback once the audio ring buffer is set up.
int ring_writer(void* user, std::uint32_t format, const void* data, int length) {
  // The sink's user pointer is the ring here, so the caller's own pointer has to be fetched
  // through the owner.
  auto* r = static_cast<fe_audio_ring*>(user);
  tfe_instance* inst = r->owner;
  auto notify = [&](std::uint32_t message, fe_word value) {
    return inst->buffer_callback != nullptr ? inst->buffer_callback(inst->user, message, value) : 0;
  };
  int held = 0;
  // A call without data adds nothing and only reports how many bytes are still held.
  if (length == 0) {
    ring_read(&r->buffer, nullptr, &held);
    return notify(258, held);
  }
  // The threshold depends on the format, which is first known when audio arrives, so the chunk
  // setting is converted here, once per ring setup.
  if (r->first_call != 0) {
    r->first_call = 0;
    if (r->chunk != -1) {
      const int c = r->chunk;
      // Chunk 100 at format 528 gives 3200 bytes. A format not listed gives 0, so any held byte
      // then counts as above the threshold.
      r->threshold = format == 520 ? 16 * c : format == 523 ? 22 * c : format == 528 ? 32 * c : format == 534 ? 44 * c : 0;
      // A threshold the ring can never exceed would never trigger. In a 2000-byte buffer 3200 is
      // more than the usable 1999, so half the capacity, 1000, is used and the chunk setting is
      // dropped.
      if (r->buffer.capacity - 1 < r->threshold) {
        r->threshold = r->buffer.capacity / 2;
        r->chunk = -1;
      }
    }
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  int left = length;
  while (left > 0) {
    int used = 0;
    ring_read(&r->buffer, nullptr, &used);
    // One byte of the capacity stays unused, so a 2000-byte ring holding 1500 has room for 499.
    int room = r->buffer.capacity - 1 - used;
    int n = left < room ? left : room;
    // A piece longer than the room is split: the part that fits goes in now and the rest waits for
    // the callback to drain the ring.
    if (n > 0 && ring_write(&r->buffer, bytes, n) != 0) {
      bytes += n;
      left -= n;
      r->progress[0] += static_cast<std::uint32_t>(n);
      continue;
    }
    // Full: the consumer drains the ring (its record comes with "data available").
    int result = r->pending != 0 ? notify(257, reinterpret_cast<fe_word>(&r->buffer)) : notify(256, 100);
    // After one "data available" message, further rounds on a still full ring send 256 instead.
    r->pending = 0;
    // A zero answer means try again. The callback must therefore drain the ring, return nonzero or
    // have abort set, or this loop goes on.
    if (result != 0 || inst->abort != 0) return result;
  }
  ring_read(&r->buffer, nullptr, &held);
  // Messages alternate. With threshold 1000 and pending set, a first 600 bytes sends nothing; the
  // next 600 makes 1200 and sends 257, clearing pending; the write after that sends 258 and sets
  // it again.
  if (r->pending == 0) {
    r->pending = 1;
    return notify(258, held);
  }
  if (held > r->threshold) {
    r->pending = 0;
    return notify(257, reinterpret_cast<fe_word>(&r->buffer));
  }
  return 0;
}

// Called from ids 4098 and 4099, so address and size may come in either order; the ring starts
// once both are known.
void setup_ring(tfe_instance* inst) {
  // With one byte always kept free, a size of 1 could hold nothing.
  if (inst->buffer == nullptr || inst->buffer_size <= 1) return;
  fe_audio_ring& r = inst->audio_ring;
  ring_init(&r.buffer, inst->buffer, inst->buffer_size);
  r.high_water = inst->buffer_size / 2;
  r.threshold = inst->buffer_size / 2;
  // Starts set, so the first message about written data is 257, once the threshold is passed.
  r.pending = 1;
  r.first_call = 1;
  r.progress[0] = r.progress[1] = 0;
  r.owner = inst;
  // Replaces any callback set by id 1025. The ring record becomes the sink's user pointer, as
  // ring_writer expects.
  inst->audio.callback = ring_writer;
  inst->audio.user = &r;
  inst->ring_ready = 1;
}

}  // namespace

// Most values are not stored here but broadcast by name; tfe_on_named_param then updates the
// mirror that tfe_get_param reads. A parameter with a mirror that the listener does not store must
// be written here as well.
std::uint32_t tfe_set_param(tfe_instance* handle, std::uint32_t id, fe_word value) {
  if (!tfe_handle_ok(handle)) return tfe_bad_handle;
  tfe_instance* inst = handle;
  tfe_env* env = inst->env;
  const bool busy = inst->busy != 0;
  switch (id) {
    // These are refused during a run because they replace callbacks, buffers, text or formats in
    // use. The others may be changed from inside a callback.
    case 0: case 256: case 257: case 512: case 513: case 514: case 1025: case 1027: case 4097: case 4098:
    case 4099: case 4100: case 4353: case 4354: case 12289:
      if (busy) return tfe_busy;
      break;
    default:
      break;
  }
  if (unsupported_id(id)) return tfe_unsupported;
  // Keeps the listener from notifying the caller about a change the caller is making itself.
  inst->in_set_param = 1;
  // The destructor clears the flag on every return below; if it stayed set, later notifications
  // would be suppressed.
  struct leave_guard {
    tfe_instance* i;
    ~leave_guard() { i->in_set_param = 0; }
  } leave{inst};

  auto named = [&](const char* name, fe_word lo, fe_word hi) -> std::uint32_t {
    if (!in_range(value, lo, hi)) return tfe_out_of_range;
    return broadcast(inst, name, value);
  };
  switch (id) {
    case 0:
      inst->notify = reinterpret_cast<tfe_notify_fn>(value);
      return tfe_ok;
    case 256: {
      const fe_language* outer;
      const fe_language* inner;
      // Value 0 announces automatic choice outwards but still needs a fixed language internally,
      // so the two records differ only in this case.
      if (value == 0) {
        outer = &fe_language_auto, inner = &fe_language_fixed0;
      } else if (value == 1) {
        outer = inner = &fe_language_fixed0;
      } else if (value == 2) {
        outer = inner = &fe_language_fixed1;
      } else {
        return value == 3 ? tfe_language_unavailable : tfe_out_of_range;
      }
      if (broadcast(inst, fe_name_language, reinterpret_cast<fe_word>(outer)) != tfe_ok) return tfe_read_failed;
      return broadcast(inst, fe_name_internal_language, reinterpret_cast<fe_word>(inner));
    }
    case 257:
      if (!supported_code_page(value)) return tfe_out_of_range;
      // The stored copy answers tfe_get_param when there is no text input; otherwise slot 1 of the
      // text input does.
      inst->code_page = static_cast<std::uint16_t>(value);
      if (inst->text_input != nullptr) fe_call(env, inst->text_input, 2, value);
      return env->status == 0 ? tfe_read_failed : tfe_ok;
    case 259: {
      // The small number is an index into the values the components receive: 2 is broadcast as
      // 65538, and the listener turns it back into 2.
      static const fe_word ranges[4] = {0, 65537, 65538, 65541};
      if (!in_range(value, 0, 3)) return tfe_out_of_range;
      return broadcast(inst, fe_name_text_range, ranges[value]);
    }
    case 261: return broadcast(inst, fe_name_pinyin_input, value);
    case 512:
      if (value == 1) return tfe_unsupported;
      if (value != 0) return tfe_out_of_range;
      inst->text_kind = 0;
      return tfe_ok;
    case 513:
      // Only the pointer is kept, so the caller's text must stay valid and unchanged until the run
      // is over.
      inst->text = reinterpret_cast<const char*>(value);
      inst->text_source.position = 0;
      return tfe_ok;
    case 514:
      inst->text_length = value;
      return tfe_ok;
    case 768: return broadcast(inst, fe_name_read_punct, value);
    case 770: return named(fe_name_number_strategy, 0, 2);
    case 771: return named(fe_name_cn_one_reading, 0, 1);
    case 772: return broadcast(inst, fe_name_prosody_marks, value);
    case 773: return named(fe_name_en_zero_reading, 0, 1);
    case 774: return named(fe_name_en_word_mode, 0, 2);
    case 1024: return broadcast(inst, fe_name_output_voice, value);
    case 1025:
      // A direct callback and the ring exclude each other. After this, ids 4097 to 4099 must all
      // be given again to return to the ring.
      inst->audio.callback = reinterpret_cast<tfe_audio_fn>(value);
      inst->audio.user = inst->user;
      inst->buffer_callback = nullptr;
      inst->buffer = nullptr;
      inst->buffer_size = 0;
      inst->ring_ready = 0;
      return tfe_ok;
    case 1026: return named(fe_name_display_form, 0, 1);
    case 1027:
      inst->unit_callback = reinterpret_cast<tfe_unit_fn>(value);
      return tfe_ok;
    case 1280: case 1296: case 1297: return set_speaker(inst, id, value);
    case 1281: return named(fe_name_style, 0, 2);
    case 1282:
      // The mirror is set before the broadcast, since the listener passes speed on without storing
      // it.
      if (!in_range(value, -32768, 32767)) return tfe_out_of_range;
      inst->speed = value;
      return broadcast(inst, fe_name_speed, value);
    case 1284:
      if (!in_range(value, -32768, 32767)) return tfe_out_of_range;
      inst->volume = value;
      return broadcast(inst, fe_name_volume, value);
    case 1285:
      if (!in_range(value, 0, 10)) return tfe_out_of_range;
      inst->level = value;
      return tfe_ok;
    case 1793: return set_user_mode(inst, value);
    case 4096:
      if (value != 0) return tfe_out_of_range;
      return reset_named(inst);
    case 4097:
      inst->buffer_callback = reinterpret_cast<tfe_buffer_fn>(value);
      return tfe_ok;
    case 4098:
      inst->buffer = reinterpret_cast<void*>(value);
      // A null address with a size already known is harmless, as setup_ring returns at once.
      if (inst->buffer_size != 0) setup_ring(inst);
      return tfe_ok;
    case 4099:
      if (!in_range(value, 0, 0x7fffffff)) return tfe_out_of_range;
      inst->buffer_size = static_cast<std::int32_t>(value);
      if (inst->buffer != nullptr) setup_ring(inst);
      return tfe_ok;
    case 4100:
      // Needs a working ring, so address and size have to be set first. The value takes effect at
      // the first audio after a ring setup.
      if (value == 0 || inst->ring_ready == 0 || !in_range(value, 1, inst->buffer_size)) return tfe_out_of_range;
      inst->audio_ring.chunk = static_cast<std::int32_t>(value);
      return tfe_ok;
    case 4353: {
      if (value == 8) return tfe_out_of_range;
      // A wrong value other than 8 puts the type back to 1 as well as being refused; 8 leaves it
      // alone.
      if (value != 1 && value != 2 && value != 4) {
        inst->input_text_type = 1;
        return tfe_out_of_range;
      }
      inst->input_text_type = value;
      // The type implies two other switches: 2 turns pinyin input on, 4 turns prosody marks on,
      // and 1 turns both off. They go out before the type itself.
      if (broadcast(inst, fe_name_pinyin_input, value == 2 ? 1 : 0) != tfe_ok) return tfe_read_failed;
      if (broadcast(inst, fe_name_prosody_marks, value == 4 ? -1 : 0) != tfe_ok) return tfe_read_failed;
      return broadcast(inst, fe_name_input_text_type, value);
    }
    case 4354:
      if (value != 1) return tfe_out_of_range;
      inst->flags_4354 = 1;
      return tfe_ok;
    case 12289:
      switch (value) {
        // 0 selects the default, and reading the parameter back then gives 528.
        case 0: inst->audio_format = 528; break;
        case 518: case 520: case 523: case 524: case 528: case 534: case 536: case 544: case 556: case 560:
          inst->audio_format = static_cast<std::uint32_t>(value);
          break;
        default:
          return tfe_out_of_range;
      }
      inst->audio.format = static_cast<std::uint16_t>(inst->audio_format);
      return tfe_ok;
    default:
      return tfe_unknown_param;
  }
}

// An unsupported id stores 0 in *value, whereas an unknown one leaves *value untouched.
std::uint32_t tfe_get_param(tfe_instance* handle, std::uint32_t id, fe_word* value) {
  if (!tfe_handle_ok(handle)) return tfe_bad_handle;
  if (value == nullptr) return tfe_missing_argument;
  tfe_instance* inst = handle;
  // Answered ahead of unsupported_id, which would reject it: 256 during a run, 257 otherwise.
  if (id == 4101) {
    *value = inst->busy != 0 ? 256 : 257;
    return tfe_ok;
  }
  if (unsupported_id(id)) {
    *value = 0;
    return tfe_unsupported;
  }
  switch (id) {
    case 0: *value = reinterpret_cast<fe_word>(inst->notify); break;
    case 256: *value = inst->language; break;
    case 257:
      *value = inst->text_input != nullptr ? fe_call(inst->env, inst->text_input, 1) : inst->code_page;
      break;
    case 259: *value = inst->text_range; break;
    case 261: *value = inst->pinyin_input; break;
    case 512: *value = inst->text_kind; break;
    case 513: *value = reinterpret_cast<fe_word>(inst->text); break;
    case 514: *value = inst->text_length; break;
    case 768: *value = inst->read_punct; break;
    case 770: *value = inst->number_strategy; break;
    case 771: *value = inst->cn_one_reading; break;
    case 772: *value = inst->prosody_marks; break;
    case 773: *value = inst->en_zero_reading; break;
    case 774: *value = inst->en_word_mode; break;
    case 1024: *value = inst->output_voice; break;
    case 1025: *value = reinterpret_cast<fe_word>(inst->audio.callback); break;
    case 1026: *value = inst->display_form; break;
    case 1027: *value = reinterpret_cast<fe_word>(inst->unit_callback); break;
    case 1280: *value = inst->speaker; break;
    case 1296: *value = inst->cn_speaker; break;
    case 1297: *value = inst->en_speaker; break;
    case 1281: *value = inst->style; break;
    case 1282: *value = inst->speed; break;
    case 1284: *value = inst->volume; break;
    case 1285: *value = inst->level; break;
    case 1793: *value = inst->user_mode; break;
    case 4097: *value = reinterpret_cast<fe_word>(inst->buffer_callback); break;
    case 4098: *value = reinterpret_cast<fe_word>(inst->buffer); break;
    case 4099: *value = inst->buffer_size; break;
    case 4100: *value = inst->audio_ring.chunk; break;
    case 4353: *value = inst->input_text_type; break;
    case 4354: *value = inst->flags_4354; break;
    case 12289: *value = inst->audio_format; break;
    default: return tfe_unknown_param;
  }
  return tfe_ok;
}

// Receives broadcasts from components as well as from tfe_set_param. Names are compared by
// address, so a broadcast must pass the fe_name_ constant itself; an equal string stored elsewhere
// matches nothing.
void tfe_on_named_param(tfe_env* env, void* data, const char* name, fe_word value) {
  auto* inst = static_cast<tfe_instance*>(data);
  std::uint32_t id;
  auto boolean = [](fe_word v) -> fe_word { return v != 0 ? 1 : 0; };
  // Returns without notifying, which also ends the recursion when the broadcast of state 0 at the
  // bottom arrives here again.
  if (name == fe_name_state) {
    inst->state = value;
    return;
  }
  if (name == fe_name_language) {
    const auto* rec = reinterpret_cast<const fe_language*>(value);
    // Records are matched by content, so a copy of a language record is recognised too. Null or
    // any other content gives 3.
    auto same = [&](const fe_language& l) { return rec != nullptr && std::memcmp(rec, &l, sizeof l) == 0; };
    id = 256;
    inst->language = same(fe_language_auto) ? 0 : same(fe_language_fixed0) ? 1 : same(fe_language_fixed1) ? 2 : 3;
    value = inst->language;
  } else if (name == fe_name_text_range) {
    id = 259;
    inst->text_range = value == 65537 ? 1 : value == 65538 ? 2 : value == 65541 ? 3 : 0;
    value = inst->text_range;
  } else if (name == fe_name_pinyin_input) {
    // Components receive the value as broadcast, while the mirror and the caller see 0 or 1; a
    // broadcast of -1 reads back as 1.
    id = 261, value = inst->pinyin_input = boolean(value);
  } else if (name == fe_name_read_punct) {
    id = 768, value = inst->read_punct = boolean(value);
  } else if (name == fe_name_prosody_marks) {
    id = 772, value = inst->prosody_marks = boolean(value);
  } else if (name == fe_name_output_voice) {
    id = 1024, value = inst->output_voice = boolean(value);
  } else if (name == fe_name_number_strategy) {
    id = 770, inst->number_strategy = value;
  } else if (name == fe_name_cn_one_reading) {
    id = 771, inst->cn_one_reading = value;
  } else if (name == fe_name_en_zero_reading) {
    id = 773, inst->en_zero_reading = value;
  } else if (name == fe_name_en_word_mode) {
    id = 774, inst->en_word_mode = value;
  } else if (name == fe_name_display_form) {
    id = 1026, inst->display_form = value;
  } else if (name == fe_name_style) {
    id = 1281, inst->style = value;
  } else if (name == fe_name_user_mode) {
    // A mode without resources is dropped here: the mirror keeps the old mode and the caller hears
    // nothing.
    if (!mode_available(inst, value)) return;
    id = 1793, inst->user_mode = static_cast<std::int32_t>(value);
  } else if (name == fe_name_speaker || name == fe_name_cn_speaker || name == fe_name_en_speaker) {
    const auto* sid = reinterpret_cast<const fe_id*>(value);
    int number = 0;
    // A null or unknown id gives number 0. The last table entry is reported as 99 whatever its
    // position.
    for (int i = 0; i < fe_speaker_count && sid != nullptr; ++i)
      if (id_equal(sid, &fe_speaker_ids[i])) number = i == fe_speaker_count - 1 ? 99 : i + 1;
    // Only the mirror changes; no speed broadcast is sent from here.
    if (number == 21) inst->speed = 9830;
    id = name == fe_name_speaker ? 1280 : name == fe_name_cn_speaker ? 1296 : 1297;
    (id == 1280 ? inst->speaker : id == 1296 ? inst->cn_speaker : inst->en_speaker) = number;
    value = number;
  } else if (fe_is_speed_name(name)) {
    if (env->speed_split == 0) return;
    id = 1282;
  } else if (name == fe_name_volume) {
    id = 1284;
  } else if (name == fe_name_input_text_type) {
    id = 4353;
  } else {
    return;
  }
  // During tfe_set_param the caller already knows the value, so only changes from elsewhere are
  // reported.
  if (inst->in_set_param != 0 || inst->notify == nullptr) return;
  int result = inst->notify(inst->user, id, value);
  // A nonzero answer asks to stop. It becomes the result of tfe_run, and state 0 tells the other
  // listeners.
  if (result != 0) {
    inst->run_result = static_cast<std::uint32_t>(result);
    broadcast_param(env, &inst->listeners, fe_name_state, 0);
  }
}
