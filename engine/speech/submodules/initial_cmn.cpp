#include "engine/speech/submodules/initial_cmn.h"

#include <cstring>

namespace speechproc {

namespace {

constexpr float k_exam[13] = {-3.51975489f, -12.84659f,   2.08679891f, -15.39573f,   -12.9041901f,
                              -7.36297607f, -13.1588297f, -5.77137089f, -4.84401178f, -8.99320889f,
                              -3.39314508f, -5.92087078f, 109.721397f};
constexpr float k_cn_study[13] = {-6.87909222f, -4.11645699f, -0.607592106f, -6.27462292f, -1.60464501f,
                                  -2.07138801f, -1.16396499f, -3.1413281f,   0.0555431694f, -3.42110801f,
                                  -0.752023876f, -3.00833607f, 60.5684814f};
constexpr float k_simu[13] = {-3.18873191f, -6.21329021f, 1.74796999f,   -14.7184896f, -0.76931268f,
                              -7.60652685f, -3.64263105f, -1.97207403f,  -0.324788094f, -4.07257795f,
                              -1.56998706f, -3.99132395f, 111.582802f};
constexpr float k_ftbk[40] = {
    13.5882454f, 14.7044945f, 15.4209375f, 15.7949467f, 15.6815271f, 15.9613457f, 16.5870266f, 16.7854156f,
    16.6120663f, 16.4891109f, 16.517561f,  16.4843674f, 16.4493847f, 16.4281216f, 16.4624023f, 16.4256973f,
    16.4339256f, 16.4395008f, 16.4934902f, 16.4942169f, 16.506588f,  16.5485992f, 16.69487f,   16.9095287f,
    17.0460835f, 17.0231609f, 16.9940605f, 17.0637665f, 17.1253986f, 17.0905933f, 17.0543785f, 16.8541451f,
    16.5698662f, 16.3842049f, 16.2238331f, 16.068037f,  15.9220724f, 15.6951094f, 15.5849743f, 14.7961273f};

struct row {
  const char* name;
  const float* mfcc;
  bool has_ftbk;
  bool manager_knows;
};

constexpr row k_rows[] = {
    {"initial_cmn_en_exam", k_exam, true, true},
    {"initial_cmn_en_study_rnn", k_exam, true, false},
    {"initial_cmn_cn_study", k_cn_study, false, true},
    {"initial_cmn_en_simu", k_simu, true, true},
};

}  // namespace

bool find_initial_cmn(const char* name, bool with_ftbk, initial_cmn_tables* out) {
  if (!name || !out) return false;
  for (const row& r : k_rows) {
    if (std::strcmp(r.name, name) != 0) continue;
    if (!with_ftbk && !r.manager_knows) return false;
    out->mfcc = r.mfcc;
    out->ftbk = with_ftbk && r.has_ftbk ? k_ftbk : nullptr;
    return true;
  }
  return false;
}

}  // namespace speechproc
