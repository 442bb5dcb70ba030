#include "engine/data/exception.h"

#include "engine/framework/ret_code.h"

namespace {

struct ranked {
  int rank;
  scom::result code;
};

// Rank 1 wins over all others; codes of one rank replace each other.
constexpr ranked k_ranks[] = {
    {1, scom::ec::ex_no_input},        {2, scom::ec::ex_abnormal_speech},
    {3, scom::ec::ex_no_speech},       {4, scom::ec::ex_unrelated_speech},
    {5, scom::ec::ex_read_question},   {5, scom::ec::ex_keyword_nonsense},
    {6, scom::ec::ex_low_snr},         {7, scom::ec::ex_clipping},
    {8, scom::ec::ex_random_reading},  {9, scom::ec::ex_untrusted_score},
};
constexpr int k_last_rank = 10;

}  // namespace

TException::TException() { scom::ret_code(scom::ec::ok); }

int TException::set_code(int code, bool force) {
  if (force) {
    code_ = code;
    return code;
  }
  if (code == 0) return code_;
  // The rank of the new code; every row looked at registers its text.
  int rank = k_last_rank;
  for (const ranked& r : k_ranks) {
    scom::ret_code(r.code);
    if (r.code.code == code) {
      rank = r.rank;
      break;
    }
  }
  // A held code of a better rank stays.
  for (const ranked& r : k_ranks) {
    if (r.rank >= rank) break;
    scom::ret_code(r.code);
    if (r.code.code == code_) return code_;
  }
  code_ = code;
  if (rank <= 3) {
    level_ = 100;
    detail_ = 3;
  } else if (rank < k_last_rank) {
    level_ = 0;
    detail_ = 5;
  } else {
    level_ = 50;
    detail_ = 12;
  }
  return code_;
}
