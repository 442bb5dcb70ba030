#pragma once
// The initial cepstral means that prime the online mean normalisations, chosen by the
// configuration value mfcc\cmn\initial_cmn_name: 13 MFCC means (c1 .. c12, then C0, the order of
// the front end's static values) and, for some names, 40 filter-bank means (lowest channel first).
// The English tables are fitted to this front end (tools/initcmn); offline results never use them.
#include <string>
#include <vector>

namespace speechproc {

struct initial_cmn_tables {
  const float* mfcc = nullptr;  // 13 values
  const float* ftbk = nullptr;  // 40 values, or null
};

// The tables of the MFCC base for that name; false for an unknown name. With_ftbk false gives
// the feature manager's choice: no filter-bank mean, and "initial_cmn_en_study_rnn" unknown.
bool find_initial_cmn(const char* name, bool with_ftbk, initial_cmn_tables* out);
// Every name find_initial_cmn knows (the configuration value's rule).
std::vector<std::string> initial_cmn_names();

}  // namespace speechproc
