// What a classroom speaking task reads from outside: the page's task list, the reference content
// of a "topic" task, the scoring reply and the ppr name's parts. The first byte picks the html id
// looked for; nothing found leaves both texts empty, and a split name always has three parts.
#include "client/practice/homework/class_task_list.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const char ids[][4] = {"t1", "", "0"};
  const CString htmlId(ids[in.byte() % 3]);
  const CString text(in.rest().c_str());
  CString name("stale");
  CString category("stale");
  if (!ClassTaskList::Find(text, htmlId, name, category) && (!name.IsEmpty() || !category.IsEmpty())) __builtin_trap();
  ClassTaskList::Content content;
  ClassTaskList::ReadContent(text, content);
  ClassTaskList::Reply reply;
  ClassTaskList::ReadReply(text, reply);
  CString set, entity, order;
  if (ClassTaskList::SplitPprName(text, set, entity, order) && text.Find('_') < 0) __builtin_trap();
  return 0;
}
