/*
 * Derives a set of synthetic-voice answers from the real-speech answer set and writes it out as
 * manifest lines and as a list of texts to speak. Paper and speech change places on the way: the
 * voice says what the real answer's paper held and is judged against the prompt's words. Voice and
 * speed come from a hash of the prompt's name, so the set is the same on each run.
 */
#include "tools/scorefit/voice_set.h"

#include <cstdio>
#include <cstdlib>

#include "tools/scorefit/manifest.h"

namespace scorefit {

namespace {

// The digest is read as hexadecimal; std::stoull throws when the text does not start with a number
// or the value exceeds 64 bits.
std::uint64_t voice_hash(const std::string& text) { return std::stoull(digest(text), nullptr, 16); }

std::string words_text(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

}  // namespace

// The order matters: voice_answer_set picks plain voices from indexes 0 and 1 and accented ones
// from 2 to 5.
const voice_of_set k_set_voices[6] = {
    {"en-us", "American English, espeak-ng's default male voice", false},
    {"en", "British English (espeak-ng's \"en\", received pronunciation)", false},
    {"cmn", "Mandarin Chinese reading English: English phonemes on Mandarin's level tones, syllable-timed", true},
    {"yue", "Cantonese reading English: English phonemes on Cantonese tones, syllable-timed", true},
    {"cmn+f2", "the Mandarin voice in espeak-ng's female variant f2 (higher pitch, another formant scale)", true},
    {"yue+f2", "the Cantonese voice in the female variant f2", true},
};

// Prompt "a/b", kind "skipped" and voice "cmn+f2" give "voice.a_b.skipped.cmn_f2.wav".
// voice_speech_list relies on the four-character ending.
std::string voice_answer::file(const real_prompt& p) const {
  std::string base;
  for (char c : p.name) base += c == '/' ? '_' : c;
  std::string v;
  for (char c : voice) v += c == '+' ? '_' : c;
  return "voice." + base + "." + answer.kind + "." + v + ".wav";
}

std::string voice_answer::take() const { return "voice " + voice + " " + std::to_string(wpm); }

// Undoes take(): "voice yue 140" gives "yue". A take without the prefix gives an empty string, and
// the blank as end mark means that voice names may not contain one.
std::string voice_of_take(const std::string& take) {
  if (take.rfind("voice ", 0) != 0) return {};
  const std::size_t end = take.find(' ', 6);
  return take.substr(6, end == std::string::npos ? std::string::npos : end - 6);
}

// A name that is not in the table counts as unaccented.
bool voice_is_accent(const std::string& voice) {
  for (const voice_of_set& v : k_set_voices)
    if (voice == v.name) return v.accent;
  return false;
}

std::vector<voice_answer> voice_answer_set(const std::vector<real_prompt>& prompts, const pron_dict& dict) {
  std::vector<voice_answer> out;
  for (const real_answer& a : real_answer_set(prompts, dict)) {
    if (a.set != "sentence" || a.take.effect != "clean" || a.kind == "incomplete") continue;
    const real_prompt& p = prompts.at(a.prompt);
    voice_answer v;
    v.answer = a;
    v.answer.take = real_take{};
    v.spoken = a.reference;
    v.answer.reference = p.words;
    // What the real set's paper held is what the voice says; a word the paper had and the speaker
    // did not say is now a word said that the paper lacks, and the other way round.
    if (a.kind == "skipped") {
      v.answer.kind = "inserted";
      v.answer.said = a.reference.at(static_cast<std::size_t>(a.edit_at));
      v.answer.share_read = 1.0;
    } else if (a.kind == "inserted") {
      // One of the prompt's words goes unsaid, so with eight words the share read is 1 - 1/8 =
      // 0.875.
      v.answer.kind = "skipped";
      v.answer.said.clear();
      v.answer.share_read = 1.0 - 1.0 / static_cast<double>(p.words.size());
    } else if (a.kind == "misread" || a.kind == "mispronounced") {
      v.answer.said = a.reference.at(static_cast<std::size_t>(a.edit_at));
    }
    // The kind is not hashed, so a prompt's correct and altered answers share the same two voices
    // and one speed.
    const std::uint64_t h = voice_hash(p.name + "|voice");
    for (const bool accent : {false, true}) {
      voice_answer x = v;
      x.accent = accent;
      // Each choice uses another part of the hash. For h = 45 the accented index is 2 + 1 (yue),
      // the plain index 11 % 2 = 1 (en) and the speed 130 + 10 * (5 % 5) = 130; speeds run from
      // 130 to 170.
      x.voice = accent ? k_set_voices[2 + h % 4].name : k_set_voices[h / 4 % 2].name;
      x.wpm = 130 + 10 * static_cast<int>(h / 8 % 5);
      out.push_back(std::move(x));
    }
  }
  return out;
}

std::string voice_manifest_line(std::size_t index, const voice_answer& a, const std::vector<real_prompt>& prompts) {
  const real_prompt& p = prompts.at(a.answer.prompt);
  char share[32];
  std::snprintf(share, sizeof share, "%.4f", a.answer.share_read);
  const real_answer& r = a.answer;
  // Held out wins over adapting when both flags are set. An empty said still leaves its tabs, so
  // the columns stay in place.
  return std::to_string(index) + "\t" + (r.held_out ? "held_out" : r.adapts ? "adapt" : "fitting") + "\t" + r.set + "\t" +
         r.kind + "\t" + p.name + "\t" + a.file(p) + "\t" + a.take() + "\t" + words_text(r.reference) + "\t" +
         std::to_string(r.edit_at) + "\t" + r.said + "\t" + share + "\n";
}

std::string voice_speech_list(const std::vector<voice_answer>& set, const std::vector<real_prompt>& prompts) {
  std::string out = "# name\tvoice\twpm\tkind\ttext\n";
  for (const voice_answer& a : set) {
    std::string name = a.file(prompts.at(a.answer.prompt));
    // Drops ".wav", leaving the bare name for the list.
    name.resize(name.size() - 4);
    out += name + "\t" + a.voice + "\t" + std::to_string(a.wpm) + "\ttext\t" + words_text(a.spoken) + "\n";
  }
  return out;
}

}  // namespace scorefit
