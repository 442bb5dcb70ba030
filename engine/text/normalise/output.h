#pragma once
// What leaves the front end: the unit sink (analysed units and group ends to the unit callback,
// id 1027), the audio sink (samples to the audio callback, id 1025) and the output gate, which
// passes calls on to a sink only while "TTS 输出语音" is on. A nonzero callback result becomes the
// run result and broadcasts "TTS 状态" = 0, which ends the run.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"
#include "engine/text/normalise/resampler.h"

struct fe_listener;

// Unit events (the type argument of the unit callback).
enum : std::uint16_t {
  fe_unit_blank = 0,
  fe_unit_text = 2,
  fe_unit_word = 3,
  fe_event_level5 = 0xfffb,
  fe_event_level3 = 0xfffd,
  fe_event_level1 = 0xffff,
};

// Slots of the unit sink: 1 send unit (type, text, length, pinyin, length), 2 end sentence (flag),
// 3 end word, 4 end phrase.
struct unit_sink {
  const fe_op* ops;
  tfe_instance* owner;  // its unit callback and data (id 1027), run result and listeners
};
extern const fe_op unit_sink_ops[5];

// Slots of the audio sink: 1 set rate (rate code), 2 begin, 3 write (samples, bytes), 4 silence (ms).
struct audio_sink {
  const fe_op* ops;
  tfe_instance* owner;
  int (*callback)(void* user, std::uint32_t format, const void* data, int length);
  void* user;
  std::uint16_t rate;    // current input rate code
  std::uint16_t format;  // output format, 0 meaning 528
  std::int32_t identity;  // the resampler passes samples unchanged
  resampler converter;    // from the input rate to the output format's rate
};
extern const fe_op audio_sink_ops[5];

fe_word sink_send_unit(tfe_env* env, unit_sink* sink, std::uint16_t type, const char* text, int text_length,
                       const char* pinyin, int pinyin_length);
fe_word sink_end_sentence(tfe_env* env, unit_sink* sink, int flag);
fe_word sink_end_word(tfe_env* env, unit_sink* sink);
fe_word sink_end_phrase(tfe_env* env, unit_sink* sink);

fe_word audio_set_rate(tfe_env* env, audio_sink* sink, std::uint16_t rate_code);
fe_word audio_begin(tfe_env* env, audio_sink* sink);
fe_word audio_write(tfe_env* env, audio_sink* sink, std::int16_t* samples, int bytes);
fe_word audio_silence(tfe_env* env, audio_sink* sink, int milliseconds);

// The rate in hertz of a rate code or format: low byte k gives k x 1000, or k / 11 x 11025 when k
// is a multiple of 11. The high byte is the sample width in bytes.
std::uint32_t fe_rate_hz(std::uint16_t code);

// The output gate {ops, listener list, output flag}. Its forwarding slots take the target sink as
// their first argument and pass the rest on: 3 (target slot 1), 4 (target slot 4), 5 (target slot
// 3), 6 (target slot 4); slot 1 ends a run, slot 2 ends a text (answers -1), slot 7 broadcasts
// (name, value) on the listener list.
struct output_gate {
  const fe_op* ops;
  fe_listener** listeners;
  fe_word output;
};
fe_object* output_gate_create(tfe_env* env, fe_listener** listeners);
