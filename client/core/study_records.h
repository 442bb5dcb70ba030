#pragma once
// The element records of the study context and of the catalogue requests that fill it. Each
// begins with its integer id; texts "" and numbers 0 in a new record.
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"

struct BookItem {
  int id = 0;
  CString name;
  CString grade_name;
  CString term_name;
  int order = 0;
  CString resource_id;
  CString display_name;
};

struct UnitItem {
  int unit_id = 0;
  CString unit_name;
  CString unit_number;
  int unit_order = 0;
  int unit_set_complete = 0;
  int unit_set_complete_count = 0;
  int unit_set_count = 0;
  int unit_score_average = 0;
  int unit_is_lock = 0;
};

struct ModuleItem {
  int module_id = 0;
  CString module_name;
  CString module_tag;
  int module_order = 0;
  int module_set_count = 0;
  int module_set_complete = 0;
  int module_set_complete_count = 0;
  int module_score_average = 0;
  CString first_set_id;  // the first set id of the first module set info, "" when none
  int unit_id = 0;       // the request's unit
  int module_is_lock = 0;
};

struct GradeItem {
  int id = 0;
  CString name;
  CString resource_id;
  int is_graduate = 0;
};

struct ClassItem {
  int id = 0;
  CString name;
  CString join_time;
  int grade_id = 0;
  CString grade_name;
};

struct SetColV2 {
  int column_id = 0;
  CString column_name;
  CString column_tag;
  int column_order = 0;
  int column_set_complete_count = 0;
  int column_set_count = 0;
  int column_set_complete = 0;
  int column_score_average = 0;  // a negative average is stored as 0
  CString resource_id;           // the request's
  int tag_id = 0;                // the request's
};

// The switches of a resource item's extra modules; all 0 in a new record.
struct ExpandModule {
  int banner = 0;
  int study_plan = 0;
  int live = 0;
  int phonetic_study = 0;
  int level_read = 0;
  int instruction = 0;
  int fun_dub = 0;
};

// Elements are shared and never changed once in a list: a replacement swaps the element.
using BookPtr = std::shared_ptr<const BookItem>;
using UnitPtr = std::shared_ptr<const UnitItem>;
using ModulePtr = std::shared_ptr<const ModuleItem>;
using GradePtr = std::shared_ptr<const GradeItem>;
using ClassPtr = std::shared_ptr<const ClassItem>;
using ColumnPtr = std::shared_ptr<const SetColV2>;
