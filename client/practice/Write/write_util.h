#pragma once
// WriteUtil: the read-write helpers the read-write windows stand on.
//
// Answers and local judging (write_judge.cpp, library client_practice_write_judge): the page
// returns an item's answer as the JSON text of an array of objects with a text member "value",
// one per blank or choice; the client judges it against the item's correct answer and keyword
// as 0 wrong, 1 half right, 2 right, before and without the service. Pure text functions in the
// "ANSI" code page (callers convert stored UTF-8 first); the full-width punctuation is matched
// in that code page's encoding, character by character.
//
// Page data (write_page_data.cpp): the navigation entries of the answer sheet and report, the
// count of what is still unanswered, and the JSON the read-write page receives for one
// combination.
//
// Exam loading (write_exam_loader.cpp): a read-write exam's structure, answers, scores and
// composition information loaded behind the loading window, then the exam's windows opened.
#include <functional>
#include <memory>
#include <vector>

#include "client/db/read_write_table.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct cJSON;
struct EssayRow;
struct WriteNaviEntry;

class WriteUtil {
 public:
  // ---- answers and judging ----
  // The "value" texts of the answer array joined by ";" (useSemicolon) or one blank; an element
  // without "value" adds nothing. Input that is not such an array comes back unchanged.
  static CString JoinAnswerValues(const CString& input, bool useSemicolon);
  // An empty answer: one {"value":""} per piece of the text split at single blanks (perWord;
  // empty pieces count, an empty last one does not), else one. Compact JSON text.
  static CString MakeEmptyAnswer(const CString& text, bool perWord);
  // The sixteen punctuation characters (ASCII and full-width) each become one blank.
  static CString NormalisePunctuation(const CString& text);
  // A blank appended and line breaks removed, then the time marks " a.m. ", " A.M. ", " AM "
  // become " am " and " p.m. ", " P.M. ", " PM " become " pm ".
  static CString NormaliseAmPm(const CString& text);
  // The user's text is one of the correct answer's "/"-separated alternatives ("//" in the
  // answer stands for the alternative "/"); trimmed, case-sensitive.
  static bool MatchAnswer(const CString& correct, const CString& user);
  // Some word (or ";"-part when the answer has parts) sits in the same place as in one of the
  // answer's alternatives.
  static bool MatchPartially(const CString& correct, const CString& user);
  // The answer holds one of the keyword's "/"-alternatives as whole words (every ";"-part of it),
  // case and punctuation set aside.
  static bool MatchKeywords(const CString& user, const CString& keyword);
  // Keyword groups ("/"), their ";"-parts with "|"-synonyms, searched in the joined answer
  // (case-sensitive): 2 when every part of a group is found, 1 when some part of a group is, else 0.
  static int MatchKeywordGroups(const CString& keyword, const CString& input, bool useSemicolon);
  // The judgement of an item by its question's and its own type: 0 wrong, 1 half right, 2 right.
  static int JudgeAnswer(int questionType, int itemType, const CString& correct, const CString& input,
                         const CString& keyword);

  // ---- page data ----
  // Appends a composition entry holding a copy of the essay.
  static void AddEssayEntry(const EssayRow& essay, std::vector<WriteNaviEntry>& entries);
  // Appends one entry per combination: its answerable items (HasNext 0) with their points,
  // local scores and answered marks.
  static void BuildNaviEntries(const RwCombList& combinations, std::vector<WriteNaviEntry>& entries);
  // Compositions without a draft (of those with a homework or exam row) and unanswered items.
  static int CountUnanswered(const std::vector<WriteNaviEntry>& entries);
  // The page's JSON of the combination (compact); "{}" for an id not in the tree.
  static CString BuildCombinationJson(const RwCombList& combinations, const CString& combinationId,
                                      bool showUserAnswers);
  // The "info" array of a question's items, sub-questions under their parents; the caller owns it.
  static cJSON* BuildItemJson(const std::vector<std::shared_ptr<HomeworkStruct::Info>>& items, bool showUserAnswers,
                              unsigned char questionType);

  // ---- exam loading ----
  // Runs work on the pool while the modal loading window waits over owner (UI thread); the
  // work's code closes the loading window, and publish (when given) runs first, on the pool,
  // only while the caller still waits: a job that outlasts the loading window publishes nothing
  // (logged with the label). The loading window's code (-1 when it gave up or the pool refused
  // the job), 0 when publish succeeded.
  static int RunBehindLoading(HWND owner, const CString& label, std::function<int()> work,
                              std::function<bool(int code)> publish = {});
  // Loads the exam behind the loading window over the main window (UI thread) and, when every
  // request succeeded, asks the main window to open it: 1252 for the module type "10", else 1227,
  // with the page text. Any failure shows "网络错误，请重试!". secondText is carried, not used.
  static void LoadWriteExam(const CString& moduleType, const CString& examId, const CString& secondText,
                            const CString& pageText);
  // The score refresh of an exam (main-window message 1255), behind the loading window over the
  // active window: the stored answers rewritten from the service's score detail, the exam's
  // RW_Struct scores copied into the shared data, then the selection window asked for (1252).
  // The code; on a failure the shared data is unchanged and nothing is asked for.
  static int ReloadExamScores(const CString& examId);
  // An exam practised on its own loaded again (on the pool): its stored answers cleared, then the
  // service's score details (those of the last complete attempt with viewLast) and the exam's
  // RW_Struct point, average, total, completion and name copied into the shared data. The score
  // request's code.
  static int ReloadOwnPractice(const CString& examId, bool viewLast);
};
