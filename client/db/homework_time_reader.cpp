/*
 * Gives the keeper a function that looks the homework up at each call, so it sees the row's
 * current times, not those at installation; rows is captured by reference and not copied.
 */
#include "client/db/homework_time_reader.h"

#include "client/core/homework_time.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"

void InstallHomeworkTimeReader(CHomeworkTime& keeper, const ResourceRows& rows) {
  keeper.SetStoredUseReader([&rows](const CString& homeworkId) {
    const tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);  // no row: every time 0
    CHomeworkTime::StoredUse use;
    use.useTime = h.UseTime;
    use.lastUseTime = h.LastUseTime;
    use.perSentence = h.PerSentence;
    use.resourceId = CResourceUtil::GetResourceValue(homeworkId, nullptr, rows);
    return use;
  });
}
