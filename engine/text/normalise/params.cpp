/*
 * Tells a linked chain of listeners about parameter changes and holds the fixed-point arithmetic
 * for speed and loudness. A change enters through broadcast_param, which folds a speed value into
 * two factors kept in env, then walks the list from the newest node to the oldest. Nodes come from
 * the env pool, and env->status at 0 is the shared stop signal, set here when a push fails and
 * checked after each callback.
 */
#include "engine/text/normalise/params.h"

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"

const char fe_name_state[] = "TTS \xd7\xb4\xcc\xac";
const char fe_name_language[] = "\xd3\xef\xd6\xd6";
const char fe_name_internal_language[] = "\xc4\xda\xb2\xbf\xca\xb9\xd3\xc3\xd3\xef\xd6\xd6";
const char fe_name_text_range[] = "\xce\xc4\xb1\xbe\xb7\xb6\xce\xa7";
const char fe_name_pinyin_input[] = "TTS \xba\xba\xd3\xef\xc6\xb4\xd2\xf4\xca\xe4\xc8\xeb\xca\xb6\xb1\xf0";
const char fe_name_read_punct[] = "TTS \xc0\xca\xb6\xc1\xb1\xea\xb5\xe3";
const char fe_name_number_strategy[] = "TTS \xca\xfd\xd7\xd6\xb4\xa6\xc0\xed\xb2\xdf\xc2\xd4";
// The literal is split before the 1 because a hex escape takes in every hex digit that follows, so
// \xeb1 would be read as one oversized escape. The same holds for "CE" further down, but not for
// "PE", as P is no hex digit.
const char fe_name_cn_one_reading[] = "TTS \xba\xba\xd3\xef\xba\xc5\xc2\xeb" "1\xb6\xc1\xb7\xa8";
const char fe_name_en_zero_reading[] = "TTS \xd3\xa2\xce\xc4\xba\xc5\xc2\xeb" "0\xb6\xc1\xb7\xa8";
const char fe_name_en_word_mode[] = "TTS \xd3\xa2\xce\xc4\xb5\xa5\xb4\xca\xb7\xa2\xd2\xf4\xb7\xbd\xca\xbd";
const char fe_name_prosody_marks[] = "TTS \xd6\xb8\xb6\xa8\xd4\xcf\xc2\xc9";
const char fe_name_display_form[] = "TTS \xb6\xc1\xd2\xf4\xb9\xdb\xb2\xec\xd0\xce\xca\xbd";
const char fe_name_output_voice[] = "TTS \xca\xe4\xb3\xf6\xd3\xef\xd2\xf4";
const char fe_name_style[] = "TTS \xb7\xa2\xd2\xf4\xb7\xe7\xb8\xf1";
const char fe_name_user_mode[] = "TTS \xbf\xd8\xd6\xc6\xd3\xc3\xbb\xa7\xc4\xa3\xca\xbd";
const char fe_name_speaker[] = "TTS \xb7\xa2\xd2\xf4\xc8\xcb";
const char fe_name_cn_speaker[] = "TTS \xd6\xd0\xce\xc4\xb7\xa2\xd2\xf4\xc8\xcb";
const char fe_name_en_speaker[] = "TTS \xd3\xa2\xce\xc4\xb7\xa2\xd2\xf4\xc8\xcb";
const char fe_name_taiwan_rules[] = "TTS \xcc\xa8\xcd\xe5\xb9\xe6\xd4\xf2";
const char fe_name_taiwan_text_rules[] = "TTS \xcc\xa8\xcd\xe5\xce\xc4\xb1\xbe\xb9\xe6\xd4\xf2";
const char fe_name_hongkong_rules[] = "TTS \xcf\xe3\xb8\xdb\xb9\xe6\xd4\xf2";
const char fe_name_disable_l3[] = "TTS \xbd\xfb\xd3\xc3 L3";
const char fe_name_prompt_sounds[] = "TTS \xca\xb9\xd3\xc3\xcc\xe1\xca\xbe\xd2\xf4";
const char fe_name_sound_effect[] = "TTS \xd2\xf4\xd0\xa7\xc4\xa3\xca\xbd";
const char fe_name_name_reading[] = "TTS \xd0\xd5\xc3\xfb\xb6\xc1\xb7\xa8";
const char fe_name_coarse_split[] = "TTS \xb4\xd6\xc7\xd0\xb7\xd6";
const char fe_name_speed[] = "\xd3\xef\xcb\xd9";
const char fe_name_speed_ce[] = "\xd3\xef\xcb\xd9" "CE";
const char fe_name_speed_pe[] = "\xd3\xef\xcb\xd9PE";
const char fe_name_volume[] = "\xd2\xf4\xc1\xbf";
const char fe_name_input_text_type[] = "\xca\xe4\xc8\xeb\xce\xc4\xb1\xbe\xca\xe4\xc8\xeb\xce\xc4\xb1\xbe\xc0\xe0\xd0\xcd";

const fe_language fe_language_auto{0xff, 1, 1};
const fe_language fe_language_fixed0{0x00, 1, 1};
const fe_language fe_language_fixed1{0x01, 1, 1};

// The new node becomes the head, so it hears a broadcast before the older ones. On failure the
// list is left unchanged.
bool listener_push(tfe_env* env, fe_listener** list, fe_listener_fn callback, void* data) {
  auto* node = static_cast<fe_listener*>(pool_alloc(env->pool, sizeof(fe_listener)));
  if (node == nullptr) {
    env->status = 0;
    return false;
  }
  node->callback = callback;
  node->data = data;
  node->next = *list;
  *list = node;
  return true;
}

// Removes the head whoever pushed it, so owners must be torn down in the reverse order of their
// pushes. An empty list is left alone.
void listener_pop(tfe_env* env, fe_listener** list) {
  fe_listener* node = *list;
  if (node == nullptr) return;
  *list = node->next;
  pool_free(env->pool, node, sizeof(fe_listener));
}

bool fe_is_speed_name(const char* name) {
  return name == fe_name_speed || name == fe_name_speed_ce || name == fe_name_speed_pe;
}

void broadcast_param(tfe_env* env, fe_listener** list, const char* name, fe_word value) {
  const bool speed = fe_is_speed_name(name);
  if (speed) {
    // Listeners get the combined factor, not the raw value: 1024 means unchanged, so stored
    // factors of 512 and 2048 multiply to 1024.
    std::uint32_t scaled = speed_scale(1024, static_cast<std::int16_t>(value));
    if (env->speed_split == 0)
      env->speed_b = static_cast<std::uint16_t>(scaled);
    else
      env->speed_a = static_cast<std::uint16_t>(scaled);
    value = static_cast<fe_word>((static_cast<std::uint32_t>(env->speed_a) * env->speed_b) / 1024u);
  }
  for (fe_listener* node = *list; node != nullptr; node = node->next) {
    // The oldest node is last; just before its callback the instance's own copy is updated, so a
    // broadcast stopped earlier leaves that copy as it was.
    if (node->next == nullptr && env->instance != nullptr) {
      if (speed && env->speed_split != 0) env->instance->speed = value;
      if (name == fe_name_volume) env->instance->volume = value;
    }
    node->callback(env, node->data, name, value);
    if (env->status == 0) break;
  }
}

// Quadratic curve through three points: for a = 1024, v = 0 gives 1024, v = 32767 gives 512 and v
// = -32768 gives 2048. The 16-bit a keeps the products within 32 bits.
std::uint32_t speed_scale(std::uint16_t a, std::int16_t v) {
  const std::int32_t A = a;
  const std::int32_t V = v;
  std::int32_t t = ((-(V * A)) >> 15) + 3 * A;
  t >>= 1;
  return static_cast<std::uint32_t>(A + ((-(t * (V >> 1))) >> 15));
}

// Scales a in 14-bit pieces to avoid overflow: 65536 is a low part of 0 plus four times the result
// for 0x4000.
std::uint32_t speed_scale_wide(std::uint32_t a, std::int16_t v) {
  return speed_scale(static_cast<std::uint16_t>(a & 0x3fff), v) + speed_scale(0x4000, v) * (a >> 14);
}

// Gain is 5/4 at level 1, 3/2 at 2 and 3, 7/4 at 4 to 6, and 2 from 7 up; 0 or less leaves the
// samples untouched.
void pcm_gain(std::int16_t* samples, int count, int level) {
  if (level <= 0) return;
  int mul;
  int shift;
  if (level >= 7) {
    mul = 2, shift = 0;
  } else if (level >= 4) {
    mul = 7, shift = 2;
  } else if (level >= 2) {
    mul = 3, shift = 1;
  } else {
    mul = 5, shift = 2;
  }
  for (int i = 0; i < count; ++i) {
    std::int32_t v = (static_cast<std::int32_t>(samples[i]) * mul) >> shift;
    // Clamping prevents wrap-around: 20000 at level 4 becomes 35000 and is held at 32767.
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    samples[i] = static_cast<std::int16_t>(v);
  }
}
