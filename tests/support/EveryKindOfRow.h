#pragma once

// One comparison tree with every kind of row the panels show, for the tests of what a row
// displays and of how the trees paint it.

#include "engine/compare/ComparisonFixture.h"

#include <string>

namespace mirsand::test {

// Actions and presence on each side, sync modes own and inherited, an excluded file, the
// rename-rule errors, a renamed and a shadowed file, server-only items, server directories that
// cannot be entered or are not listed yet, a link conflict, a large file, a name that is not
// UTF-8 and one with a line break.
inline TreeBuilder EveryKindOfRow()
{
    TreeBuilder tree;
    tree.renameRules = {
        {"*.e1", ""}, {"*.e3", ".."}, {"*.e4", "sub"}, {"*.dup", "same.dup"}, {"*.htm", "*.html"}};
    tree.excludePatterns = {"*.tmp"};
    tree.LocalFile("same.txt", 5, Seconds(1));
    tree.ServerFile("same.txt", 5, Seconds(1));
    tree.LocalFile("changed.txt", 6, Seconds(9));
    tree.ServerFile("changed.txt", 5, Seconds(1));
    tree.LocalFile("new.txt", 7, Seconds(2));
    tree.ServerFile("old.txt", 8, Seconds(3));
    tree.LocalFile("skip.tmp");
    tree.LocalFile("x.htm");
    tree.LocalFile("x.html");
    tree.ServerFile("x.htm");
    tree.LocalFile("big.iso", 123456789012ull, Seconds(1700000000));
    tree.LocalFile("name-\xff\xfe.txt");
    tree.LocalFile("line\nbreak.txt");
    tree.LocalFile("link.txt");
    tree.ServerLink("link.txt");
    tree.LocalFile("rules/bad.e1");
    tree.LocalFile("rules/bad.e3");
    tree.LocalFile("rules/bad.e4");
    tree.LocalDirectory("rules/sub");
    tree.ServerDirectory("rules/sub");
    tree.LocalFile("rules/a.dup");
    tree.LocalFile("rules/b.dup");
    tree.ServerDirectory("rules");
    tree.LocalFile("merge/inside.txt");
    tree.syncProperties.SetDirectoryMode("merge", SyncMode::Merge);
    tree.LocalFile("nosync/inside.txt");
    tree.syncProperties.SetDirectoryMode("nosync", SyncMode::NoSync);
    tree.LocalDirectory("outer/locked");
    auto locked = tree.ServerDirectory("outer/locked");
    locked->notAccessible = true;
    locked->listed = false;
    tree.LocalDirectory("later");
    tree.ServerDirectory("later")->listed = false;
    return tree;
}

} // namespace mirsand::test
