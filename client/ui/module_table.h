#pragma once
// ModuleTable: the run's module list, the practice modules the service delivers in the client
// settings ("pc_study_item_info"), by ascending index. The settings' read rebuilds it (on the
// thread that reads the client settings); the main window's start-up, its navigation bar and the
// read-write home page read it on the UI thread; every operation holds the table's lock.
#include <map>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

namespace ModuleList {

// One practice module of the service's module list (client setting "pc_study_item_info").
struct ModuleEntry {
  CString name;               // caption, in the client's code page
  CString type;               // module type code as text ("1", "127", ...)
  CString show_in_homepage;   // as the service sent it
  CString shortname;          // short caption, in the client's code page
  CString show_in_bar = "1";  // "1": the module has a button in the navigation bar
};

}  // namespace ModuleList

class ModuleTable {
 public:
  ModuleTable() = default;
  ModuleTable(const ModuleTable&) = delete;
  ModuleTable& operator=(const ModuleTable&) = delete;

  // Rebuilds the table (by ascending "index", a later item replacing an earlier one of the same
  // index) from the module list JSON. Unparsable text or no "items" leaves it empty.
  void Parse(const CString& json);
  // How many modules the table holds (0: the start-up data did not arrive).
  int Count() const;
  // A copy of the first entry (by index) of that type; an empty entry when there is none.
  ModuleList::ModuleEntry FindByType(const CString& type) const;
  // A copy of the entries by ascending index.
  std::map<int, ModuleList::ModuleEntry> Entries() const;

 private:
  mutable vek::Mutex lock_;
  std::map<int, ModuleList::ModuleEntry> modules_ GUARDED_BY(lock_);
};
