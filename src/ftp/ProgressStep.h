#pragma once

// What a running task reports to whoever shows progress. The step lives in the task that
// reports it; observers copy what they want to keep. It sits in the FTP client because the
// local file reader moves an upload's step while the bytes flow.

#include <cstdint>
#include <string>

namespace mirsand {

enum class ProgressStepKind : uint32_t
{
    Connect = 0,       // connecting and opening the pool (empty text)
    ListDirectory = 1, // range = files needing a time query, position = queries done
    MakeDirectory = 2,
    RenameDirectory = 3,
    RemoveDirectory = 4,
    UploadFile = 5, // range 1000, position in thousandths of the local file read
    DownloadFile = 6,
    RenameFile = 7,
    DeleteFile = 8,
};

struct ProgressStep
{
    ProgressStepKind kind = ProgressStepKind::Connect;
    std::string text;      // the item worked on, as a rule a full server path
    uint32_t range = 0;    // total units; 0 = no measure
    uint32_t position = 0; // units done, 0..range
};

} // namespace mirsand
