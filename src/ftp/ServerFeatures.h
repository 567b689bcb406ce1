#pragma once

// What a server announces in its FEAT reply, and the MLST facts the client knows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

struct ServerFeatures
{
    bool clnt = false;
    bool utf8 = false;
    bool mdtm = false;
    bool mfmt = false;
    bool mlst = false;
    bool auth = false; // "AUTH TLS" or "AUTH SSL" listed on a line of its own
    bool pbsz = false;
    bool prot = false;
    uint32_t mlstFacts = 0; // MlstFactTable bits the server supports

    bool operator==(const ServerFeatures &) const = default;
};

struct MlstFact
{
    uint32_t bit;
    const char *name;
};

// The only facts the program reads, in the order OPTS MLST names them.
inline constexpr MlstFact MlstFactTable[] = {{1, "type"}, {2, "size"}, {4, "modify"}};

// The facts of a trimmed FEAT line "MLST type*;size*;modify*;": a fact counts only when a "*" or
// ";" ends its name, unknown facts add nothing.
uint32_t ParseMlstFacts(std::string_view trimmedLine);

// Every line of a 211 reply, the first and the final one included, as the reply reader gave
// them.
ServerFeatures ParseFeatureLines(const std::vector<std::string> &lines);

// The argument of OPTS MLST for a mask: every known fact of the mask followed by ";".
std::string MlstFactsArgument(uint32_t mask);

} // namespace mirsand
