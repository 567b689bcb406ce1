/*
 * Reads a server's FEAT reply into feature flags and the known MLST facts, and builds the OPTS
 * MLST argument back from a fact mask. Names are compared with ASCII-only case folding. A line
 * sets a flag only when its trimmed text equals a whole keyword; lines starting with "MLST " go to
 * the fact parser.
 */
#include "ftp/ServerFeatures.h"

#include "base/TextHelpers.h"

namespace mirsand {

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Protocol words fold ASCII letters only, whatever the process locale says.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

struct FeatureRule
{
    const char *line;
    // Pointer to the ServerFeatures member that a matching line sets; both AUTH rows point at
    // auth.
    bool ServerFeatures::*flag;
};

// Whole-line keywords. "AUTH TLS;SSL", "MDTM YYYYMMDDHHMMSS" or "UTF8 ON" carry more than the
// keyword and match nothing.
constexpr FeatureRule kFeatureRules[] = {
    {"CLNT", &ServerFeatures::clnt},     {"UTF8", &ServerFeatures::utf8},
    {"MDTM", &ServerFeatures::mdtm},     {"MFMT", &ServerFeatures::mfmt},
    {"PBSZ", &ServerFeatures::pbsz},     {"PROT", &ServerFeatures::prot},
    {"AUTH SSL", &ServerFeatures::auth}, {"AUTH TLS", &ServerFeatures::auth},
};

} // namespace

uint32_t ParseMlstFacts(std::string_view line)
{
    // A line shorter than "MLST x", or with no space after the four-letter keyword, yields no
    // facts.
    if (line.size() < 6 || line[4] != ' ') {
        return 0;
    }
    uint32_t mask = 0;
    size_t pos = 5;
    while (pos < line.size()) {
        // For "MLST type*;size;modify*;" the names end at indexes 9, 15 and 22, giving bits 1, 2
        // and 4, so the mask is 7.
        const size_t end = line.find_first_of("*;", pos);
        if (end == std::string_view::npos) {
            break; // a last fact without "*" or ";" is not counted
        }
        const std::string_view name = line.substr(pos, end - pos);
        for (const MlstFact &fact : MlstFactTable) {
            if (EqualsIgnoreAsciiCase(name, fact.name)) {
                mask |= fact.bit;
            }
        }
        pos = end;
        if (line[pos] == '*') {
            ++pos;
        }
        // A name followed by anything other than ";" (after an optional "*") ends the scan, so
        // "MLST type*size;" yields only bit 1.
        if (pos >= line.size() || line[pos] != ';') {
            break;
        }
        ++pos;
    }
    return mask;
}

ServerFeatures ParseFeatureLines(const std::vector<std::string> &lines)
{
    ServerFeatures features;
    for (const std::string &raw : lines) {
        const std::string line = TrimString(raw);
        for (const FeatureRule &rule : kFeatureRules) {
            if (EqualsIgnoreAsciiCase(line, rule.line)) {
                features.*rule.flag = true;
            }
        }
        if (line.size() >= 5 && EqualsIgnoreAsciiCase(line.substr(0, 5), "MLST ")) {
            features.mlst = true;
            // Assigned, not combined: when several MLST lines appear, the last one's facts stand.
            features.mlstFacts = ParseMlstFacts(line);
        }
    }
    return features;
}

std::string MlstFactsArgument(uint32_t mask)
{
    std::string argument;
    for (const MlstFact &fact : MlstFactTable) {
        if (mask & fact.bit) {
            // Follows table order, so mask 5 gives "type;modify;". Bits outside the table are
            // ignored, and mask 0 gives an empty string.
            argument += fact.name;
            argument += ';';
        }
    }
    return argument;
}

} // namespace mirsand
