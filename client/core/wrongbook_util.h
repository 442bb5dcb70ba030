#pragma once
// The wrong-answer notebook as the core jobs need it.
#include "platform/mfc/cstring.h"

class CWrongbookUtil {
 public:
  // "m/mistake/summary": the to-correct counts plus the corrected counts; 0 when the request
  // fails or its code is not 0.
  static int GetMistakeTotal();
  // "m/mistake/update": tells the notebook that an entity (the whole set when entityId is
  // empty) was answered again. The service code (-8888 without a reply); correct_count of the
  // reply into correctCount, the message into message.
  static int UpdateMistake(CString& message, int& correctCount, const CString& setId, const CString& entityId,
                           const CString& homeworkId, int type, const CString& mistakeId, const CString& resourceId,
                           const CString& examId, const CString& compositionId, const CString& combinationId);
};
