#pragma once
// The service's record of one scored entity, as the score detail and homework information
// requests hand it back.
#include <cstdint>

#include "platform/mfc/cstring.h"

struct ScoreDetailEntry {
  CString entity_id;  // the entity's publish number
  int order = 0;      // the entity's order within its item
  double real_score = 0;
  double standard_score = 0;
  CString detail;       // the score detail JSON the client sent with the score
  CString audio;        // URL of the stored recording
  CString detail_file;  // URL of the stored result XML
  std::int64_t client_time = 0;  // seconds since 1970
  double rate = 0;      // percent of the item's maximum score
  int rate_flag = 0;    // 1: the score is taken from rate
  CString seq_id;
};
