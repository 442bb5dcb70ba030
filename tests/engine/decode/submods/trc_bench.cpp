// Benchmark of the Trellis recognition (docs/performance.md).
//  1. The per-item resources: load_res + load_network of the sub-module over the staged decoder
//     resources (a private dictionary and tree of the staged 125,949 words, the paper's models
//     merged with the general ones), five items of one paper: the first, and the median of the
//     other four.
//  2. Decoding through the engine interface in this program (the shipped "topic" chain, a paper
//     compiled by pxeParsePaper): time per second of speech and the process's peak resident memory,
//     for decoder rows 0 and 1, beside pocketsphinx_continuous on the same clips with the same
//     merged forward model (GNU time's figures), median of 5 per clip.
//
//   trc_bench [clips]     (default 6 of the build's espeak-ng list "trc_road"; each part runs in a
//                          process of its own: "trc_bench resources", "trc_bench lms 1 clips DIR"
//                          (the merged models for pocketsphinx), "trc_bench decode ROW clips DIR")
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "tests/engine/data/datatrees/testutil/in_process_module.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "tests/engine/decode/submods/testutil/staged_decoder.h"
#include "tests/engine/decode/submods/testutil/trc_bin_paper.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "engine/decode/submods/trvd_rec.h"
#include "tests/engine/text/paper/testutil/main_module.h"

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process's peak resident memory (MiB).
double peak_rss_mib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}

// 1. load_res + load_network over the staged resources, in this program's own package.
void resources_figure(const std::vector<trc_test::topic>& topics) {
  static fake_res::pack pack{"en"};
  static fake_res::pack_mngr packs{&pack};
  paper_test::publish("SRes_Pack_Mngr", static_cast<sres::SRes_Pack_Mngr*>(&packs));
  datatrees_test::in_process_module data_mngr;
  decinvoke_test::world w;
  if (w.load() != 0) return;
  std::unique_ptr<sres::hmm_res> model = search_test::staged_model();
  testutil::ScratchDir home("/tmp/vek-trc-bench-XXXXXX");
  trc_test::staged_decoder res(&pack, model.get(), home.path());
  if (res.rc != 0 || !model) {
    std::printf("staged decoder resources did not load (%d)\n", res.rc);
    return;
  }
  model->set_name("hmm_main");
  pack.resources["hmm_main"] = model.get();
  std::vector<std::vector<std::string>> sentences;
  for (const std::string& s : topics[0].sentences) sentences.push_back(trc_test::words_of(s));
  const std::string paper = trc_test::compiled_paper(res, trc_test::topic_text(topics[0]), sentences);
  DOMElement* node = w.make_node("NODE_PAPER");
  put_bin_paper_data(&w.heap, node, paper.data());
  const std::int32_t text_at = *reinterpret_cast<const std::int32_t*>(paper.data() + 200);
  put_heap_value(&w.heap, "ATTR_BIN_PAPER_SIZE", node, text_at, 1);
  decinvoke::submod_data d;
  d.set_refs(w.refs());
  std::vector<double> res_ms, net_ms;
  for (int run = 0; run < 5; ++run) {
    decinvoke::trvd_rec rec("trc");
    rec.set_submod_data(&d);
    if (rec.init() != 0) return;
    const double a = now_ms();
    const int r1 = rec.load_res();
    const double b = now_ms();
    const int r2 = r1 == 0 ? rec.load_network() : r1;
    const double c = now_ms();
    if (r2 != 0) {
      std::printf("load_res/load_network failed: 0x%x\n", static_cast<unsigned>(r2));
      return;
    }
    res_ms.push_back(b - a);
    net_ms.push_back(c - b);
    rec.fini();
  }
  pack.resources.erase("hmm_main");
  model->set_package(nullptr);
  // The first item of the paper in this process builds what the later ones take as made (the
  // dictionary's word tables, the merged models of the paper): both figures are shown.
  const std::vector<double> later_res(res_ms.begin() + 1, res_ms.end()), later_net(net_ms.begin() + 1, net_ms.end());
  std::printf("| first item: load_res | %.1f ms |\n| first item: load_network | %.1f ms |\n| first item: both | %.1f ms |\n",
              res_ms[0], net_ms[0], res_ms[0] + net_ms[0]);
  std::printf("| later items (median of 4): load_res | %.1f ms |\n| later items: load_network | %.1f ms |\n"
              "| later items: both | %.1f ms |\n",
              median(later_res), median(later_net), median(later_res) + median(later_net));
}

// pocketsphinx_continuous under GNU time: (seconds, peak resident KiB).
std::pair<double, double> pocketsphinx_run(const fs::path& wav, const fs::path& lm) {
  const std::string model = "/usr/share/pocketsphinx/model/en-us";
  const std::string cmd = "/usr/bin/time -f '%e %M' -o /dev/stdout pocketsphinx_continuous -infile " + wav.string() +
                          " -lm " + lm.string() + " -dict " + model + "/cmudict-en-us.dict -hmm " + model +
                          "/en-us -logfn /dev/null 2>/dev/null | tail -1";
  double secs = 0, kib = 0;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256] = {};
    if (std::fgets(buf, sizeof buf, p)) std::sscanf(buf, "%lf %lf", &secs, &kib);
    ::pclose(p);
  }
  return {secs, kib};
}

// 2. Decoding for one decoder row. With make_lms, the engine saves each topic's merged forward
// model and one answer of each topic is evaluated to copy it to lm_dir as "<topic>.arpa" (for
// pocketsphinx); otherwise the answers are timed with the shipped setting (nothing saved) and
// pocketsphinx is run with those models.
void decode_figures(const std::vector<trc_test::topic>& topics, const std::vector<espeak_fixture::recording>& clips,
                    int row, const fs::path& lm_dir, bool make_lms) {
  pexapi_test::engine_home home;
  for (const char* lib : {"libTrellis.so", "libTrellis_sse2.so"})
    fs::copy_file(fs::path(VEK_ENGINE_HOME) / "bin" / lib, home.root / "bin" / lib, fs::copy_options::overwrite_existing);
  trc_test::add_paper_dictionaries(home);
  home.set_log_level("low");
  {
    const fs::path unit = home.root / "cfg" / "decinvoke.cfu";
    std::string text = testutil::ReadText(unit.string());
    const std::size_t at = text.find("\ntrvd_type = ", text.find("[trc\\strategy]"));
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, "trvd_type = " + std::to_string(row));
    const std::size_t save = text.find("\nis_save_mergered_lm = ");
    text.replace(save + 1, text.find('\n', save + 1) - save - 1,
                 std::string("is_save_mergered_lm = ") + (make_lms ? "true" : "false"));
    testutil::WriteText(unit.string(), text);
  }
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  if (!pxe.pxeInitialize || pxe.pxeInitialize(nullptr) != 0) {
    std::printf("row %d: the interface did not start\n%s\n", row, home.log().c_str());
    return;
  }
  std::vector<std::string> papers;
  for (const auto& t : topics) papers.push_back(trc_test::compile_topic(pxe, trc_test::topic_text(t)));
  for (const std::string& p : papers)
    if (p.empty()) {
      std::printf("row %d: a paper did not compile\n%s\n", row, home.all_logs().c_str());
      return;
    }
  testutil::ScratchDir scratch("/tmp/vek-trc-bench-XXXXXX");
  if (make_lms) {
    std::vector<bool> done(topics.size(), false);
    for (const espeak_fixture::recording& r : clips) {
      std::size_t t = 0;
      while (t < topics.size() && r.name.rfind(topics[t].name + "_", 0) != 0) ++t;
      if (t == topics.size() || done[t]) continue;
      trc_test::item_events ev;
      trc_test::evaluate(pxe, papers[t], espeak_fixture::padded_wav(r.samples), &ev);
      for (const auto& f : fs::recursive_directory_iterator(home.root / "log"))
        if (f.path().filename() == "lm_model_forward.txt")
          fs::copy_file(f.path(), lm_dir / (topics[t].name + ".arpa"), fs::copy_options::overwrite_existing);
      done[t] = true;
    }
    pxe.pxeUninitialize();
    return;
  }
  double speech = 0, engine_ms = 0, sphinx_s = 0, sphinx_kib = 0;
  for (const espeak_fixture::recording& r : clips) {
    std::size_t t = 0;
    while (t < topics.size() && r.name.rfind(topics[t].name + "_", 0) != 0) ++t;
    if (t == topics.size()) continue;
    const std::string wav = espeak_fixture::padded_wav(r.samples);
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
      trc_test::item_events ev;
      const double a = now_ms();
      trc_test::evaluate(pxe, papers[t], wav, &ev);
      times.push_back(now_ms() - a);
    }
    speech += static_cast<double>(r.samples.size()) / 16000.0 + 0.5;
    engine_ms += median(times);
    // pocketsphinx on the same audio with the item's merged forward model.
    fs::path lm = lm_dir / (topics[t].name + ".arpa");
    if (!fs::exists(lm)) lm.clear();
    const fs::path wav_file = fs::path(scratch.path()) / (r.name + ".wav");
    testutil::WriteText(wav_file.string(), wav);
    std::vector<double> ps, kib;
    for (int run = 0; run < 5 && !lm.empty(); ++run) {
      const auto [s, k] = pocketsphinx_run(wav_file, lm);
      ps.push_back(s);
      kib.push_back(k);
    }
    sphinx_s += median(ps);
    sphinx_kib = std::max(sphinx_kib, median(kib));
  }
  pxe.pxeUninitialize();
  std::printf("| row %d | %.3f s per s of speech | peak RSS %.0f MiB |\n", row, engine_ms / 1000.0 / speech, peak_rss_mib());
  std::printf("| pocketsphinx_continuous | %.3f s per s of speech | peak RSS %.0f MiB |\n", sphinx_s / speech,
              sphinx_kib / 1024.0);
}

}  // namespace

// Each part runs in a process of its own (the interface's module ring and this program's in-process
// modules are process-wide): "trc_bench [clips]" runs "trc_bench resources" and
// "trc_bench decode ROW clips" for rows 0 and 1.
int main(int argc, char** argv) {
  const std::string part = argc > 1 ? argv[1] : "";
  if (part != "resources" && part != "decode" && part != "lms") {
    const std::string clips = argc > 1 ? argv[1] : "6";
    testutil::ScratchDir lms("/tmp/vek-trc-bench-lm-XXXXXX");
    const std::string self = argv[0];
    int rc = std::system((self + " resources").c_str());
    rc |= std::system((self + " lms 1 " + clips + " " + lms.path()).c_str());
    for (const char* row : {"0", "1"}) rc |= std::system((self + " decode " + row + " " + clips + " " + lms.path()).c_str());
    return rc == 0 ? 0 : 1;
  }
  const std::vector<trc_test::topic> topics = trc_test::topics();
  if (topics.empty() || topics[0].sentences.empty()) {
    std::fprintf(stderr, "trc_bench: no recordings (target espeak_fixtures)\n");
    return 1;
  }
  if (part == "resources") {
    resources_figure(topics);
    return 0;
  }
  const int row = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::size_t count = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 6;
  std::vector<espeak_fixture::recording> clips;
  for (espeak_fixture::recording& r : espeak_fixture::read_list("trc_road"))
    if (clips.size() < count) clips.push_back(std::move(r));
  const fs::path lm_dir = argc > 4 ? argv[4] : "";
  if (lm_dir.empty()) {
    std::fprintf(stderr, "trc_bench: %s needs the models' folder\n", part.c_str());
    return 1;
  }
  decode_figures(topics, clips, row, lm_dir, part == "lms");
  return 0;
}
