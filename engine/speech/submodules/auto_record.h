#pragma once
// The recording-end watcher ("auto_record"): during online scoring it tells the host, through the
// module's procedure callback (6, 2, reason, context), that the recording may end:
//   1  the aligner marked the last phone (ATTR_PHONE_END 1) and some silence followed;
//   4  the phones began (ATTR_PHONE_BEGIN 1) but the silence is longer than silence_time seconds;
//   3  no phone began and the silence is longer than silence_time seconds.
// The silence is the item's ATTR_CUR_SIL_LEN (10 ms frames), an int the online MFCC sub-module
// with energy VAD updates in place; that sub-module must come before this one in the list. The
// notice goes out at every run while its condition holds. One evaluation thread at a time.
#include <cstdint>

#include "engine/speech/submodules/sub_module_base.h"

namespace speechproc {

class auto_record : public sub_module_base {
 public:
  auto_record() = default;
  ~auto_record() override = default;

  // silence_time from the configuration: 0 (517 without a configuration).
  int init() override;
  // update_worked_data: 0, or its code (logged).
  int first_run(int) override;
  // The check and at most one notice; always 0 (nothing without a bound silence counter).
  int run(int) override;
  // Binds the integer of the current item's ATTR_CUR_SIL_LEN: 0; 2055 "找不到数据" when absent;
  // 6 "无效参数" without a current item.
  int update_worked_data() override;

  std::int32_t silence_threshold() const { return sil_threshold_; }
  const std::int32_t* silence() const { return cur_sil_len_; }

 private:
  std::int32_t sil_threshold_ = 0;
  std::int32_t* cur_sil_len_ = nullptr;
};

}  // namespace speechproc
