// Benchmark: the count and fill passes of the test builder over a read_chapter paper of 300
// words (30 sentences of 10, readings of a small English word list), repeated; prints the time
// per build and the bytes the built graph holds (build nodes, attribute blocks, details,
// predecessor lists, arc weights) beside the fixed (total + 2) x 1024 pointer block it replaces.
// Then the network manager's build and bind (graph, block, HMMs of the staged English model) of
// the test (8) and lattice (4) networks, for a 20-word sentence and the 300-word chapter: time per
// build and the block's bytes.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/text/textproc/seri_arrays.h"
#include "engine/decode/search/build_test_net.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/res/acoustic/hmm_res.h"

namespace {

// Each string in prons is one whole reading, its phones separated by spaces; several strings are
// alternative readings of the word.
struct entry {
  const char* word;
  std::vector<std::string> prons;
};

// The table's length matters to the word choice below, which steps through it by 3 and by 7 modulo
// its 30 entries. Adding or removing an entry changes the papers and so makes timings incomparable
// with earlier runs.
const std::vector<entry> k_words = {
    {"the", {"dh ah", "dh iy"}}, {"cat", {"k ae t"}},      {"sat", {"s ae t"}},     {"on", {"aa n", "ao n"}},
    {"mat", {"m ae t"}},         {"it", {"ih t"}},         {"was", {"w aa z", "w ah z"}}, {"a", {"ah", "ey"}},
    {"sunny", {"s ah n iy"}},    {"day", {"d ey"}},        {"and", {"ah n d", "ae n d"}}, {"dog", {"d ao g"}},
    {"ran", {"r ae n"}},         {"to", {"t uw", "t ah"}}, {"park", {"p aa r k"}},  {"then", {"dh eh n"}},
    {"they", {"dh ey"}},         {"went", {"w eh n t"}},   {"home", {"hh ow m"}},   {"children", {"ch ih l d r ah n"}},
    {"played", {"p l ey d"}},    {"in", {"ih n"}},         {"garden", {"g aa r d ah n"}}, {"with", {"w ih dh", "w ih th"}},
    {"their", {"dh eh r"}},      {"friends", {"f r eh n d z"}}, {"after", {"ae f t er"}}, {"school", {"s k uw l"}},
    {"every", {"eh v er iy", "eh v r iy"}}, {"morning", {"m ao r n ih ng"}},
};

}  // namespace

// A paper of `sentences` sentences of `words` words each.
struct bench_paper {
  // Builds the whole paper up front, so that none of this work falls into the timed spans.
  bench_paper(const char* root_name, int sentences, int words) {
    DOMElement* root = nullptr;
    tree.create_root(root_name, &root, nullptr);
    DOMElement* node = tree.create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&heap, node, "node_name", "content");
    DOMElement* part = tree.create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1);
    for (int s = 0; s < sentences; ++s) {
      DOMElement* sentence = tree.create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
      for (int w = 0; w < words; ++w) {
        // Ten words in a row are all different, since steps of 3 return to the start only after
        // 30. Sentence 0 takes entries 0, 3, 6 and so on ("the", "on", "was"), sentence 1 starts
        // at 7 ("a"); three consecutive sentences of ten cover the whole table.
        const entry& e = k_words[(s * 7 + w * 3) % k_words.size()];
        DOMElement* word = tree.create_child(sentence, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
        put_private_attr_text(&heap, word, "content", e.word);
        // Each array has its own allocation, so the pointer passed to put_private_record stays
        // valid while lists grows, and for as long as the paper keeps the list.
        lists.push_back(std::make_unique<seri::str_arr>());
        lists.back()->items = e.prons;
        put_private_record(&heap, word, "symbol", lists.back().get(), 0, 0x11,
                           static_cast<std::int32_t>(sizeof(seri::str_arr)), true);
      }
    }
  }
  paper_info_mgr tree;
  heap_mgr heap;
  std::vector<std::unique_ptr<seri::str_arr>> lists;
};

// Build and bind through the manager, repeated.
void bench_manager(network_mngr& mngr, const char* what, bench_paper& paper, int type, int rounds) {
  // Starts far above any real time, so the first round always replaces it.
  double best = 1e30, total = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (mngr.build_network(type, &paper.tree, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "%s type %d: build failed\n", what, type);
      return;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ms);
    total += ms;
  }
  // Fetched after the timed rounds, so the node, arc and byte figures describe the network the
  // manager holds at the end.
  const net_head* h = mngr.get_network();
  std::printf("%s, type %d: nodes %d, arcs %d, block %u bytes; build + bind best %.3f ms, mean %.3f ms\n", what,
              type, h->node_count, h->arc_count, h->total_size, best, total / rounds);
}

// Measures in two stages: first the count and fill passes alone on a fresh builder, then the
// manager with the staged model. The first argument sets the number of rounds for both, 50 without
// one.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  paper_info_mgr tree;
  heap_mgr heap;
  std::vector<std::unique_ptr<seri::str_arr>> lists;
  DOMElement* root = nullptr;
  tree.create_root("read_chapter", &root, nullptr);
  DOMElement* node = tree.create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
  put_private_attr_text(&heap, node, "node_name", "content");
  DOMElement* part = tree.create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1);
  // The bounds 30 and 10 also stand as fixed text in the "words 300, sentences 30" line printed
  // below, so the two must change together.
  for (int s = 0; s < 30; ++s) {
    DOMElement* sentence = tree.create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    for (int w = 0; w < 10; ++w) {
      const entry& e = k_words[(s * 7 + w * 3) % k_words.size()];
      DOMElement* word = tree.create_child(sentence, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
      put_private_attr_text(&heap, word, "content", e.word);
      lists.push_back(std::make_unique<seri::str_arr>());
      lists.back()->items = e.prons;
      put_private_record(&heap, word, "symbol", lists.back().get(), 0, 0x11,
                         static_cast<std::int32_t>(sizeof(seri::str_arr)), true);
    }
  }

  double best = 1e30, total = 0;
  std::size_t graph_bytes = 0;
  int nodes = 0, arcs = 0;
  for (int r = 0; r < rounds; ++r) {
    // A new builder each round, so no build starts from an earlier graph. Its construction,
    // SetPaper and its destruction all lie outside the timed span.
    CBuildTestNet b;
    b.SetPaper(&tree);
    const auto t0 = std::chrono::steady_clock::now();
    if (CNetworkManager::BuildNetworkNode(&b) != 0) {
      std::fprintf(stderr, "build failed\n");
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ms);
    total += ms;
    // Read inside the loop because the builder is gone after the round; the values printed are
    // those of the last one.
    nodes = b.node_count();
    arcs = b.arc_count();
    // A sum worked out from counts and type sizes, without allocator overhead. Details are counted
    // once more than nodes: 100 nodes give 100 build nodes and label infos but 101 details. The
    // arena adds one pointer for each stored entry, and each arc one float.
    graph_bytes = static_cast<std::size_t>(nodes) * (sizeof(build_node) + sizeof(node_label_info)) +
                  static_cast<std::size_t>(nodes + 1) * sizeof(node_detail) + b.arena().stored() * sizeof(void*) +
                  static_cast<std::size_t>(arcs) * sizeof(float);
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("words 300, sentences 30, nodes %d, arcs %d\n", nodes, arcs);
  std::printf("count + fill: best %.3f ms, mean %.3f ms over %d builds\n", best, total / rounds, rounds);
  // With 8-byte pointers, 1000 nodes would give 1002 x 1024 x 8 = 8208384 bytes for the fixed
  // block.
  std::printf("graph bytes %zu (fixed pointer block alone: %zu)\n", graph_bytes,
              static_cast<std::size_t>(nodes + 2) * 1024 * sizeof(void*));
  std::printf("peak resident %ld KiB\n", ru.ru_maxrss);

  // Declared before the manager, which receives its address, and therefore destroyed after it.
  sres::hmm_res model;
  sres::sr_res_cfg cfg;
  const std::string path = std::string(VEK_ENGINE_HOME) + "/data/en/am_en_us_ci.hmm";
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  // A missing model ends the run with status 1, but the count and fill figures are already printed
  // by then.
  if (model.load(&cfg) != 0) {
    std::fprintf(stderr, "the staged model %s did not load\n", path.c_str());
    return 1;
  }
  network_mngr mngr;
  mngr.set_resources(&model, nullptr);
  // Twenty words in one sentence run through the same ten entries twice, so every word occurs two
  // times.
  bench_paper sentence("read_sentence", 1, 20);
  bench_paper chapter("read_chapter", 30, 10);
  for (int type : {8, 4}) {
    bench_manager(mngr, "sentence of 20 words", sentence, type, rounds);
    bench_manager(mngr, "chapter of 300 words", chapter, type, rounds);
  }
  // The peak covers the process since its start and never falls, so this second figure includes
  // the first stage and shows an increase only if the manager's builds needed more.
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak resident %ld KiB\n", ru.ru_maxrss);
  return 0;
}
