#pragma once

// The project file: a Project stored as XML. The current layout is format 1.3; files of the
// older layout (format below 1.3) are still read, files of a newer format only when their
// "compatible" version allows it and the caller agrees.
//
// Layout of format 1.3 (all data are attributes, names case-sensitive):
//   <Mirsand version="1.3" compatible="1.3" program="1.6.0">
//     <Settings> <Setting name="..." value="..."/> ... </Settings>
//     <FileExcludes> <Exclude pattern="..."/> ... </FileExcludes>
//     <FileRename> <Rename pattern="..." name="..."/> ... </FileRename>
//     <Properties> <Dir path="" sync="full"/> ... <File path="a/b" sync="merge"/> ...
//     </Properties>
//   </Mirsand>

#include "base/ProgramException.h"
#include "engine/common/AtomicFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

struct Project;

// Versions are packed a<<24 | b<<16 | c<<8 | d.
inline constexpr uint32_t ProjectFormatVersion = 0x01030000;
inline constexpr const char *ProjectFormatVersionText = "1.3";
inline constexpr uint32_t ProjectProgramVersion = MIRSAND_VERSION_PACKED;

// Project files carry this extension and are listed under this filter name.
inline constexpr const char *ProjectFileExtension = "mirsand";
inline constexpr const char *ProjectFileFilterName = "Project files";

// Asked by LoadProject before it reads a file that a newer program wrote in a newer format
// this reader may still read; true continues.
class ProjectReadCallback
{
public:
    virtual ~ProjectReadCallback() = default;
    virtual bool ConfirmNewerVersion(uint32_t programVersion) = 0;
};

// The failures of reading and saving a project file. They carry no file name: the front ends
// put the one they were given into their own texts. what() names the failure for whatever
// reports a std::exception.

// The XML parser failed to start (front ends say "MSXML Parser Error").
class ProjectReadMSXMLParserErrorException : public ProgramException
{
private:
    std::string Describe() const override;
};
// The file cannot be read as an XML document: missing, unreadable, not well-formed.
class ProjectReadFileReadErrorException : public ProgramException
{
private:
    std::string Describe() const override;
};
// The document's frame is wrong: root, version attributes, list shapes, rename rules, paths;
// or the file holds a slip that could change what a run deletes (a setting name in the wrong
// letter case, a setting given twice with two values, a sync word no row holds), which detail
// then names.
class ProjectReadFileParseErrorException : public ProgramException
{
public:
    ProjectReadFileParseErrorException() = default;
    explicit ProjectReadFileParseErrorException(std::string why)
        : detail(std::move(why))
    {}
    std::string detail; // empty for a wrong frame

private:
    std::string Describe() const override;
};

// What the front ends say of a parse error: "File \"<shownPath>\" parse error", followed by
// ": " and the detail when there is one.
std::string FileParseErrorText(const std::string &shownPath,
                               const ProjectReadFileParseErrorException &error);
// The file's format is newer and may not (or will not, unasked) be read.
class ProjectReadVersionErrorException : public ProgramException
{
public:
    explicit ProjectReadVersionErrorException(uint32_t programVersion)
        : version(programVersion)
    {}
    uint32_t version; // packed version of the program that wrote the file

private:
    std::string Describe() const override;
};

// Saving failed; the Project is unchanged and any previous file is left as it was.
class ProjectSaveException : public ProgramException
{
public:
    virtual ~ProjectSaveException() = default;

private:
    std::string Describe() const override;
};
// The document could not be built: out of memory, or a value XML 1.0 cannot hold.
class ProjectSaveMSXMLParserErrorException : public ProjectSaveException
{
private:
    std::string Describe() const override;
};
// The file could not be written.
class ProjectSaveFileWriteErrorException : public ProjectSaveException
{
public:
    explicit ProjectSaveFileWriteErrorException(int errorCode = 0)
        : error(errorCode)
    {}
    int error; // errno-style; 0 when unknown

private:
    std::string Describe() const override;
};

// "a.b.c.d" (1 to 4 decimal parts of 0..255, missing or empty parts 0) -> packed version;
// 0 for anything else.
uint32_t ParseVersion(std::string_view text);

// Writes the project in format 1.3 to path, replacing the file atomically. Changes neither the
// project's filePath nor its modified flag.
void SaveProject(const Project &project, const std::string &path);
// The same with a fault injected into the file write (tests).
void SaveProject(const Project &project, const std::string &path, const AtomicWriteFault &fault);

// What the reader met in a file and could not use. It reads the file by its rules all the same
// (a setting of a name it does not know is ignored, a setting's word no row holds reads as the
// table's first row), since files may rely on that; the front ends say it, so that a mistyped
// word is not taken in silence for the default. None of these decides what is deleted: the
// slips that could are parse errors.
struct ProjectReadWarning
{
    enum class Kind
    {
        UnknownSetting, // name: the Setting element's name
        UnknownValue,   // name: the setting's name; value: its word; used: what it reads as
        Ipv6ServerHost, // name: the server host setting's name; value: the address, which
                        // is not used (the host reads as not defined)
    };
    Kind kind = Kind::UnknownSetting;
    std::string name;
    std::string value;
    std::string used;

    bool operator==(const ProjectReadWarning &) const = default;
};
using ProjectReadWarnings = std::vector<ProjectReadWarning>;

// Reads a project file into a new Project whose filePath is path. Returns null when the callback
// declined a newer file. Throws the ProjectRead... exceptions; nothing partly read escapes.
// warnings (may be null) receives, in document order, what the reader could not use; it is
// filled only when the file was read.
std::shared_ptr<Project> LoadProject(ProjectReadCallback *callback, const std::string &path,
                                     ProjectReadWarnings *warnings = nullptr);

} // namespace mirsand
