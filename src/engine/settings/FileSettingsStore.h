#pragma once

// The settings store of the programs: one file, "settings", in a folder of its own
// ($XDG_CONFIG_HOME/Corvame/Mirsand, by default ~/.config/Corvame/Mirsand).
//
// - Every operation reads the file afresh, so one running instance sees what another wrote.
// - Reading never creates anything (the console program only reads).
// - A change is written to a temporary file in the same folder, flushed to the disk and renamed
//   over the old file (WriteFileAtomically), all under an exclusive flock of the folder, so readers
//   see the old or the new settings and never a mix, two writers never lose each other's changes,
//   and an interrupted write leaves the old file as it was.
// - The file and the folders made for it are private to the user (0600 and 0700): the file
//   holds a scrambled proxy password.
// - A file that cannot be read or that holds lines this program does not understand is never
//   overwritten: reads take what they can from it, writes fail and say why.
//
// File format (ours): a header line, then one line per key and per value, fields separated by
// a tab, each field with "%", control characters and DEL written as "%XX":
//   MirsandSettings 1
//   K <key path, "\"-joined, empty for the root>
//   V <value name> <type number> <data: the text, or the decimal number of a dword>

#include "engine/common/AtomicFile.h"
#include "engine/settings/SettingsStore.h"

#include <functional>
#include <string>

namespace mirsand {

class FileSettingsStore final : public SettingsStore
{
public:
    // folder: where the file lives; an empty folder (no home directory found) makes every
    // read empty and every write fail.
    explicit FileSettingsStore(std::string folder);

    SettingsStatus Read(const std::function<void(const SettingsNode &root)> &read) const override;
    SettingsStatus Modify(const std::function<SettingsStatus(SettingsNode &root)> &change) override;

    const std::string &Folder() const { return m_folder; }
    std::string FilePath() const;

    // For tests of failed and interrupted writes (AtomicFile.h).
    void SetWriteFault(AtomicWriteFault fault) { m_writeFault = std::move(fault); }

private:
    std::string m_folder;
    AtomicWriteFault m_writeFault;
};

// $XDG_CONFIG_HOME/Corvame/Mirsand when XDG_CONFIG_HOME holds an absolute path, otherwise
// $HOME/.config/Corvame/Mirsand (the home directory of the password database when HOME is not
// set); empty when no home directory is known.
std::string DefaultSettingsFolder();

// The text form of a tree and back, as the file holds it. ParseSettings returns false when a
// line could not be understood (the lines that could are in root).
std::string SerializeSettings(const SettingsNode &root);
bool ParseSettings(std::string_view text, SettingsNode &root);

} // namespace mirsand
