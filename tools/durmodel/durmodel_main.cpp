// durmodel: builds the phone duration model "time_gauss" of the English package. Each sentence of
// the list is read aloud by espeak-ng (a voice and a rate of 150-200 words a minute drawn from the
// seed), aligned by the shipped read_sentence chain in a private copy of the engine home, and the
// phones' frames are read from the aligner's label file "<name>_fa_1st.mlf", so the names and
// frames are the acoustic model's.
//
//   durmodel --home STAGED_HOME --placeholder TEXT --sentences LIST --seed N --source TREE
//            --cache DIR --out FILE [--lib LIBRARY ...]
//
// The written model is cached in DIR under a key of the tree's engine sources, the staged units
// and data, the list, the seed, the synthesiser's version and the build's compiler switches, so a
// rebuild or a fresh clone of the same sources only copies it. The libraries are hard-linked (or
// copied) into the private home's bin folder; the staged home itself is only read.
#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/pexapi.h"
#include "tools/durmodel/durmodel.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace {

namespace fs = std::filesystem;

// Raise when the model written for the same inputs changes.
constexpr int k_format = 1;
const char* const k_voices[3] = {"en-us", "en", "en-gb-x-rp"};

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

// The cache key: everything that makes the model (see the head of this file). Files by their
// names under their roots, so the key does not depend on where the tree or the build lies; the
// built libraries are not hashed (they carry their build folder's path).
std::uint64_t cache_key(const fs::path& tree, const fs::path& home, const std::string& sentences, unsigned seed,
                        const std::string& synthesiser) {
  std::string build = __VERSION__;
#ifdef __OPTIMIZE__
  build += " optimised";
#endif
#ifdef __SANITIZE_ADDRESS__
  build += " address-sanitized";
#endif
  std::uint64_t h = fnv(build + "/" + synthesiser + "/" + std::to_string(seed) + "/" + std::to_string(k_format));
  h = fnv(sentences, h);
  std::vector<std::pair<std::string, fs::path>> files;
  for (const char* folder : {"cfg", "data"})
    for (const auto& e : fs::recursive_directory_iterator(home / folder)) {
      const std::string name = e.path().filename().string();
      // (The model converters' reports carry their run time; the model itself is this tool's.)
      if (!e.is_regular_file() || name == "time_gauss.txt" ||
          (name.size() > 12 && name.compare(name.size() - 12, 12, "_report.json") == 0))
        continue;
      files.emplace_back(fs::relative(e.path(), home).string(), e.path());
    }
  for (const char* folder : {"engine", "platform", "tools/engine_encipher", "tools/durmodel", "cmake"})
    for (const auto& e : fs::recursive_directory_iterator(tree / folder)) {
      const std::string name = e.path().filename().string();
      const std::string rel = fs::relative(e.path(), tree).string();
      if (!e.is_regular_file() || name.find("_test.") != std::string::npos || name.find("_bench.") != std::string::npos ||
          rel.find("/fuzz/") != std::string::npos || rel.find("__pycache__") != std::string::npos)
        continue;
      files.emplace_back(rel, e.path());
    }
  files.emplace_back("CMakeLists.txt", tree / "CMakeLists.txt");
  std::sort(files.begin(), files.end());
  for (const auto& [name, f] : files) h = fnv(read_file(f), fnv(name, h));
  return h;
}

// ---- speech --------------------------------------------------------------------------------------

std::vector<short>* g_synth = nullptr;

int take(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && g_synth) g_synth->insert(g_synth->end(), wav, wav + count);
  return 0;
}

// The sentence read aloud, resampled to 16 kHz, with a quarter second of silence on each side, as
// a mono 16-bit wav file's bytes; empty when nothing was spoken.
std::string speak(const std::string& text, const char* voice, int wpm, int rate) {
  if (espeak_SetVoiceByName(voice) != EE_OK) return {};
  espeak_SetParameter(espeakRATE, wpm, 0);
  std::vector<short> raw;
  g_synth = &raw;
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, nullptr);
  espeak_Synchronize();
  g_synth = nullptr;
  std::vector<std::int16_t> samples(4000, 0);
  const double step = static_cast<double>(rate) / 16000.0;
  for (double t = 0; t + 1 < static_cast<double>(raw.size()); t += step) {
    const auto i = static_cast<std::size_t>(t);
    const double f = t - static_cast<double>(i);
    samples.push_back(static_cast<std::int16_t>(std::lround(raw[i] * (1 - f) + raw[i + 1] * f)));
  }
  if (samples.size() == 4000) return {};
  samples.insert(samples.end(), 4000, 0);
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

// ---- the engine ----------------------------------------------------------------------------------

std::mutex g_lock;
std::condition_variable g_changed;
int g_ended = 0;

int on_status(HPXEINST, int kind, int, void*, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  if (kind == 2) ++g_ended;
  g_changed.notify_all();
  return 0;
}

struct engine {
  void* handle = nullptr;
  decltype(&::pxeInitialize) initialize = nullptr;
  decltype(&::pxeUninitialize) uninitialize = nullptr;
  decltype(&::pxeCreateInstance) create = nullptr;
  decltype(&::pxeDestroyInstance) destroy = nullptr;
  decltype(&::pxeSetParam) set_param = nullptr;
  decltype(&::pxeOfflineProcess) offline = nullptr;

  bool open(const fs::path& library) {
    handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::fprintf(stderr, "durmodel: %s\n", ::dlerror());
      return false;
    }
    initialize = reinterpret_cast<decltype(initialize)>(::dlsym(handle, "pxeInitialize"));
    uninitialize = reinterpret_cast<decltype(uninitialize)>(::dlsym(handle, "pxeUninitialize"));
    create = reinterpret_cast<decltype(create)>(::dlsym(handle, "pxeCreateInstance"));
    destroy = reinterpret_cast<decltype(destroy)>(::dlsym(handle, "pxeDestroyInstance"));
    set_param = reinterpret_cast<decltype(set_param)>(::dlsym(handle, "pxeSetParam"));
    offline = reinterpret_cast<decltype(offline)>(::dlsym(handle, "pxeOfflineProcess"));
    return initialize && uninitialize && create && destroy && set_param && offline;
  }

  // Evaluates one recording against its paper; false when the evaluation did not end.
  bool evaluate(const std::string& paper, const std::string& wav) {
    HPXEINST h = 0;
    if (create(&h, nullptr, nullptr) != 0) return false;
    int before = 0;
    {
      std::lock_guard<std::mutex> g(g_lock);
      before = g_ended;
    }
    bool ok = set_param(h, "category", "read_sentence", 13) == 0 &&
              offline(h, paper.data(), static_cast<int>(paper.size()), wav.data(), static_cast<int>(wav.size()), &on_status,
                      nullptr, 1) == 0;
    if (ok) {
      std::unique_lock<std::mutex> g(g_lock);
      ok = g_changed.wait_for(g, std::chrono::seconds(300), [before] { return g_ended > before; });
    }
    destroy(&h);
    return ok;
  }
};

// Replaces the value of every "key = ..." line of a unit file; false when there is none.
bool set_unit_value(const fs::path& unit, const std::string& key, const std::string& value) {
  std::string text = read_file(unit);
  std::istringstream in(text);
  std::string out;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && line.compare(0, key.size(), key) == 0 &&
        line.find_first_not_of(" \t", key.size()) == eq) {
      line = key + " = " + value;
      found = true;
    }
    out += line + "\n";
  }
  return found && write_file(unit, out);
}

// The label file of the aligner (found anywhere below the log folder), taken away; empty if none.
std::string take_label_file(const fs::path& log) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(log, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename() == "on_1st_fa_fa_1st.mlf") {
      const fs::path path = it->path();
      std::string text = read_file(path);
      fs::remove(path, ec);
      return text;
    }
  return {};
}

struct options {
  fs::path home, placeholder, sentences, source, cache, out;
  std::vector<fs::path> libraries;
  unsigned seed = 0;
  bool seed_given = false;
};

bool parse_options(int argc, char** argv, options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--home") o->home = v;
    else if (a == "--placeholder") o->placeholder = v;
    else if (a == "--sentences") o->sentences = v;
    else if (a == "--source") o->source = v;
    else if (a == "--cache") o->cache = v;
    else if (a == "--out") o->out = v;
    else if (a == "--lib") o->libraries.push_back(v);
    else if (a == "--seed") {
      char* end = nullptr;
      o->seed = static_cast<unsigned>(std::strtoul(v.c_str(), &end, 10));
      o->seed_given = end && *end == '\0' && !v.empty();
      if (!o->seed_given) return false;
    } else {
      return false;
    }
  }
  return !o->home.empty() && !o->placeholder.empty() && !o->sentences.empty() && !o->source.empty() &&
         !o->cache.empty() && !o->out.empty() && o->seed_given;
}

std::vector<std::string> sentence_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    out.push_back(line);
  }
  return out;
}

// A private engine home: the staged units and data (the placeholder model in place of this
// tool's), the libraries, the label file switched on, the log at errors only.
bool make_home(const options& o, const fs::path& root) {
  std::error_code ec;
  fs::create_directories(root / "bin");
  fs::create_directories(root / "log");
  fs::copy(o.home / "cfg", root / "cfg", fs::copy_options::recursive, ec);
  if (ec) return false;
  fs::copy(o.home / "data", root / "data", fs::copy_options::recursive, ec);
  if (ec) return false;
  fs::copy_file(o.placeholder, root / "data" / "en" / "time_gauss.txt", fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  for (const fs::path& lib : o.libraries) {
    fs::create_hard_link(lib, root / "bin" / lib.filename(), ec);
    if (ec) fs::copy_file(lib, root / "bin" / lib.filename(), ec);
    if (ec) return false;
  }
  return set_unit_value(root / "cfg" / "decinvoke.cfu", "is_output_result", "true") &&
         set_unit_value(root / "cfg" / "pexa.cfu", "level", "error");
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  if (!parse_options(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: durmodel --home STAGED_HOME --placeholder TEXT --sentences LIST --seed N --source TREE "
                 "--cache DIR --out FILE [--lib LIBRARY ...]\n");
    return 2;
  }
  const std::string list = read_file(o.sentences);
  const std::vector<std::string> sentences = sentence_lines(list);
  const std::string dictionary = read_file(o.home / "data" / "en" / "trellis_dict.txt");
  if (sentences.empty() || dictionary.empty()) {
    std::fprintf(stderr, "durmodel: no sentences in %s or no dictionary in %s\n", o.sentences.c_str(), o.home.c_str());
    return 2;
  }
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (rate <= 0) {
    std::fprintf(stderr, "durmodel: espeak-ng did not start\n");
    return 1;
  }
  espeak_SetSynthCallback(take);
  const char* data_path = nullptr;
  const std::string synthesiser = espeak_Info(&data_path);

  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(cache_key(o.source, o.home, list, o.seed, synthesiser)));
  const fs::path cached = o.cache / (std::string("time_gauss-") + hex + ".txt");
  std::error_code ec;
  const std::string known = read_file(cached);
  if (known.rfind("Norvane Resource File\n", 0) == 0 && known.find("_var\t") != std::string::npos) {
    espeak_Terminate();
    if (!write_file(o.out, known)) {
      std::fprintf(stderr, "durmodel: cannot write %s\n", o.out.c_str());
      return 1;
    }
    return 0;
  }

  const auto start = std::chrono::steady_clock::now();
  char scratch_pattern[] = "/tmp/vek-durmodel-XXXXXX";
  if (!::mkdtemp(scratch_pattern)) {
    std::fprintf(stderr, "durmodel: no scratch folder\n");
    return 1;
  }
  const fs::path root = scratch_pattern;
  int status = 1;
  std::map<std::string, std::vector<double>> log_frames;
  int aligned = 0;
  do {
    if (!make_home(o, root)) {
      std::fprintf(stderr, "durmodel: cannot make the private engine home in %s\n", root.c_str());
      break;
    }
    engine e;
    if (!e.open(root / "bin" / "libPexapi.so")) break;
    if (e.initialize(nullptr) != 0) {
      std::fprintf(stderr, "durmodel: the engine did not start (log in %s)\n", (root / "log").c_str());
      break;
    }
    // The voices and rates: a fixed generator, its raw output taken (the same on every library).
    std::mt19937 rng(o.seed);
    const std::string dictionary_path = (o.home / "data" / "en" / "trellis_dict.txt").string();
    bool failed = false;
    for (std::size_t i = 0; i < sentences.size() && !failed; ++i) {
      const char* voice = k_voices[rng() % 3];
      const int wpm = 150 + static_cast<int>(rng() % 51);
      std::vector<std::string> missing;
      paper_fixture::vocabulary_element(dictionary_path, paper_fixture::words_of(sentences[i]), &missing);
      if (!missing.empty()) {
        std::fprintf(stderr, "durmodel: sentence %zu: the dictionary has no reading of \"%s\"\n", i + 1,
                     missing.front().c_str());
        failed = true;
        break;
      }
      const std::string wav = speak(sentences[i], voice, wpm, rate);
      const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(dictionary_path, sentences[i]));
      if (wav.empty() || !e.evaluate(paper, wav)) {
        std::fprintf(stderr, "durmodel: sentence %zu (%s, %d words a minute) was not evaluated (log in %s)\n", i + 1,
                     voice, wpm, (root / "log").c_str());
        failed = true;
        break;
      }
      std::vector<durmodel::label> labels;
      std::string error;
      const std::string text = take_label_file(root / "log");
      if (text.empty() || !durmodel::parse_labels(text, &labels, &error)) {
        std::fprintf(stderr, "durmodel: sentence %zu: %s\n", i + 1, text.empty() ? "no label file" : error.c_str());
        failed = true;
        break;
      }
      durmodel::collect(labels, &log_frames);
      ++aligned;
    }
    if (e.uninitialize() != 0) std::fprintf(stderr, "durmodel: the engine did not stop cleanly\n");
    if (failed) break;
    const durmodel::settings settings;
    std::map<std::string, durmodel::phone_model> models;
    std::string error;
    if (!durmodel::fit(log_frames, durmodel::dictionary_phones(dictionary), settings, &models, &error)) {
      std::fprintf(stderr, "durmodel: %s\n", error.c_str());
      break;
    }
    std::size_t tokens = 0, own = 0;
    for (const auto& [p, v] : log_frames) tokens += v.size();
    for (const auto& [p, m] : models) own += m.pooled ? 0 : 1;
    char description[256];
    std::snprintf(description, sizeof description,
                  "Phone durations (ln frames): %d espeak-ng sentences, %zu phone tokens, %zu of %zu phones "
                  "with their own values, the rest by class; variance floor %g",
                  aligned, tokens, own, models.size(), settings.var_floor);
    const std::string table = durmodel::table_text(models, description);
    fs::create_directories(o.cache, ec);
    if (!write_file(cached, table) || !write_file(fs::path(cached).replace_extension(".report"), durmodel::report_text(models)))
      std::fprintf(stderr, "durmodel: cannot keep the model in %s (it is written all the same)\n", o.cache.c_str());
    if (!write_file(o.out, table)) {
      std::fprintf(stderr, "durmodel: cannot write %s\n", o.out.c_str());
      break;
    }
    std::printf("durmodel: %s in %.1f s\n", description,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    status = 0;
  } while (false);
  espeak_Terminate();
  // A failed run keeps its private home, whose log the messages above point to.
  if (status == 0) fs::remove_all(root, ec);
  return status;
}
