// Local deletes through the freedesktop trash as Qt fills it, in a temporary XDG_DATA_HOME:
// the item with all its contents lands in the trash, and a trash that cannot take it leaves it
// where it was.

#include "support/ServerProcess.h"
#include "support/SiteSupport.h"
#include "support/qt/QtTestSupport.h"

#include "engine/operations/LocalOperations.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodes.h"
#include "ui/app/QtTrash.h"

#include <QByteArray>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace mirsand::test {
namespace {

class QtTrashTest : public QObject
{
    Q_OBJECT

    // A local root holding "a/" with "a/f" and "a/sub/inner", loaded as a tree.
    struct Site
    {
        Site()
        {
            local.Write("a/f", "f");
            local.Write("a/sub/inner", "inner");
            a = AddSubdirectory(root, "a");
            f = AddFile(a, "f");
            sub = AddSubdirectory(a, "sub");
        }
        LocalSite local;
        std::shared_ptr<LocalDirectoryNode> root = MakeLocalDirectoryNode();
        std::shared_ptr<LocalDirectoryNode> a, sub;
        std::shared_ptr<LocalFileNode> f;
    };

    // "message (path)" of the failure, or an empty text.
    static QString FailureOf(const std::function<void()> &work)
    {
        try {
            work();
        } catch (const TaskLocalMessageException &failure) {
            return QString::fromStdString(failure.message + " (" + failure.path + ")");
        }
        return {};
    }

private slots:
    void init()
    {
        ResetUiTestState();
        QVERIFY(qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.Path())));
    }

    void deletesLandInTheTrashWithTheirContents()
    {
        Site site;
        QtTrash trash;
        QCOMPARE(FailureOf([&] { DeleteLocalFile(trash, site.local.Root(), site.f); }), QString());
        QCOMPARE(FailureOf([&] { DeleteLocalDirectory(trash, site.local.Root(), site.sub); }),
                 QString());
        // The directory's delete runs on a worker and leaves the loaded tree alone; the view
        // drops the node afterwards on its own thread.
        QCOMPARE(site.a->subdirectories.size(), size_t{1});
        RemoveFromParent(site.sub);

        QVERIFY(ReadTree(site.local.Root()) == (TreeSnapshot{{"a", "<dir>"}}));
        QVERIFY(site.a->files.empty());
        QVERIFY(site.a->subdirectories.empty());
        const TreeSnapshot files = ReadTree(dataHome.Path() + "/Trash/files");
        QVERIFY(files == (TreeSnapshot{{"f", "f"}, {"sub", "<dir>"}, {"sub/inner", "inner"}}));
        // Each with the record that lets the desktop put it back.
        const std::string info = ReadTextFile(dataHome.Path() + "/Trash/info/sub.trashinfo");
        QVERIFY(info.find("Path=" + site.local.Path("a/sub")) != std::string::npos);
    }

    void refusingTrashDeletesNothingForGood()
    {
        // The trash's place lies below a file: it cannot be made.
        const std::string blocker = dataHome.Path() + "/blocker";
        WriteTextFile(blocker, "x");
        QVERIFY(qputenv("XDG_DATA_HOME", QByteArray::fromStdString(blocker + "/data")));
        Site site;
        const TreeSnapshot before = ReadTree(site.local.Root());
        QtTrash trash;

        QCOMPARE(FailureOf([&] { DeleteLocalDirectory(trash, site.local.Root(), site.a); }),
                 QString::fromStdString("Delete directory error (" + site.local.Path("a") + ")"));
        QCOMPARE(FailureOf([&] { DeleteLocalFile(trash, site.local.Root(), site.f); }),
                 QString::fromStdString("Delete file error (" + site.local.Path("a/f") + ")"));

        QVERIFY(ReadTree(site.local.Root()) == before);
        // Nor was it put anywhere else (such as "files" below the current directory).
        QVERIFY(!PathExists("files"));
        QCOMPARE(site.root->subdirectories.size(), size_t{1});
        QCOMPARE(site.a->files.size(), size_t{1});
    }

private:
    TemporaryFolder dataHome{"mirsand-trash-home"};
};

MIRSAND_QT_TEST(QtTrashTest);

} // namespace
} // namespace mirsand::test

#include "QtTrashTest.moc"
