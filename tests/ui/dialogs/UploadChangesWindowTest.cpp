// The review window over a plan: what Upload, Cancel, Escape and the close box return, how
// clicks, double clicks and keys toggle, the rows and columns it shows, and its size limits.

#include "support/qt/QtTestSupport.h"
#include "ui/dialogs/DialogTestSupport.h"

#include "engine/compare/ComparisonFixture.h"
#include "engine/compare/UploadPlan.h"
#include "engine/settings/RegistryKey.h"
#include "ui/dialogs/upload/UploadChangesWindow.h"
#include "ui/dialogs/upload/UploadTreeView.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/panels/FileIconProvider.h"
#include "ui/panels/PanelPictures.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <set>

namespace mirsand::test {

namespace {

// A plan with every kind of row: a directory to create with files, a directory to delete with a
// file and a subdirectory, files to upload and to delete, a server directory that is a link.
std::shared_ptr<DirectoryPlanItem> FixturePlan()
{
    TreeBuilder trees;
    trees.LocalDirectory("new");
    trees.LocalFile("new/index.html", 5120, Seconds(3600));
    trees.LocalFile("new/style.css", 830, Seconds(7200));
    trees.LocalFile("new/logo.png", 48211, Seconds(9000));
    trees.ServerDirectory("old");
    trees.ServerFile("old/notes.txt", 77);
    trees.ServerDirectory("old/archive");
    trees.ServerFile("old/archive/2019.zip", 1234567890);
    trees.LocalDirectory("docs");
    trees.ServerDirectory("docs");
    // changed.pdf and report.odt exist on both sides with the local copy later. The test expects
    // changed.pdf to be a checked upload.
    trees.LocalFile("docs/changed.pdf", 100000, Seconds(500000));
    trees.ServerFile("docs/changed.pdf", 90000, Seconds(1000));
    trees.ServerFile("docs/stale.doc", 4000);
    trees.LocalFile("docs/report.odt", 2048, Seconds(600000));
    trees.ServerFile("docs/report.odt", 1024, Seconds(1000));
    trees.LocalFile("readme.txt", 12, Seconds(40));
    return BuildUploadPlan(trees.Build());
}

// Returns the first row whose header flag matches header and whose item has the given server name,
// or -1 if there is none. A directory has both a header row and an item row under the same name,
// so header picks which one is meant.
int RowOf(UploadTreeView &view, const std::string &name, bool header = false)
{
    const auto &rows = view.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].header == header && rows[i].item->modelNode->serverName == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Returns the centre of the cell in view coordinates: the row's top, row * kRowHeight, plus half a
// row, minus the scroll offset. If the column has been dropped from the layout, the result is (-1,
// -1).
QPoint CellPoint(UploadTreeView &view, int row, UploadColumnKind kind)
{
    for (const LaidOutColumn &column : view.Columns()) {
        if (column.kind == static_cast<int>(kind))
            return QPoint(column.x + column.width / 2, row * UploadTreeView::kRowHeight +
                                                           UploadTreeView::kRowHeight / 2 -
                                                           view.Scroll());
    }
    return QPoint(-1, -1);
}

int ImageOf(UploadTreeView &view, int row)
{
    // The row is not bounds-checked, so a -1 from RowOf must not reach this.
    return CheckBoxImageOf(*view.Rows()[static_cast<size_t>(row)].item);
}

// Hands out a flat green picture for ".html" names and a flat purple one for the others, and
// records every name it is asked for.
class RecordingIconProvider final : public FileIconProvider
{
public:
    int IconIndexOf(std::string_view fileName) override
    {
        asked.emplace_back(fileName);
        // The size check keeps substr inside the name: "index.html" gives 1, while "Makefile" and
        // any name under five characters give 0.
        return fileName.size() >= 5 && fileName.substr(fileName.size() - 5) == ".html" ? 1 : 0;
    }
    QIcon Icon(int index) const override
    {
        // Any index other than 0 or 1 gives a null icon.
        if (index < 0 || index > 1)
            return QIcon();
        QPixmap picture(16, 16);
        picture.fill(kColours[index]);
        return QIcon(picture);
    }

    // The index order matches IconIndexOf: 0 is purple for most names, 1 is green for ".html"
    // names.
    static inline const QColor kColours[] = {QColor(0x80, 0x00, 0x80), QColor(0x00, 0xA0, 0x00)};
    // Duplicates are kept, so a row asked for twice would show up in the comparison.
    std::vector<std::string> asked;
};

} // namespace

class UploadChangesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void uploadGivesTrueAndTheOtherWaysOutFalseWithTheFlagsKept()
    {
        const std::function<void(UploadChangesWindow &)> exits[] = {
            [](UploadChangesWindow &window) {
                QTest::mouseClick(window.UploadButton(), Qt::LeftButton);
            },
            [](UploadChangesWindow &window) {
                QTest::mouseClick(window.CancelButton(), Qt::LeftButton);
            },
            [](UploadChangesWindow &window) { QTest::keyClick(&window, Qt::Key_Escape); },
            [](UploadChangesWindow &window) { window.close(); },
        };
        // Each entry matches the exit at the same index: only Upload gives true.
        const bool results[] = {true, false, false, false};
        for (size_t i = 0; i < std::size(exits); ++i) {
            const auto plan = FixturePlan();
            QWidget owner;
            owner.resize(300, 200);
            // The owner is shown so the test can check that the review window is modal over it.
            owner.show();
            bool ownerBlocked = false;
            WhenTrue([] { return VisibleWindow("UploadChangesWindow") != nullptr; },
                     [&, i] {
                         auto *window = static_cast<UploadChangesWindow *>(
                             VisibleWindow("UploadChangesWindow"));
                         ownerBlocked =
                             QApplication::activeModalWidget() == window && IsProgramBusy();
                         // readme.txt is unchecked before every exit, and its flag must stay
                         // unchecked even when the window is cancelled or closed.
                         window->View()->ToggleRow(RowOf(*window->View(), "readme.txt"));
                         exits[i](*window);
                     });
            QCOMPARE(RunUploadChangesWindow(&owner, "/site", plan), results[i]);
            QVERIFY(ownerBlocked);
            QVERIFY(!IsProgramBusy());
            bool readmeIncluded = true;
            // readme.txt is the fixture's only top-level file, so the loop ends holding its flag.
            for (const auto &file : plan->files)
                readmeIncluded = file->included;
            QVERIFY(!readmeIncluded);
        }
    }

    void aClickOnTheBoxTogglesAndOnTheNameOnlySelects()
    {
        const auto plan = FixturePlan();
        UploadChangesWindow window(nullptr, "/site", plan);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UploadTreeView &view = *window.View();
        const int row = RowOf(view, "changed.pdf");
        QCOMPARE(ImageOf(view, row), int(kCheckUploadChecked));

        // A click on the name only selects the row; the box keeps its picture.
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                          CellPoint(view, row, UploadColumnKind::Name));
        QCOMPARE(view.SelectedRow(), row);
        QCOMPARE(ImageOf(view, row), int(kCheckUploadChecked));

        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                          CellPoint(view, row, UploadColumnKind::CheckBox));
        // A click on the box turns the checked upload into an unchecked one.
        QCOMPARE(ImageOf(view, row), int(kCheckUpload));

        // Double click: press (on the name, nothing) and double click (toggles).
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier,
                           CellPoint(view, row, UploadColumnKind::Name));
        QCOMPARE(ImageOf(view, row), int(kCheckUploadChecked));

        view.setFocus();
        // Space, Return and Enter each toggle the selected row in turn.
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(ImageOf(view, row), int(kCheckUpload));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(ImageOf(view, row), int(kCheckUploadChecked));
        QTest::keyClick(&view, Qt::Key_Enter);
        QCOMPARE(ImageOf(view, row), int(kCheckUpload));
        QVERIFY(window.isVisible()); // Enter in the list never confirms the upload

        // Headers cannot be selected or toggled.
        const int header = RowOf(view, "docs", true);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                          CellPoint(view, header, UploadColumnKind::CheckBox));
        QVERIFY(view.SelectedRow() != header);
        // A click on the header's box also leaves the directory's included flag as it was.
        QVERIFY(plan->subdirectories.front()->included);
    }

    void uncheckingADirectorySkipsItsRows()
    {
        const auto plan = FixturePlan();
        UploadChangesWindow window(nullptr, "/site", plan);
        window.resize(520, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UploadTreeView &view = *window.View();
        view.ToggleRow(RowOf(view, "new"));
        for (const char *name : {"index.html", "style.css", "logo.png"})
            QCOMPARE(ImageOf(view, RowOf(view, name)), int(kCheckSkipped));
        view.ToggleRow(RowOf(view, "2019.zip"));
        // Keeping the only file inside a directory to delete leaves that directory and its parent
        // both skipped.
        QCOMPARE(ImageOf(view, RowOf(view, "old")), int(kCheckSkipped));
        QCOMPARE(ImageOf(view, RowOf(view, "archive")), int(kCheckSkipped));
        view.ToggleRow(RowOf(view, "stale.doc"));
        // These two rows give the unchecked delete and unchecked upload pictures, so every picture
        // appears at least once.
        view.ToggleRow(RowOf(view, "report.odt"));
        // Every picture: create, upload and delete both ways, and skipped.
        std::set<int> images;
        for (int row = 0; row < static_cast<int>(view.Rows().size()); ++row) {
            if (!view.Rows()[size_t(row)].header)
                images.insert(ImageOf(view, row));
        }
        // The number of distinct pictures in the list must equal the number of checkbox pictures.
        QCOMPARE(images.size(), size_t(kCheckBoxImageCount));
        view.SelectRow(RowOf(view, "changed.pdf"));
        QVERIFY(SaveGrab(&window, "upload-window"));
        view.clearFocus();
        window.setFocus();
        QVERIFY(SaveGrab(&window, "upload-window-unfocused"));
        window.resize(400, 600);
        QVERIFY(SaveGrab(&window, "upload-window-narrow"));
    }

    void narrowWindowsDropTimeThenDateThenSize()
    {
        UploadChangesWindow window(nullptr, "/site", FixturePlan());
        QCOMPARE(window.minimumSize(), QSize(400, 300));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UploadTreeView &view = *window.View();
        // The count starts at 8, above the seven columns, so the first width always passes the
        // check.
        int previous = 8;
        // The width goes from 900 down to the minimum of 400 in steps of 20.
        for (int width = 900; width >= 400; width -= 20) {
            window.resize(width, 400);
            const int count = static_cast<int>(view.Columns().size());
            // Columns never come back as the window narrows, and at least four always stay.
            QVERIFY(count <= previous);
            QVERIFY(count >= 4);
            QCOMPARE(view.Columns()[3].kind, int(UploadColumnKind::Name));
            // Each column's kind equals its position, so columns are only ever dropped from the
            // end.
            for (int i = 0; i < count; ++i)
                QCOMPARE(view.Columns()[size_t(i)].kind, i);
            previous = count;
        }
        window.resize(900, 400);
        QCOMPARE(view.Columns().size(), size_t(7));
        // The list inside a sunken 1-px edge.
        QFrame *edge = window.ListEdge();
        // The edge keeps 10 px margins on the left, right and top: 900 - 20 = 880 wide. It leaves
        // 46 px at the bottom for the buttons.
        QCOMPARE(edge->geometry(), QRect(10, 10, 880, 400 - 56));
        QCOMPARE(edge->frameShape(), QFrame::Panel);
        QCOMPARE(edge->frameShadow(), QFrame::Sunken);
        QCOMPARE(edge->lineWidth(), 1);
        QCOMPARE(view.parentWidget(), edge);
        // The view sits 1 px inside the edge on every side: 880 - 2 = 878 wide and 344 - 2 = 342
        // high.
        QCOMPARE(view.geometry(), QRect(1, 1, 878, 400 - 58));
        // The two 100 px buttons with a 10 px gap between them take 210 px, centred at (900 - 210)
        // / 2 = 345. Their tops are at 400 - 36 = 364, which leaves 10 px below the 26 px buttons.
        QCOMPARE(window.UploadButton()->geometry(), QRect((900 - 210) / 2, 400 - 36, 100, 26));
        QCOMPARE(window.CancelButton()->geometry().left(), (900 - 210) / 2 + 110);
    }

    void theWindowComesBackAtItsSize()
    {
        WhenTrue([] { return VisibleWindow("UploadChangesWindow") != nullptr; },
                 [] {
                     QWidget *window = VisibleWindow("UploadChangesWindow");
                     window->resize(640, 420);
                     window->close();
                 });
        // Closing the window gives false, and the size it was closed at is saved.
        QVERIFY(!RunUploadChangesWindow(nullptr, "/site", FixturePlan()));
        const RegistryKey key = ProgramRegistryKey().SubKey("win-upload-tree");
        // The size is read as DWORDs under "width" and "height", with 0 if a value is missing.
        QCOMPARE(key.ReadDword("width", 0), 640u);
        QCOMPARE(key.ReadDword("height", 0), 420u);
        QSize shown;
        WhenTrue([] { return VisibleWindow("UploadChangesWindow") != nullptr; },
                 [&shown] {
                     QWidget *window = VisibleWindow("UploadChangesWindow");
                     shown = window->size();
                     window->close();
                 });
        RunUploadChangesWindow(nullptr, "/site", FixturePlan());
        // The second run opens at the size saved by the first.
        QCOMPARE(shown, QSize(640, 420));
    }

    // File rows draw the provider's icon for their server name, asked once per row however often
    // the list is painted; directories, a link among them, draw the panels' folder pictures.
    void fileIconsComeFromTheProviderOncePerRow()
    {
        TreeBuilder trees;
        trees.LocalFile("index.html");
        trees.LocalFile("notes.txt");
        trees.LocalDirectory("new");
        trees.LocalFile("new/page.html");
        trees.LocalFile("new/Makefile");
        trees.ServerFile("old.txt");
        trees.ServerFile("shortcut/inside.txt");
        const auto plan = BuildUploadPlan(trees.Build());
        RecordingIconProvider icons;
        UploadTreeView view("/site", plan, nullptr, &icons);
        // A directory to delete whose server entry is a link (the comparison holds links as
        // conflicts, so the plan is changed by hand).
        const int link = RowOf(view, "shortcut");
        QVERIFY(link >= 0);
        // The row's item is a directory item, and its server directory is marked as a link.
        static_cast<const DirectoryPlanItem &>(*view.Rows()[size_t(link)].item)
            .DirectoryNode()
            ->serverDirectory->isLink = true;
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Every row painted three times over.
        for (int i = 0; i < 2; ++i) {
            // Toggling notes.txt twice leaves it as it started.
            view.ToggleRow(RowOf(view, "notes.txt"));
            view.repaint();
        }
        const struct
        {
            const char *name;
            int picture; // the provider's index; -1 the closed folder, -2 the link
        } rows[] = {
            {"index.html", 1}, {"notes.txt", 0},  {"old.txt", 0}, {"page.html", 1},
            {"Makefile", 0},   {"inside.txt", 0}, {"new", -1},    {"shortcut", -2},
        };
        // Sampled at (2, 10) of the 16 x 16 picture centred in the cell: the folder's yellow,
        // the white of the link's corner.
        auto sampleOf = [](int picture) {
            // A file row's sample is the provider's flat colour. A folder's sample is pixel (2,
            // 10) of the Folder picture, with 0 for the closed folder and 2 for the link.
            return picture >= 0 ? RecordingIconProvider::kColours[picture]
                                : PanelPicture(PanelPictureSet::Folder, picture == -1 ? 0 : 2, 1.0)
                                      .toImage()
                                      .pixelColor(2, 10);
        };
        // The two folder samples must differ, or the link row's check would prove nothing.
        QVERIFY(sampleOf(-1) != sampleOf(-2));
        const QImage shown = view.grab().toImage();
        std::vector<std::string> files;
        for (const auto &row : rows) {
            const int index = RowOf(view, row.name);
            QVERIFY2(index >= 0, row.name);
            // Cell centre (-6, +2) lands on the 16 x 16 picture's pixel (8 - 6, 8 + 2) = (2, 10),
            // the same point sampleOf uses.
            const QPoint sample = CellPoint(view, index, UploadColumnKind::Icon) + QPoint(-6, 2);
            QVERIFY2(shown.pixelColor(sample) == sampleOf(row.picture), row.name);
            if (row.picture >= 0)
                files.push_back(row.name);
        }
        std::sort(files.begin(), files.end());
        std::sort(icons.asked.begin(), icons.asked.end());
        // Both lists are sorted, so the order of asking does not matter. Equality means every file
        // row was asked once despite three paints, and no directory was asked.
        QCOMPARE(icons.asked, files);
        QVERIFY(SaveGrab(&view, "upload-review-file-icons"));
    }

    void checkBoxPicturesShowTheStateInTheActionsColour_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<char>("family"); // the leading channel of the action's colour
        QTest::newRow("create") << int(kCheckCreate) << false << 'g';
        QTest::newRow("create, checked") << int(kCheckCreateChecked) << true << 'g';
        QTest::newRow("upload") << int(kCheckUpload) << false << 'b';
        QTest::newRow("upload, checked") << int(kCheckUploadChecked) << true << 'b';
        QTest::newRow("delete") << int(kCheckDelete) << false << 'r';
        QTest::newRow("delete, checked") << int(kCheckDeleteChecked) << true << 'r';
    }
    void checkBoxPicturesShowTheStateInTheActionsColour()
    {
        QFETCH(int, image);
        QFETCH(bool, checked);
        QFETCH(char, family);
        const QImage picture = UploadTreeView::CheckBoxPictures()[size_t(image)].toImage();
        // Returns the channel that is strictly largest, or '?' when two channels tie for the top.
        const auto leading = [](const QColor &colour) {
            const int r = colour.red(), g = colour.green(), b = colour.blue();
            return r > g && r > b ? 'r' : g > r && g > b ? 'g' : b > r && b > g ? 'b' : '?';
        };
        // Inside the border only the tick may be dark; the box itself is light.
        int dark = 0;
        QColor strongest = Qt::white;
        // Rows and columns 3 to 12 are the 10 x 10 interior inside the border.
        for (int y = 3; y <= 12; ++y) {
            for (int x = 3; x <= 12; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // Pixels with lightness under 128 count as dark.
                dark += pixel.lightness() < 128;
                // The scan starts from white, which has zero saturation, so a fill with any colour
                // at all will replace it.
                if (pixel.hsvSaturation() > strongest.hsvSaturation())
                    strongest = pixel;
            }
        }
        if (checked)
            QVERIFY2(dark >= 6, qPrintable(QString::number(dark)));
        else
            QCOMPARE(dark, 0);
        // Pixel (8, 1) lies on the top edge of the border.
        QCOMPARE(leading(picture.pixelColor(8, 1)), family); // the border
        QCOMPARE(leading(strongest), family);                // the tick or the faint fill
    }

    void checkBoxPictures()
    {
        // Seven different pictures, each with something drawn.
        const auto &pictures = UploadTreeView::CheckBoxPictures();
        for (int i = 0; i < kCheckBoxImageCount; ++i) {
            QCOMPARE(pictures[size_t(i)].size(), QSize(16, 16));
            // Each picture is compared with every earlier one, so no two of them may be equal.
            for (int j = 0; j < i; ++j)
                QVERIFY(pictures[size_t(i)].toImage() != pictures[size_t(j)].toImage());
        }
    }
};

} // namespace mirsand::test

using mirsand::test::UploadChangesWindowTest;
MIRSAND_QT_TEST(UploadChangesWindowTest);

#include "UploadChangesWindowTest.moc"
