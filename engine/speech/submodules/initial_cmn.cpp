#include "engine/speech/submodules/initial_cmn.h"

#include <cstring>

namespace speechproc {

namespace {

// The English means of this front end ("initial_cmn_en_exam", "initial_cmn_en_study_rnn" and the
// filter-bank mean of every English name): the speech mean of espeak-ng material, fitted by
// tools/initcmn at build time (initcmn_test holds these values to its fit).
constexpr float k_exam[13] = {-8.03861618f, -0.390042961f, 24.6897144f, -12.3616905f, -2.00912595f,
                              -5.7407198f,  -17.7673931f,  -1.38081217f, -8.32296371f, 5.98878574f,
                              -6.76627541f, -1.51103592f,  126.596062f};
// The Chinese and simulated-exam MFCC means, which no shipped unit names, fit another front end.
constexpr float k_cn_study[13] = {-6.87909222f, -4.11645699f, -0.607592106f, -6.27462292f, -1.60464501f,
                                  -2.07138801f, -1.16396499f, -3.1413281f,   0.0555431694f, -3.42110801f,
                                  -0.752023876f, -3.00833607f, 60.5684814f};
constexpr float k_simu[13] = {-3.18873191f, -6.21329021f, 1.74796999f,   -14.7184896f, -0.76931268f,
                              -7.60652685f, -3.64263105f, -1.97207403f,  -0.324788094f, -4.07257795f,
                              -1.56998706f, -3.99132395f, 111.582802f};
constexpr float k_ftbk[40] = {
    15.7791939f, 16.62257f,    16.9278412f, 17.1925125f, 17.6956005f, 17.7678699f, 17.5540714f, 17.0510464f,
    16.4981289f, 16.0605965f,  15.6998882f, 15.4831524f, 15.4595556f, 15.4891815f, 15.6203518f, 15.8963451f,
    16.2314129f, 16.4093914f,  16.6259079f, 16.8194923f, 16.8044643f, 16.78372f,   17.053812f,  17.9820671f,
    18.8405647f, 19.0364323f,  18.6125202f, 18.6658039f, 19.446701f,  19.7905769f, 19.7073269f, 19.3886337f,
    18.3037643f, 17.3214645f,  17.0594616f, 17.0530033f, 16.7189693f, 16.5561905f, 16.8219852f, 17.47085f};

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

std::vector<std::string> initial_cmn_names() {
  std::vector<std::string> names;
  for (const row& r : k_rows) names.emplace_back(r.name);
  return names;
}

}  // namespace speechproc
