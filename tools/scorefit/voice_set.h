#pragma once
// The voice set: the real-speech set's answers (real_set.h) spoken by espeak-ng, with the errors in
// the audio rather than in the paper. The paper is always the prompt's own text; what is spoken is
// the reference the real set would have put against the recording: another word in a word's place
// (misread), its minimal-pair partner one phone away (mispronounced: the audio says "pin" where
// the paper has "pen"), a word more (inserted), a word less (skipped), another prompt's text
// (off-topic). Each answer is spoken twice, by a native voice and by a voice of another language
// reading English (a learner's accent), the voices and rates turning with the prompt, so that a
// right reading in an accent and an error spoken in one are measured beside the native ones.
// Prompts keep the real set's parts (fitting, adaptation half, held out): a fit learns from the
// fitting part, the figures are the held-out part's. Single words and the readings that stop
// early are left out (their errors are not the audio's).
#include <string>
#include <vector>

#include "tools/scorefit/real_set.h"

namespace scorefit {

// The espeak-ng voices: native English, and other languages' voices reading English.
struct voice_of_set {
  const char* name;  // espeak-ng's voice name (with a "+variant")
  const char* what;  // what it sounds like
  bool accent;
};
extern const voice_of_set k_set_voices[6];

// One answer of the voice set: the real set's answer it comes from (its kind as the audio has it,
// its reference the prompt's words), the words spoken, the voice and rate.
struct voice_answer {
  real_answer answer;
  std::vector<std::string> spoken;
  std::string voice;
  int wpm = 150;
  bool accent = false;
  // The recording's file name in the set's folder ("voice.<prompt>.<kind>.<voice>.wav", "/" and "+"
  // written "_": a plain name, as the manifest's reader takes it).
  std::string file(const real_prompt& p) const;
  // The take's column of the manifest: "voice NAME WPM".
  std::string take() const;
};

// The answers: every sentence answer of the clean takes of real_answer_set but the incomplete
// ones, each with the audio and the paper swapped (skipped and inserted exchange their kinds), by
// one native and one accented voice.
std::vector<voice_answer> voice_answer_set(const std::vector<real_prompt>& prompts, const pron_dict& dict);

// The manifest line of an answer (real_manifest_line's form; the take column names the voice).
std::string voice_manifest_line(std::size_t index, const voice_answer& a, const std::vector<real_prompt>& prompts);

// The espeak-ng list of the answers (tools/espeakset's form: name, voice, wpm, "text", words).
std::string voice_speech_list(const std::vector<voice_answer>& set, const std::vector<real_prompt>& prompts);

// The voice named in a manifest row's take column ("voice cmn 150": "cmn"); empty for another take.
std::string voice_of_take(const std::string& take);
// Whether a voice of k_set_voices reads English in another language's accent (false for a name
// not among them).
bool voice_is_accent(const std::string& voice);

}  // namespace scorefit
