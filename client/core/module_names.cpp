// ModuleNames: the practice modules' type codes and names.
#include "client/core/module_names.h"

namespace {

const struct {
  const char* type;
  const char* name;
} kModules[] = {
    {"1", "Examine"},    {"3", "Special"},     {"4", "Practice"},   {"5", "Listen"},     {"6", "Symbol"},
    {"8", "Essay"},      {"9", "Follow"},      {"10", "Write"},     {"11", "EssaySpec"}, {"12", "WriteExam"},
    {"88", "ListenExam"}, {"92", "UnitExam"},  {"104", "ListenSync"}, {"108", "ListenClass"}, {"110", "Dub"},
    {"127", "Word"},     {"159", "Text"},      {"168", "StudyPlan"},
};

}  // namespace

CString ModuleNames::GetModuleNameByType(const CString& type) {
  for (const auto& m : kModules) {
    if (type == m.type) return m.name;
  }
  return type;
}

CString ModuleNames::GetModuleTypeByName(const CString& name) {
  for (const auto& m : kModules) {
    if (name == m.name) return m.type;
  }
  return name;
}

bool ModuleNames::IsDubType(const CString& type) { return type == "109" || type == "110"; }
