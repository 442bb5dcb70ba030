/*
 * Carries units and audio from the engine to the owner's callbacks. The sinks turn generic
 * operation slots into typed calls; audio gets its gain, is converted if its rate calls for it,
 * and is then handed over. A gate forwards calls to other objects only while output is on. The
 * sink functions return 0 whatever happens: a callback's answer is kept in the owner's run_result
 * and, when nonzero, is broadcast as state 0 to stop the run. When pool memory runs out, the
 * environment status is cleared instead.
 */
#include "engine/text/normalise/output.h"

#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/pool.h"

namespace {

// A callback's result becomes the run result; a nonzero one stops the run.
void take_result(tfe_env* env, tfe_instance* owner, int result) {
  // Each callback overwrites the previous result, even with 0, so a loop that must stop has to
  // test run_result right after its own call.
  owner->run_result = static_cast<std::uint32_t>(result);
  if (result != 0) broadcast_param(env, &owner->listeners, fe_name_state, 0);
}

fe_word send_event(tfe_env* env, unit_sink* sink, std::uint16_t event) {
  tfe_instance* owner = sink->owner;
  auto callback = owner->unit_callback;
  if (callback == nullptr) return 0;
  take_result(env, owner, callback(owner->unit_user, event, nullptr, 0, nullptr, 0));
  return 0;
}

// Operations share one signature of six words, and each adapter casts back the ones it needs. The
// order of arguments here is what callers of the slot must follow.
fe_word unit_op_send(tfe_env* env, void* self, fe_word a, fe_word b, fe_word c, fe_word d, fe_word e, fe_word) {
  return sink_send_unit(env, static_cast<unit_sink*>(self), static_cast<std::uint16_t>(a),
                        reinterpret_cast<const char*>(b), static_cast<int>(c), reinterpret_cast<const char*>(d),
                        static_cast<int>(e));
}
fe_word unit_op_sentence(tfe_env* env, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return sink_end_sentence(env, static_cast<unit_sink*>(self), static_cast<int>(a));
}
fe_word unit_op_word(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return sink_end_word(env, static_cast<unit_sink*>(self));
}
fe_word unit_op_phrase(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return sink_end_phrase(env, static_cast<unit_sink*>(self));
}

fe_word audio_op_rate(tfe_env* env, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return audio_set_rate(env, static_cast<audio_sink*>(self), static_cast<std::uint16_t>(a));
}
fe_word audio_op_begin(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return audio_begin(env, static_cast<audio_sink*>(self));
}
fe_word audio_op_write(tfe_env* env, void* self, fe_word a, fe_word b, fe_word, fe_word, fe_word, fe_word) {
  return audio_write(env, static_cast<audio_sink*>(self), reinterpret_cast<std::int16_t*>(a), static_cast<int>(b));
}
fe_word audio_op_silence(tfe_env* env, void* self, fe_word a, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return audio_silence(env, static_cast<audio_sink*>(self), static_cast<int>(a));
}

// 528 is 0x210: sample_width takes the high byte 2 as two bytes per sample, and fe_rate_hz takes
// the low byte 16 as 16000 Hz.
std::uint16_t output_format(const audio_sink* sink) { return sink->format == 0 ? 528 : sink->format; }

// Only a high byte of 1 means one-byte samples, so a rate of 0, as before the first
// audio_set_rate, counts as two bytes.
int sample_width(std::uint16_t code) { return (code >> 8) == 1 ? 1 : 2; }

// The gate.
void gate_listener(tfe_env*, void* data, const char* name, fe_word value) {
  if (name == fe_name_output_voice) static_cast<output_gate*>(data)->output = value != 0 ? -1 : 0;
}

fe_word gate_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* gate = static_cast<output_gate*>(self);
  // The listener's data is the gate itself, so it has to go before the memory does.
  listener_pop(env, gate->listeners);
  pool_free(env->pool, gate, sizeof(output_gate));
  return 0;
}
fe_word gate_end_run(tfe_env*, void*, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) { return 0; }
// The interpreter polls this slot at the end of a text until the answer is nonzero; with 0 it
// would keep calling until state or status is cleared.
fe_word gate_end_text(tfe_env*, void*, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) { return -1; }

void clear_unit_marker(tfe_env* env) {
  if (env->instance != nullptr) env->instance->unit_marker = 0;
}

// The first argument is the target object, and the others move down one place to become the
// target's own. A closed gate answers 0 without calling the target.
fe_word gate_forward(tfe_env* env, output_gate* gate, int target_slot, fe_word target, fe_word b, fe_word c,
                     fe_word d, fe_word e, fe_word f) {
  if (gate->output == 0) return 0;
  return fe_call(env, reinterpret_cast<void*>(target), target_slot, b, c, d, e, f);
}
// Gate slots and target slots differ: 3 leads to 1, 5 leads to 3, and both 4 and 6 lead to 4.
// Slots 3 and 5 clear the unit marker before the gate is tested, so this happens even when it is
// closed.
fe_word gate_slot3(tfe_env* env, void* self, fe_word a, fe_word b, fe_word c, fe_word d, fe_word e, fe_word f) {
  clear_unit_marker(env);
  return gate_forward(env, static_cast<output_gate*>(self), 1, a, b, c, d, e, f);
}
fe_word gate_slot4(tfe_env* env, void* self, fe_word a, fe_word b, fe_word c, fe_word d, fe_word e, fe_word f) {
  return gate_forward(env, static_cast<output_gate*>(self), 4, a, b, c, d, e, f);
}
fe_word gate_slot5(tfe_env* env, void* self, fe_word a, fe_word b, fe_word c, fe_word d, fe_word e, fe_word f) {
  clear_unit_marker(env);
  return gate_forward(env, static_cast<output_gate*>(self), 3, a, b, c, d, e, f);
}
fe_word gate_slot6(tfe_env* env, void* self, fe_word a, fe_word b, fe_word c, fe_word d, fe_word e, fe_word f) {
  return gate_forward(env, static_cast<output_gate*>(self), 4, a, b, c, d, e, f);
}
// Does not depend on the gate being open, so parameters still reach the listeners while output is
// off.
fe_word gate_broadcast(tfe_env* env, void* self, fe_word a, fe_word b, fe_word, fe_word, fe_word, fe_word) {
  broadcast_param(env, static_cast<output_gate*>(self)->listeners, reinterpret_cast<const char*>(a), b);
  return 0;
}

// Callers select an operation by its index, so the order must not change.
const fe_op gate_ops[8] = {gate_destroy, gate_end_run, gate_end_text, gate_slot3,
                           gate_slot4,   gate_slot5,   gate_slot6,    gate_broadcast};

}  // namespace

// Slot 0, which destroys a gate in gate_ops, is null in both tables: a sink is not destroyed
// through its operations.
const fe_op unit_sink_ops[5] = {nullptr, unit_op_send, unit_op_sentence, unit_op_word, unit_op_phrase};
const fe_op audio_sink_ops[5] = {nullptr, audio_op_rate, audio_op_begin, audio_op_write, audio_op_silence};

fe_word sink_send_unit(tfe_env* env, unit_sink* sink, std::uint16_t type, const char* text, int text_length,
                       const char* pinyin, int pinyin_length) {
  tfe_instance* owner = sink->owner;
  auto callback = owner->unit_callback;
  // Without a callback the unit is dropped and run_result keeps its earlier value.
  if (callback == nullptr) return 0;
  take_result(env, owner, callback(owner->unit_user, type, text, text_length, pinyin, pinyin_length));
  return 0;
}

fe_word sink_end_sentence(tfe_env* env, unit_sink* sink, int flag) {
  // A zero flag suppresses the event; word and phrase ends have no such switch.
  if (flag == 0) return 0;
  return send_event(env, sink, fe_event_level5);
}
fe_word sink_end_word(tfe_env* env, unit_sink* sink) { return send_event(env, sink, fe_event_level1); }
fe_word sink_end_phrase(tfe_env* env, unit_sink* sink) { return send_event(env, sink, fe_event_level3); }

std::uint32_t fe_rate_hz(std::uint16_t code) {
  const std::uint32_t k = code & 0xffu;
  // Multiples of 11 belong to the 11025 Hz family: 22 gives 2 * 11025 = 22050 and 44 gives 44100,
  // while 8 gives 8000. A low byte of 0 takes this branch too and gives 0 Hz.
  if (k % 11 == 0) return k / 11 * 11025;
  return k * 1000;
}

fe_word audio_set_rate(tfe_env* env, audio_sink* sink, std::uint16_t rate_code) {
  if (sink->format == 0) sink->format = 528;
  // A repeated rate ends here, so the converter is not set up again and keeps its pending input.
  if (rate_code == sink->rate) return 0;
  sink->rate = rate_code;
  // Only 16-bit samples are converted; a pair the converter refuses passes samples unchanged.
  const bool set_up = sample_width(rate_code) == 2 &&
                      resampler_init(env, &sink->converter, static_cast<std::uint16_t>(fe_rate_hz(rate_code)),
                                     static_cast<std::uint16_t>(fe_rate_hz(sink->format)));
  // The converter is asked only after a successful setup. With identity set, audio_write bypasses
  // it.
  sink->identity = !set_up || resampler_identity(&sink->converter) ? 1 : 0;
  return 0;
}

fe_word audio_begin(tfe_env* env, audio_sink* sink) {
  if (sink->callback == nullptr) return 0;
  static const std::int32_t one = 1;
  // Format 0 marks this call as the beginning: output_format never answers 0, so a block of
  // samples cannot be mistaken for it. The data is the 4-byte integer 1.
  take_result(env, sink->owner, sink->callback(sink->user, 0, &one, 4));
  return 0;
}

fe_word audio_write(tfe_env* env, audio_sink* sink, std::int16_t* samples, int bytes) {
  tfe_instance* owner = sink->owner;
  if (bytes <= 0 || owner->state == 0 || sink->callback == nullptr || owner->output_voice == 0) return 0;
  // The gain changes the caller's buffer in place, before the paths divide, so converted and
  // unconverted samples both carry it.
  if (samples != nullptr && sample_width(sink->rate) == 2)
    pcm_gain(samples, bytes / 2, static_cast<int>(owner->level));
  // At rate 0 no converter has been set up, and a null block has nothing to convert, so both go
  // straight to the callback.
  if (sink->identity != 0 || samples == nullptr || sink->rate == 0) {
    take_result(env, owner, sink->callback(sink->user, output_format(sink), samples, bytes));
    return 0;
  }
  constexpr int room = 3072;  // output samples of the 6,144-byte block buffer
  auto* out = static_cast<std::int16_t*>(pool_alloc_temp(env->pool, room * 2));
  if (out == nullptr) {
    env->status = 0;
    return 0;
  }
  resampler* r = &sink->converter;
  int left = bytes / 2;
  const std::int16_t* in = samples;
  // A callback can clear state through the broadcast in take_result, so it is tested again before
  // each block.
  while (left > 0 && env->status != 0 && owner->state != 0) {
    // At most 512 inputs, and never more than the block buffer can take at a high up factor.
    int block = (room / r->up) * r->down + r->down - 1 - r->pending;
    // The first limit follows from the up factor. With up 8, down 1 and nothing pending it is 3072
    // / 8 = 384 inputs, which make 3072 outputs and just fill the buffer; with up 2 it is 1536,
    // and the 512 here applies.
    if (block > 512) block = 512;
    if (block > left) block = left;
    if (block <= 0) break;
    const int made = resampler_convert(env, r, in, out, block);
    in += block;
    left -= block;
    // A short block may only add to the pending input and make no output; the callback is then not
    // called.
    if (made > 0) take_result(env, owner, sink->callback(sink->user, output_format(sink), out, made * 2));
    // Leaves the loop instead of returning, so that the buffer below is still freed.
    if (owner->run_result != 0) break;
  }
  pool_free_temp(env->pool, out, room * 2);
  return 0;
}

fe_word audio_silence(tfe_env* env, audio_sink* sink, int milliseconds) {
  tfe_instance* owner = sink->owner;
  if (milliseconds <= 0 || owner->state == 0 || owner->output_voice == 0 || sink->callback == nullptr) return 0;
  // Before a rate is set, silence is made in the output format, and audio_write passes it on
  // unconverted.
  const std::uint16_t rate = sink->rate != 0 ? sink->rate : output_format(sink);
  auto* buffer = static_cast<unsigned char*>(pool_alloc_temp(env->pool, 512));
  if (buffer == nullptr) {
    env->status = 0;
    return 0;
  }
  const std::uint32_t hz_ms = static_cast<std::uint32_t>(milliseconds) * fe_rate_hz(rate);
  // The speed is applied before the division by 1000, so less is lost to rounding. 100 ms at 16000
  // Hz is 1600000; if the speed leaves that unchanged, it gives 1600 samples, or 3200 bytes at 16
  // bits.
  const std::uint32_t samples = speed_scale_wide(hz_ms, static_cast<std::int16_t>(owner->speed)) / 1000u;
  const int width = sample_width(rate);
  // Silence is the middle of the range: 128 for one-byte samples and 0 for 16-bit ones.
  std::memset(buffer, width == 1 ? 128 : 0, 512);
  std::uint32_t left = samples * static_cast<std::uint32_t>(width);
  // Sends full blocks while more than one is left, so 1 to 512 bytes remain for the call after the
  // loop: 3200 bytes go as six blocks and then 128.
  while (left > 512 && env->status != 0 && owner->state != 0) {
    audio_write(env, sink, reinterpret_cast<std::int16_t*>(buffer), 512);
    // audio_write may apply the gain to this buffer or give it to the callback directly, so it is
    // filled afresh for the next block.
    std::memset(buffer, width == 1 ? 128 : 0, 512);
    left -= 512;
  }
  if (left > 0 && env->status != 0 && owner->state != 0)
    audio_write(env, sink, reinterpret_cast<std::int16_t*>(buffer), static_cast<int>(left));
  pool_free_temp(env->pool, buffer, 512);
  return 0;
}

fe_object* output_gate_create(tfe_env* env, fe_listener** listeners) {
  auto* gate = static_cast<output_gate*>(pool_alloc(env->pool, sizeof(output_gate)));
  if (gate == nullptr) {
    env->status = 0;
    return nullptr;
  }
  gate->ops = gate_ops;
  gate->listeners = listeners;
  // The gate starts open and stays so until an output voice of 0 is broadcast.
  gate->output = -1;
  // Without its listener the gate could not follow the output voice, so it is given back and
  // creation fails.
  if (!listener_push(env, listeners, gate_listener, gate)) {
    pool_free(env->pool, gate, sizeof(output_gate));
    return nullptr;
  }
  return reinterpret_cast<fe_object*>(gate);
}
