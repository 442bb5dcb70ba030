// fa_align_bench: the engine's streaming forced alignment ("on_1st_fa") of one utterance, with the
// command line and output of tools/acmodel/refalign, so that bench_align.py measures both the same
// way beside pocketsphinx.
//   fa_align_bench --model FILE --dict FILE --wav FILE --text "words ..."
// The text module parses "[content]words." into a paper; every word gets the dictionary's
// pronunciations as its readings; the engine's features of the 16 kHz recording go into the item's
// feature buffer and the aligner runs its whole life cycle over them (beam 300, "track" networks
// of "com_manager"). Prints "load <ms>" and "rss <KiB before> <KiB after>" around the model's load,
// then "word <name> <start s> <end s>" per aligned word and "phone <name> <start s> <end s> 0 0"
// per aligned phone (10 ms frames; no GOP).
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/fa_submods.h"
#include "engine/framework/getters.h"
#include "tools/acmodel/refalign/aligner.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

long resident_kib() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

bool silence(const char* label) {
  const std::string l = label;
  return l == "sil" || l == "fil" || l == "sp";
}

}  // namespace

int main(int argc, char** argv) {
  std::string model_path, dict_path, wav, text;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--model") model_path = v;
    else if (k == "--dict") dict_path = v;
    else if (k == "--wav") wav = v;
    else if (k == "--text") text = v;
    else {
      std::fprintf(stderr, "fa_align_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (model_path.empty() || dict_path.empty() || wav.empty() || text.empty()) {
    std::fprintf(stderr, "usage: fa_align_bench --model FILE --dict FILE --wav FILE --text WORDS\n");
    return 2;
  }
  std::string error;
  std::vector<std::int16_t> samples;
  refalign::Frames frames;
  if (!refalign::read_wav16k(wav, &samples, &error) || !refalign::engine_features(samples, &frames, &error)) {
    std::fprintf(stderr, "fa_align_bench: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    words.push_back(w);
  }
  refalign::Dictionary dict;
  if (!refalign::read_dictionary(dict_path, &dict, &error, std::set<std::string>(words.begin(), words.end()))) {
    std::fprintf(stderr, "fa_align_bench: %s\n", error.c_str());
    return 1;
  }

  // The paper and the words' readings.
  search_test::parsed_paper paper("[content]" + text + ".");
  if (!paper.tree) {
    std::fprintf(stderr, "fa_align_bench: the text module made no paper\n");
    return 1;
  }
  const textproc_test::paper_reader reader(paper.tree);
  const std::vector<DOMElement*> nodes = reader.below(reader.root(), "word");
  if (nodes.size() != words.size()) {
    std::fprintf(stderr, "fa_align_bench: the paper has %zu words for %zu\n", nodes.size(), words.size());
    return 1;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    auto it = dict.find(words[i]);
    if (it == dict.end()) {
      std::fprintf(stderr, "fa_align_bench: no pronunciation of \"%s\"\n", words[i].c_str());
      return 1;
    }
    seri::str_arr list;
    for (const auto& pron : it->second) {
      std::string joined;
      for (const auto& p : pron) joined += (joined.empty() ? "" : " ") + p;
      list.items.push_back(joined);
    }
    textproc::put_heap_str_arr(nodes[i], "symbol", list, &paper.w.heap, 0x11);
  }

  const long rss_before = resident_kib();
  const auto t0 = std::chrono::steady_clock::now();
  auto model = std::make_unique<sres::hmm_res>();
  sres::sr_res_cfg rc;
  rc.set_file(model_path.c_str());
  rc.set_mode(sres::res_mode_binary);
  if (model->load(&rc) != 0) {
    std::fprintf(stderr, "fa_align_bench: cannot load %s\n", model_path.c_str());
    return 1;
  }
  const double load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("load %.1f\nrss %ld %ld\n", load_ms, rss_before, resident_kib());
  auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
  auto* pack = mngr ? static_cast<fake_res::pack*>(mngr->find_package("en")) : nullptr;
  if (!pack) return 1;
  pack->resources["hmm_main"] = model.get();

  feature_buffer<float> buffer;
  buffer.set_dims(13, 3, 6000);
  for (const auto& f : frames) buffer.write(f.data(), static_cast<std::uint32_t>(f.size() * sizeof(float)));
  cfghelper_decinvoke cfg;
  cfg.res.package = "en";
  cfg.res.hmm_res = "hmm_main";
  cfg.res.hmm_dict = "dict_main";
  cfg.sub_module_strategy.decode_type = 1;
  cfg.fa_strategy.scale_factor = 1.0f;
  cfg.fa_network.net_manager = "com_manager";
  cfg.fa_network.net_type = "track";
  cfg.online_fa_params.names = {"on_1st_fa", "on_2nd_fa"};
  cfg.online_fa_params.rebuild();
  for (auto& p : cfg.online_fa_params.instances) p.beam_thre = 300;
  decinvoke::submod_data data;
  data.params = &cfg;
  data.this_eva_data = paper.w.data;
  data.mfcc_buf_ = &buffer;
  data.paper_tree = paper.tree;
  decinvoke::online_fa fa("on_1st_fa");
  fa.set_submod_data(&data);
  int code = fa.init();
  if (code == 0) code = fa.first_run(0);
  if (code == 0) code = fa.run(0);
  if (code == 0) code = fa.final_run(0);
  if (code != 0 || fa.results().empty()) {
    std::fprintf(stderr, "fa_align_bench: the alignment failed (%d)\n", code);
    pack->resources.erase("hmm_main");
    return 1;
  }
  // Words: runs of records of one paper word (global index), fillers between them left out.
  int current = -1;
  double start = 0, end = 0;
  auto flush = [&] {
    if (current >= 0 && current < static_cast<int>(words.size()))
      std::printf("word %s %.2f %.2f\n", words[static_cast<std::size_t>(current)].c_str(), start, end);
  };
  for (const TPathLabel& r : fa.results()) {
    if (silence(r.label)) continue;
    const auto* w = r.find_item("word");
    const int global = w ? w->v[1] : -1;
    if (global != current) {
      flush();
      current = global;
      start = r.start * 0.01;
    }
    end = r.end * 0.01;
  }
  flush();
  for (const TPathLabel& r : fa.results())
    if (!silence(r.label)) std::printf("phone %s %.2f %.2f 0 0\n", r.label, r.start * 0.01, r.end * 0.01);
  fa.fini();
  pack->resources.erase("hmm_main");
  return 0;
}
