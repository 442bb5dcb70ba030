#pragma once
// The run's switch of the homework's score tables (RunState::homeworkScoreTables) for the score
// statements whose callers name no homework and are not handed the switch yet: the history and
// choice tables' statements of client/db (the files scripts/one_place_check.py lists in
// SCORE_TABLES_READERS, with why). The start-up installs the run's switch before the first window;
// with none installed they read the ordinary tables. The switch is set and cleared through the job
// services' tables (JobServices::Tables::UseHomeworkTables), never here.
// Interim: the score statements take the tables in use from their callers with the database connection (H3).
#include <atomic>

namespace InstalledScoreTables {

// The run's switch (null: none); it outlives every statement's read.
void Install(const std::atomic<bool>* homeworkTables);
// The installed switch: true while the homework's tables are in use; false without one.
bool HomeworkTables();

}  // namespace InstalledScoreTables
