#pragma once

// The sink of a LIST or MLSD transfer: cuts the bytes into lines, logs every line, matches it
// against the listing grammars and collects the entries.

#include "base/FileTime.h"
#include "base/TextHelpers.h"
#include "ftp/DataSink.h"
#include "ftp/FTPException.h"
#include "ftp/ListEntry.h"
#include "ftp/ListingGrammar.h"

#include <cstddef>
#include <memory>
#include <string>

namespace mirsand {

struct SessionLogRef;

// Longest listing line kept. A longer LIST line is logged as far as kept and skipped like any
// line in an unknown format; a longer MLSD line is a parsing error. Either way the memory a
// server can make us hold stays bounded.
inline constexpr size_t kMaxListingLineLength = 64 * 1024;

class ListingReceiver : public DataSink
{
public:
    // grammars: ListingGrammars() for LIST, MlsdGrammar() for MLSD (read-only for the program's
    // life). listingClock: the local wall-clock time when the listing started (ListingClockNow),
    // whose year completes dates listed without one. lenient: LIST skips lines it cannot read,
    // MLSD fails on them with 34. Entries are appended to the given list.
    ListingReceiver(const ListingGrammarSet &grammars, TextEncoding encoding, FileTime listingClock,
                    std::shared_ptr<const SessionLogRef> log, bool lenient,
                    SharedListEntryList entries);

    void Write(const char *bytes, size_t count) override;
    void Finish() override;
    void Reset() override;

    const SharedListEntryList &Entries() const { return entries_; }

private:
    void Append(const char *bytes, size_t count);
    void EndLine();
    void ParseLine();
    void Log(const std::string &line, TextEncoding encoding) const;
    // The failure of a line that ends the listing: its code, and the line as its cause.
    FTPException UnreadableLine(SessionErrorCode code, const std::string &line) const;

    const ListingGrammarSet &grammars_;
    TextEncoding encoding_;
    FileTime listingClock_;
    std::shared_ptr<const SessionLogRef> log_;
    bool lenient_;
    SharedListEntryList entries_;
    std::string line_;
    // The rest of an over-long LIST line is being dropped up to its line end.
    bool skippingLongLine_ = false;
};

// The entry of a matched line. Throws FTPException 35 to 40 or 42 when the fields do not make
// one (no type, no name, a file without size or date, an impossible time).
ListEntry BuildListEntry(const ListParseResult &fields, FileTime listingClock,
                         TextEncoding encoding);

} // namespace mirsand
