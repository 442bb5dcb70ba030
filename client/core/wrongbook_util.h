#pragma once
// The wrong-answer notebook as the core jobs need it.
class CWrongbookUtil {
 public:
  // "m/mistake/summary": the to-correct counts plus the corrected counts; 0 when the request
  // fails or its code is not 0.
  static int GetMistakeTotal();
};
