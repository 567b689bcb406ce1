// Writes one seed per group of the listing table into the folder named on the command line,
// in the fuzzer's input form: a first byte for the command, the encoding and a cut, then the
// listing's bytes as the server sent them.

#include "ListingTable.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: listing_seeds <folder>\n");
        return 2;
    }
    int number = 0;
    for (const mirsand::test::TableGroup &group : mirsand::test::ListingTable()) {
        std::string seed(1, static_cast<char>((group.mlsd ? 1 : 0) | 2 | (number << 2)));
        for (const mirsand::test::TableLine &row : group.lines)
            seed += row.line + "\r\n";
        const std::string path = std::string(argv[1]) + "/table-" + std::to_string(number++);
        std::ofstream out(path, std::ios::binary);
        out << seed;
        if (!out) {
            std::fprintf(stderr, "listing_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
