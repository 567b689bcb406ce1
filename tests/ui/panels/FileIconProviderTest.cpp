// The file-icon provider: one look-up per extension in any case, the generic picture for names
// without one, a usable icon for every index it hands out, and nothing read from disk.

#include "support/qt/QtTestSupport.h"

#include "ui/panels/FileIconProvider.h"

#include <QTest>

namespace mirsand::test {

class FileIconProviderTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void namesWithOneExtensionShareOneLookUp()
    {
        ThemeFileIconProvider provider;
        const int text = provider.IconIndexOf("notes.txt");
        QCOMPARE(provider.LookupCount(), size_t(1));
        // The same extension in another case and another name: the same index, no new look-up.
        for (const char *name : {"README.TXT", "a.b.Txt", "\xff\xfe.txt"})
            QCOMPARE(provider.IconIndexOf(name), text);
        QCOMPARE(provider.LookupCount(), size_t(1));
        provider.IconIndexOf("photo.png");
        QCOMPARE(provider.LookupCount(), size_t(2));
    }

    void namesWithoutAnExtensionGetTheGenericPicture()
    {
        ThemeFileIconProvider provider;
        const int generic = provider.IconIndexOf("Makefile");
        for (const char *name : {".profile", "ends-with-dot.", ""})
            QCOMPARE(provider.IconIndexOf(name), generic);
        QCOMPARE(provider.LookupCount(), size_t(0));
        QVERIFY(!provider.Icon(generic).pixmap(16, 16).isNull());
    }

    void everyIndexHandedOutDrawsAndOthersAreNull()
    {
        ThemeFileIconProvider provider;
        // None of these files exists: only the names are looked at.
        for (const char *name : {"a.txt", "b.png", "c.pdf", "d.tar.gz", "e.qqzzyy", "f.html"}) {
            const int index = provider.IconIndexOf(name);
            QVERIFY2(index >= 0, name);
            const QImage image = provider.Icon(index).pixmap(16, 16).toImage();
            QVERIFY2(!image.isNull(), name);
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = image.pixelColor(x, y).alpha() > 0;
            QVERIFY2(drawn, name);
        }
        QVERIFY(provider.Icon(-1).isNull());
        QVERIFY(provider.Icon(1000).isNull());
    }
};

} // namespace mirsand::test

using mirsand::test::FileIconProviderTest;
MIRSAND_QT_TEST(FileIconProviderTest);

#include "FileIconProviderTest.moc"
