#pragma once
// The whole-item recogniser ("off_1strec_before_adp", "off_1strec_after_adp",
// "off_2ndrec_after_adp"): nothing while audio arrives; at the end of the item, and only while the
// shared beam flag asks for a further pass (and, with needed_result_of_beam, the watched
// sub-module's flag is set), it recognises every phone of the alignment published under
// using_fa_module (with the user's adapted set when there is one), builds the recognition paper
// and records whether yet another pass is wanted.
#include <string>

#include "engine/decode/submods/rec_decoder_base.h"

namespace decinvoke {

class offline_rec : public rec_decoder_base {
 public:
  explicit offline_rec(const char* name);
  ~offline_rec() override;

  // The settings record of this name (52 with a log line when there is none), then the base's.
  int init() override;
  int reset() override;
  int run(int) override { return 0; }
  int first_run(int pass) override;
  int final_run(int pass) override;
  bool post_decode() override;

  virtual int fetch_alignment();    // 21
  virtual int apply_user_model();   // 22
  virtual int check_beam_result();  // 23

 private:
  offline_rec_param settings_;
};

}  // namespace decinvoke
