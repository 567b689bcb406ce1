#include "ui/controls/ProgramWideHolders.h"

#include <QCoreApplication>

#include <vector>

namespace mirsand {
namespace {

std::vector<void (*)()> &Releases()
{
    static std::vector<void (*)()> releases;
    return releases;
}

} // namespace

namespace detail {

void RegisterHolderRelease(void (*release)())
{
    static bool hooked = false;
    if (!hooked) {
        // Post routines run at the start of the application's destructor.
        qAddPostRoutine(TeardownGdiHolders);
        hooked = true;
    }
    Releases().push_back(release);
}

} // namespace detail

void TeardownGdiHolders()
{
    std::vector<void (*)()> releases;
    releases.swap(Releases());
    for (auto it = releases.rbegin(); it != releases.rend(); ++it)
        (*it)();
}

} // namespace mirsand
