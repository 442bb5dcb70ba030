// tonalfeat: the quality library's fixed-point front end and mixture scorer as a command-line
// program for the VAD model tool (tools/tonalgmm), so that the model is fitted on exactly the
// frames the voice-activity model check sees and checked with the check's own scorer.
//
//   tonalfeat frames TEXT LIST OUT
//     TEXT: a file holding the front-end parameter text. LIST: lines "<raw file>\t<onset>,<onset>,..."
//     (16 kHz 16-bit mono samples, onsets in 10 ms frames). OUT gets, for every line and onset in
//     order: int32 onset, int32 frame count, then the frames (13 int16 each), little-endian. Each
//     onset's frames are gathered as the check gathers them: its ten-frame history and the frames
//     after it up to 50, through a front-end instance made from TEXT.
//   tonalfeat score RESOURCE FRAMES OUT
//     RESOURCE: a model resource record file (its length word is set to the bytes read, as a
//     caller does). FRAMES: int16 vectors of 16 values. OUT: int32 class scores of each vector.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_frontend.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_gmm.h"
#include "engine/quality/vad/tonal_vad_check.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int frames_command(const std::string& text_path, const std::string& list_path, const std::string& out_path) {
  const std::string text = read_file(text_path);
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  tonal::frontend_model* m = nullptr;
  tonal::frontend_instance* f = nullptr;
  if (tonal::pool_create(&p, &d, 0) != 0 || tonal::frontend_model_create(p, nullptr, text.c_str(), &m) != 0 ||
      tonal::frontend_instance_create(m, &f) != 0) {
    std::fprintf(stderr, "tonalfeat: the front-end text of %s is refused\n", text_path.c_str());
    return 1;
  }
  if (m->cfg.sample_rate != 16000 || m->cfg.dimension != 13 || m->cfg.pitch_dimension != 0) {
    std::fprintf(stderr, "tonalfeat: the text must make 13-value frames at 16000 Hz\n");
    return 1;
  }
  std::ofstream out(out_path, std::ios::binary);
  std::istringstream list(read_file(list_path));
  std::string line;
  std::vector<int16_t> frames(60 * 13);
  while (std::getline(list, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || tab == std::string::npos) continue;
    const std::string raw = read_file(line.substr(0, tab));
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    std::istringstream onsets(line.substr(tab + 1));
    for (std::string o; std::getline(onsets, o, ',');) {
      if (o.empty()) continue;
      const int32_t onset = std::stoi(o);
      const int32_t n = tonal::vad_check_gather(f, samples.data(), static_cast<int64_t>(samples.size()), onset, 800, 320,
                                                frames.data(), 60);
      if (n < 0) {
        std::fprintf(stderr, "tonalfeat: the front end failed (%d) on %s\n", -n, line.substr(0, tab).c_str());
        return 1;
      }
      out.write(reinterpret_cast<const char*>(&onset), 4);
      out.write(reinterpret_cast<const char*>(&n), 4);
      out.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(n) * 13 * 2);
    }
  }
  tonal::frontend_instance_destroy(f);
  tonal::frontend_model_destroy(m);
  tonal::pool_destroy(p);
  return out ? 0 : 1;
}

int score_command(const std::string& resource_path, const std::string& frames_path, const std::string& out_path) {
  std::string record = read_file(resource_path);
  if (record.size() < tonal::vad_resource_head) {
    std::fprintf(stderr, "tonalfeat: %s is no model resource\n", resource_path.c_str());
    return 1;
  }
  const uint32_t length = static_cast<uint32_t>(record.size());
  std::memcpy(record.data(), &length, 4);
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  tonal::vad_model_data* m = nullptr;
  int32_t rc = tonal::pool_create(&p, &d, 0);
  if (rc == 0) rc = tonal::vad_model_build(p, record.data(), &m);
  if (rc != 0) {
    std::fprintf(stderr, "tonalfeat: the model resource %s is refused (%d)\n", resource_path.c_str(), rc);
    return 1;
  }
  const std::string raw = read_file(frames_path);
  const size_t count = raw.size() / (2 * tonal::gmm_dims);
  std::vector<int16_t> x(count * tonal::gmm_dims);
  std::memcpy(x.data(), raw.data(), x.size() * 2);
  std::vector<int32_t> scores(count * static_cast<size_t>(m->gmm.classes));
  for (size_t i = 0; i < count; ++i) tonal::gmm_score(m->gmm, x.data() + i * tonal::gmm_dims, scores.data() + i * m->gmm.classes);
  std::ofstream out(out_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(scores.data()), static_cast<std::streamsize>(scores.size() * 4));
  tonal::vad_model_free(p, m);
  tonal::pool_destroy(p);
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "frames") return frames_command(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::string(argv[1]) == "score") return score_command(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: tonalfeat frames TEXT LIST OUT | tonalfeat score RESOURCE FRAMES OUT\n");
  return 2;
}
