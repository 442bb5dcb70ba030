#pragma once
// The read-write exam requests: the exam's structure ("m/exam/struct"), which rebuilds the
// read-write tables (RW_Comb, RW_Ques, RW_Info, RW_Result, RW_Result_Sub: one exam at a time)
// and the exam's compositions (essay, Essay_Write); the student's stored answers and scores
// ("m/exam/get-score-detail") into RW_Struct, RW_Result, RW_Result_Sub and Essay_Write; and the
// hand-in of an exam or a mistake ("m/exam/submit"), whose reply updates RW_Struct.
//
// A paper of the read-write windows is one of three types: 0 a homework (id = homework id, its
// compositions in Essay_HW), 1 an exam (id = exam id, Essay_Write), 2 a mistake being redone
// (id = mistake id, Essay_Write under "Mistake_" + the composition id). The whole paper is handed
// in with SubmitPaper; a composition's draft goes to the service with SaveCompositionDraft; a
// mistake to redo is loaded into the exam tables with LoadMistakeDetail ("m/mistake/detail").
//
// The functions return the service code (0 success) or the request layer's failure code
// (-9999) and show no message; they block their thread and run on pool workers. Each request goes
// through the request services handed first (their session's token; an empty resource id takes
// their study context's current resource, else the active item's).
#include <map>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "platform/mfc/cstring.h"

// What "m/exam/struct" answers, as rows of the exam (the first exam id of the request).
struct ExamStructReply {
  struct Item {
    RwInfoRow info;
    std::vector<RwInfoRow> subQuestions;  // answered in place of the item when present
  };
  struct Question {
    RwQuesRow row;
    std::vector<Item> items;
  };
  struct Combination {
    RwCombRow row;
    std::vector<Question> questions;
  };
  std::vector<Combination> combinations;
  bool hasCompositions = false;  // "composition" came (possibly empty)
  std::vector<EssayRow> essays;
  std::vector<EssayWriteRow> essayRows;
};

// One answer record of a score detail ("score" arrays).
struct RwScoreAnswer {
  CString CombID;
  CString QuesID;
  CString Input;
  double Point = 0;
  int Order = 0;
};

// One composition score ("composition_score" and "composition" arrays).
struct RwCompositionScore {
  CString EssayID;
  CString SeqID;
  double Point = 0;
  double AvgPoint = 0;
};

// What "m/exam/get-score-detail" answers.
struct RwScoreDetail {
  RWStructRow summary;  // ExamID, Point, AvgPoint, TotalPoint, Complete; the last attempt's when complete
  bool hasLast = false;
  std::vector<RwScoreAnswer> score, lastScore;
  std::vector<RwCompositionScore> compositionScore, lastCompositionScore, composition;
};

// What "m/mistake/detail" answers, read strictly: texts only from JSON texts, numbers only from
// JSON numbers.
struct MistakeDetailReply {
  bool hasQuestion = false;  // "question_struct" came (an object)
  RwCombRow combination;     // the mistake as a one-combination exam keyed by its id
  ExamStructReply::Question question;
  bool hasComposition = false;  // "composition_struct" came (an object)
  EssayRow essay;               // EssayID "Mistake_" + the composition id
  EssayWriteRow essayRow;
  struct Score {
    CString entityId;
    CString detail;      // a question's answer as the page stores it
    double score = 0;    // standard_score
    int order = 0;
    CString sequenceId;  // a composition's
    double rate = 0;     // score_rate
  };
  std::vector<Score> scores;
};

// What "m/exam/submit" answers (missing numbers 0).
struct RwSubmitReply {
  double point = 0;
  double avgPoint = 0;
  double totalPoint = 0;
  int complete = 0;
  CString submitTime;
};

class ReadWriteReq {
 public:
  // Fetches the structure of the exams (the first id owns the rows) and rebuilds the read-write
  // tables from it in one transaction; every reply that arrives empties them first, whatever its
  // code. An empty resource id takes the active user's.
  static int LoadExamStruct(const JobServices::Requests& requests, const std::vector<CString>& examIds,
                            CString resourceId);

  // The stored answers and scores of the exam: RW_Struct, then the answers (RW_Result) and
  // composition scores (Essay_Write rows that exist) of the current attempt, or of the last
  // complete attempt with useLast. An empty resource id takes the active user's.
  static int GetScoreDetail(const JobServices::Requests& requests, const CString& examId, CString resourceId,
                            bool useLast);
  // The same for exams of type "10": the current attempt's answers into RW_Result, the last
  // complete attempt's into RW_Result_Sub, composition scores from "composition".
  static int GetScoreDetailWithLast(const JobServices::Requests& requests, const CString& examId, CString resourceId);
  // Hands in an exam (any mode but 2; only one combination when combinationId is given) or a
  // mistake (mode 2: "mistake_id" only) and updates the RW_Struct row of id: an exam of type
  // "10" keeps the attempt, any other starts over (points and completion 0, the reply's points
  // as the last attempt's).
  static int SubmitExam(const JobServices::Requests& requests, int mode, const CString& id,
                        const CString& combinationId);

  // ---- compositions, paper submission and mistakes ----
  // Saves a composition's draft to the service ("m/composition/save-draft") for a homework
  // (type 0) or an exam (type 1); the composition is the chosen topic of an essay with topics.
  // The service code, -9999 without a reply; other types send nothing and answer 0.
  static int SaveCompositionDraft(const JobServices::Requests& requests, int type, const CString& id,
                                  const CString& compositionId, const CString& text, int useTime);
  // Hands the paper in, in this order: its compositions (not when a single combination of an exam
  // is handed in), its answers, the homework's composition scores, then the mistake book. 0 when
  // everything went through; -2 a composition failed, -1 the answers, -3 the homework's essay
  // refresh; 91007 the answers' sync or submit answered that the homework expired; else the
  // mistake book's result (for a mistake, when that is 0, its corrected count).
  // combinationId counts for an exam, useTime for a homework.
  static int SubmitPaper(const JobServices::Requests& requests, int type, const CString& id,
                         const CString& combinationId, int useTime);
  // Marks every composition of the paper that has its homework or exam row with its stored draft.
  static bool SubmitCompositions(const JobServices::Requests& requests, int type, const CString& id);
  // The answers not yet accepted (of one combination when given; unanswered items as empty
  // answers), synchronised ("m/exam/sync") and then submitted ("m/homework/submit" for a homework,
  // "m/exam/submit" for an exam); the rows are marked handled only after both succeeded. 0, 91007
  // when either request answered that the homework expired, else -1.
  static int SubmitAnswers(const JobServices::Requests& requests, int type, const CString& id,
                           const CString& combinationId, int useTime);
  // A homework's compositions take their latest marks from the history (draft emptied); false
  // when one has no history. Other types: true.
  static bool RefreshHomeworkCompositions(const JobServices::Requests& requests, int type, const CString& id);

  // Loads a mistake to redo (question or composition) into the read-write tables under the
  // mistake id, with the student's earlier answers or scores. The service code, -9999 without a
  // reply; nothing is cleared or written unless the code is 0.
  static int LoadMistakeDetail(const JobServices::Requests& requests, const CString& mistakeId, bool isQuestion);
  static void SaveMistakeQuestion(const MistakeDetailReply& reply, const CString& mistakeId);
  static void SaveMistakeComposition(const MistakeDetailReply& reply, const CString& mistakeId);
  static void SaveMistakeScores(const MistakeDetailReply& reply, const CString& mistakeId, bool isQuestion);
  // The reply reader; false when the body is not JSON (nothing read).
  static bool ReadMistakeDetail(const CString& body, const CString& mistakeId, MistakeDetailReply& out);

  // Answer rows of the records, each keyed by the item's order key in RW_Info.
  static int SaveScoreAnswers(const std::vector<RwScoreAnswer>& answers, const CString& examId);
  // Scores onto the exam's stored Essay_Write rows (draft, time, maximum and name kept); others skipped.
  static int SaveCompositionScores(const std::vector<RwCompositionScore>& scores, const CString& examId);
  static void CollectScoreAnswers(const std::vector<RwScoreAnswer>& answers, const CString& examId,
                                  std::map<CString, std::vector<RwResultRow>>& out);
  static int SaveCollectedAnswers(const std::map<CString, std::vector<RwResultRow>>& answers, bool toSubTable);
  static void ClearCollectedAnswers(std::map<CString, std::vector<RwResultRow>>& answers);

  // Reply readers; false when the body is not JSON (nothing read).
  static bool ReadExamStruct(const CString& body, const CString& examId, ExamStructReply& out);
  static bool ReadScoreDetail(const CString& body, const CString& examId, RwScoreDetail& out);
  static bool ReadSubmitReply(const CString& body, RwSubmitReply& out);
};
