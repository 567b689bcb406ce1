/*
 * Gives settings tests a private temporary folder that is deleted with everything in it when the
 * object goes, plus helpers that read a file whole, tell whether a path exists and read its
 * permission bits.
 */
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mirsand::test {

// A fresh folder made with mkdtemp, removed with everything in it when the object goes.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirsand-settings-XXXXXX").string();
        // mkdtemp writes the random part over the XXXXXX in place through the string's buffer, so
        // pattern holds the made folder's path afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // Owner rights are added back first so that a folder a test made unwritable can still be
        // removed; the error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &Path() const { return m_path; }
    std::string operator/(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadFileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool Exists(const std::string &path)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a dangling link still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

inline unsigned ModeOf(const std::string &path)
{
    struct stat info
    {
    };
    // Keeps the permission, setuid, setgid and sticky bits; a path stat cannot reach gives 0.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace mirsand::test
