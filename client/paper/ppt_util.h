#pragma once
// CPptUtil: the courseware job. A courseware package is an outer archive holding the lesson's
// page archive "html\pc-class.zip", each opened with the password of its trailer; the page tree
// "ppt.res" and the page contents "mapping.json" go into the PptPage table (one courseware at a
// time).
#include "client/paper/package_job.h"

class CPptUtil : public CPackageJob {
 public:
  using CPackageJob::CPackageJob;
  // 0, or -1 when "ppt.res" or "mapping.json" is missing, "mapping.json" is not JSON or the
  // database did not store the pages. The three texts after the folder are accepted and not used.
  static int ImportAPaper(const CString& folder, const CString& paperName, const CString& moduleName,
                          const CString& column);
  // Replaces the whole table with the sections and items of the page tree: 0, or -1 when the
  // database did not store them (the table is then as it was).
  static int ImportPptRes(const CString& path);
  // Html and Ppr (the "ppr" value as indented JSON text) of the rows named by the elements.
  // 0, 1 when the file is not JSON, -1 when the database did not store the rows.
  static int ImportMapping(const CString& path);

 protected:
  const char* Name() const override { return "CPptUtil"; }
  int Unpack(const CString& number, const CString& folder) override;
};
