#pragma once
// setcolumn: the two-level column list of each resource as the service sends it, one row per
// level-2 column (names and Text in UTF-8). Also answers whether a column or module type belongs
// to the writing modules and whether a module type may be opened.
#include <vector>

#include "platform/mfc/cstring.h"

class ResourceRows;

struct SetColumnRow {
  CString L1_id;
  CString L1_name;
  CString L2_id;
  CString L2_name;
  CString Text;
  int Order = 0;
  int Downloaded = 0;
  int SetCount = 0;
  double Complete = 0;
  double AvgPoint = 0;
  CString ResID;
};

class CSetColumnTable {
 public:
  static int insertRow(SetColumnRow row);
  static int deleteResource(const CString& resId);
  // An empty resource id means that of the rows' active item.
  static std::vector<SetColumnRow> getByLevel1(const CString& level1Id, const CString& resId,
                                               const ResourceRows& resources);
  // The rows of each id in list order (Downloaded, SetCount, Complete and AvgPoint left 0).
  static std::vector<SetColumnRow> getByLevel2List(const std::vector<CString>& level2Ids, const CString& resId);
  // The first row of the level-2 id (of any resource when resId is empty); a new record when
  // there is none.
  static SetColumnRow getByLevel2(const CString& level2Id, const CString& resId);
  // Marks the comma-separated level-2 columns of the resource downloaded, in one transaction.
  static void setDownloaded(const CString& level2Ids, const CString& resId);
  static bool isWriteColumn(const CString& level2Id, const CString& resId);
  // "10" and "12" without a query, otherwise isWriteColumn with an empty resource id.
  static bool isWriteType(const CString& typeCode);
  // Whether a module type may be opened: decided by its column's level-1 id, or for a type
  // without a column by the list of module types that need one.
  static bool checkColumnType(const CString& typeCode, const CString& resId);
};
