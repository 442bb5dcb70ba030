// The study context's lists: replacement by id, ids never looked up, unit neighbours, column
// maps that create nothing on a read, names once each, and copies sharing their elements.
#include "client/core/study_context.h"

#include <gtest/gtest.h>

namespace {

class StudyContextTest : public ::testing::Test {
 protected:
  static BookItem Book(int id, const char* name, const char* resId = "") {
    BookItem b;
    b.id = id;
    b.name = name;
    b.resource_id = resId;
    return b;
  }
  static UnitItem Unit(int id) {
    UnitItem u;
    u.unit_id = id;
    return u;
  }
  CStudyContext own_;  // a run's context of the test's own
  CStudyContext* context_ = &own_;
};

TEST_F(StudyContextTest, BooksReplaceByIdInPlaceButIdsOfZeroAreKept) {
  context_->AddOrReplaceBook(Book(7, "first", "r1"));
  context_->AddOrReplaceBook(Book(8, "other"));
  context_->AddOrReplaceBook(Book(7, "later", "r2"));
  context_->AddOrReplaceBook(Book(0, "zero a"));
  context_->AddOrReplaceBook(Book(0, "zero b"));
  const std::vector<BookPtr> books = context_->GetBooks();
  ASSERT_EQ(books.size(), 4u);
  EXPECT_EQ(books[0]->name, "later") << "at the first one's place";
  EXPECT_EQ(context_->FindBook(7)->resource_id, "r2");
  EXPECT_EQ(context_->GetBookResourceId(7), "r2");
  EXPECT_EQ(context_->GetBookResourceId(9), "");
  EXPECT_EQ(context_->FindBook(0), nullptr) << "ids of 0 or less are never looked up";
  EXPECT_EQ(context_->FindBook(-1), nullptr);
  EXPECT_EQ(context_->FirstBook()->id, 7);
  context_->ClearBooks();
  EXPECT_EQ(context_->FirstBook(), nullptr);
  EXPECT_EQ(books.size(), 4u) << "a copy handed out keeps its elements";
}

TEST_F(StudyContextTest, BookNamesOnceEach) {
  for (const BookItem& b : {Book(1, "A"), Book(2, "B"), Book(3, "A")}) context_->AddOrReplaceBook(b);
  EXPECT_EQ(context_->GetBookNames(), (std::vector<CString>{"A", "B"}));
}

TEST_F(StudyContextTest, UnitNeighbours) {
  for (int id : {4, 5, 6}) context_->AddOrReplaceUnit(Unit(id));
  const struct {
    int id;
    int index, next, previous;  // 0: none
  } cases[] = {{4, 0, 5, 0}, {5, 1, 6, 4}, {6, 2, 0, 5}, {9, -1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(context_->IndexOfUnit(c.id), c.index);
    UnitPtr next = context_->NextUnit(c.id), previous = context_->PreviousUnit(c.id);
    EXPECT_EQ(next ? next->unit_id : 0, c.next);
    EXPECT_EQ(previous ? previous->unit_id : 0, c.previous);
  }
  UnitItem renamed = Unit(5);
  renamed.unit_name = "five";
  context_->AddOrReplaceUnit(renamed);
  EXPECT_EQ(context_->GetUnits().size(), 3u);
  EXPECT_EQ(context_->FindUnit(5)->unit_name, "five");
}

TEST_F(StudyContextTest, ColumnsByTagAndResourceWithoutCreatingEntries) {
  SetColV2 a;
  a.column_id = 3;
  a.column_name = "tag one";
  SetColV2 b;
  b.column_id = 3;
  b.column_name = "tag two";
  context_->SetColumns(1, "r1", {std::make_shared<const SetColV2>(a)});
  context_->SetColumns(2, "r1", {std::make_shared<const SetColV2>(b)});
  EXPECT_EQ(context_->FindColumn(1, "r1", 3)->column_name, "tag one");
  EXPECT_EQ(context_->FindColumn(5, "r1", 3)->column_name, "tag two") << "every other tag shares one map";
  EXPECT_TRUE(context_->GetColumns("never", 1).empty());
  EXPECT_EQ(context_->FindColumn(1, "never", 3), nullptr);
  EXPECT_EQ(context_->FindColumn(1, "r1", 4), nullptr);
}

TEST_F(StudyContextTest, NewContextValuesAndCurrentResource) {
  const ExpandModule zero = context_->GetExpandModule();
  EXPECT_EQ(zero.banner + zero.study_plan + zero.live + zero.phonetic_study + zero.level_read + zero.instruction +
                zero.fun_dub,
            0);
  context_->SetCurrentResource("r9", 3);
  EXPECT_EQ(context_->GetCurrentValue(), "r9");
  EXPECT_EQ(context_->GetCurrentKind(), 3);
  EXPECT_FALSE(context_->HasClasses());
  context_->AddClass(ClassItem());
  EXPECT_TRUE(context_->HasClasses());
  GradeItem g;
  g.id = 2;
  context_->AddGrade(g);
  context_->AddGrade(g);
  EXPECT_EQ(context_->GetGrades().size(), 2u) << "grades are appended, not replaced";
  EXPECT_NE(context_->FindGrade(2), nullptr);
}

TEST_F(StudyContextTest, ColumnTypeCodesAndTheThreeSelections) {
  const struct {
    const char* code;
    bool textbook, mock;
  } cases[] = {{"159", true, false}, {"4", true, false},  {"9", true, false},  {"5", true, false},
               {"104", true, false}, {"92", true, false}, {"127", true, false}, {"10", true, false},
               {"1", false, true},   {"88", false, true}, {"12", false, true},  {"11", false, false},
               {"", false, false},   {"1590", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CStudyContext::IsTbType(c.code), c.textbook) << c.code;
    EXPECT_EQ(CStudyContext::IsMnksType(c.code), c.mock) << c.code;
  }
  context_->SetMnksGradeResId("mnks");
  context_->SetZxGradeResId("zx");
  context_->SetTbBookResId("tb");
  EXPECT_EQ(context_->GetMnksGradeResId(), "mnks");
  EXPECT_EQ(context_->GetZxGradeResId(), "zx");
  EXPECT_EQ(context_->GetTbBookResId(), "tb");
  // The same slots as the study centre's selector.
  EXPECT_EQ(context_->GetFirstSelectedId(), "mnks");
  EXPECT_EQ(context_->GetCurrentKey(), "zx");
  EXPECT_EQ(context_->GetThirdSelectedId(), "tb");
}

}  // namespace
