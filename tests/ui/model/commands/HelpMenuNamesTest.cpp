// The help pages name menu commands as "Menu > Item" in bold; each such path must be one the
// main menu has, spelled as the menu spells it (without its "&" mnemonic, key hint and "..."),
// so that a renamed menu item cannot leave the help behind.

#include "ui/model/commands/CommandTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace mirsand;

namespace {

// A menu text as the help quotes it: "&Upload Changes to FTP Server...\tF9" -> "Upload Changes
// to FTP Server".
std::string QuotedName(const std::string &menuText)
{
    std::string text = menuText.substr(0, menuText.find('\t'));
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&')
            continue;
        if (text[i] == '&')
            ++i; // "&&" is one ampersand
        name += text[i];
    }
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0)
        name.erase(name.size() - 3);
    return name;
}

// Whether the menu holds the path of names, from the menu bar down.
bool MenuHasPath(const std::vector<MenuEntry> &entries, const std::vector<std::string> &path,
                 size_t level = 0)
{
    for (const MenuEntry &entry : entries) {
        if (entry.kind == MenuEntry::Kind::Separator || QuotedName(entry.text) != path[level])
            continue;
        if (level + 1 == path.size())
            return true;
        if (entry.kind == MenuEntry::Kind::SubMenu && MenuHasPath(entry.entries, path, level + 1))
            return true;
    }
    return false;
}

TEST(HelpMenuNamesTest, EveryMenuPathTheHelpQuotesIsInTheMenu)
{
    const std::filesystem::path folder = std::filesystem::path(MIRSAND_SOURCE_DIR) / "src/ui/help";
    const std::regex bold("<b>([^<]*&gt;[^<]*)</b>");
    size_t quoted = 0;
    for (const auto &file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != ".html")
            continue;
        std::ifstream in(file.path());
        std::stringstream page;
        page << in.rdbuf();
        const std::string text = page.str();
        for (std::sregex_iterator it(text.begin(), text.end(), bold), end; it != end; ++it) {
            const std::string quote = (*it)[1];
            std::vector<std::string> path;
            size_t start = 0;
            for (size_t at; (at = quote.find(" &gt; ", start)) != std::string::npos; start = at + 6)
                path.push_back(quote.substr(start, at - start));
            path.push_back(quote.substr(start));
            ++quoted;
            EXPECT_TRUE(MenuHasPath(MainMenu(), path))
                << file.path().filename().string() << ": \"" << quote << "\"";
        }
    }
    // The pages quote menu paths; finding none means the pattern no longer reads them.
    EXPECT_GT(quoted, 10u);
}

} // namespace
