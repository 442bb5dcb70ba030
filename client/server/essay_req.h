#pragma once
// The essay requests of the homework pages: the details of a composition ("m/composition/info")
// stored in the essay tables.
#include <vector>

#include "platform/mfc/cstring.h"

// What "m/composition/info" answers.
struct EssayInfoReply {
  bool complete = false;  // "name", "description", "total_point" and "instruction" all present
  CString name, description, instruction;
  float totalPoint = 0;
  std::vector<std::pair<CString, CString>> children;  // id, description
};

class EssayReq {
 public:
  // Fetches the composition and stores its sub-topics and details (the name only with
  // takeName). The reply's code (0 success), the request layer's value when no reply came.
  static int GetEssayInfo(const CString& essayId, bool takeName);
  // Reads a reply body; a body that is not a JSON object reads as empty.
  static EssayInfoReply ReadEssayInfo(const CString& body);
};
