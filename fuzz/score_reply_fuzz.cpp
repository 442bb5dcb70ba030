// The score road's service replies: the pre-upload id, the score-sync numbers, a set's score
// records, the entity and material resource lists, a dub's stored result and a word homework's
// stored attempts. None of them touches the tables.
#include "client/server/ali_oss.h"
#include "client/score_sync/score_utils.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 7;
  const std::string rest = in.rest();
  const CString body(rest.c_str());
  switch (choice) {
    case 0: {
      CString id;
      CAliOSS::ReadPreUploadId(body, id);
      break;
    }
    case 1: {
      CompleteRateInfo info;
      CAliOSS::ReadSyncReply(body, info);
      break;
    }
    case 2: {
      std::vector<ScoreDetailEntry> entries;
      CScoreUtils::ReadScoreDetail(body, entries);
      break;
    }
    case 3:
    case 4: {
      std::vector<SixFieldRow> rows;
      CScoreUtils::ReadResourceRows(body, "set", choice == 4, rows);
      break;
    }
    case 5: {
      DubScoreRecord score;
      DubVideoRecord video;
      CScoreUtils::ReadDubDetail(body, &score, &video);
      break;
    }
    default: {
      std::vector<std::shared_ptr<HomeworkDetailRecord>> attempts;
      CScoreUtils::ReadHomeworkAttempts(body, attempts);
      for (const auto& attempt : attempts) {
        for (const auto& [question, answer] : attempt->answers) {
          if (!answer || answer->question_id != question) __builtin_trap();
        }
      }
      break;
    }
  }
  return 0;
}
