// scorefit_realset: the real-speech set (tools/scorefit/real_set.h) made into a folder outside the
// clone: every take of every usable prompt decoded from its G.722 recording by ffmpeg, its effect
// applied by sox (noise by the set's own seeded generator), a quarter second of silence on each
// side, 16 kHz mono 16-bit wav; and the set's manifest (manifest.tsv, one answer a line). Takes
// already there are kept. Reserved prompts are dropped as the listing is read and refused by the
// audio path, so none is decoded. Only figures and fitted models derived from the folder are
// committed, never its audio.
//   scorefit_realset [--out DIR] [--sounds DIR] [--listing FILE] [--dict FILE]
//   scorefit_realset --librivox --out DIR [--dict FILE]
// DIR defaults to $XDG_CACHE_HOME/vek-realset (~/.cache/vek-realset). Prints the set's counts.
// --librivox makes the same answers (their clean takes, all held out) of the LibriVox utterances of
// pocketsphinx-testdata against their transcripts instead: measured, never fitted on.
//   scorefit_realset --voices [--out DIR] [--listing FILE] [--dict FILE] [--espeakset PROGRAM]
// --voices makes the voice set (voice_set.h) instead: the prompts' texts only (no recording is
// read), spoken by espeak-ng's native and accented voices with the errors in the audio, into DIR
// (default $XDG_CACHE_HOME/vek-voiceset): wav/voice.*.wav with a quarter second of digital silence
// on each side, the espeak-ng list it spoke (voices.tsv) and manifest.tsv; the set's answers go
// through scorefit_real_table as the real set's do.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/scorefit/manifest.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/voice_set.h"

namespace fs = std::filesystem;

namespace {

const char* const k_librivox = "/usr/share/pocketsphinx/test/data/librivox/";

// The LibriVox utterances as prompts ("<s> words </s> (name)" a line of the transcription), held
// out, with the words the dictionary knows.
std::vector<scorefit::real_prompt> librivox_prompts(const std::string& transcription, const scorefit::pron_dict& dict) {
  std::vector<scorefit::real_prompt> out;
  std::istringstream in(transcription);
  for (std::string line; std::getline(in, line);) {
    const std::size_t s = line.find("<s>"), e = line.find("</s>"), open = line.rfind('('), close = line.rfind(')');
    if (s == std::string::npos || e == std::string::npos || open == std::string::npos || close == std::string::npos) continue;
    scorefit::real_prompt p;
    p.name = "librivox/" + line.substr(open + 1, close - open - 1);
    p.text = line.substr(s + 3, e - s - 3);
    p.words = scorefit::real_prompt_words(p.text);
    p.held_out = true;
    bool known = !p.words.empty();
    for (const std::string& w : p.words) known = known && dict.count(w) > 0;
    if (known) out.push_back(std::move(p));
  }
  return out;
}


// The voice set into out (the usage above); 0 when every answer was spoken.
// The prompts are the real set's (those with a recording, whose presence alone is looked at).
int make_voice_set(const std::string& out, const std::string& sounds, const std::string& listing,
                   const scorefit::pron_dict& dict, const std::string& espeakset) {
  const std::vector<scorefit::real_prompt> prompts = scorefit::read_real_set_prompts(sounds, listing, dict);
  const std::vector<scorefit::voice_answer> set = scorefit::voice_answer_set(prompts, dict);
  std::error_code ec;
  const fs::path spoken = fs::path(out) / "espeak";
  fs::create_directories(fs::path(out) / "wav", ec);
  fs::create_directories(spoken, ec);
  const fs::path list = fs::path(out) / "voices.tsv";
  std::ofstream(list, std::ios::binary) << scorefit::voice_speech_list(set, prompts);
  const std::string command = "'" + espeakset + "' '" + list.string() + "' '" + spoken.string() + "'";
  if (ec || std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "scorefit_realset: %s failed\n", command.c_str());
    return 1;
  }
  std::string manifest = "# index\tpart\tset\tkind\tprompt\tfile\ttake\treference\tedit_at\tsaid\tshare_read\n";
  std::map<std::string, int> counts;
  int failed = 0;
  const std::vector<std::int16_t> pad(4000, 0);
  for (std::size_t i = 0; i < set.size(); ++i) {
    const scorefit::voice_answer& a = set[i];
    const std::string file = a.file(prompts[a.answer.prompt]);
    std::vector<std::int16_t> x;
    std::uint32_t rate = 0;
    const fs::path from = spoken / fs::path(file).filename();
    if (!scorefit::wav_samples(scorefit::read_file_bytes(from.string()), &x, &rate) || rate != 16000 || x.empty()) {
      std::fprintf(stderr, "scorefit_realset: no recording %s\n", from.c_str());
      ++failed;
      continue;
    }
    std::vector<std::int16_t> padded = pad;
    padded.insert(padded.end(), x.begin(), x.end());
    padded.insert(padded.end(), pad.begin(), pad.end());
    std::ofstream(fs::path(out) / "wav" / file, std::ios::binary) << scorefit::wav_bytes(padded);
    manifest += scorefit::voice_manifest_line(i, a, prompts);
    const scorefit::real_answer& r = a.answer;
    ++counts[std::string(r.held_out ? "held_out" : r.adapts ? "adapt" : "fitting") + " " + (a.accent ? "accent " : "native ") +
             r.kind];
  }
  std::ofstream(fs::path(out) / "manifest.tsv", std::ios::binary) << manifest;
  std::printf("scorefit_realset: the voice set, %zu prompts, %zu answers, %d failed, in %s\n", prompts.size(), set.size(),
              failed, out.c_str());
  for (const auto& [k, n] : counts) std::printf("  %s: %d\n", k.c_str(), n);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool librivox = false, voices = false;
  bool out_given = false;
  std::string espeakset = VEK_ESPEAKSET;
  std::string out = scorefit::real_set_folder(), sounds = scorefit::k_real_sounds, listing = scorefit::k_real_listing, dict_path = scorefit::k_real_dict;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--out") out = argv[++i], out_given = true;
    else if (i + 1 < argc && a == "--espeakset") espeakset = argv[++i];
    else if (a == "--voices") voices = true;
    else if (i + 1 < argc && a == "--sounds") sounds = argv[++i];
    else if (i + 1 < argc && a == "--listing") listing = argv[++i];
    else if (i + 1 < argc && a == "--dict") dict_path = argv[++i];
    else if (a == "--librivox") librivox = true;
    else {
      std::fprintf(stderr, "usage: %s [--out DIR] [--sounds DIR] [--listing FILE] [--dict FILE] | --librivox --out DIR [--dict FILE] | "
                   "--voices [--out DIR] [--listing FILE] [--dict FILE] [--espeakset PROGRAM]\n", argv[0]);
      return 2;
    }
  }
  if (!librivox && scorefit::read_gz_text(listing).empty()) {
    std::fprintf(stderr, "scorefit_realset: cannot read %s (asterisk-core-sounds-en, scripts/packages.txt)\n", listing.c_str());
    return 1;
  }
  const scorefit::pron_dict dict = scorefit::read_pron_dict(scorefit::read_file_bytes(dict_path));
  if (dict.empty()) {
    std::fprintf(stderr, "scorefit_realset: cannot read %s (pocketsphinx-en-us)\n", dict_path.c_str());
    return 1;
  }
  if (voices) {
    if (!out_given) out = (fs::path(scorefit::real_set_folder()).parent_path() / "vek-voiceset").string();
    return make_voice_set(out, sounds, listing, dict, espeakset);
  }
  const std::vector<scorefit::real_prompt> prompts =
      librivox ? librivox_prompts(scorefit::read_file_bytes(std::string(k_librivox) + "transcription"), dict)
               : scorefit::read_real_set_prompts(sounds, listing, dict);
  std::vector<scorefit::real_answer> set = scorefit::real_answer_set(prompts, dict);
  if (librivox)  // the recordings as they are: their clean takes only
    set.erase(std::remove_if(set.begin(), set.end(), [](const scorefit::real_answer& a) { return a.take.effect != "clean"; }),
              set.end());
  std::error_code ec;
  fs::create_directories(fs::path(out) / "wav", ec);
  const fs::path scratch = fs::path(out) / "scratch";
  fs::create_directories(scratch, ec);
  if (ec) {
    std::fprintf(stderr, "scorefit_realset: cannot make %s\n", out.c_str());
    return 1;
  }
  std::string manifest = "# index\tpart\tset\tkind\tprompt\tfile\ttake\treference\tedit_at\tsaid\tshare_read\n";
  std::map<std::string, int> counts;
  int made = 0, failed = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const scorefit::real_answer& a = set[i];
    const scorefit::real_prompt& p = prompts[a.prompt];
    const fs::path file = fs::path(out) / "wav" / a.take.file(p.name);
    if (!fs::exists(file)) {
      std::string wav;
      if (librivox) {
        std::vector<std::int16_t> x;
        std::uint32_t rate = 0;
        if (scorefit::wav_samples(scorefit::read_file_bytes(k_librivox + p.name.substr(9) + ".wav"), &x, &rate) && rate == 16000) {
          if (a.take.half) x.resize(x.size() / 2);
          wav = scorefit::wav_bytes(x);
        }
      } else {
        wav = scorefit::real_take_wav(sounds, p, a.take, scratch.string());
      }
      if (wav.empty()) {
        std::fprintf(stderr, "scorefit_realset: no take %s\n", file.filename().c_str());
        ++failed;
        continue;
      }
      std::ofstream(file, std::ios::binary) << wav;
      ++made;
    }
    manifest += scorefit::real_manifest_line(i, a, prompts);
    ++counts[std::string(a.held_out ? "held_out" : a.adapts ? "adapt" : "fitting") + " " + a.set + " " + a.kind];
  }
  fs::remove_all(scratch, ec);
  std::ofstream(fs::path(out) / "manifest.tsv", std::ios::binary) << manifest;
  int held = 0, adapt = 0;
  for (const scorefit::real_prompt& p : prompts) {
    held += p.held_out;
    adapt += p.adapts;
  }
  std::printf("scorefit_realset: %zu usable prompts read (%d held out, %d in the adaptation half), %zu answers, %d takes "
              "made, %d failed, in %s\n",
              prompts.size(), held, adapt, set.size(), made, failed, out.c_str());
  for (const auto& [k, n] : counts) std::printf("  %s: %d\n", k.c_str(), n);
  return failed ? 1 : 0;
}
