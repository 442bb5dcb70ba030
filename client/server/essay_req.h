#pragma once
// The essay requests: the details of a composition ("m/composition/info"), a marking sequence id
// ("m/composition/recognize"), the submission for marking ("m/composition/mark"), the history of
// marked submissions ("m/composition/history"), and the poll of the scoring endpoint
// ("score?seq_id=") until the mark is ready. Results are written to the essay tables.
//
// Types: 0 homework (Essay_HW), 1 read-write exam (Essay_Write), 2 a mistake redone (the
// Essay_Write row of the mistake id with the essay id "Mistake_<id>").
//
// Every function blocks its thread for its requests (CheckMark and SubmitAndMark up to about a
// minute plus one transfer) and is called from background jobs. Mark and SubmitAndMark let the
// service code 91007 through as a thrown int, which the caller catches. The signed requests go
// through the request services a caller hands (their session's token, their study context's
// resource for a homework-less type, their configuration's test switch for the scoring host).
#include <cstdint>
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "platform/mfc/cstring.h"

// What "m/composition/info" answers.
struct EssayInfoReply {
  bool complete = false;  // "name", "description", "total_point" and "instruction" all present
  CString name, description, instruction;
  float totalPoint = 0;
  std::vector<std::pair<CString, CString>> children;  // id, description
};

// One marked submission; a score the reply lacks stays -1.
struct EssayHistoryItem {
  CString SeqID;
  float Point = -1.0f;
  float TotalPoint = -1.0f;
  float AvgPoint = -1.0f;
  CString Create;
};

// One reply of the score poll; each has-flag tells whether the key came.
struct EssayPollReply {
  bool hasCode = false;
  int code = 0;
  bool hasData = false;
  CString data;
  bool hasMsg = false;
  CString msg;
  bool hasScore = false;
  double score = 0;
};

class EssayReq {
 public:
  // Fetches the composition and stores its sub-topics and details (the name only with
  // takeName). The reply's code (0 success), the request layer's value when no reply came.
  static int GetEssayInfo(const JobServices::Requests& requests, const CString& essayId, bool takeName);
  // A new marking sequence id; empty on any failure.
  static CString Recognize(const JobServices::Requests& requests, int type, const CString& id);
  // Submits the text for marking (the chosen sub-topic of an essay with sub-topics, the essay
  // as its parent). 0 accepted; -2 for the service code 91009; -1 otherwise.
  static int Mark(const JobServices::Requests& requests, int type, const CString& id, CString compositionId,
                  const CString& mistakeId, const CString& text, const CString& seqId, int needMark);
  // The marked submissions; with a sequence id filter at most the first one of that id.
  static std::vector<EssayHistoryItem> GetHistory(const JobServices::Requests& requests, int type, const CString& id,
                                                  const CString& compositionId, const CString& seqIdFilter);
  // The poll address of the test (the run's configuration's switch) or the production scoring
  // host (the configuration's hosts), the sequence id percent-encoded; a deployment with its own
  // service (the configuration's service address) polls there in place of the built-in host.
  static CString GetScoreUrl(const CString& seqId, const ProgramConfig& config);
  // Polls until the mark is ready, one second between rounds, at most until 60 s after start
  // (seconds since the epoch). 0 marked (score set); -1 failed, timed out or marked without a
  // score; -3 text mismatch (msg set); the transfer error code when a GET failed.
  static int CheckMark(const CString& seqId, std::int64_t start, CString& data, CString& msg, double& score,
                       const ProgramConfig& config);
  // Recognize, Mark and, for a non-empty text, CheckMark; writes the row of the type: Point,
  // SeqID and an empty Draft after a mark, or the new SeqID and an empty Draft for an empty text.
  // 0 done; -1 without a sequence id; else the failing step's result (nothing written).
  static int SubmitAndMark(const JobServices::Requests& requests, int type, const CString& id,
                           const CString& compositionId, const CString& mistakeId, const CString& text);

  // Reply readers; a body that is not a JSON object reads as empty.
  static EssayInfoReply ReadEssayInfo(const CString& body);
  static std::vector<EssayHistoryItem> ReadHistory(const CString& body, const CString& seqIdFilter);
  static EssayPollReply ReadPoll(const CString& body);
};
