#pragma once
// A read-write exam written into the local tables, as the structure and score requests leave it,
// for the read-write windows' tests and scenes: its RW_Struct row, its combinations (each one
// question of `items` answer rows sharing the combination's points, the first `answered` rows
// with a stored answer and their share of `score`) and its compositions (with or without their
// Essay_Write row).
#include <string>
#include <vector>

#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"

namespace writetest {

struct CombSpec {
  std::string id;
  std::string module;
  std::string name;
  double total = 10;
  int items = 2;
  int answered = 0;
  double score = 0;
};

struct EssaySpec {
  std::string id;
  std::string module;
  std::string name;
  double maxScore = 20;
  std::string draft;
  std::string seqId;  // empty: not scored yet
  double point = 0;
  bool withRow = true;
};

inline RWStructRow StoreExam(const std::string& examId, const std::string& name, const std::vector<CombSpec>& combs,
                             const std::vector<EssaySpec>& essays, const std::string& type = "12") {
  RWStructRow exam;
  exam.ExamID = examId.c_str();
  exam.Type = type.c_str();
  exam.Name = name.c_str();
  for (const CombSpec& c : combs) exam.TotalPoint += c.total;
  for (const EssaySpec& e : essays) exam.TotalPoint += e.maxScore;
  CReadWriteTable::saveStructRow(exam);
  for (const CombSpec& c : combs) {
    RwCombRow comb;
    comb.ExamID = examId.c_str();
    comb.ID = c.id.c_str();
    comb.Name = c.name.c_str();
    comb.ModuleName = c.module.c_str();
    comb.TotalPoint = c.total;
    CReadWriteTable::insertComb(comb);
    RwQuesRow ques;
    ques.ID = ("q" + c.id).c_str();  // no "_": the page joins ids with it
    ques.CombID = comb.ID;
    ques.Type = 3;
    ques.ModuleName = comb.ModuleName;
    CReadWriteTable::insertQues(ques);
    for (int order = 1; order <= c.items; ++order) {
      RwInfoRow info;
      info.ExamID = comb.ExamID;
      info.CombID = comb.ID;
      info.QuesID = ques.ID;
      info.Order = order;
      info.Type = 3;
      info.Answer = "went";
      info.Point = static_cast<float>(c.total / c.items);
      info.MaxPoint = info.Point;
      CReadWriteTable::insertInfo(info);
      RwResultRow result = CReadWriteTable::makeResultRow(info);
      if (order <= c.answered) {
        result.Input = R"([{"value":"went"}])";
        result.Point = c.score / c.answered;
      }
      CReadWriteTable::insertResult(result, false);
    }
  }
  for (const EssaySpec& e : essays) {
    EssayRow essay;
    essay.EssayID = e.id.c_str();
    essay.Name = e.name.c_str();
    essay.MaxScore = e.maxScore;
    EssayTbl::AddEssay(essay);
    if (!e.withRow) continue;
    auto row = std::make_shared<EssayWriteRow>();
    row->ExamID = examId.c_str();
    row->EssayID = essay.EssayID;
    row->ModuleName = e.module.c_str();
    row->Name = essay.Name;
    row->MaxScore = e.maxScore;
    row->Draft = e.draft.c_str();
    row->SeqID = e.seqId.c_str();
    row->Point = e.point;
    EssayTbl::AddExRow(row);
  }
  return exam;
}

}  // namespace writetest
