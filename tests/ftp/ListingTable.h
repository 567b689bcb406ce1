#pragma once

// Real listing lines, grouped by the server that sent them, with the entry each must give.
//
// Every group was captured from one server on 127.0.0.1, all serving the same prepared tree:
// a file, a file of 5000000000 bytes, a directory with its date set to 2001-02-03 04:05:06, a
// file dated 2019-01-15 12:34:56, files named "a -> b", " lead.txt" (a leading blank) and
// "über.txt" (UTF-8), a directory with a blank in its name, symbolic links to a file, to a
// directory and to nowhere, and a FIFO. The tree was made on 2026-12-14 at 06:55; the listings
// are read as if on 2026-12-14 at 12:00 (TableListingClock), which completes the dates that
// "ls -l" lists without a year. Lines are byte-exact as received (CR LF removed); the client
// that read them was Python's ftplib ("LIST", "LIST -a", "MLSD").
//
// The groups "far dates" were captured from a second tree: files dated 1800-01-01,
// 1969-12-31 23:59:59, 2101-02-28 04:06:07, 2446-05-10 22:38:55, 9999-12-31 23:59:59 and
// 10000-01-01 (on a tmpfs, which holds such times), a file "  two.txt" dated 2024-01-15
// 08:05:37 and a directory " lead dir", listed on 2026-12-15.
//
// The test program and the fuzzer's seed writer both read this table.

#include "base/FileTime.h"
#include "base/TextHelpers.h"
#include "ftp/FTPException.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirsand::test {

enum class Expect
{
    File,      // a file entry
    Directory, // a directory entry
    Link,      // a link entry (directory and link set)
    Unknown,   // MLSD only: an entry of unknown type (directory and unknownType set), logged
               // with "*** Item of unknown type, left as it is ***"
    Dropped,   // ".", "..", cdir and pdir: no entry, no word
    Unparsed,  // LIST only: logged, "*** Unparsed string ***", no entry
    Error,     // the line ends the listing with a session code
};

struct TableLine
{
    std::string line;
    Expect expect = Expect::File;
    std::string name;           // program text (File, Directory, Link, Unknown)
    uint64_t size = 0;          // File
    std::string time;           // File: "YYYY-MM-DD hh:mm:ss.mmm" as listed (server wall clock)
    int32_t precision = 2;      // File
    SessionErrorCode error = 0; // Error
};

struct TableGroup
{
    std::string family; // which server, which command
    bool mlsd = false;
    TextEncoding encoding = kEncodingUtf8;
    std::vector<TableLine> lines;
};

// 2026-12-14 12:00:00, the local wall-clock time at which the table's listings are read.
inline FileTime TableListingClock()
{
    FileTime clock = 0;
    CalendarToFileTime(CalendarTime{2026, 12, 14, 12, 0, 0, 0}, clock);
    return clock;
}

inline TableLine File(std::string line, std::string name, uint64_t size, std::string time,
                      int32_t precision)
{
    return {std::move(line), Expect::File, std::move(name), size, std::move(time), precision, 0};
}
inline TableLine Directory(std::string line, std::string name)
{
    return {std::move(line), Expect::Directory, std::move(name), 0, "", 2, 0};
}
inline TableLine Link(std::string line, std::string name)
{
    return {std::move(line), Expect::Link, std::move(name), 0, "", 2, 0};
}
inline TableLine Unknown(std::string line, std::string name)
{
    return {std::move(line), Expect::Unknown, std::move(name), 0, "", 2, 0};
}
inline TableLine Dropped(std::string line)
{
    return {std::move(line), Expect::Dropped, "", 0, "", 2, 0};
}
inline TableLine Unparsed(std::string line)
{
    return {std::move(line), Expect::Unparsed, "", 0, "", 2, 0};
}
inline TableLine Error(std::string line, SessionErrorCode code)
{
    return {std::move(line), Expect::Error, "", 0, "", 2, code};
}

inline const std::vector<TableGroup> &ListingTable()
{
    static const std::vector<TableGroup> table = {
        // vsftpd 3.0.3 (Debian 12), anonymous, "LIST -a": numeric owner and group, "." and
        // "..", a year for entries older than six months.
        {"vsftpd 3.0.3, LIST -a",
         false,
         kEncodingUtf8,
         {
             File("-rw-r--r--    1 0        0               2 Dec 14 06:55  lead.txt", " lead.txt",
                  2, "2026-12-14 06:55:00.000", 1),
             Dropped("drwxr-xr-x    4 0        0            4096 Dec 14 06:55 ."),
             Dropped("drwxr-xr-x    4 0        0            4096 Dec 14 06:55 .."),
             File("-rw-r--r--    1 0        0               2 Dec 14 06:55 a -> b", "a -> b", 2,
                  "2026-12-14 06:55:00.000", 1),
             File("-rw-r--r--    1 0        0        5000000000 Dec 14 06:55 big.bin", "big.bin",
                  5000000000ull, "2026-12-14 06:55:00.000", 1),
             Link("lrwxrwxrwx    1 0        0              12 Dec 14 06:55 dangling -> "
                  "/nonexistent",
                  "dangling"),
             Directory("drwxr-xr-x    2 0        0            4096 Dec 14 06:55 dir with space",
                       "dir with space"),
             File("-rw-r--r--    1 0        0            1234 Dec 14 06:55 file with spaces.txt",
                  "file with spaces.txt", 1234, "2026-12-14 06:55:00.000", 1),
             Link("lrwxrwxrwx    1 0        0               6 Dec 14 06:55 link-to-dir -> subdir",
                  "link-to-dir"),
             Link("lrwxrwxrwx    1 0        0               9 Dec 14 06:55 link-to-file -> "
                  "notes.txt",
                  "link-to-file"),
             File("-rw-r--r--    1 0        0               6 Dec 11 08:09 notes.txt", "notes.txt",
                  6, "2026-12-11 08:09:00.000", 1),
             File("-rw-r--r--    1 0        0               4 Jan 15  2019 old.txt", "old.txt", 4,
                  "2019-01-15 00:00:00.000", 2),
             Unparsed("prw-r--r--    1 0        0               0 Dec 14 06:55 pipe"),
             Directory("drwxr-xr-x    2 0        0            4096 Feb 03  2001 subdir", "subdir"),
             File("-rw-r--r--    1 0        0               2 Dec 14 06:55 \xc3\xbc"
                  "ber.txt",
                  "\xc3\xbc"
                  "ber.txt",
                  2, "2026-12-14 06:55:00.000", 1),
         }},

        // proftpd 1.3.8 (Debian 12, unpacked), anonymous, "LIST -a": owner names, the day of
        // month padded with a blank ("Feb  3").
        {"proftpd 1.3.8, LIST -a",
         false,
         kEncodingUtf8,
         {
             File("-rw-r--r--   1 root     root            2 Dec 14 06:55  lead.txt", " lead.txt",
                  2, "2026-12-14 06:55:00.000", 1),
             Dropped("drwxr-xr-x   4 root     root         4096 Dec 14 06:55 ."),
             Dropped("drwxr-xr-x   4 root     root         4096 Dec 14 06:55 .."),
             File("-rw-r--r--   1 root     root            2 Dec 14 06:55 a -> b", "a -> b", 2,
                  "2026-12-14 06:55:00.000", 1),
             File("-rw-r--r--   1 root     root     5000000000 Dec 14 06:55 big.bin", "big.bin",
                  5000000000ull, "2026-12-14 06:55:00.000", 1),
             Link("lrwxrwxrwx   1 root     root           12 Dec 14 06:55 dangling -> "
                  "/nonexistent",
                  "dangling"),
             Directory("drwxr-xr-x   2 root     root         4096 Dec 14 06:55 dir with space",
                       "dir with space"),
             Link("lrwxrwxrwx   1 root     root            6 Dec 14 06:55 link-to-dir -> subdir",
                  "link-to-dir"),
             File("-rw-r--r--   1 root     root            4 Jan 15  2019 old.txt", "old.txt", 4,
                  "2019-01-15 00:00:00.000", 2),
             Unparsed("prw-r--r--   1 root     root            0 Dec 14 06:55 pipe"),
             Directory("drwxr-xr-x   2 root     root         4096 Feb  3  2001 subdir", "subdir"),
         }},

        // proftpd 1.3.8, "MLSD" with its default facts: links as "type=OS.unix=symlink", the
        // current and parent directory as cdir and pdir, UNIX.* facts after the type.
        {"proftpd 1.3.8, MLSD",
         true,
         kEncodingUtf8,
         {
             Link("modify=20261214065540;perm=adfr;size=6;type=OS.unix=symlink;unique=FE00UA72671;"
                  "UNIX.group=0;UNIX.groupname=ftp;UNIX.mode=0777;UNIX.owner=0;UNIX.ownername="
                  "ftp; link-to-dir",
                  "link-to-dir"),
             File("modify=20261214065540;perm=adfr;size=0;type=file;unique=FE00UA7267D;UNIX.group="
                  "0;UNIX.groupname=ftp;UNIX.mode=0644;UNIX.owner=0;UNIX.ownername=ftp; pipe",
                  "pipe", 0, "2026-12-14 06:55:40.000", 0),
             Dropped("modify=20261214065540;perm=fle;type=cdir;unique=FE00UA72670;UNIX.group=0;"
                     "UNIX.groupname=ftp;UNIX.mode=0755;UNIX.owner=0;UNIX.ownername=ftp; ."),
             Directory("modify=20261214065540;perm=fle;type=dir;unique=FE00UA72672;UNIX.group=0;"
                       "UNIX.groupname=ftp;UNIX.mode=0755;UNIX.owner=0;UNIX.ownername=ftp; dir "
                       "with space",
                       "dir with space"),
             File("modify=20261214065540;perm=adfr;size=2;type=file;unique=FE00UA72676;UNIX.group="
                  "0;UNIX.groupname=ftp;UNIX.mode=0644;UNIX.owner=0;UNIX.ownername=ftp;  lead.txt",
                  " lead.txt", 2, "2026-12-14 06:55:40.000", 0),
             Directory("modify=20010203040506;perm=fle;type=dir;unique=FE00UA72671;UNIX.group=0;"
                       "UNIX.groupname=ftp;UNIX.mode=0755;UNIX.owner=0;UNIX.ownername=ftp; subdir",
                       "subdir"),
             Dropped("modify=20261214065540;perm=fle;type=pdir;unique=FE00UA72670;UNIX.group=0;"
                     "UNIX.groupname=ftp;UNIX.mode=0755;UNIX.owner=0;UNIX.ownername=ftp; .."),
             File("modify=20261214065540;perm=adfr;size=2;type=file;unique=FE00UA72675;UNIX.group="
                  "0;UNIX.groupname=ftp;UNIX.mode=0644;UNIX.owner=0;UNIX.ownername=ftp; a -> b",
                  "a -> b", 2, "2026-12-14 06:55:40.000", 0),
             File("modify=20190115123456;perm=adfr;size=4;type=file;unique=FE00UA7267A;UNIX.group="
                  "0;UNIX.groupname=ftp;UNIX.mode=0644;UNIX.owner=0;UNIX.ownername=ftp; old.txt",
                  "old.txt", 4, "2019-01-15 12:34:56.000", 0),
             Link("modify=20261214065540;perm=adfr;size=9;type=OS.unix=symlink;unique=FE00UA72673;"
                  "UNIX.group=0;UNIX.groupname=ftp;UNIX.mode=0777;UNIX.owner=0;UNIX.ownername="
                  "ftp; link-to-file",
                  "link-to-file"),
             File("modify=20261214065540;perm=adfr;size=5000000000;type=file;unique=FE00UA7267B;"
                  "UNIX.group=0;UNIX.groupname=ftp;UNIX.mode=0644;UNIX.owner=0;UNIX.ownername="
                  "ftp; big.bin",
                  "big.bin", 5000000000ull, "2026-12-14 06:55:40.000", 0),
         }},

        // proftpd 1.3.8, "MLSD" with "FactsOptions UseSlink": the link type carries its target.
        {"proftpd 1.3.8 with FactsOptions UseSlink, MLSD",
         true,
         kEncodingUtf8,
         {
             Link("modify=20261214065540;perm=adfr;size=6;type=OS.unix=slink:/subdir;unique="
                  "FE00UA72671;UNIX.group=0;UNIX.groupname=ftp;UNIX.mode=0777;UNIX.owner=0;UNIX."
                  "ownername=ftp; link-to-dir",
                  "link-to-dir"),
             Link("modify=20261214065540;perm=adfr;size=9;type=OS.unix=slink:/notes.txt;unique="
                  "FE00UA72673;UNIX.group=0;UNIX.groupname=ftp;UNIX.mode=0777;UNIX.owner=0;UNIX."
                  "ownername=ftp; link-to-file",
                  "link-to-file"),
         }},

        // pure-ftpd 1.0.50 (Debian 12, unpacked), a virtual user, "LIST" (it adds "." and ".."
        // by itself and leaves the FIFO out).
        {"pure-ftpd 1.0.50, LIST",
         false,
         kEncodingUtf8,
         {
             File("-rw-r--r--    1 0          0                   2 Dec 14 06:55  lead.txt",
                  " lead.txt", 2, "2026-12-14 06:55:00.000", 1),
             Dropped("drwxr-xr-x    4 0          0                4096 Dec 14 06:55 ."),
             Dropped("drwxr-xr-x    4 0          0                4096 Dec 14 06:55 .."),
             File("-rw-r--r--    1 0          0          5000000000 Dec 14 06:55 big.bin",
                  "big.bin", 5000000000ull, "2026-12-14 06:55:00.000", 1),
             Link("lrwxrwxrwx    1 0          0                  12 Dec 14 06:55 dangling -> "
                  "/nonexistent",
                  "dangling"),
             File("-rw-r--r--    1 0          0                   6 Dec 11 08:09 notes.txt",
                  "notes.txt", 6, "2026-12-11 08:09:00.000", 1),
             File("-rw-r--r--    1 0          0                   4 Jan 15  2019 old.txt",
                  "old.txt", 4, "2019-01-15 00:00:00.000", 2),
             Directory("drwxr-xr-x    2 0          0                4096 Feb  3  2001 subdir",
                       "subdir"),
         }},

        // pure-ftpd 1.0.50, "MLSD": the type fact first, links as "type=OS.unix=slink:" without
        // a target, directories with a misspelt "sizd" fact.
        {"pure-ftpd 1.0.50, MLSD",
         true,
         kEncodingUtf8,
         {
             Link("type=OS.unix=slink:;size=6;modify=20261214065540;UNIX.mode=0777;UNIX.uid=0;"
                  "UNIX.gid=0;unique=fe00ga72678; link-to-dir",
                  "link-to-dir"),
             Dropped("type=cdir;sizd=4096;modify=20261214065540;UNIX.mode=0755;UNIX.uid=0;UNIX."
                     "gid=0;unique=fe00ga72670; ."),
             Directory("type=dir;sizd=4096;modify=20261214065540;UNIX.mode=0755;UNIX.uid=0;UNIX."
                       "gid=0;unique=fe00ga72672; dir with space",
                       "dir with space"),
             Link("type=OS.unix=slink:;size=12;modify=20261214065540;UNIX.mode=0777;UNIX.uid=0;"
                  "UNIX.gid=0;unique=fe00ga72679; dangling",
                  "dangling"),
             File("type=file;size=1234;modify=20261214065540;UNIX.mode=0644;UNIX.uid=0;UNIX.gid="
                  "0;unique=fe00ga72674; file with spaces.txt",
                  "file with spaces.txt", 1234, "2026-12-14 06:55:40.000", 0),
             File("type=file;size=2;modify=20261214065540;UNIX.mode=0644;UNIX.uid=0;UNIX.gid=0;"
                  "unique=fe00ga72676;  lead.txt",
                  " lead.txt", 2, "2026-12-14 06:55:40.000", 0),
             File("type=file;size=2;modify=20261214065540;UNIX.mode=0644;UNIX.uid=0;UNIX.gid=0;"
                  "unique=fe00ga7267c; \xc3\xbc"
                  "ber.txt",
                  "\xc3\xbc"
                  "ber.txt",
                  2, "2026-12-14 06:55:40.000", 0),
             Dropped("type=pdir;sizd=4096;modify=20261214065540;UNIX.mode=0755;UNIX.uid=0;UNIX."
                     "gid=0;unique=fe00ga72670; .."),
             File("type=file;size=2;modify=20261214065540;UNIX.mode=0644;UNIX.uid=0;UNIX.gid=0;"
                  "unique=fe00ga72675; a -> b",
                  "a -> b", 2, "2026-12-14 06:55:40.000", 0),
             File("type=file;size=5000000000;modify=20261214065540;UNIX.mode=0644;UNIX.uid=0;"
                  "UNIX.gid=0;unique=fe00ga7267b; big.bin",
                  "big.bin", 5000000000ull, "2026-12-14 06:55:40.000", 0),
         }},

        // pure-ftpd 1.0.50, "MLSD" of the FIFO: a type the program does not know. Then made
        // up, not captured: other unknown types (a device as some servers write it, a misspelt
        // type), and a line with no type fact at all, which still ends the listing.
        {"pure-ftpd 1.0.50, MLSD of a FIFO",
         true,
         kEncodingUtf8,
         {
             Unknown("type=unknown;size=0;modify=20261214065540;UNIX.mode=0644;UNIX.uid=0;UNIX."
                     "gid=0;unique=fe00ga7267d; pipe",
                     "pipe"),
             Unknown("type=OS.unix=chr-1/3;modify=20261214065540; null", "null"),
             Unknown("Type=Files;size=2;modify=20261214065540; nearly", "nearly"),
             Error("size=0;modify=20261214065540;UNIX.mode=0644; typeless", 35),
         }},

        // pyftpdlib 1.5.7 (Debian 12), anonymous, "LIST": the day of month padded with a zero
        // ("Feb 03"), no "." and "..".
        {"pyftpdlib 1.5.7, LIST",
         false,
         kEncodingUtf8,
         {
             File("-rw-r--r--   1 root     root            2 Dec 14 06:55  lead.txt", " lead.txt",
                  2, "2026-12-14 06:55:00.000", 1),
             File("-rw-r--r--   1 root     root            2 Dec 14 06:55 a -> b", "a -> b", 2,
                  "2026-12-14 06:55:00.000", 1),
             Link("lrwxrwxrwx   1 root     root            9 Dec 14 06:55 link-to-file -> "
                  "notes.txt",
                  "link-to-file"),
             File("-rw-r--r--   1 root     root            4 Jan 15  2019 old.txt", "old.txt", 4,
                  "2019-01-15 00:00:00.000", 2),
             Unparsed("prw-r--r--   1 root     root            0 Dec 14 06:55 pipe"),
             Directory("drwxr-xr-x   2 root     root         4096 Feb 03  2001 subdir", "subdir"),
         }},

        // pyftpdlib 1.5.7, "MLSD": links are followed (a dangling one is left out), no cdir.
        {"pyftpdlib 1.5.7, MLSD",
         true,
         kEncodingUtf8,
         {
             Directory("modify=20010203040506;perm=el;size=4096;type=dir;unique=fe00ga72671; "
                       "link-to-dir",
                       "link-to-dir"),
             File("modify=20261214065540;perm=r;size=0;type=file;unique=fe00ga7267d; pipe", "pipe",
                  0, "2026-12-14 06:55:40.000", 0),
             File("modify=20261214065540;perm=r;size=2;type=file;unique=fe00ga72676;  lead.txt",
                  " lead.txt", 2, "2026-12-14 06:55:40.000", 0),
             File("modify=20261211080910;perm=r;size=6;type=file;unique=fe00ga72673; notes.txt",
                  "notes.txt", 6, "2026-12-11 08:09:10.000", 0),
             File("modify=20261214065540;perm=r;size=2;type=file;unique=fe00ga72675; a -> b",
                  "a -> b", 2, "2026-12-14 06:55:40.000", 0),
             File("modify=20261214065540;perm=r;size=5000000000;type=file;unique=fe00ga7267b; "
                  "big.bin",
                  "big.bin", 5000000000ull, "2026-12-14 06:55:40.000", 0),
         }},

        // pyftpdlib 1.5.7 with AbstractedFS.format_list overridden to write the DOS/IIS form
        // ("%m-%d-%y  %I:%M%p", "<DIR>" or the size right-aligned in 20 columns, the name).
        {"pyftpdlib 1.5.7 in DOS form, LIST",
         false,
         kEncodingUtf8,
         {
             File("12-14-26  06:55AM                    2  lead.txt", " lead.txt", 2,
                  "2026-12-14 06:55:00.000", 1),
             File("12-14-26  06:55AM                    2 a -> b", "a -> b", 2,
                  "2026-12-14 06:55:00.000", 1),
             File("12-14-26  06:55AM           5000000000 big.bin", "big.bin", 5000000000ull,
                  "2026-12-14 06:55:00.000", 1),
             Directory("12-14-26  06:55AM       <DIR>          dir with space", "dir with space"),
             File("12-11-26  08:09AM                    6 notes.txt", "notes.txt", 6,
                  "2026-12-11 08:09:00.000", 1),
             File("01-15-19  12:34PM                    4 old.txt", "old.txt", 4,
                  "2019-01-15 12:34:00.000", 1),
             Directory("02-03-01  04:05AM       <DIR>          subdir", "subdir"),
             File("12-14-26  06:55AM                    2 \xc3\xbc"
                  "ber.txt",
                  "\xc3\xbc"
                  "ber.txt",
                  2, "2026-12-14 06:55:00.000", 1),
         }},

        // pyftpdlib 1.5.7 with AbstractedFS.format_list overridden to write EPLF ("+" facts
        // i<dev>.<inode>, m<Unix seconds>, "/" or "r" and s<size>, a tab, the name).
        {"pyftpdlib 1.5.7 in EPLF, LIST",
         false,
         kEncodingUtf8,
         {
             File("+ife00.a72676,m1797231340,r,s2,\t lead.txt", " lead.txt", 2,
                  "2026-12-14 06:55:40.000", 0),
             File("+ife00.a72675,m1797231340,r,s2,\ta -> b", "a -> b", 2, "2026-12-14 06:55:40.000",
                  0),
             File("+ife00.a7267b,m1797231340,r,s5000000000,\tbig.bin", "big.bin", 5000000000ull,
                  "2026-12-14 06:55:40.000", 0),
             Directory("+ife00.a72672,m1797231340,/,\tdir with space", "dir with space"),
             File("+ife00.a72673,m1796976550,r,s6,\tnotes.txt", "notes.txt", 6,
                  "2026-12-11 08:09:10.000", 0),
             File("+ife00.a7267a,m1547555696,r,s4,\told.txt", "old.txt", 4,
                  "2019-01-15 12:34:56.000", 0),
             Directory("+ife00.a72671,m981173106,/,\tsubdir", "subdir"),
         }},

        // vsftpd 3.0.3, "LIST -a" of the far dates: the year as it stands, five digits for
        // 10000 (a date no four-digit year holds, so the line is not read).
        {"vsftpd 3.0.3, LIST -a, far dates",
         false,
         kEncodingUtf8,
         {
             File("-rw-r--r--    1 999      995             1 Jan 15  2024   two.txt", "  two.txt",
                  1, "2024-01-15 00:00:00.000", 2),
             Directory("drwxr-xr-x    2 999      995            40 Dec 15 16:44  lead dir",
                       " lead dir"),
             File("-rw-r--r--    1 999      995             1 Feb 28  2101 far2101.txt",
                  "far2101.txt", 1, "2101-02-28 00:00:00.000", 2),
             File("-rw-r--r--    1 999      995             1 May 10  2446 far2446.txt",
                  "far2446.txt", 1, "2446-05-10 00:00:00.000", 2),
             File("-rw-r--r--    1 999      995             1 Dec 31  9999 far9999.txt",
                  "far9999.txt", 1, "9999-12-31 00:00:00.000", 2),
             File("-rw-r--r--    1 999      995             1 Jan 01  1800 old1800.txt",
                  "old1800.txt", 1, "1800-01-01 00:00:00.000", 2),
             File("-rw-r--r--    1 999      995             1 Dec 31  1969 old1969.txt",
                  "old1969.txt", 1, "1969-12-31 00:00:00.000", 2),
             Unparsed("-rw-r--r--    1 999      995             1 Jan 01  10000 far10000.txt"),
         }},

        // proftpd 1.3.8, "LIST -a" of the far dates: a date in the future shows its time of day
        // and no year, as "ls -l" does for recent files, so it reads as this year. (proftpd is
        // listed by MLSD, which gives the whole date.)
        {"proftpd 1.3.8, LIST -a, far dates",
         false,
         kEncodingUtf8,
         {
             File("-rw-r--r--   1 tester   nogroup         1 Jan 15  2024   two.txt", "  two.txt",
                  1, "2024-01-15 00:00:00.000", 2),
             Directory("drwxr-xr-x   2 tester   nogroup        40 Dec 15 16:44  lead dir",
                       " lead dir"),
             File("-rw-r--r--   1 tester   nogroup         1 Feb 28 04:06 far2101.txt",
                  "far2101.txt", 1, "2026-02-28 04:06:00.000", 1),
             File("-rw-r--r--   1 tester   nogroup         1 Jan  1  1800 old1800.txt",
                  "old1800.txt", 1, "1800-01-01 00:00:00.000", 2),
         }},

        // proftpd 1.3.8, "MLSD" of the far dates: 10000 gets a fifteen-digit timestamp.
        {"proftpd 1.3.8, MLSD, far dates",
         true,
         kEncodingUtf8,
         {
             Directory("modify=20261215164418;type=dir;  lead dir", " lead dir"),
             File("modify=20240115080537;size=1;type=file;   two.txt", "  two.txt", 1,
                  "2024-01-15 08:05:37.000", 0),
             File("modify=18000101000000;size=1;type=file; old1800.txt", "old1800.txt", 1,
                  "1800-01-01 00:00:00.000", 0),
             File("modify=19691231235959;size=1;type=file; old1969.txt", "old1969.txt", 1,
                  "1969-12-31 23:59:59.000", 0),
             File("modify=99991231235959;size=1;type=file; far9999.txt", "far9999.txt", 1,
                  "9999-12-31 23:59:59.000", 0),
             File("modify=21010228040607;size=1;type=file; far2101.txt", "far2101.txt", 1,
                  "2101-02-28 04:06:07.000", 0),
             Error("modify=100000101000000;size=1;type=file; far10000.txt", 38),
         }},

        // pure-ftpd 1.0.50, "MLSD" of the far dates.
        {"pure-ftpd 1.0.50, MLSD, far dates",
         true,
         kEncodingUtf8,
         {
             Directory("type=dir;sizd=40;modify=20261215164419;UNIX.mode=0755;UNIX.uid=65534;"
                       "UNIX.gid=65534;unique=1bg215c;  lead dir",
                       " lead dir"),
             File("type=file;size=1;modify=20240115080537;UNIX.mode=0644;UNIX.uid=65534;UNIX.gid="
                  "65534;unique=1bg215b;   two.txt",
                  "  two.txt", 1, "2024-01-15 08:05:37.000", 0),
             File("type=file;size=1;modify=18000101000000;UNIX.mode=0644;UNIX.uid=65534;UNIX.gid="
                  "65534;unique=1bg2159; old1800.txt",
                  "old1800.txt", 1, "1800-01-01 00:00:00.000", 0),
             File("type=file;size=1;modify=99991231235959;UNIX.mode=0644;UNIX.uid=65534;UNIX.gid="
                  "65534;unique=1bg2156; far9999.txt",
                  "far9999.txt", 1, "9999-12-31 23:59:59.000", 0),
             Error("type=file;size=1;modify=100000101000000;UNIX.mode=0644;UNIX.uid=65534;UNIX.gid="
                   "65534;unique=1bg208f; far10000.txt",
                   38),
         }},

        // pyftpdlib 1.5.7, "LIST", "MLSD" and the DOS and EPLF forms of the far dates. The DOS
        // form keeps two digits of the year, so 9999 reads as 1999.
        {"pyftpdlib 1.5.7, LIST, far dates",
         false,
         kEncodingUtf8,
         {
             File("-rw-r--r--   1 ftp      ftp             1 Jan 15  2024   two.txt", "  two.txt",
                  1, "2024-01-15 00:00:00.000", 2),
             Directory("drwxr-xr-x   2 ftp      ftp            40 Dec 15 16:44  lead dir",
                       " lead dir"),
             File("-rw-r--r--   1 ftp      ftp             1 Dec 31  9999 far9999.txt",
                  "far9999.txt", 1, "9999-12-31 00:00:00.000", 2),
             File("-rw-r--r--   1 ftp      ftp             1 Jan 01  1800 old1800.txt",
                  "old1800.txt", 1, "1800-01-01 00:00:00.000", 2),
         }},
        {"pyftpdlib 1.5.7, MLSD, far dates",
         true,
         kEncodingUtf8,
         {
             Directory("modify=20261215164419;size=40;type=dir;  lead dir", " lead dir"),
             File("modify=99991231235959;size=1;type=file; far9999.txt", "far9999.txt", 1,
                  "9999-12-31 23:59:59.000", 0),
             Error("modify=100000101000000;size=1;type=file; far10000.txt", 38),
         }},
        {"pyftpdlib 1.5.7 in DOS form, LIST, far dates",
         false,
         kEncodingUtf8,
         {
             File("01-15-24  08:05AM                    1   two.txt", "  two.txt", 1,
                  "2024-01-15 08:05:00.000", 1),
             Directory("12-15-26  04:44PM       <DIR>           lead dir", " lead dir"),
             File("12-31-99  11:59PM                    1 far9999.txt", "far9999.txt", 1,
                  "1999-12-31 23:59:00.000", 1),
         }},
        {"pyftpdlib 1.5.7 in EPLF, LIST, far dates",
         false,
         kEncodingUtf8,
         {
             File("+i27.8605,m1705305937,r,s1,\t  two.txt", "  two.txt", 1,
                  "2024-01-15 08:05:37.000", 0),
             Directory("+i27.8606,m1797353060,/,\t lead dir", " lead dir"),
             File("+i27.8600,m253402300799,r,s1,\tfar9999.txt", "far9999.txt", 1,
                  "9999-12-31 23:59:59.000", 0),
             Error("+i27.8404,m253402300800,r,s1,\tfar10000.txt", 38),
         }},
    };
    return table;
}

} // namespace mirsand::test
