#pragma once

// Opening a project's session pool: the project's server settings, with the program's transfer
// mode and proxy where the project says "program default".

#include "ftp/FTPSessionPool.h"

namespace mirsand {

class ProgressObserver;
struct ProgramSettings;
struct ProjectSettings;

// What FTPSessionPool::Open needs of the two records.
PoolSettings MakePoolSettings(const ProjectSettings &settings, const ProgramSettings &program);

// (Re)opens the pool for the project; program supplies the defaults the project defers to.
// Throws TaskFTPException with the session code of a failed opening (no detail). The observer
// (may be null) sees the connecting step; a failed opening ends without its end.
void OpenSessionPool(FTPSessionPool &pool, const ProjectSettings &settings,
                     const ProgramSettings &program, ProgressObserver *observer);

} // namespace mirsand
