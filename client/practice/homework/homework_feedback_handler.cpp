/*
 * Answers a feedback request on a worker thread: the stored homework row decides whether the
 * homework counts as complete, the client settings decide whether a rank is fetched over HTTP, and
 * the callback gets the outcome, even for an empty id. The launched flag in FrameState is shared
 * with other code; a complete result reads it for the callback and clears it afterwards.
 */
#include "client/practice/homework/homework_feedback_handler.h"

#include "client/core/program_config.h"
#include "client/core/frame_state.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/homework_list.h"
#include "client/practice/homework/homework_replies.h"
#include "client/server/curl_ex.h"
#include "client/server/srv_interface.h"

HomeworkFeedbackHandler::HomeworkFeedbackHandler(const JobServices::Requests& requests) : m_requests(requests) {
  m_worker.Start();
}

HomeworkFeedbackHandler::~HomeworkFeedbackHandler() { m_worker.Stop(); }

bool HomeworkFeedbackHandler::RequestFeedback(const CString& homeworkId, Callback callback) {
  // The id, the callback and the services are captured by value, so the task uses nothing of this
  // object.
  m_worker.PostTask([homeworkId, callback = std::move(callback), requests = m_requests] {
    Run(homeworkId, callback, requests.Token(), requests.config);
  });
  return true;
}

CString HomeworkFeedbackHandler::RankAddress(const CString& base, const CString& homeworkId, double point,
                                             bool withToken, const std::string& token) {
  // The id is outside text: it goes into the query percent-encoded.
  CString address;
  address.Format("%s/point-service/homework/rank?homework_id=%s&point=%.4f", base.GetString(),
                 CStringUtil::UrlEncode(homeworkId, false).GetString(), point);
  if (withToken) address += "&token=" + CStringUtil::UrlEncode(CString(token.c_str()), false);
  return address;
}

void HomeworkFeedbackHandler::Run(const CString& homeworkId, const Callback& callback, const std::string& token,
                                  const ProgramConfigRecord* config) {
  const bool valid = !homeworkId.IsEmpty();
  bool complete = false;
  bool notCompetition = false;
  int rank = 0;
  if (valid) {
    tag_HomeworkItem homework;
    HomeworkList::LoadHomework(homeworkId, homework);
    // Types 2 and 3 count as complete whatever their percentage; others need 99.9999, which
    // absorbs rounding in a stored 100.
    complete = homework.Complete >= 99.9999 || homework.Type == 2 || homework.Type == 3;
    notCompetition = homework.Competition != 1;
    if (complete && ProgramConfigRecord::ClientSettings(config).homework_show_rank == 1) {
      // The logged address carries no token.
      const CString base = CSrvInterface::RequestBase(config);
      VEK_LOG(LOG_INFO, "rank info request -> %s", RankAddress(base, homeworkId, homework.Point, false, token).GetString());
      CString body;
      int code = 0;
      CCurlEx curl;
      // A failed request or an empty body leaves the rank at 0.
      if (curl.Get_curl(RankAddress(base, homeworkId, homework.Point, true, token), body, code) && !body.IsEmpty()) {
        rank = HomeworkReplies::ReadFeedbackRank(body);
      }
    }
  }
  // The flag is read before it is cleared, so a second complete result after the same launch does
  // not celebrate again.
  if (callback) callback(valid && complete && FrameState::homeworkLaunched.load(), notCompetition, rank);
  if (valid && complete) FrameState::homeworkLaunched.store(false);
}
