/*
 * Gives file tests a scratch folder under the system temporary directory. The folder is named from
 * the process id and the running gtest test, emptied on creation, and removed with its contents
 * when the object is destroyed. Two helpers read or replace a whole file byte for byte.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace mirsand::test {

// A fresh folder per test under the system's temporary folder, removed afterwards.
class TempFolder
{
public:
    TempFolder()
    {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps concurrent test processes apart, and the suite and test names keep
        // tests apart. Outside a running test, info is null and only the process id is used.
        std::string name = "mirsand-projectfile-" + std::to_string(getpid());
        if (info != nullptr)
            name += std::string("-") + info->test_suite_name() + "-" + info->name();
        m_path = std::filesystem::temp_directory_path() / name;
        // Leftovers from an earlier run with the same name are removed first, so each test starts
        // with an empty folder.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is deleted so that no two objects remove the same folder.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    std::string File(const std::string &name) const { return (m_path / name).string(); }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline std::string ReadWholeFile(const std::string &path)
{
    // Binary mode keeps CR LF pairs and every other byte as stored.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWholeFile(const std::string &path, const std::string &contents)
{
    // trunc replaces any earlier contents instead of appending to them.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

} // namespace mirsand::test
