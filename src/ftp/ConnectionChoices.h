#pragma once

// The choices a project makes about its server connection, and the program-wide defaults a
// project can defer to. Each is stored as a word (KeywordTables.h); the numbers are those of the
// tables, so converting a stored word is the only translation a choice ever goes through.

#include <cstdint>

namespace mirsand {

// FTP over TLS.
enum class Encryption : uint32_t
{
    Auto = 0,     // AUTH TLS (or SSL) when the server takes it, else plain FTP
    Plain = 1,    // no TLS
    Explicit = 2, // AUTH TLS (or SSL), and fail when the server refuses both
    Implicit = 3, // TLS right after the TCP connect (port 990 unless the project names one)
};

// How data connections are made.
enum class TransferMode : uint32_t
{
    ProgramDefault = 0, // the program's DataConnectionMode
    Active = 1,         // PORT
    Passive = 2,        // PASV
};

// The program-wide transfer mode, taken by projects whose TransferMode is ProgramDefault.
enum class DataConnectionMode : uint8_t
{
    Passive = 0,
    Active = 1,
};

// How the server is reached.
enum class ProxyType : uint32_t
{
    ProgramDefault = 0, // the program's proxy (ProxyKind with its host, port and login)
    Direct = 1,
    Socks5 = 2, // through the project's own SOCKS5 proxy
};

// The text encoding a session starts with; it may switch to UTF-8 after "OPTS UTF8 ON".
enum class ServerEncoding : uint32_t
{
    WindowsDefault = 0, // the "ANSI code page": Windows-1252 here
    Utf8 = 1,
};

} // namespace mirsand
