// Writes the seed corpora of the quality library's fuzz targets:
//   tonal_fuzz_seeds CORPUS
// CORPUS gets the tonal_params, tonal_intake, tonal_frontend_text, tonal_vad_text, tonal_vad_model,
// voxgate_cfg and tonal_svm_image folders.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/quality/fuzz/tonal_fuzz.h"
#include "tests/engine/quality/testutil/gmm_blob.h"
#include "tests/engine/quality/testutil/svm_image.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "tests/engine/quality/testutil/wav_bytes.h"
#include "engine/quality/tonal_params.h"

namespace {

namespace fs = std::filesystem;

// The folder is made on each call, so seeds can be written in any order, and a seed with the same
// name is replaced. Binary mode keeps newline bytes in models and samples unchanged.
void put(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The string serves as a byte container here. Building it from a range keeps zero bytes, which a C
// string would end at.
std::string as_text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The values are a ramp that restarts every 50 samples: `samples(100, -500, 20)` runs from -500 to
// 480 twice. A step of 0 gives a constant signal.
std::string samples(size_t n, int16_t first, int16_t step) {
  std::vector<uint8_t> b;
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(first + step * static_cast<int16_t>(i % 50));
  tonal_testutil::append_samples(&b, s);
  return as_text(b);
}

// Pieces each led by its length byte (4n + 1 bytes).
std::string pieces(int count, uint8_t n, int16_t value) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<char>(n));
    // 4n + 1 is odd for every n, so whole 16-bit samples leave one byte over and a 0x01 fills it.
    // For n = 63 the piece is 253 bytes: 126 samples and the filler.
    out += samples((4 * n + 1) / 2, value, 3) + std::string((4 * n + 1) % 2, '\x01');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tonal_fuzz_seeds CORPUS\n");
    return 2;
  }
  const fs::path params = fs::path(argv[1]) / "tonal_params";
  put(params, "speech-module",
      "tonal_sample_rate = 16000,tonal_min_energy = 10,tonal_min_speech_energy = 55,tonal_max_cut_rate = 10,"
      "tonal_min_snr = 120,tonal_front_min_frames = 0,tonal_tail_min_frames = 0,tonal_front_check_frames = 20,"
      "tonal_tail_check_frames = 20,tonal_front_nonspeech_energy = 70,tonal_tail_nonspeech_energy = 75,"
      "tonal_use_external_vad = 0,tonal_remove_front_zero = 0,tonal_remove_front_exp = 0,"
      "tonal_remove_front_max_frame_cnt = 10,tonal_nonspeech_offline = 0,tonal_high_pass = 0,"
      "tonal_calc_snr_svm = 0,tonal_modules = TonalVadMod#TonalPropCalcMod#TonalSpeechEvaMod#TonalRateMod#"
      "TonalMlpFeaModEx#TonalExpDtctMod,");
  put(params, "front-end", tonal::params_front_end_text);
  put(params, "refused", "tonal_min_energy=-5,tonal_time_len=12a,tonal_sample_rate=44100,tonal_x=1");
  put(params, "no-pair", "tonal_min_snr=1,,=,tonal_max_cut_rate");
  std::string many;
  // The 31 pairs repeat one key with a new value each time, so the seed exercises repeated keys as
  // well as a long list.
  for (int i = 0; i < 31; ++i) many += "tonal_min_snr=" + std::to_string(i) + ",";
  put(params, "too-many-pairs", many);
  put(params, "long-key", std::string(40, 'k') + "=1");

  const fs::path front = fs::path(argv[1]) / "tonal_frontend_text";
  put(front, "default", tonal::params_front_end_text);
  put(front, "8k-deltas-pitch",
      "ftr_sourcerate = 1250,ftr_lohifreq = 300~3400,ftr_dimsize = 39,ftr_warpalpha = 95,ftr_hasenergy = 1,"
      "ftr_userpower = 0,ftr_liftertype = 1,ftr_isaitalk = 1,ftr_usepitch = fsp,ftr_pitchsize = 4,"
      "ftr_cmnmean = 1#2#3#4#5#6#7#8#9#10#11#12#-13#,ftr_qmeancoef = 1#2#3#rest,ftr_meancoef = -7#");
  // The third entry is a letter after two valid numbers, so a reader has already taken values when
  // it meets the bad one.
  put(front, "refused-list", "ftr_qmeancoef = 1#2#x#");
  put(front, "long-list", "ftr_meancoef = " + [] {
    std::string l;
    // Builds 51 entries, 0 to 50, each closed by its own `#`, so the list also ends with a
    // separator.
    for (int i = 0; i < 51; ++i) l += std::to_string(i) + "#";
    return l;
  }());
  put(front, "16k-pitch", "ftr_sourcerate = 625,ftr_lohifreq = 0~8000,ftr_usepitch = atc,ftr_pitchsize = 2,ftr_usecmn = 1");
  put(front, "pitch-preset",
      "pitch_type=fsp,pitch_sourcerate=1250,pitch_dimsize=2,pitch_fixedmodel=1,pitch_cacheframe=600,"
      "pitch_qmeancoef=22#24#,pitch_meancoef=25736#18215#,pitch_qmean=14");
  put(front, "band-of-other-rate", "ftr_lohifreq = 0~8000");
  // 99999999999 is larger than any 32-bit integer, so the seed reaches the number reader's
  // handling of overflow.
  put(front, "window-long", "ftr_sourcerate = 1250,ftr_windowsize = 99999999999,ftr_type = plp");

  const fs::path vad = fs::path(argv[1]) / "tonal_vad_text";
  for (int rate : {8000, 16000}) {
    tonal::params tp;
    // The defaults have to come first, since the rate set on the next line is meant to replace the
    // default one. The text is then produced by the library itself and follows its current format.
    tonal::params_defaults(&tp);
    tp.sample_rate = rate;
    put(vad, "engine-" + std::to_string(rate), tonal::params_vad_text(tp));
  }
  put(vad, "short-values", "vad_bos_margine = 9,vad_eos_margine = -9,vad_response_time_out = -10,vad_type = model");
  put(vad, "refused", "vad_gmm_win_size = 50,vad_silence_wait = 1x");
  put(vad, "no-pair", "vad_type");

  const fs::path model = fs::path(argv[1]) / "tonal_vad_model";
  auto gauss = [](int16_t mean, int32_t constant) {
    tonal_testutil::GmmGaussian g{constant, {}, {}};
    // Means climb by 7 per dimension, so `gauss(500, 1000)` has means from 500 to 584. All 13
    // inverse deviations are equal, which leaves the means and the constant to tell the Gaussians
    // apart.
    for (size_t d = 0; d < 13; ++d) g.mean[d] = static_cast<int16_t>(mean + 7 * d), g.inv_std[d] = 20000;
    return g;
  };
  // The classes hold two, one and three Gaussians. Unequal counts make a reader follow the count
  // of each class instead of assuming one size.
  const auto three = tonal_testutil::gmm_blob({{gauss(0, 900), gauss(-40, 800)}, {gauss(500, 1000)},
                                               {gauss(100, 1200), gauss(150, 1100), gauss(90, 700)}});
  const std::string front_text(tonal::params_front_end_text);
  const auto record = tonal_testutil::vad_resource(front_text, three);
  put(model, "three-classes", as_text(record));
  // Only the last 50 bytes go. Everything before the cut is as in the full record, so any length
  // stored there still describes the uncut data.
  put(model, "truncated", as_text(std::vector<uint8_t>(record.begin(), record.end() - 50)));
  // Here the model is cut before it is wrapped, so the record is built around the short model.
  // That differs from `truncated`, where the record itself ends early.
  put(model, "head-only", as_text(tonal_testutil::vad_resource(front_text, std::vector<uint8_t>(three.begin(), three.begin() + 1136))));
  put(model, "record-head-only", as_text(std::vector<uint8_t>(record.begin(), record.begin() + 20)));
  // The pitch keys are added behind the normal text, so the front end asks for pitch values while
  // the model stays the 13-dimensional one.
  put(model, "pitch-text", as_text(tonal_testutil::vad_resource(front_text + ",ftr_usepitch = fsp,ftr_pitchsize = 2", three)));
  put(model, "refused-text", as_text(tonal_testutil::vad_resource("ftr_lohifreq = 0~8000", three)));

  // SVM images (without their record's length word): hand-made models of two support vectors of
  // ten features.
  const fs::path svm = fs::path(argv[1]) / "tonal_svm_image";
  std::vector<svm_node> nodes;
  for (int v = 0; v < 2; ++v) {
    for (int f = 1; f <= 10; ++f) nodes.push_back({f, 0.1 * f + v});
    // libsvm ends a sparse vector at index -1, so each vector takes 11 nodes: ten features and
    // this terminator. The second vector's features are the first's plus 1.
    nodes.push_back({-1, 0.0});
  }
  // These pointers are taken only after the last `push_back`, because a growing vector may move
  // its nodes and leave earlier pointers dangling.
  svm_node* sv[2] = {nodes.data(), nodes.data() + 11};
  double coef[2] = {0.75, -0.5};
  // libsvm keeps nr_class - 1 rows of coefficients and one rho per pair of classes. With two
  // classes both come to one.
  double* coefs[1] = {coef};
  double rho[1] = {0.25};
  int labels[2] = {1, -1};
  int per_class[2] = {1, 1};
  const std::vector<double> maximum(10, 40.0), minimum(10, -2.0);
  // The numbers are libsvm's own enum values: type 3 is EPSILON_SVR and kernel 2 is RBF, for
  // example. Together the four models use each kernel from 0 to 3 once.
  for (const auto& [name, type, kernel] : {std::tuple{"regression-rbf", 3, 2}, std::tuple{"classes-linear", 0, 0},
                                            std::tuple{"one-class-poly", 2, 1}, std::tuple{"nu-svr-sigmoid", 4, 3}}) {
    // Value initialization leaves the fields not set below at zero or null. The model only borrows
    // the arrays above, so it must not be handed to libsvm's freeing functions.
    svm_model m{};
    m.param.svm_type = type;
    m.param.kernel_type = kernel;
    m.param.degree = 2;
    m.param.gamma = 0.1;
    m.param.coef0 = 1.0;
    m.nr_class = 2;
    m.l = 2;
    m.SV = sv;
    m.sv_coef = coefs;
    m.rho = rho;
    m.label = labels;
    m.nSV = per_class;
    put(svm, name, tonal_testutil::svm_image_bytes(m, maximum, minimum));
  }

  const fs::path vox = fs::path(argv[1]) / "voxgate_cfg";
  put(vox, "shipped",
      "vad_type = four_threshold,vad_sample_rate = sample_rate_16k,vad_bos_margine = 200,vad_eos_margine = 50,"
      "vad_min_silence_len = 750,vad_min_speech_len = 100,vad_response_time_out = -1,vad_silence_wait = -1,"
      "vad_speech_memory_size = 40000,vad_silence_memory_size = 40000,vad_sensitivity = 0,\n\n");
  // `vad_type` appears at both ends with different values, and commas and newlines both separate
  // pairs, so the order in which keys are read matters for this seed.
  put(vox, "keys-after-stop",
      "vad_type = double_threshold\nvad_bos_margine = 0,vad_min_silence_len = 50\nvad_sample_rate=sample_rate_16k\n"
      "vad_speech_memory_size=0\nvad_response_time_out=300\nvad_type=model\n");
  put(vox, "refused", "vad_gmm_win_size = 50\nvad_sensitivity = 11\nvad_silence_wait=-20\n");
  put(vox, "model-types", "vad_type = four_threshold_model\nvad_eos_margine = 2000\nvad_silence_wait=100\n");

  const fs::path intake = fs::path(argv[1]) / "tonal_intake";
  const std::string head44 = as_text(tonal_testutil::wav_head(44, 1, 16000, 16));
  const std::string head90 = as_text(tonal_testutil::wav_head(90, 1, 8000, 16));
  // The first argument holds the switch bits, and 0 selects 16 kHz with every option off. The six
  // later pieces take 254 bytes each with their length byte, 1524 in all.
  put(intake, "head44", tonal_fuzz::intake_input(0, 10, head44 + samples(100, -500, 20), pieces(6, 63, 100)));
  put(intake, "head90-8k", tonal_fuzz::intake_input(1, 10, head90 + samples(60, 0, 0), pieces(4, 40, -7)));
  // The empty last argument means the input ends with the first piece, so no later audio follows
  // the two-channel head.
  put(intake, "stereo", tonal_fuzz::intake_input(0, 10, as_text(tonal_testutil::wav_head(44, 2, 16000, 16)) +
                                                           samples(10, 1, 1), ""));
  // 2 | 4 turns on both kinds of leading removal, with a frame count of 3. There is no wav head,
  // and the samples are 200 zeros followed by ramps that start at 0 and at 9 and do not go
  // negative.
  put(intake, "raw-zeros-removed", tonal_fuzz::intake_input(2 | 4, 3, samples(200, 0, 0), pieces(8, 30, 0) + pieces(3, 30, 9)));
  // 8 | 16 combines the high-pass filter with external segments. The first ramp runs from -2000 to
  // 2410, so the filter gets a signal that crosses zero.
  put(intake, "high-pass-external", tonal_fuzz::intake_input(8 | 16, 0, samples(300, -2000, 90), pieces(10, 63, 1000)));
  // The piece starts with the RIFF tag, but ramp samples stand where the rest of a wav head would
  // be.
  put(intake, "riff-not-common", tonal_fuzz::intake_input(0, 0, "RIFF" + samples(20, 5, 1), pieces(1, 2, 3)));
  return 0;
}
