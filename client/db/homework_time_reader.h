#pragma once
// The homework use-time keeper's reader of the stored use: installs into the keeper the reader
// that CHomeworkTime::SetBegin asks for a homework's use times (the homeworklist row) and its
// resource (CResourceUtil::GetResourceValue without the study context, over the rows given: the
// run's, which outlive the keeper's reads).
class CHomeworkTime;
class ResourceRows;
void InstallHomeworkTimeReader(CHomeworkTime& keeper, const ResourceRows& rows);
