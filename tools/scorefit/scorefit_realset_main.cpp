// scorefit_realset: the real-speech set (tools/scorefit/real_set.h) made into a folder outside the
// clone: every take of every usable prompt decoded from its G.722 recording by ffmpeg, its effect
// applied by sox (noise by the set's own seeded generator), a quarter second of silence on each
// side, 16 kHz mono 16-bit wav; and the set's manifest (manifest.tsv, one answer a line). Takes
// already there are kept. Reserved prompts are dropped as the listing is read and refused by the
// audio path, so none is decoded. Only figures and fitted models derived from the folder are
// committed, never its audio.
//   scorefit_realset [--out DIR] [--sounds DIR] [--listing FILE] [--dict FILE]
// DIR defaults to $XDG_CACHE_HOME/vek-realset (~/.cache/vek-realset). Prints the set's counts.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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

namespace fs = std::filesystem;

namespace {

const char* const k_sounds = "/usr/share/asterisk/sounds/en_US_f_Allison";
const char* const k_listing = "/usr/share/doc/asterisk-core-sounds-en/core-sounds-en.txt.gz";
const char* const k_dict = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string read_gz(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return {};
  std::string out;
  char buf[65536];
  for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string default_out() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = cache && *cache ? cache : std::string(home ? home : "/tmp") + "/.cache";
  return base + "/vek-realset";
}

// The take of a prompt as wav bytes: decoded, its effect, padded; empty on a failure.
std::string make_take(const std::string& sounds, const scorefit::real_prompt& p, const scorefit::real_take& t,
                      const fs::path& scratch) {
  const std::string source = scorefit::real_prompt_audio(sounds, p.name);  // refuses a reserved name
  const std::string decoded = (scratch / "decoded.wav").string(), effected = (scratch / "effected.wav").string();
  if (run({"ffmpeg", "-loglevel", "error", "-y", "-f", "g722", "-i", source, "-ar", "16000", "-ac", "1", "-c:a",
           "pcm_s16le", decoded}) != 0)
    return {};
  std::string input = decoded;
  const std::vector<std::string> effect = t.sox_effect();
  if (!effect.empty()) {
    std::vector<std::string> args{"sox", "-q", decoded, "-b", "16", effected};
    args.insert(args.end(), effect.begin(), effect.end());
    if (run(args) != 0) return {};
    input = effected;
  }
  std::vector<std::int16_t> x;
  std::uint32_t rate = 0;
  if (!scorefit::wav_samples(read_file(input), &x, &rate) || rate != 16000 || x.empty()) return {};
  if (t.effect == "noise")
    x = scorefit::with_noise(x, t.value, static_cast<std::uint32_t>(std::stoull(scorefit::digest(p.name).substr(0, 8), nullptr, 16)));
  if (t.half) x.resize(x.size() / 2);
  std::vector<std::int16_t> padded(4000, 0);
  padded.insert(padded.end(), x.begin(), x.end());
  padded.insert(padded.end(), 4000, 0);
  return scorefit::wav_bytes(padded);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = default_out(), sounds = k_sounds, listing = k_listing, dict_path = k_dict;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--out") out = argv[++i];
    else if (i + 1 < argc && a == "--sounds") sounds = argv[++i];
    else if (i + 1 < argc && a == "--listing") listing = argv[++i];
    else if (i + 1 < argc && a == "--dict") dict_path = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--out DIR] [--sounds DIR] [--listing FILE] [--dict FILE]\n", argv[0]);
      return 2;
    }
  }
  const std::string text = read_gz(listing);
  if (text.empty()) {
    std::fprintf(stderr, "scorefit_realset: cannot read %s (asterisk-core-sounds-en, scripts/packages.txt)\n", listing.c_str());
    return 1;
  }
  const scorefit::pron_dict dict = scorefit::read_pron_dict(read_file(dict_path));
  if (dict.empty()) {
    std::fprintf(stderr, "scorefit_realset: cannot read %s (pocketsphinx-en-us)\n", dict_path.c_str());
    return 1;
  }
  const std::vector<scorefit::real_prompt> prompts =
      scorefit::read_real_prompts(text, [&](const std::string& w) { return dict.count(w) > 0; });
  const std::vector<scorefit::real_answer> set = scorefit::real_answer_set(prompts, dict);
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
      const std::string wav = make_take(sounds, p, a.take, scratch);
      if (wav.empty()) {
        std::fprintf(stderr, "scorefit_realset: no take %s\n", file.filename().c_str());
        ++failed;
        continue;
      }
      std::ofstream(file, std::ios::binary) << wav;
      ++made;
    }
    manifest += scorefit::real_manifest_line(i, a, prompts);
    ++counts[std::string(a.held_out ? "held_out" : "fitting") + " " + a.set + " " + a.kind];
  }
  fs::remove_all(scratch, ec);
  std::ofstream(fs::path(out) / "manifest.tsv", std::ios::binary) << manifest;
  int held = 0;
  for (const scorefit::real_prompt& p : prompts) held += p.held_out;
  std::printf("scorefit_realset: %zu usable prompts read (%d held out), %zu answers, %d takes made, %d failed, in %s\n",
              prompts.size(), held, set.size(), made, failed, out.c_str());
  for (const auto& [k, n] : counts) std::printf("  %s: %d\n", k.c_str(), n);
  return failed ? 1 : 0;
}
