// Listing bytes as a server might send them, through the listing receiver.
//
// The first byte chooses the command (bit 0: MLSD), the encoding (bit 1) and where the rest is
// cut into two blocks (the other bits). The rest must give the same entries, log and error in
// one block as in two, and every entry must be one the rest of the program can use.

#include "ftp/FTPException.h"
#include "ftp/ListingGrammars.h"
#include "ftp/ListingReceiver.h"
#include "ftp/SessionLogSink.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace mirsand;

namespace {

class CollectingSink : public SessionLogSink
{
public:
    void AddLine(int, const std::string &line, TextEncoding encoding) override
    {
        lines.push_back(line);
        encodings.push_back(encoding);
    }
    std::vector<std::string> lines;
    std::vector<TextEncoding> encodings;
};

struct Outcome
{
    ListEntryList entries;
    std::vector<std::string> log;
    SessionErrorCode error = -1;
    bool operator==(const Outcome &) const = default;
};

Outcome Run(bool mlsd, TextEncoding encoding, const std::vector<std::string_view> &blocks)
{
    auto sink = std::make_shared<CollectingSink>();
    auto log = std::make_shared<SessionLogRef>();
    log->sink = sink;
    auto entries = std::make_shared<ListEntryList>();
    FileTime clock = 0;
    CalendarToFileTime(CalendarTime{2024, 1, 10, 12, 0, 0, 0}, clock);
    ListingReceiver receiver(mlsd ? MlsdGrammar() : ListingGrammars(), encoding, clock, log, !mlsd,
                             entries);
    Outcome outcome;
    try {
        for (std::string_view block : blocks)
            receiver.Write(block.data(), block.size());
        receiver.Finish();
    } catch (const FTPException &e) {
        outcome.error = e.Code();
    }
    outcome.entries = *entries;
    outcome.log = sink->lines;
    return outcome;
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

    const Outcome whole = Run(mlsd, encoding, {input});
    const size_t cut = static_cast<size_t>(data[0] >> 2) * 7919 % (input.size() + 1);
    const Outcome split = Run(mlsd, encoding, {input.substr(0, cut), input.substr(cut)});
    Check(whole == split);

    // Errors are the listing codes only; LIST never fails on a line it cannot read.
    if (whole.error != -1) {
        Check(whole.error >= 34 && whole.error <= 42);
        Check(mlsd || whole.error != 34);
    }
    for (const std::string &line : whole.log)
        Check(!line.empty() && line.size() <= kMaxListingLineLength);
    for (const ListEntry &entry : whole.entries) {
        Check(!entry.name.empty() && entry.name != "." && entry.name != "..");
        Check(entry.name.find('/') == std::string::npos);
        Check(!entry.link || entry.directory);
        if (entry.directory) {
            Check(entry.size == kUnknownSize && entry.time == 0 && entry.precision == 2);
        } else {
            Check(entry.size != kUnknownSize && entry.time != 0);
            Check(entry.precision >= 0 && entry.precision <= 2);
        }
    }
    return 0;
}
