#pragma once
// The records the dubbing and word-homework score requests fill for their callers.
#include <map>
#include <memory>

#include "client/db/score_detail.h"
#include "platform/mfc/cstring.h"

// One answered question of a word homework.
struct WordAnswerRecord {
  double score_rate = 0;  // the answer's score as a fraction
  double score = 0;
  int question_id = 0;
  int word_id = 0;
  bool send = false;  // only flagged answers are reported
  CString choose;
  CString text;  // not used by the score requests
  bool restored = false;  // read back from the service
  CString audio_url;
  CString audio_file_id_str;
  CString xml_url;
  CString xml_file_id_str;
  bool answered = false;  // the score detail holds an answer (0 = still to be answered)
  bool finished = false;
};

using WordAnswerMap = std::map<int, std::shared_ptr<WordAnswerRecord>>;

// One stored attempt of a word homework.
struct HomeworkDetailRecord {
  CString seq_id;
  int use_time = 0;
  double complete_rate = 0;
  double score_rate = 0;
  CString update_time;
  WordAnswerMap answers;  // by question id
};

struct DubScoreRecord {
  int score = 0;
  double real_score = 0;
  CString score_id;
  CString dub_id;
  bool loaded = false;
};

struct DubVideoRecord {
  CString dub_id;
  int video_size = 0;
  CString video_url;
  CString video_file_id;
  CString update_time;
  CString file_title;  // the name part of video_url
};

// One sentence of a dub: its material and its score entry.
struct DubSentenceRecord {
  CString material_id;
  std::shared_ptr<ScoreDetailEntry> score;
};
