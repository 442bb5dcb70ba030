// scorefit_realset: the real-speech set (tools/scorefit/real_set.h) made into a folder outside the
// clone: every take of every usable prompt decoded from its G.722 recording by ffmpeg, its effect
// applied by sox (noise by the set's own seeded generator), a quarter second of silence on each
// side, 16 kHz mono 16-bit wav; and the set's manifest (manifest.tsv, one answer a line). Takes
// already there are kept. Reserved prompts are dropped as the listing is read and refused by the
// audio path, so none is decoded. Only figures and fitted models derived from the folder are
// committed, never its audio.
//   scorefit_realset [--out DIR] [--sounds DIR] [--listing FILE] [--dict FILE]
// DIR defaults to $XDG_CACHE_HOME/vek-realset (~/.cache/vek-realset). Prints the set's counts.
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

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = scorefit::real_set_folder(), sounds = scorefit::k_real_sounds, listing = scorefit::k_real_listing, dict_path = scorefit::k_real_dict;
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
  if (scorefit::read_gz_text(listing).empty()) {
    std::fprintf(stderr, "scorefit_realset: cannot read %s (asterisk-core-sounds-en, scripts/packages.txt)\n", listing.c_str());
    return 1;
  }
  const scorefit::pron_dict dict = scorefit::read_pron_dict(read_file(dict_path));
  if (dict.empty()) {
    std::fprintf(stderr, "scorefit_realset: cannot read %s (pocketsphinx-en-us)\n", dict_path.c_str());
    return 1;
  }
  const std::vector<scorefit::real_prompt> prompts = scorefit::read_real_set_prompts(sounds, listing, dict);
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
      const std::string wav = scorefit::real_take_wav(sounds, p, a.take, scratch.string());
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
