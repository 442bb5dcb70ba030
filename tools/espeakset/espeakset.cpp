// espeakset: speaks a list of utterances with libespeak-ng into 16 kHz WAV files, for the tests
// that read synthesised speech (the build runs it once; tests read the files).
//
//   espeakset LIST OUT_DIR
//
// LIST has one utterance a line, tab-separated: name, voice, words a minute, "text" or "ssml", and
// what is spoken (in either form, text between "[[" and "]]" is espeak-ng phoneme input). Lines
// that are empty or start with '#' are skipped. OUT_DIR gets <name>.wav (mono, 16-bit, 16 kHz,
// linear resampling of the synthesiser's output, nothing added) for each line, and index.tsv:
// name, sample count, the start of each spoken word in ms at the synthesiser's word events
// (comma-separated), the text.
//
// espeak-ng's samples for an utterance depend on what it spoke before in the same process, so the
// list is spoken in its order in a process of its own: the same list gives the same bytes. OUT_DIR
// also gets "key", a digest of the list, the synthesiser's version and this program's output
// format; when the key there is already the list's, nothing is spoken again.
#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Raise when the files written change for the same list.
constexpr int k_format = 1;

struct utterance {
  std::string name, voice, mode, text;
  int wpm = 150;
};

struct synth_state {
  std::vector<short> wav;
  std::vector<int> words;
};

int take(short* wav, int count, espeak_EVENT* events) {
  auto* st = static_cast<synth_state*>(events->user_data);
  if (wav && count > 0) st->wav.insert(st->wav.end(), wav, wav + count);
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e)
    if (e->type == espeakEVENT_WORD) st->words.push_back(e->audio_position);
  return 0;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const fs::path& path, const std::string& bytes) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
}

std::uint64_t fnv(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The list's utterances; false (with a message) on a malformed line.
bool parse(const std::string& text, std::vector<utterance>* out) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t tab = line.find('\t', from);
      if (tab == std::string::npos) break;
      f.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    f.push_back(line.substr(from));
    utterance u;
    if (f.size() == 5) {
      u = {f[0], f[1], f[3], f[4], std::atoi(f[2].c_str())};
    }
    const bool name_ok = !u.name.empty() && u.name.find_first_of("/\\") == std::string::npos && u.name[0] != '.';
    if (f.size() != 5 || !name_ok || u.wpm <= 0 || (u.mode != "text" && u.mode != "ssml") || u.text.empty()) {
      std::fprintf(stderr, "espeakset: line %d: want name, voice, words a minute, text|ssml, text\n", number);
      return false;
    }
    out->push_back(u);
  }
  return true;
}

std::string wav_bytes(const std::vector<std::int16_t>& samples) {
  std::string s(44, '\0');
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(s.data() + at, &v, 2); };
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); };
  std::memcpy(s.data(), "RIFF", 4);
  put32(4, 36 + bytes);
  std::memcpy(s.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 16000);
  put32(28, 32000);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(s.data() + 36, "data", 4);
  put32(40, bytes);
  s.append(reinterpret_cast<const char*>(samples.data()), bytes);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: espeakset LIST OUT_DIR\n");
    return 2;
  }
  const fs::path out_dir = argv[2];
  const std::string list = read_file(argv[1]);
  std::vector<utterance> set;
  if (list.empty() || !parse(list, &set)) {
    std::fprintf(stderr, "espeakset: %s: no utterances\n", argv[1]);
    return 2;
  }
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (rate <= 0) {
    std::fprintf(stderr, "espeakset: espeak-ng did not start\n");
    return 1;
  }
  espeak_SetSynthCallback(take);
  const char* data_path = nullptr;
  const std::string version = espeak_Info(&data_path);
  // Text between "[[" and "]]" is phoneme input (espeak-ng's mnemonics, stress marks and all),
  // not letters to read: a list holding any was spoken letter by letter before, so its key
  // names the phoneme reading (the keys and files of the other lists stay as they were).
  const bool phoneme_input = list.find("[[") != std::string::npos;
  char key[40];
  std::snprintf(key, sizeof key, "%016llx\n",
                static_cast<unsigned long long>(fnv(list, fnv(version + "/" + std::to_string(k_format) +
                                                                     (phoneme_input ? "/phonemes" : "")))));
  if (read_file(out_dir / "key") == key) {
    // Made already: the key's time tells the build so.
    std::error_code ec;
    fs::last_write_time(out_dir / "key", fs::file_time_type::clock::now(), ec);
    espeak_Terminate();
    return 0;
  }
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  fs::remove(out_dir / "key", ec);
  std::string index;
  for (const utterance& u : set) {
    if (espeak_SetVoiceByName(u.voice.c_str()) != EE_OK) {
      std::fprintf(stderr, "espeakset: %s: no voice %s\n", u.name.c_str(), u.voice.c_str());
      return 1;
    }
    espeak_SetParameter(espeakRATE, u.wpm, 0);
    synth_state st;
    const unsigned flags = (u.mode == "ssml" ? espeakCHARS_UTF8 | espeakSSML : espeakCHARS_AUTO) | espeakPHONEMES;
    espeak_Synth(u.text.c_str(), u.text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, &st);
    espeak_Synchronize();
    std::vector<std::int16_t> samples;
    const double step = static_cast<double>(rate) / 16000.0;
    for (double t = 0; t + 1 < static_cast<double>(st.wav.size()); t += step) {
      const auto i = static_cast<std::size_t>(t);
      const double f = t - static_cast<double>(i);
      samples.push_back(static_cast<std::int16_t>(std::lround(st.wav[i] * (1 - f) + st.wav[i + 1] * f)));
    }
    if (samples.empty()) {
      std::fprintf(stderr, "espeakset: %s: nothing spoken\n", u.name.c_str());
      return 1;
    }
    if (!write_file(out_dir / (u.name + ".wav"), wav_bytes(samples))) {
      std::fprintf(stderr, "espeakset: cannot write %s\n", (out_dir / (u.name + ".wav")).c_str());
      return 1;
    }
    index += u.name + "\t" + std::to_string(samples.size()) + "\t";
    for (std::size_t w = 0; w < st.words.size(); ++w) index += (w ? "," : "") + std::to_string(st.words[w]);
    index += "\t" + u.text + "\n";
  }
  espeak_Terminate();
  if (!write_file(out_dir / "index.tsv", index) || !write_file(out_dir / "key", key)) {
    std::fprintf(stderr, "espeakset: cannot write into %s\n", out_dir.c_str());
    return 1;
  }
  return 0;
}
