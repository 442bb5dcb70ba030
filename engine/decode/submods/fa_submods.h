#pragma once
// The two forced-alignment sub-modules. `online_fa` ("on_1st_fa", "on_2nd_fa") aligns while the
// recording streams in: its first call builds the network and starts the search, every call
// feeds the frames that have arrived, phone events mark the item, and its last call ends the
// search. `offline_fa` ("off_1stfa_before_adp", "off_1stfa_after_adp", "off_2ndfa_after_adp")
// aligns all frames again in its last call, with the user's adapted HMM set and a beam at least
// as large as any used before, only once the adaptation has run and when its condition asks.
#include <vector>

#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/decode/submods/fa_install.h"

namespace decinvoke {

class online_fa : public fa_decoder_base {
 public:
  explicit online_fa(const char* name);
  ~online_fa() override;

  int init() override;
  int fini() override;
  int clear() override { return fa_decoder_base::clear(); }
  int reset() override { return 0; }
  int first_run(int pass) override;
  int run(int pass) override;
  int final_run(int pass) override;

  // The path callback (type 0): copies of the records appended to the results.
  static void on_path(int event, std::vector<TPathLabel>* list, void* self, int flag);
  // The phone-event callback (type 5): 3 or 4 mark ATTR_PHONE_BEGIN, 5 ATTR_PHONE_END.
  static void on_phone_event(int event, std::vector<TPathLabel>* list, void* self, int flag);
  // The attribute write of one event (0 for an event that writes nothing).
  int mark_phone_event(int event);

  bool realtime_decision() const { return realtime_decision_; }
  bool give_path() const { return give_path_; }
  bool realtime_check() const { return realtime_check_; }
  bool path_by_sentence() const { return path_by_sent_; }

 private:
  int feed();
};

class offline_fa : public fa_decoder_base {
 public:
  explicit offline_fa(const char* name);
  ~offline_fa() override;

  int init() override;
  int fini() override;
  int clear() override { return fa_decoder_base::clear(); }
  int reset() override { return 0; }
  int run(int) override { return 0; }
  int first_run(int pass) override;
  int final_run(int pass) override;
  // The second-pass flag from check_beam; the user model applied when it is set.
  bool is_ready() override;
  virtual bool check_beam();        // 22
  virtual int apply_user_model();   // 23

 private:
  bool needed_result_of_beam_ = false;
  std::string using_beam_module_;
};

}  // namespace decinvoke
