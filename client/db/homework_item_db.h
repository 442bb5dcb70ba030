#pragma once
// HomeworkItemDb: the helpers of the item text and the score display that read the local database:
// fill-in answers, whether a homework's paper may be opened, homework read counts and sequence
// ids, the zoom factor of embedded pages (the stored setting and the run's configuration's memo of
// it; homework_item_db.cpp).
#include <string>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class ProgramConfigRecord;
class WindowOpeners;

namespace HomeworkItemDb {

// Rewrites the item configuration's fill-in answer list ("content_fill_answer_enable", a JSON
// array in a string) with each blank's stored answer and sets "show_topic_blank" to "1". A
// configuration that does not parse, lacks the member or whose list does not parse is left
// unchanged. [database]
void ApplyFillAnswers(const CString& paperPubNo, const CString& homeworkId, CString& configJson);
// Whether a homework's paper may be opened here: its module is the mock test, listening mock
// test or unit listening test, or the resource check accepts the module and the homework's
// Type is 1. [database]
bool IsResourceTypeOpenable(const CString& homeworkId);
// The zoom factor of embedded pages: the memo of the configuration handed
// (ProgramConfigRecord::webViewZoom); none handed: 1.0.
double WebViewZoom(const ProgramConfigRecord* config);
// Reads the factor from Config "UIConfig"/"WebViewFontSize" (no value: 1.0) into the memo of the
// configuration handed (none: kept nowhere) and returns it. [database]
double LoadWebViewZoom(const ProgramConfigRecord* config);
// Mode 1: the service's large factor (the client settings of the configuration handed; none: the
// default), any other mode 1.0; stored as "%.2lf" and put into the memo of the configuration
// handed (none: kept nowhere); returns the factor. [database]
double StoreWebViewZoom(const ProgramConfigRecord* config, int mode);
// A new serial for the homework (of the account given, the signed-in one's name), or without
// makeNew the sequence id already stored for the homework's paper (empty when there is none).
// [database]
CString GetHomeworkSeqId(const CString& homeworkId, bool makeNew, const std::string& account);
// True outside a homework and while the homework is not complete or not read often enough;
// otherwise shows the best-score tip through the caller's openers and answers whether the score
// beats the best. [database]
bool CheckHomeworkReadCount(const WindowOpeners& openers, const CString& homeworkId, double score, double bestScore,
                            HWND parent, int tipValue);

}  // namespace HomeworkItemDb
