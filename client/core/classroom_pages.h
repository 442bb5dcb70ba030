#pragma once
// One page of a classroom lesson as the lesson opener hands it to the lesson window (the maker of
// "CClassroomMainFrame" takes the lesson's publish number and a list of these with each page's
// parent id).
#include <vector>

#include "platform/mfc/cstring.h"

struct ClassroomPageEntry {
  CString id;
  CString spare;
  CString caption;
  CString ppr;
  CString html;
  bool complete = false;
  int number = 0;
  std::vector<CString> list;
};
