// Listing bytes as a server might send them, through the listing receiver.
//
// The first byte chooses the command (bit 0: MLSD), the encoding (bit 1) and where the rest is
// cut into two blocks (the other bits). The rest must give the same entries, log and error in
// one block as in two, and every entry must be one the rest of the program can use.

#include "ListingTestSupport.h"

#include "ftp/ListingGrammars.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace mirsand;
using namespace mirsand::test;

namespace {

ListingOutcome Run(bool mlsd, TextEncoding encoding, const std::vector<std::string_view> &blocks)
{
    FileTime clock = 0;
    CalendarToFileTime(CalendarTime{2024, 1, 10, 12, 0, 0, 0}, clock);
    return RunReceiver(mlsd ? MlsdGrammar() : ListingGrammars(), !mlsd, encoding, clock, blocks);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool mlsd = (data[0] & 1) != 0;
    const TextEncoding encoding = (data[0] & 2) != 0 ? kEncodingUtf8 : kEncodingAnsi;
    const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);

    const ListingOutcome whole = Run(mlsd, encoding, {input});
    const size_t cut = static_cast<size_t>(data[0] >> 2) * 7919 % (input.size() + 1);
    const ListingOutcome split = Run(mlsd, encoding, {input.substr(0, cut), input.substr(cut)});
    Check(whole == split);

    // Errors are the listing codes only; LIST never fails on a line it cannot read.
    if (whole.error != -1) {
        Check(whole.error >= 34 && whole.error <= 42);
        Check(mlsd || whole.error != 34);
    }
    for (const LogLine &line : whole.log)
        Check(!line.text.empty() && line.text.size() <= kMaxListingLineLength);
    for (const ListEntry &entry : whole.entries) {
        Check(!entry.name.empty() && entry.name != "." && entry.name != "..");
        Check(entry.name.find('/') == std::string::npos);
        Check(!entry.link || entry.directory);
        Check(!entry.unknownType || (entry.directory && !entry.link && mlsd));
        if (entry.directory) {
            Check(entry.size == kUnknownSize && entry.time == 0 && entry.precision == 2);
        } else {
            Check(entry.size != kUnknownSize && entry.time != 0);
            Check(entry.precision >= 0 && entry.precision <= 2);
        }
    }
    return 0;
}
