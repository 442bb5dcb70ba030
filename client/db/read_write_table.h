#pragma once
// The read-write practice tables: combinations, questions and infos of one homework or writing
// exam (RW_Comb, RW_Ques, RW_Info), the student's answers (RW_Result, RW_Result_Sub, and
// RW_Result_Ex whose rows take precedence when the tree is loaded), and RW_Struct, the writing
// exams of a resource. Rows are selected by HomeworkID, or by ExamID when byExam is set.
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"

struct RwCombRow {
  CString ExamID;
  CString ID;
  CString HomeworkID;
  CString Name;
  CString Content;
  CString ModuleName;
  double Point = 0;
  double TotalPoint = 0;
};

struct RwQuesRow {
  CString ID;
  CString CombID;
  CString Name;
  CString Content;
  int Type = 0;
  CString ModuleName;
};

struct RwInfoRow {
  CString HomeworkID;
  CString ExamID;
  CString CombID;
  CString QuesID;
  CString Analysis;
  CString Choose;
  CString Content;
  CString Translate;
  CString Tag;
  CString Answer;
  CString keyword;
  int Type = 0;
  int Order = 0;
  int PreOrder = -1;
  int HasNext = 0;
  float Point = 0;
  float MaxPoint = 0;
};

struct RwResultRow {
  CString HomeworkID;
  CString ExamID;
  CString CombID;
  CString QuesID;
  CString Answer;
  CString Input;
  CString CTime;
  CString Order;
  int Extra = 0;  // kept by the practice windows
  int IsHandled = 0;
  int IsMissed = 0;
  double Point = 0;
  double MaxPoint = 0;
};

struct RWStructRow {
  CString ExamID;
  CString Type;
  CString column;
  int Lock = 0;
  CString Name;
  double Point = -1.0;
  double TotalPoint = 0;
  double AvgPoint = -1.0;
  double Complete = 0;
  CString Update;
  int Order = 0;
  double AvgPointLast = -1.0;
  double PointLast = -1.0;
  int Hide = 0;
  CString SubmitTime;
  CString CreateTime;
  int IsNew = 0;
  double DifficultyRate = -1.0;
};

struct RwAnswerRow {
  CString CombID;
  CString QuesID;
  int PreOrder = -1;
  int Order = 0;
  CString Answer;
  CString Input;
  double Point = 0;
};

namespace HomeworkStruct {

struct Info {
  CString CombID;
  CString QuesID;
  CString WindowText;  // kept by the practice windows
  CString Analysis;
  CString Choose;
  CString Content;
  CString Translate;
  CString Tag;
  CString Answer;
  CString Input;
  CString CTime;
  CString keyword;
  int Order = 0;
  int PreOrder = -1;
  int WindowInt1 = 0;  // kept by the practice windows
  int WindowInt2 = 0;
  double Point = 0;
  bool Answered = false;  // clear when loaded; the practice window sets it when it collects an answer
  bool IsHandled = false;  // the stored answer is synchronised
  int Type = 0;
  int HasNext = 0;
};

struct Question {
  int Type = 0;
  CString ID;
  CString Name;
  CString Content;
  CString ModuleName;
  std::vector<std::shared_ptr<Info>> Infos;
};

struct Combination {
  CString ModuleName;
  CString ID;
  CString Name;
  CString Content;
  float Point = 0;
  float TotalPoint = 0;
  int WindowInt = 0;  // set to 0 on load, kept by the practice windows
  std::vector<std::shared_ptr<Question>> Questions;
};

}  // namespace HomeworkStruct

using RwCombList = std::vector<std::shared_ptr<HomeworkStruct::Combination>>;

class CReadWriteTable {
 public:
  // Order keys: "%d" of order for a top-level info (pre-order -1), else "%d_%d".
  static CString makeOrderKey(int preOrder, int order);
  static int parseOrderKey(const CString& key, int& preOrder, int& order);

  // Writing the structure.
  static int insertComb(RwCombRow row);
  static int insertQues(RwQuesRow row);
  static int insertInfo(RwInfoRow row);
  static RwResultRow makeResultRow(const RwInfoRow& info);
  static int insertResult(RwResultRow row, bool sub);

  // Loading the tree.
  static int getCombs(bool byExam, const CString& id, const CString& combId, RwCombList& out);
  static int loadQuestions(bool byExam, const CString& id, const CString& combId,
                           std::vector<std::shared_ptr<HomeworkStruct::Question>>& out);
  static int loadInfos(bool byExam, const CString& id, const CString& quesId, const CString& combId,
                       std::vector<std::shared_ptr<HomeworkStruct::Info>>& out);
  static int loadResult(bool byExam, const CString& id, const CString& combId, const CString& quesId, int preOrder,
                        int order, HomeworkStruct::Info& info);
  static void clearTree(RwCombList& list);
  static std::shared_ptr<HomeworkStruct::Question> findQuestion(const RwCombList& list, const CString& combId,
                                                                const CString& quesId);
  static std::shared_ptr<HomeworkStruct::Info> findInfo(const RwCombList& list, const CString& combId,
                                                        const CString& quesId, int preOrder, int order);

  // Answers.
  static int saveInput(bool byExam, const CString& id, const CString& combId, const CString& quesId, int preOrder,
                       int order, const CString& input, double point);
  static int setHandled(bool byExam, const CString& id, const CString& combId, const CString& quesId, int preOrder,
                        int order, bool handled);
  static bool isHandled(bool byExam, const CString& id, const CString& combId, const CString& quesId, int preOrder,
                        int order);
  static int getLastTime(bool byExam, const CString& id, CString& time);
  static int getUnhandled(bool byExam, const CString& id, const CString& combId, std::vector<RwAnswerRow>& out);
  static bool hasUnhandledAnswers(bool byExam, const CString& id, const CString& combId);
  static bool hasUnhandledEmpty(bool byExam, const CString& id, const CString& combId);
  static int updateScore(RwResultRow row, bool sub);
  static int saveResults(const std::vector<RwResultRow>& rows, bool sub);
  static int resetResults(bool byExam, const CString& id);
  static int clearInputs();
  static float sumPoints(const CString& combId, bool sub);
  static int countAnswered(const CString& combId, bool sub);
  // Answered rows as a percentage of the combination's rows; 0 without rows.
  static float getCompletionPercent(const CString& combId, bool sub);
  static int countNotFull(const CString& combId);
  static int getResultEx(bool byExam, const CString& id, std::vector<RwResultRow>& out);
  static int markExHandled(bool byExam, const CString& id);
  static int deleteHandledEx(bool byExam, const CString& id);

  // Lookups.
  static int getQuestionType(const CString& quesId);
  static int getInfoType(const CString& combId, const CString& quesId, int preOrder, int order);
  static int getPreOrder(const CString& combId, const CString& quesId, int order);
  static int getAllQuestionIds(std::vector<CString>& out);
  // The essays of a homework ("Essay_HW") or exam ("Essay_Write"); -1 for any other table.
  static int getEssayIds(const CString& table, const CString& id, std::vector<CString>& out);

  // Writing exams.
  static int saveStructRow(RWStructRow row);
  // The row as the only RW_Struct row of its ExamID (the table has no key of its own): the
  // exam's earlier rows are deleted first. The rows inserted.
  static int replaceStructRow(const RWStructRow& row);
  static int clearStruct();
  // Complete, TotalPoint and Update always; each point only when above -1; SubmitTime when given.
  static int updateStruct(const RWStructRow& row);
  static int getStruct(const CString& examId, RWStructRow& out);
  static std::vector<CString> getStructColumns(const CString& type);
};
