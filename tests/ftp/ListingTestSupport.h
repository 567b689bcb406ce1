/*
 * Runs a ListingReceiver over chosen byte blocks and gathers what it produced into one comparable
 * ListingOutcome: its entries, its captured log lines with their encodings, and any FTPException
 * code and cause. RunReceiver builds a fresh receiver, capturing sink and entry list on each call,
 * writes the blocks in order and then calls Finish. A throw skips the remaining writes and Finish,
 * but entries and log lines produced before it are kept. The PrintTo overloads let gtest show both
 * outcomes when they differ.
 */
#pragma once

// What a listing receiver did with some bytes: its entries, its log lines, its error.

#include "ftp/FTPException.h"
#include "ftp/ListEntry.h"
#include "ftp/ListingGrammar.h"
#include "ftp/ListingReceiver.h"
#include "ftp/SessionLogSink.h"
#include "support/CapturingLogSink.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirsand {

// Defined in mirsand so gtest finds it by argument-dependent lookup for ListEntry.
inline void PrintTo(const ListEntry &e, std::ostream *out)
{
    *out << "entry \"" << e.name << "\" dir=" << e.directory << " link=" << e.link
         << " unknownType=" << e.unknownType << " size=" << e.size << " time=" << e.time
         << " precision=" << e.precision;
}

} // namespace mirsand

namespace mirsand::test {

struct LogLine
{
    std::string text;
    TextEncoding encoding = 0;
    bool operator==(const LogLine &) const = default;
};

struct ListingOutcome
{
    ListEntryList entries;
    std::vector<LogLine> log;
    SessionErrorCode error = -1; // -1: none
    std::string cause;           // of the error
    // The defaulted comparison checks every field, including the order of entries and of log
    // lines.
    bool operator==(const ListingOutcome &) const = default;
};

inline void PrintTo(const LogLine &line, std::ostream *out)
{
    *out << "log(" << line.encoding << ") \"" << line.text << "\"";
}

inline void PrintTo(const ListingOutcome &outcome, std::ostream *out)
{
    *out << "\n  error " << outcome.error << " \"" << outcome.cause << "\"";
    for (const ListEntry &e : outcome.entries) {
        *out << "\n  ";
        PrintTo(e, out);
    }
    for (const LogLine &line : outcome.log) {
        *out << "\n  ";
        PrintTo(line, out);
    }
}

// Feeds the blocks to a new receiver in order, then Finish.
inline ListingOutcome RunReceiver(const ListingGrammarSet &grammars, bool lenient,
                                  TextEncoding encoding, FileTime listingClock,
                                  const std::vector<std::string_view> &blocks)
{
    auto sink = std::make_shared<CapturingLogSink>();
    auto log = std::make_shared<SessionLogRef>();
    log->sessionIndex = 2;
    log->sink = sink;
    auto entries = std::make_shared<ListEntryList>();
    ListingReceiver receiver(grammars, encoding, listingClock, log, lenient, entries);
    ListingOutcome outcome;
    try {
        for (std::string_view block : blocks)
            receiver.Write(block.data(), block.size());
        receiver.Finish();
    } catch (const FTPException &e) {
        outcome.error = e.Code();
        outcome.cause = e.Cause();
    }
    // Entries and log lines are copied after the catch, so a listing cut short by an error still
    // reports what came before it.
    outcome.entries = *entries;
    for (const CapturedLine &line : sink->Lines())
        outcome.log.push_back({line.text, line.encoding});
    return outcome;
}

} // namespace mirsand::test
