#pragma once
// The study information articles of the active resource ("m/info/list"): one page of them as a
// group of rows. The home page lists the first ten.
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

struct StudyInfoRow {
  CString ID;
  CString Cover;
  CString Create;
  CString Description;  // in the client's code page
  CString Title;        // in the client's code page
  CString WechatUrl;
};

struct StudyInfoGroup {
  int Offset = 0;
  int TotalCount = 0;
  std::vector<std::shared_ptr<StudyInfoRow>> Rows;
};

// "m/info/list" through the run's request services with their session's token: the service code
// (0 success), or -1 when the request failed; the group is filled only on success.
int RequestStudyInfoList(const JobServices::Requests& requests, const std::shared_ptr<StudyInfoGroup>& group,
                         int limit, int offset);
// Reads a reply body into the group (nothing when the body is not a JSON object).
void ReadStudyInfoList(const CString& body, int offset, StudyInfoGroup& group);
