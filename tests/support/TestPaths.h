#pragma once

// Where the tests find the source tree, the built programs and the unpacked test servers.
namespace mirsand::test {

inline constexpr const char *kSourceDir = MIRSAND_SOURCE_DIR;
inline constexpr const char *kBinaryDir = MIRSAND_BINARY_DIR;
inline constexpr const char *kServersDir = MIRSAND_SERVERS_DIR;
inline constexpr const char *kCliPath = MIRSAND_CLI_PATH;

} // namespace mirsand::test
