#pragma once
// The HMM dictionary ("hmm_dict_res", type 15): model names made of phone names (a triphone
// l-c+r or a single phone) mapped to the names of the HMMs that model them. Both names of an entry
// are stored as phone-code strings (one byte a phone) and handed out as names again; a look-up
// codes its key the same way. Lines whose phones are not in the code table are skipped.
#include <string>

#include "engine/res/lexical/dict_res.h"

namespace sres {

class hmm_dict_res : public dict_res {
 public:
  hmm_dict_res() { set_type(15); }

  int load(sr_res_cfg* cfg) override;
  int ParseOneLine(const std::string& line, std::string* word, std::string* pron) override;
  // The entry hook runs in ParseOneLine, where both names can change.
  int encode_pron(const std::string&, std::string*) override { return 0; }
  bool GetEntry(int index, std::string* word, std::string* pron) override;
  bool Lookup(const char* word, std::string* pron) override;
};

}  // namespace sres
