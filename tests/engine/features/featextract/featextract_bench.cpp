// Benchmark: the feature sub-module's final run on one read-sentence item of 6.92 s (692 frames):
// 2 sentences of 9 words with silences between them, each word 2 syllables of 2 phones, with the
// shipped read_sentence lists (word and sentence passes, then the root). Every node is marked
// again before each run, as a fresh item's would be. Prints median, minimum and maximum.
//
//   featextract_bench [TIME_GAUSS]
//
// The phones carry names of the English phone set and a confidence, so the duration and posterior
// calculators do their work; their duration model is the text file TIME_GAUSS, by default the
// staged home's (tools/durmodel), else an empty one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/heap_forms.h"
#include "engine/data/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "engine/features/featextract/feature_extract.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace {

// Times final_run of the feature sub-module on an item built in memory, with no decoder involved.
// The world's constructor fills the resources, the standard paper, the recognition paper and the
// item's nodes, then hands them to the sub-module and initialises it. The main function calls
// ready and first_run once, then repeats final_run, marking the nodes before each pass and keeping
// the elapsed times. The tree, the configuration and the resources are shared by all runs, so the
// world must outlive them.
constexpr int k_runs = 20, k_frames = 692, k_sentences = 2, k_words = 9, k_sylls = 2, k_phones = 2;

struct bench_world {
  explicit bench_world(const std::string& time_gauss) {
    u.load();
    // These settings come after load, which writes cfg fields itself, rec_paper_name among them,
    // and would replace earlier values.
    u.cfg.res.package = "en";
    u.cfg.flow.rec_paper_name = "rec_paper";
    u.cfg.hmm_res_rej.clear();
    u.cfg.error_list_rej.clear();
    for (const char* n : {"time_gauss", "idf_res"}) add(n, std::make_unique<sres::cost_weight_res>());
    auto* durations = static_cast<sres::cost_weight_res*>(pack.resources["time_gauss"]);
    // An empty path or a failed load only leaves model_loaded false. The resource stays registered
    // under its name either way, so the benchmark can still run.
    model_loaded = !time_gauss.empty() && durations->LoadFromTextFile(time_gauss.c_str(), true) == 0;
    for (const char* n : {"stopwords", "synonym", "morph", "styma"}) add(n, std::make_unique<sres::dict_res>());
    add(u.cfg.trvd_dict.c_str(), std::make_unique<fake_res::trvd_dict>());
    mngr.packages.push_back(&pack);
    *pexa::get_res_pack_mngr() = &mngr;

    DOMElement* proot = nullptr;
    paper.create_root("read_sentence", &proot, &t.heap);
    DOMElement* node = paper.create_child(proot, -1, "node", 1, 1, 1);
    put_heap_string(&t.heap, "content", node, "node_name", 0x101);
    DOMElement* ps = paper.create_child(node, -1, "sentence", 1, 1, 1);
    // All 18 words hang under a single sentence here, while the recognition paper below splits
    // them into two.
    for (int i = 0; i < k_sentences * k_words; ++i)
      put_heap_string(&t.heap, "w", paper.create_child(ps, -1, "word", 1, 1, 1), "content", 0x101);
    t.tree.set_paper_info(t.make_node("NODE_PAPER"), &paper);

    // The name must equal the rec_paper_name set above, through which the configuration refers to
    // this tree.
    rec = t.hang_tree("rec_paper");
    DOMElement* root = rec->get_root();
    // Integer division: (692 - 60) / 72 gives 8 frames a phone. Each sentence then takes 20 + 9 *
    // 4 * 8 = 308 frames, so the positions end at 616, inside the 692 amplitude values.
    const int phone_len = (k_frames - 3 * 20) / (k_sentences * k_words * k_sylls * k_phones);
    int f = 0;
    // Reads f without advancing it, so a parent and its first child begin at the same frame. The
    // first word after the opening silence spans 20 to 52, its first syllable 20 to 36 and that
    // syllable's phones 20 to 28 and 28 to 36.
    auto unit = [&](DOMElement* parent, const char* level, const char* content, int len) {
      DOMElement* n = rec->create_child(parent, -1, level, 1, 1, 1);
      put_heap_string(&t.heap, content, n, "content", 0x101);
      put_heap_value(&t.heap, "beg_pos", n, static_cast<std::uint32_t>(f), 0x101);
      put_heap_value(&t.heap, "end_pos", n, static_cast<std::uint32_t>(f + len), 0x101);
      put_heap_value(&t.heap, "dp_message", n, std::int32_t{0}, 0x101);
      nodes.push_back(n);
      return n;
    };
    for (int s = 0; s < k_sentences; ++s) {
      DOMElement* sn = unit(root, "sentence", "s", 0);
      DOMElement* sil = unit(sn, "word", "sil", 20);
      unit(unit(sil, "syll", "sil", 20), "phone", "sil", 20);
      f += 20;
      for (int w = 0; w < k_words; ++w) {
        DOMElement* wn = unit(sn, "word", "w", k_sylls * k_phones * phone_len);
        for (int y = 0; y < k_sylls; ++y) {
          DOMElement* yn = unit(wn, "syll", "y", k_phones * phone_len);
          for (int p = 0; p < k_phones; ++p) {
            static const char* const k_names[8] = {"ah", "t", "s", "iy", "n", "l", "k", "eh"};
            // Even words take the first four names and odd words the last four: w = 1, y = 1, p =
            // 1 gives index 7, eh.
            DOMElement* pn = unit(yn, "phone", k_names[(w * 4 + y * 2 + p) % 8], phone_len);
            put_heap_value(&t.heap, "phone_dp_message", pn, std::int32_t{0}, 0x101);
            put_private_value(&t.heap, pn, "likelihood", -3.0f, 0x101);
            // Within a word the four values are 0, -0.25, -0.25 and -0.5, so the confidence varies
            // but never rises above zero.
            put_private_value(&t.heap, pn, "gwpp", -0.25f * static_cast<float>(p + y), 0x101);
            // Only phones and silences move the position on; words and syllables cover the frames
            // of their phones.
            f += phone_len;
          }
        }
      }
    }
    t.put_list("NODE_WAV_AMPLITUDE")->assign(k_frames, 100);
    t.make_node("NODE_RESULT");
    put_slot_data(&t.heap, t.make_node("NODE_USER_MODEL"), &t.tree, reinterpret_cast<float*>(&um));
    param_set params;
    params.add_param("group", "string", "adult|pupil");
    params.set_param("group", "adult");
    put_param_set("ATTR_PARAMETERS", &t.heap, 1, params, t.tree.get_root());
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_map = &t.heap;
    // The data block must be filled before it is handed over, and init comes last because it
    // follows the configuration, the tree and the resources.
    m.set_submod_data(&d);
    m.init();
  }
  // The sub-module is closed while its resources still exist. The global pointer is then reset,
  // because the manager it names is a member about to be destroyed.
  ~bench_world() {
    m.fini();
    *pexa::get_res_pack_mngr() = nullptr;
  }
  void add(const char* name, std::unique_ptr<sres::SRes_Resource> r) {
    // The pack keeps a raw pointer and owned keeps the object alive, so the pointer is taken
    // before the move empties r.
    pack.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  void mark_all() {
    for (DOMElement* n : nodes) put_private_value(&t.heap, n, "is_calc_ftr", true, 1);
  }

  // Members are destroyed in reverse order, so m and d go before the units, tree and heap that d
  // points to.
  featextract_test::units u;
  bool model_loaded = false;
  featextract_test::tree_world t;
  paper_info_mgr paper;
  paper_info_mgr* rec = nullptr;
  std::vector<DOMElement*> nodes;
  usm::user_model_t um;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  featextract::submod_data d;
  featextract::feature_extract m;
};

}  // namespace

int main(int argc, char** argv) {
  std::string model = argc > 1 ? argv[1] : std::string(VEK_ENGINE_HOME) + "/data/en/time_gauss.txt";
  bench_world w(model);
  std::printf("featextract_bench: duration model %s\n", w.model_loaded ? model.c_str() : "empty");
  // ready is asked first, and a non-zero answer skips first_run. Both stay outside the measured
  // time.
  if (w.m.ready() != 0 || w.m.first_run(0) != 0) {
    std::fprintf(stderr, "featextract_bench: the item is not ready\n");
    return 1;
  }
  std::vector<double> ms;
  for (int i = 0; i < k_runs; ++i) {
    // Marking happens before the clock starts, so its cost is not counted.
    w.mark_all();
    const auto start = std::chrono::steady_clock::now();
    const int rc = w.m.final_run(0);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (rc != 0) {
      std::fprintf(stderr, "featextract_bench: final_run answered %d\n", rc);
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  // With 20 sorted times, index 10 is the eleventh smallest, the upper of the two middle values
  // rather than their mean.
  std::printf("featextract final_run, %d frames, %d runs: median %.3f ms, min %.3f ms, max %.3f ms\n", k_frames,
              k_runs, ms[ms.size() / 2], ms.front(), ms.back());
  return 0;
}
