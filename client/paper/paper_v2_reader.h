#pragma once
// CPaperV2Reader: one unpacked version-2 paper in memory. The import fills it (ReadPackage and
// the row builders, paper_v2_rows.cpp); afterwards the item windows ask it which page a step
// shows and with what data, which reference text and scoring route a recording step uses, and
// where files are (paper_v2_views.cpp). With a question list it keeps only those questions.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "client/core/choice_row.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/upload_tables.h"
#include "client/db/word_table.h"
#include "client/paper/paper_v2.h"

using ChooseScoreRow = ChoiceRow;

class CPaperV2Reader {
 public:
  // Entries "<content real id>_<question number>" (for example r7_2).
  void SetQuestionList(const std::vector<CString>& list);
  // Reads the package files of every template and content, expands repeated questions and
  // steps, applies the question list. False on a format error (logged) or any other failure.
  bool ReadPackage(const std::shared_ptr<PaperV2::PaperStruct>& paper);
  std::shared_ptr<PaperV2::PaperStruct> Paper() const { return paper_; }

  // ---- rows of the import; each false when no paper was read --------------------------------
  bool BuildPaperRow(int paperId, const ResourceDetailRow& row, PaperRow& out) const;
  bool BuildSectionRows(int paperId, int firstSecId, std::vector<SectionRow>& out) const;
  // Also false when an exam has no content (the rows built before it stay in out).
  bool BuildItemRows(int paperId, int firstSecId, int firstItemId, std::vector<ItemRow>& out);
  bool BuildItemCtrlRows(int paperId, std::vector<ItemCtrlRow>& out);
  bool BuildWordRows(const std::vector<ItemRow>& items, std::vector<WordRow>& out) const;
  bool BuildChooseScoreRows(const std::vector<ItemRow>& items, std::vector<ChooseScoreRow>& out) const;

  // ---- by step (Serial) ------------------------------------------------------------------------
  bool GetItemView(const CString& serial, CString& page, CString& data, CString& materials, CString& numbers);
  bool GetItemView(int serial, CString& page, CString& data, CString& materials);
  bool GetAnswerView(const CString& serial, CString& page, CString& data, CString& materials, CString& numbers);
  bool GetAnswerView(int serial, CString& page, CString& data, CString& materials);
  bool GetPprPath(const CString& serial, CString& path);
  bool GetPprPath(int serial, CString& path) { return GetPprPath(Decimal(serial), path); }
  bool GetEngineType(const CString& serial, CString& area, CString& route);
  bool GetEngineType(int serial, CString& area, CString& route) { return GetEngineType(Decimal(serial), area, route); }
  bool GetStepFile(const CString& serial, CString& path);
  bool GetStepFile(int serial, CString& path) { return GetStepFile(Decimal(serial), path); }

  // ---- by item (Item_order) ---------------------------------------------------------------------
  bool GetListenView(int itemOrder, CString& page, CString& data, CString& materials);
  bool GetDefaultPprPath(int itemOrder, CString& path);
  bool GetMaterialPath(int itemOrder, CString& path);
  bool GetMaterialDir(int itemOrder, CString& path);
  bool HasTranslation(int itemOrder);

  // ---- by name, paper-wide -----------------------------------------------------------------------
  bool GetMediaFile(const CString& name, CString& path);
  bool FindMaterialFile(const CString& name, CString& path);
  bool HasCtrlSteps() const;

  // Resolves the first "{{...}}" of the text with the content (paper_v2_rows.cpp).
  static CString ResolvePlaceholder(const CString& text, const PaperV2::Content* content);

 private:
  using Step = PaperV2::CtrlJson::Item;
  static CString Decimal(int n);
  void ExpandRepeatedQuestions();
  void ExpandRepeatedSteps();
  void FilterQuestions();
  void FilterSteps();
  void FilterAnswers();

  PaperV2::Template* TemplateOf(const Step& step) const;
  PaperV2::Content* ContentOf(const Step& step) const;
  PaperV2::ResJson::Exam* ExamOf(const Step& step) const;
  static PaperV2::Content* ContentOfExam(const PaperV2::Template& tpl, const PaperV2::ResJson::Exam& exam);
  const PaperV2::InfoJson::Item* CodeOf(const Step& step, const PaperV2::CtrlJson::JsParam& param) const;
  std::shared_ptr<Step> StepAt(const CString& serial) const;
  std::shared_ptr<PaperV2::Content> ItemAt(int itemOrder) const;
  CString QuestionNumbers(const PaperV2::Content& content) const;
  // The first content (templates and contents in order) whose real id occurs in the name.
  PaperV2::Content* ContentNamedIn(const CString& name) const;

  std::shared_ptr<PaperV2::PaperStruct> paper_;
  std::set<CString> questions_;
  std::map<int, std::shared_ptr<Step>> steps_;                  // Serial
  std::map<int, std::shared_ptr<PaperV2::Content>> items_;      // Item_order
  std::map<const PaperV2::CtrlJson::Value*, PaperV2::Template*> ctrlOwners_;
  std::map<const PaperV2::ResJson::Value*, PaperV2::Template*> resOwners_;
};
