/*
 * Checks how a server's feature reply is read into ServerFeatures flags and an MLST fact mask, and
 * how a mask is turned back into a fact list. Each test runs a table of cases through one function
 * and streams the case's text into any failure, so the failing row is named. In the masks, type is
 * 1, size is 2 and modify is 4, as MlstFactsArgument shows.
 */
#include "ftp/ServerFeatures.h"

#include <gtest/gtest.h>

using namespace mirsand;

namespace {

// Builds the expected value for a reply that should set one flag. The member pointer picks the
// flag, and every other member keeps its default, the same value the {} rows expect.
ServerFeatures Only(bool ServerFeatures::*flag)
{
    ServerFeatures features;
    features.*flag = true;
    return features;
}

TEST(ServerFeaturesTest, FeatureLines)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> lines; // the whole 211 reply
        ServerFeatures expected;
    };
    ServerFeatures mlst7;
    mlst7.mlst = true;
    mlst7.mlstFacts = 7;
    // MLST announced with no known fact sets the flag with a zero mask. A bare MLST line gives {}
    // instead.
    ServerFeatures mlst0;
    mlst0.mlst = true;
    // Per these rows, a line counts between the first and last lines of a multi-line reply, or as
    // a one-line reply, trimmed and in any case. Plain keywords count only alone, AUTH only with
    // TLS or SSL, and MLST only with facts, the last such line setting the mask.
    const std::vector<Case> cases = {
        {"UTF8 with a leading blank",
         {"211-Features:", " UTF8", "211 End"},
         Only(&ServerFeatures::utf8)},
        {"lower case", {"211-Features:", " utf8", "211 End"}, Only(&ServerFeatures::utf8)},
        {"trailing blank and tab",
         {"211-Features:", " UTF8 \t", "211 End"},
         Only(&ServerFeatures::utf8)},
        {"UTF8 ON is more than the keyword", {"211-Features:", " UTF8 ON", "211 End"}, {}},
        {"AUTH with a mechanism list", {"211-Features:", " AUTH TLS;SSL", "211 End"}, {}},
        {"AUTH SSL", {"211-x", " AUTH SSL", "211 End"}, Only(&ServerFeatures::auth)},
        {"AUTH TLS", {"211-x", " auth tls", "211 End"}, Only(&ServerFeatures::auth)},
        {"MDTM with a format", {"211-x", " MDTM YYYYMMDDHHMMSS", "211 End"}, {}},
        {"CLNT", {"211-x", " CLNT", "211 End"}, Only(&ServerFeatures::clnt)},
        {"MDTM", {"211-x", " MDTM", "211 End"}, Only(&ServerFeatures::mdtm)},
        {"MFMT", {"211-x", " MFMT", "211 End"}, Only(&ServerFeatures::mfmt)},
        {"PBSZ", {"211-x", " PBSZ", "211 End"}, Only(&ServerFeatures::pbsz)},
        {"PROT", {"211-x", " PROT", "211 End"}, Only(&ServerFeatures::prot)},
        {"MLST facts", {"211-x", " MLST size*;type*;modify*;", "211 End"}, mlst7},
        {"MLST alone", {"211-x", " MLST", "211 End"}, {}},
        {"MLST with unknown facts only", {"211-x", " MLST perm*;unique*;", "211 End"}, mlst0},
        {"a later MLST line replaces the mask",
         {"211-x", " MLST type*;size*;modify*;", " MLST perm;", "211 End"},
         mlst0},
        // The first and the final line are tested too.
        {"keyword on the final line", {"211-x", "211 UTF8"}, {}},
        {"keyword as a one-line reply", {"UTF8"}, Only(&ServerFeatures::utf8)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ParseFeatureLines(c.lines), c.expected) << c.what;
    }
}

TEST(ServerFeaturesTest, MlstFacts)
{
    struct Case
    {
        const char *line; // trimmed
        uint32_t mask;
    };
    // Traces: "Type;SIZE;modify" gives 1 + 2 = 3, because modify has no terminator. "type*size;"
    // gives 1, because parsing stops at a star not followed by ";". "size*;UNIX.mode;type;" gives
    // 2 + 1 = 3.
    const Case cases[] = {
        {"MLST type*;size*;modify*;", 7},
        {"MLST Type;SIZE;modify", 3},  // the last fact has no terminator
        {"MLST type;size;modify*", 7}, // a star ends the name
        {"MLST type*;size*;modify*", 7},
        {"MLST perm*;unique*;", 0},
        {"MLST modify;;size;", 6}, // an empty name adds nothing
        {"MLST type*size;", 1},    // a star not followed by ";" stops
        {"MLSTtype;", 0},
        {"MLST ", 0},
        {"MLST", 0},
        {"MLST size*;UNIX.mode;type;", 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ParseMlstFacts(c.line), c.mask) << c.line;
    }
}

TEST(ServerFeaturesTest, MlstFactsArgumentNamesKnownBitsFromTheLowest)
{
    // Names go from the lowest bit, each ending in ";". 4 | 1 skips size, and 8 names no known
    // fact.
    EXPECT_EQ(MlstFactsArgument(7), "type;size;modify;");
    EXPECT_EQ(MlstFactsArgument(4 | 1), "type;modify;");
    EXPECT_EQ(MlstFactsArgument(8), "");
}

} // namespace
