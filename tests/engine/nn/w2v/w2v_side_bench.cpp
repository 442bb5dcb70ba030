// The engine's side of the runtimes' side-by-side comparison (tools/w2vcompare/interleaved_compare.py,
// docs/performance.md): the answers a `w2v_bench --dump DIR` wrote (DIR/list.txt and each answer's
// samples, raw float32) passed through the network on request, so that the comparison script can
// interleave the engine's passes with the other runtimes' in one run on the same cores. The model
// is loaded twice, its float projections on OpenBLAS and on oneDNN (load_options::float_library).
// Commands on standard input, one a line, each answered on standard output:
//   time FORM THREADS        -> the seconds of one pass over all the answers
//   dump FORM THREADS DIR    -> the answers' log-posteriors as DIR/<name>.<FORM>.logp, then "ok"
//   quit
// FORM: openblas, onednn (the float pass on each library), int8 (the 8-bit pass, oneDNN's).
//
//   w2v_side_bench DUMP_DIR [--model DIR]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tests/engine/nn/w2v/testutil/bench_answers.h"

namespace {

struct answer {
  std::string name;
  std::vector<float> samples;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: w2v_side_bench DUMP_DIR [--model DIR]\n");
    return 2;
  }
  const std::string dump = argv[1];
  std::string folder;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--model") folder = argv[i + 1];
  folder = w2v::testutil::bench_model_folder(folder);
  if (folder.empty()) return 1;
  std::vector<answer> answers;
  std::ifstream list(dump + "/list.txt");
  std::string name;
  long samples = 0, frames = 0, tokens = 0;
  while (list >> name >> samples >> frames >> tokens) {
    answer a{name, std::vector<float>(static_cast<std::size_t>(samples))};
    std::ifstream(dump + "/" + name + ".f32", std::ios::binary)
        .read(reinterpret_cast<char*>(a.samples.data()), samples * 4);
    answers.push_back(std::move(a));
  }
  if (answers.empty()) {
    std::fprintf(stderr, "w2v_side_bench: no answers in %s/list.txt\n", dump.c_str());
    return 1;
  }
  std::string error;
  std::unique_ptr<w2v::model> models[2];
  for (int m = 0; m < 2; ++m) {
    w2v::load_options options;
    options.float_library = m ? w2v::float_products::onednn : w2v::float_products::openblas;
    models[m] = w2v::model::load(folder, options, &error);
    if (!models[m]) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  // What the engine would choose by itself here, for the record.
  auto chosen = w2v::model::load(folder, w2v::load_options(), &error);
  std::cout << "ready " << answers.size() << " answers; matrix library: " << w2v::matrix_library_note() << "; "
            << models[1]->products_note() << "; the engine's own choice: "
            << (chosen ? chosen->products_note() : error) << std::endl;
  chosen.reset();
  std::vector<w2v::letter_posteriors> out(answers.size());
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd, form, dir;
    int threads = 1;
    in >> cmd >> form >> threads >> dir;
    std::fprintf(stderr, "w2v_side_bench: %s\n", line.c_str());
    if (cmd == "quit") break;
    if (cmd != "time" && cmd != "dump") {
      std::cout << "error: unknown command " << line << std::endl;
      continue;
    }
    const bool int8 = form == "int8";
    const w2v::model& m = *models[form == "openblas" ? 0 : 1];
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < answers.size(); ++i)
      if (m.forward_with(answers[i].samples.data(), answers[i].samples.size(), {threads, int8}, &out[i], &error)) {
        std::cout << "error " << error << std::endl;
        return 1;
      }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cmd == "dump") {
      for (std::size_t i = 0; i < answers.size(); ++i)
        std::ofstream(dir + "/" + answers[i].name + "." + form + ".logp", std::ios::binary)
            .write(reinterpret_cast<const char*>(out[i].logprob.data()), out[i].logprob.size() * 4);
      std::cout << "ok" << std::endl;
    } else {
      std::cout << s << std::endl;
    }
  }
  return 0;
}
