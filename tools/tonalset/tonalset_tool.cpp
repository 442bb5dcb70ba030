// tonalset_tool: the quality library's side of the model tool tools/tonalset (program
// tonalset_tool in build/buildtools). Every take is a wav file passed whole to an instance of the
// library's engine, as the speech module writes it.
//
//   tonalset_tool frames INDEX VADMODEL OUT
//       the speech and non-speech frames TonalRateMod stores (39 floats, the running mean of the
//       statics subtracted) for every take of INDEX (lines "id<TAB>wav path"); OUT holds per take
//       int32 id, int32 speech frames, int32 non-speech frames, then the frames as float32.
//   tonalset_tool net WEIGHTS OUT
//       the network blob (restype 0, 390 inputs) of trained weights in an image record: WEIGHTS
//       holds int32 layers, int32 sizes, per layer float64 weights (rows of inputs) and biases,
//       then 39 float64 means and 39 scales.
//   tonalset_tool features INDEX VADMODEL HMMSET NETWORK SVM OUT [KEY=VALUE ...]
//       every take through the shipped chain with the speech module's parameter text (and the
//       extra pairs): per line the id, the ten item codes (0 absent), item 8's value and extra,
//       then the ten SNR features of check 8.
//   tonalset_tool svm TRAIN OUT
//       an epsilon-SVR (radial basis) of the target on ten features (lines "target f1 .. f10"),
//       features scaled by their minimum and maximum, written as the library's SVM image record.
#include <libsvm/svm.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/svm_image.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_instance.h"
#include "engine/speech/bindings/tonal_lib.h"
#include "tools/dnnblob/dnnblob.h"

namespace {

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool write_record(const std::string& path, const std::string& image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto whole = static_cast<uint32_t>(image.size() + 4);
  out.write(reinterpret_cast<const char*>(&whole), 4);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(out);
}

struct Take {
  std::string id, path;
};

std::vector<Take> read_index(const std::string& path) {
  std::vector<Take> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const size_t end = line.find('\t', tab + 1);
    out.push_back({line.substr(0, tab), line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1)});
  }
  return out;
}

// An engine over the given resources and one instance; the take written whole as the last block.
struct Engine {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  TonalEngine e = nullptr;
  TonalInstance i = nullptr;
  bool ok = false;
  Engine(std::vector<void*> resources, const std::string& text) : desc(tonal_testutil::chunk_desc(&user)) {
    const int32_t rc = tonal::initialize(&e, &desc, resources.data(), static_cast<int32_t>(resources.size()), text.c_str());
    if (rc != 0) {
      std::fprintf(stderr, "tonalset_tool: TonalInitialize gives %d\n", rc);
      return;
    }
    ok = tonal::create_instance(e, &i) == 0;
  }
  ~Engine() {
    if (i) tonal::destroy_instance(e, i);
    if (e) tonal::uninitialize(e);
  }
  bool run(std::vector<uint8_t>& bytes) {
    if (tonal::start(i) != 0) return false;
    TonalAudioRecord r{bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 2};
    return tonal::audio_write(i, &r) == 0;
  }
};

int frames_command(const std::string& index, const std::string& vad, const std::string& out_path) {
  std::vector<uint8_t> model;
  if (!read_file(vad, &model)) return 1;
  Engine en({model.data()}, "tonal_modules = TonalVadMod#TonalPropCalcMod#TonalRateMod");
  if (!en.ok) return 1;
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  for (const Take& t : read_index(index)) {
    std::vector<uint8_t> bytes;
    if (!read_file(t.path, &bytes) || !en.run(bytes)) {
      std::fprintf(stderr, "tonalset_tool: take %s failed\n", t.id.c_str());
      return 1;
    }
    const tonal::frame_store& s = en.i->signal.speech_frames;
    const tonal::frame_store& n = en.i->signal.nonspeech_frames;
    const int32_t head[3] = {std::stoi(t.id), s.count, n.count};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(s.frames), static_cast<std::streamsize>(sizeof(float) * 39 * s.count));
    out.write(reinterpret_cast<const char*>(n.frames), static_cast<std::streamsize>(sizeof(float) * 39 * n.count));
    tonal::stop(en.i);
  }
  return out ? 0 : 1;
}

int net_command(const std::string& weights, const std::string& out_path) {
  std::vector<uint8_t> w;
  if (!read_file(weights, &w)) return 1;
  size_t at = 0;
  auto i32 = [&] {
    int32_t v = 0;
    if (at + 4 <= w.size()) std::memcpy(&v, w.data() + at, 4);
    at += 4;
    return v;
  };
  auto f64 = [&] {
    double v = 0;
    if (at + 8 <= w.size()) std::memcpy(&v, w.data() + at, 8);
    at += 8;
    return v;
  };
  dnnblob::net_options o;
  o.type = 0;
  o.feat_dim = 39;
  o.window = 10;
  dnnblob::net_desc n;
  n.type = 0;
  n.feat_dim = 39;
  n.window = 10;
  const int32_t layers = i32();
  if (layers < 1 || layers > 10) return 1;
  for (int32_t j = 0; j < layers; ++j) n.sizes.push_back(i32());
  n.weights.resize(static_cast<size_t>(layers));
  n.biases.resize(static_cast<size_t>(layers));
  for (int32_t j = 0; j < layers; ++j) {
    n.weights[j].resize(static_cast<size_t>(n.sizes[j]) * n.inputs(j));
    for (double& v : n.weights[j]) v = f64();
    n.biases[j].resize(static_cast<size_t>(n.sizes[j]));
    for (double& v : n.biases[j]) v = f64();
  }
  for (int k = 0; k < 39; ++k) n.mean.push_back(static_cast<float>(f64()));
  for (int k = 0; k < 39; ++k) n.scale.push_back(static_cast<float>(f64()));
  if (at != w.size()) {
    std::fprintf(stderr, "tonalset_tool: %s does not hold the weights it describes\n", weights.c_str());
    return 1;
  }
  dnnblob::quantise(&n, o);
  for (int32_t j = 0; j < layers; ++j) std::printf("layer %d: A %d, B %d\n", j, n.wq[j], n.bq[j]);
  return write_record(out_path, dnnblob::blob(n)) ? 0 : 1;
}

int features_command(char** argv, int argc) {
  std::vector<std::vector<uint8_t>> models(4);
  for (int k = 0; k < 4; ++k)
    if (!read_file(argv[3 + k], &models[static_cast<size_t>(k)])) return 1;
  std::string text = tonal_ns::tonal_lib::k_default_params;
  for (int k = 8; k < argc; ++k) text += std::string(argv[k]) + ",";
  Engine en({models[0].data(), models[1].data(), models[2].data(), models[3].data()}, text);
  if (!en.ok) return 1;
  std::ofstream out(argv[7], std::ios::trunc);
  for (const Take& t : read_index(argv[2])) {
    std::vector<uint8_t> bytes;
    if (!read_file(t.path, &bytes) || !en.run(bytes)) {
      std::fprintf(stderr, "tonalset_tool: take %s failed\n", t.id.c_str());
      return 1;
    }
    const tonal::result_block& r = en.i->results;
    const tonal::statistics& st = en.i->signal.stats;
    out << t.id;
    for (int k = 1; k <= 10; ++k) out << '\t' << (r.items[k].present ? r.items[k].code : 0);
    out << '\t' << r.items[8].value << '\t' << r.items[8].extra;
    const double ln = st.nonspeech_frames > 0 ? double{st.nonspeech_level_sum} / st.nonspeech_frames : 0.0;
    const double f[10] = {st.pitch_confidence_frames > 0 ? double{st.pitch_confidence_sum} / st.pitch_confidence_frames : 0,
                          st.segment_frames > 0 ? double{st.noise_percentile_sum} / st.segment_frames : 0,
                          st.segment_frames > 0 ? double{st.speech_percentile_sum} / st.segment_frames : 0,
                          0.0, ln, double(st.noise_percentile_level), double(st.speech_percentile_level),
                          st.network_averages[0], st.network_averages[1], st.network_averages[2]};
    for (double v : f) out << '\t' << v;
    out << '\n';
    tonal::stop(en.i);
  }
  return out ? 0 : 1;
}

int svm_command(const std::string& train, const std::string& out_path) {
  std::vector<std::vector<double>> x;
  std::vector<double> y;
  std::ifstream in(train);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    double target;
    std::vector<double> f(10);
    if (!(s >> target)) continue;
    for (double& v : f) s >> v;
    if (!s) return 1;
    y.push_back(target);
    x.push_back(f);
  }
  if (x.size() < 10) return 1;
  std::vector<double> maximum(10, -1e300), minimum(10, 1e300);
  for (const auto& f : x)
    for (int k = 0; k < 10; ++k) maximum[k] = std::max(maximum[k], f[k]), minimum[k] = std::min(minimum[k], f[k]);
  std::vector<std::vector<svm_node>> nodes;
  for (const auto& f : x) {
    std::vector<svm_node> n;
    for (int k = 0; k < 10; ++k) {
      const double span = maximum[k] - minimum[k];
      n.push_back({k + 1, span == 0 ? 0.0 : (f[k] - minimum[k]) / span});
    }
    n.push_back({-1, 0.0});
    nodes.push_back(n);
  }
  std::vector<svm_node*> rows;
  for (auto& n : nodes) rows.push_back(n.data());
  svm_problem problem{};
  problem.l = static_cast<int>(rows.size());
  problem.y = y.data();
  problem.x = rows.data();
  svm_parameter p{};
  p.svm_type = EPSILON_SVR;
  p.kernel_type = RBF;
  p.gamma = 1.0;
  p.C = 1000;
  p.p = 50;  // 0.5 dB
  p.eps = 1e-3;
  p.cache_size = 50;
  p.shrinking = 1;
  svm_set_print_string_function([](const char*) {});
  if (const char* err = svm_check_parameter(&problem, &p)) {
    std::fprintf(stderr, "tonalset_tool: %s\n", err);
    return 1;
  }
  svm_model* m = svm_train(&problem, &p);
  const bool ok = write_record(out_path, tonal_testutil::svm_image_bytes(*m, maximum, minimum));
  svm_free_and_destroy_model(&m);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "frames" && argc == 5) return frames_command(argv[2], argv[3], argv[4]);
  if (cmd == "net" && argc == 4) return net_command(argv[2], argv[3]);
  if (cmd == "features" && argc >= 8) return features_command(argv, argc);
  if (cmd == "svm" && argc == 4) return svm_command(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: tonalset_tool frames INDEX VADMODEL OUT | net WEIGHTS OUT | "
               "features INDEX VADMODEL HMMSET NETWORK SVM OUT [KEY=VALUE ...] | svm TRAIN OUT\n");
  return 2;
}
