#include "ftp/ListingReceiver.h"

#include "ftp/FTPException.h"
#include "ftp/ListingGrammars.h"
#include "ftp/SessionErrorTable.h"
#include "ftp/SessionLogSink.h"

#include <utility>

namespace mirsand {

namespace {

const char *const kUnparsedLineText = "*** Unparsed string ***";
const char *const kUnknownTypeText = "*** Item of unknown type, left as it is ***";

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// A listing line as a failure's cause, so that the message names the entry the program could
// not read, and shows why ("modify=100000101000000"), without the session log.
constexpr size_t kMaxCauseLength = 512;

} // namespace

ListingReceiver::ListingReceiver(const ListingGrammarSet &grammars, TextEncoding encoding,
                                 FileTime listingClock, std::shared_ptr<const SessionLogRef> log,
                                 bool lenient, SharedListEntryList entries)
    : grammars_(grammars)
    , encoding_(encoding)
    , listingClock_(listingClock)
    , log_(std::move(log))
    , lenient_(lenient)
    , entries_(entries ? std::move(entries) : std::make_shared<ListEntryList>())
{}

void ListingReceiver::Write(const char *bytes, size_t count)
{
    const char *const end = bytes + count;
    while (bytes < end) {
        const char *lineEnd = bytes;
        while (lineEnd < end && !IsLineEnd(*lineEnd))
            ++lineEnd;
        Append(bytes, static_cast<size_t>(lineEnd - bytes));
        if (lineEnd == end)
            break;
        EndLine();
        bytes = lineEnd + 1;
    }
}

void ListingReceiver::Finish()
{
    // A last line without a line end still counts.
    EndLine();
}

void ListingReceiver::Reset()
{
    line_.clear();
    skippingLongLine_ = false;
    entries_->clear();
}

void ListingReceiver::Append(const char *bytes, size_t count)
{
    if (skippingLongLine_ || count == 0)
        return;
    if (count <= kMaxListingLineLength - line_.size()) {
        line_.append(bytes, count);
        return;
    }
    line_.append(bytes, kMaxListingLineLength - line_.size());
    std::string line = std::move(line_);
    line_.clear();
    Log(line, encoding_);
    if (!lenient_)
        throw UnreadableLine(kSessionListParsingError, line);
    Log(kUnparsedLineText, kEncodingAnsi);
    skippingLongLine_ = true;
}

void ListingReceiver::EndLine()
{
    if (skippingLongLine_) {
        skippingLongLine_ = false;
        return;
    }
    ParseLine();
}

void ListingReceiver::ParseLine()
{
    // CR LF and LF CR pairs and blank lines make empty lines, which are no lines at all.
    if (line_.empty())
        return;
    std::string line = std::move(line_);
    line_.clear();
    Log(line, encoding_);

    const std::optional<ListParseResult> fields = MatchListingLine(grammars_, line);
    if (!fields) {
        // "total 12" heads every "ls -l"; some servers add banners. None of it is an entry.
        if (!lenient_)
            throw UnreadableLine(kSessionListParsingError, line);
        Log(kUnparsedLineText, kEncodingAnsi);
        return;
    }

    ListEntry entry;
    try {
        entry = BuildListEntry(*fields, listingClock_, encoding_);
    } catch (const FTPException &failure) {
        throw UnreadableLine(failure.Code(), line);
    }
    if (entry.name == "." || entry.name == ".." || fields->p || fields->c)
        return;
    // A "/" would make the name a path on both sides.
    if (entry.name.find('/') != std::string::npos)
        throw UnreadableLine(kSessionListIllegalFileName, line);
    // Kept by its name, so that nothing is uploaded over it; never entered, changed or removed.
    if (entry.unknownType)
        Log(kUnknownTypeText, kEncodingAnsi);
    entries_->push_back(std::move(entry));
}

FTPException ListingReceiver::UnreadableLine(SessionErrorCode code, const std::string &line) const
{
    return FTPException(code, "cannot read the entry \"" +
                                  ShortenText(ToWide(line, encoding_), kMaxCauseLength) + "\"");
}

void ListingReceiver::Log(const std::string &line, TextEncoding encoding) const
{
    if (log_)
        log_->Log(line, encoding);
}

ListEntry BuildListEntry(const ListParseResult &fields, FileTime listingClock,
                         TextEncoding encoding)
{
    ListEntry entry;
    if (fields.d || fields.p || fields.c) {
        entry.directory = true;
    } else if (fields.l) {
        entry.directory = true;
        entry.link = true;
    } else if (fields.o) {
        // Before the file mark: an entry that is also called something unknown is left alone.
        entry.directory = true;
        entry.unknownType = true;
    } else if (!fields.f) {
        throw FTPException(kSessionListUndefinedItemType);
    }

    // A UTF-8 session keeps a name's bytes as they are, invalid sequences included: the name
    // sent for a local file is its bytes, so the listing must give the same bytes back, or the
    // next run would see another file. Program text takes such bytes as they stand.
    entry.name = encoding == kEncodingUtf8 ? fields.name : ToWide(fields.name, encoding);
    if (entry.name.empty())
        throw FTPException(kSessionListUndefinedItemName);
    if (entry.directory)
        return entry;

    if (fields.size == kUnknownSize)
        throw FTPException(kSessionListUndefinedFileSize);
    entry.size = fields.size;

    const ListingTime time = ListingTimeFromFields(fields, listingClock);
    if (time.errorCode != 0)
        throw FTPException(time.errorCode);
    entry.time = time.time;
    entry.precision = time.precision;
    return entry;
}

} // namespace mirsand
