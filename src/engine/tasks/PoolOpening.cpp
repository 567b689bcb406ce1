/*
 * Builds the pool's settings from a project record and the program record, then opens the pool as
 * one reported connect step. The project fields are copied one for one; the program's transfer
 * mode and proxy go into separate default fields, so the choice between project and program values
 * is left to the pool.
 */
#include "engine/tasks/PoolOpening.h"

#include "engine/project/Project.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/tasks/TaskException.h"
#include "engine/tasks/TaskStep.h"

namespace mirsand {

PoolSettings MakePoolSettings(const ProjectSettings &settings, const ProgramSettings &program)
{
    PoolSettings pool;
    pool.hostName = settings.hostName;
    pool.encryption = settings.encryption;
    pool.anonymous = settings.anonymous;
    pool.userName = settings.userName;
    pool.password = settings.password;
    pool.connectionCount = settings.connectionCount;
    pool.port = settings.port;
    pool.transferMode = settings.transferMode;
    pool.answerTimeout = settings.answerTimeout;
    pool.reconnectionCount = settings.reconnectionCount;
    pool.reconnectionTimeout = settings.reconnectionTimeout;
    pool.encoding = settings.encoding;
    pool.utf8Feature = settings.utf8Feature;
    pool.clientInfo = settings.clientInfo;
    pool.proxyType = settings.proxyType;
    pool.proxyHostName = settings.proxyHostName;
    pool.proxyPort = settings.proxyPort;
    pool.proxyUserName = settings.proxyUserName;
    pool.proxyPassword = settings.proxyPassword;
    // The defaults are filled whatever the project chose, so the pool can fall back to them
    // without needing ProgramSettings itself.
    pool.defaultTransferMode = program.transferMode;
    pool.defaultProxy.type = program.proxyType;
    pool.defaultProxy.host = program.proxyHostName;
    pool.defaultProxy.port = program.proxyPort;
    pool.defaultProxy.userName = program.proxyUserName;
    pool.defaultProxy.password = program.proxyPassword;
    return pool;
}

void OpenSessionPool(FTPSessionPool &pool, const ProjectSettings &settings,
                     const ProgramSettings &program, ProgressObserver *observer)
{
    ProgressStep step;
    step.kind = ProgressStepKind::Connect;
    // The settings are built inside the lambda, so they are made only when RunServerStep runs the
    // opening for the observer's connect step.
    RunServerStep(observer, step, {}, {}, [&] { pool.Open(MakePoolSettings(settings, program)); });
}

} // namespace mirsand
