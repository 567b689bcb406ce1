// "File Rules" and its two editors driven through their buttons and edits: display order, the
// order OK writes back, the editors' refusals, deletion with its question, Cancel, and pictures
// of the dialogs and their error boxes.

#include "ModalDriver.h"
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "ui/dialogs/project/FileRulesDialog.h"
#include "ui/dialogs/project/PatternDialogs.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {
namespace {

namespace Id = FileRulesId;

// The dialogs give their controls numeric ids; these helpers find the child whose object name is
// that number, or null.
QTreeWidget *List(const QDialog &dialog, int id)
{
    return dialog.findChild<QTreeWidget *>(QString::number(id));
}

// The tests use button 1 as OK and button 2 as Cancel.
QPushButton *Button(const QDialog &dialog, int id)
{
    return dialog.findChild<QPushButton *>(QString::number(id));
}

// Texts of one column in display order, so the sorting can be compared as a list.
QStringList Column(const QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Clears the selection, then makes the exactly matching row both current and selected, so one row
// is selected and its list's Edit and Delete buttons are enabled.
void Select(QTreeWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly, 0);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->clearSelection();
    list->setCurrentItem(found.front());
    found.front()->setSelected(true);
}

// The next editor gets these texts typed and OK pressed.
void TypeIntoNextEditor(const QString &pattern, const QString &name = QString())
{
    // Has to be armed before the click that opens the editor, since the editor runs modally; it
    // sets pattern field 1017, sets name field 1018 where one exists (the exclude editor has
    // none), then presses OK, button 1.
    OnNextModal([pattern, name](QDialog *editor) {
        editor->findChild<QLineEdit *>("1017")->setText(pattern);
        if (auto *nameEdit = editor->findChild<QLineEdit *>("1018"))
            nameEdit->setText(name);
        editor->findChild<QPushButton *>("1")->click();
    });
}

// Answers from a fixed list by exact, case-sensitive match, so the editors can be called directly
// without a dialog's list.
class ListChecker final : public PatternExistsChecker
{
public:
    explicit ListChecker(std::vector<std::string> patterns)
        : m_patterns(std::move(patterns))
    {}
    bool Exists(const std::string &pattern) const override
    {
        return std::find(m_patterns.begin(), m_patterns.end(), pattern) != m_patterns.end();
    }

private:
    std::vector<std::string> m_patterns;
};

class FileRulesDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    // The lists are sorted ignoring case, with case variants side by side and the upper-case one
    // first: "*.TMP" comes before "*.tmp", and "a*" before "B*".
    void listsShowTheProjectSorted()
    {
        auto project = MakeProject();
        project->excludePatterns = {"*.tmp", "B*", "a*", "*.TMP"};
        project->renameRules = {{"*.htm", "*.html"}, {"*.HTM", "*.html"}, {"a?", "b?"}};
        FileRulesDialog dialog(project, nullptr);
        QCOMPARE(dialog.windowTitle(), QString("File Rules"));
        QCOMPARE(Column(List(dialog, Id::kExcludeList), 0),
                 (QStringList{"*.TMP", "*.tmp", "a*", "B*"}));
        QCOMPARE(Column(List(dialog, Id::kRenameList), 0), (QStringList{"*.HTM", "*.htm", "a?"}));
        QCOMPARE(Column(List(dialog, Id::kRenameList), 1), (QStringList{"*.html", "*.html", "b?"}));
        // The items carry the ids given in project order.
        QCOMPARE(List(dialog, Id::kExcludeList)->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 3);
        QCOMPARE(List(dialog, Id::kRenameList)->headerItem()->text(1), QString("Name"));
        // With nothing selected, only the Add buttons work.
        for (int id : {Id::kExcludeEdit, Id::kExcludeDelete, Id::kRenameEdit, Id::kRenameDelete})
            QVERIFY2(!Button(dialog, id)->isEnabled(), QByteArray::number(id));
        for (int id : {Id::kExcludeAdd, Id::kRenameAdd})
            QVERIFY(Button(dialog, id)->isEnabled());
    }

    // Each pattern is added through the editor; the list shows a, m, z, while the project stays
    // untouched until OK writes the patterns back in the order they were added.
    void addedPatternsShowSortedAndAreStoredAsAdded()
    {
        auto project = MakeProject();
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        for (const char *pattern : {"z", "a", "m"}) {
            TypeIntoNextEditor(pattern);
            Button(dialog, Id::kExcludeAdd)->click();
            // The new item is the one selected.
            const auto selected = List(dialog, Id::kExcludeList)->selectedItems();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.front()->text(0), QString(pattern));
        }
        QCOMPARE(Column(List(dialog, Id::kExcludeList), 0), (QStringList{"a", "m", "z"}));
        QVERIFY(project->excludePatterns.empty());
        Button(dialog, 1)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(project->excludePatterns, (std::vector<std::string>{"z", "a", "m"}));
    }

    // "README*" is no duplicate of "Readme*": no error box appears, and the two sit next to each
    // other after "c".
    void caseVariantsAreDistinctAndNeighbours()
    {
        auto project = MakeProject();
        project->excludePatterns = {"b", "Readme*", "c"};
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        TypeIntoNextEditor("README*");
        Button(dialog, Id::kExcludeAdd)->click();
        QVERIFY(Seams().messageBoxes.shown.empty());
        QCOMPARE(Column(List(dialog, Id::kExcludeList), 0),
                 (QStringList{"b", "c", "README*", "Readme*"}));
    }

    // Blanks and tabs around both the pattern and the new name are trimmed before storing.
    void blanksAroundAPatternAreDropped()
    {
        auto project = MakeProject();
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        TypeIntoNextEditor("  *.log \t");
        Button(dialog, Id::kExcludeAdd)->click();
        TypeIntoNextEditor("  *.txt ", " *.text  ");
        Button(dialog, Id::kRenameAdd)->click();
        Button(dialog, 1)->click();
        QCOMPARE(project->excludePatterns, std::vector<std::string>{"*.log"});
        QCOMPARE(project->renameRules, (std::vector<RenameRule>{{"*.txt", "*.text"}}));
    }

    // An edit replaces the entry in place: the list re-sorts "*.old" after "*.bak", but OK stores
    // it where "*.tmp" stood, first.
    void editKeepsTheEntryAndAcceptsItsOwnPattern()
    {
        auto project = MakeProject();
        project->excludePatterns = {"*.tmp", "*.bak"};
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        Select(List(dialog, Id::kExcludeList), "*.tmp");
        QVERIFY(Button(dialog, Id::kExcludeEdit)->isEnabled());
        TypeIntoNextEditor("*.tmp"); // unchanged: its own entry, not a duplicate
        Button(dialog, Id::kExcludeEdit)->click();
        QVERIFY(Seams().messageBoxes.shown.empty());
        Select(List(dialog, Id::kExcludeList), "*.tmp");
        TypeIntoNextEditor("*.old");
        Button(dialog, Id::kExcludeEdit)->click();
        QCOMPARE(Column(List(dialog, Id::kExcludeList), 0), (QStringList{"*.bak", "*.old"}));
        Button(dialog, 1)->click();
        QCOMPARE(project->excludePatterns, (std::vector<std::string>{"*.old", "*.bak"}));
    }

    // Each case opens an editor directly against a checker holding "*.tmp" and "*.bak"; original
    // is the value being edited and is empty when adding, so editing "*.tmp" into "*.bak" is
    // refused just like adding "*.bak".
    void editorsRefuseWhatTheyMust()
    {
        struct Case
        {
            const char *what;
            bool rename;
            const char *pattern, *name, *original;
            const char *message;
            const char *focused; // object name of the field focused afterwards
        };
        // The exclude messages have no full stop and the rename messages end in one; a pattern
        // made only of blanks counts as empty.
        const Case cases[] = {
            {"empty pattern", false, "   ", "", "", "Pattern is empty", "1017"},
            {"existing pattern", false, "*.bak", "", "", "Pattern already exists", "1017"},
            {"another entry's pattern", false, "*.bak", "", "*.tmp", "Pattern already exists",
             "1017"},
            {"empty rename pattern", true, "", "x", "", "Pattern is empty.", "1017"},
            {"empty new name", true, "*.txt", "  ", "", "Name is empty.", "1018"},
            {"existing rename pattern", true, "*.bak", "*.old", "",
             "Rename template already exists.", "1017"},
        };
        const ListChecker checker({"*.tmp", "*.bak"});
        for (const Case &c : cases) {
            // Reset for each case, so each case sees exactly one box.
            ResetUiTestState();
            bool stayedOpen = false;
            QString focused;
            // Presses OK, notes that the refusal left the editor open and which field got focus,
            // then presses Cancel, button 2, so the call returns false.
            OnNextModal([&](QDialog *editor) {
                editor->findChild<QLineEdit *>("1017")->setText(c.pattern);
                if (c.rename)
                    editor->findChild<QLineEdit *>("1018")->setText(c.name);
                editor->findChild<QPushButton *>("1")->click();
                stayedOpen = editor->isVisible();
                focused = editor->focusWidget() ? editor->focusWidget()->objectName() : QString();
                editor->findChild<QPushButton *>("2")->click();
            });
            bool accepted = false;
            std::string pattern = c.original;
            RenameRule rule{c.original, "kept"};
            if (c.rename)
                accepted = EditRenameRule(nullptr, checker, rule);
            else
                accepted = EditExcludePattern(nullptr, checker, pattern);
            QVERIFY2(!accepted, c.what);
            QVERIFY2(stayedOpen, c.what);
            // Focus goes to the field at fault, which is name field 1018 only for the empty new
            // name.
            QCOMPARE(focused, QString(c.focused));
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown.front().text, QString(c.message));
            QCOMPARE(Seams().messageBoxes.shown.front().caption, QString("Error"));
            QCOMPARE(Seams().messageBoxes.shown.front().icon, MessageIcon::Error);
            // A refused edit leaves both in/out values as they were given.
            QCOMPARE(pattern, std::string(c.original));
            QCOMPARE(rule, (RenameRule{c.original, "kept"}));
        }
    }

    // The rename editor shows the rule's texts, and both fields take at most 64 characters; OK
    // with nothing changed returns true and the same rule.
    void editorsLimitTheirEditsAndShowTheGivenTexts()
    {
        const ListChecker checker({});
        RenameRule rule{"*.htm", "*.html"};
        OnNextModal([](QDialog *editor) {
            QCOMPARE(editor->windowTitle(), QString("File Rename"));
            QCOMPARE(editor->findChild<QLineEdit *>("1017")->text(), QString("*.htm"));
            QCOMPARE(editor->findChild<QLineEdit *>("1018")->text(), QString("*.html"));
            QCOMPARE(editor->findChild<QLineEdit *>("1017")->maxLength(), 64);
            QCOMPARE(editor->findChild<QLineEdit *>("1018")->maxLength(), 64);
            editor->findChild<QPushButton *>("1")->click();
        });
        QVERIFY(EditRenameRule(nullptr, checker, rule));
        QCOMPARE(rule, (RenameRule{"*.htm", "*.html"}));
        std::string pattern = "*.tmp";
        OnNextModal([](QDialog *editor) {
            QCOMPARE(editor->windowTitle(), QString("File Exclude Pattern"));
            QCOMPARE(editor->findChild<QLineEdit *>("1017")->maxLength(), 64);
            editor->findChild<QLineEdit *>("1017")->setText("*.changed");
            editor->findChild<QPushButton *>("2")->click();
        });
        // Cancel returns false and keeps the value, even though the field was changed.
        QVERIFY(!EditExcludePattern(nullptr, checker, pattern));
        QCOMPARE(pattern, std::string("*.tmp"));
    }

    void aLongerStoredPatternIsNeverCut()
    {
        // The project file may hold a pattern longer than the editor lets one type.
        const std::string longPattern(70, 'x');
        auto project = MakeProject();
        project->excludePatterns = {longPattern};
        project->renameRules = {{longPattern, longPattern + "y"}};
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        // For each list the only row, 70 characters long and six over the editor's limit, is
        // selected and its editor opened; the field has to show all 70, and OK with them unchanged
        // has to store the pattern and name as they were.
        for (int list : {Id::kExcludeList, Id::kRenameList}) {
            QTreeWidget *view = List(dialog, list);
            view->setCurrentItem(view->topLevelItem(0));
            view->topLevelItem(0)->setSelected(true);
            QString shown;
            OnNextModal([&shown](QDialog *editor) {
                shown = editor->findChild<QLineEdit *>("1017")->text();
                editor->findChild<QPushButton *>("1")->click();
            });
            Button(dialog, list == Id::kExcludeList ? Id::kExcludeEdit : Id::kRenameEdit)->click();
            QCOMPARE(shown.size(), qsizetype(70));
        }
        Button(dialog, 1)->click();
        QCOMPARE(project->excludePatterns, std::vector<std::string>{longPattern});
        QCOMPARE(project->renameRules, (std::vector<RenameRule>{{longPattern, longPattern + "y"}}));
    }

    // No keeps the rule; Yes removes it, greys that list's Edit and Delete, and moves focus to
    // that list's Add.
    void deleteAsksAndGreysTheButtonsOfItsList()
    {
        auto project = MakeProject();
        project->excludePatterns = {"*.tmp"};
        project->renameRules = {{"*.htm", "*.html"}};
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        // Waits until the dialog is on screen before focus is compared.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        Select(List(dialog, Id::kRenameList), "*.htm");
        Seams().messageBoxes.answers = {MessageAnswer::No};
        Button(dialog, Id::kRenameDelete)->click();
        QCOMPARE(List(dialog, Id::kRenameList)->topLevelItemCount(), 1);
        const ShownMessageBox &question = Seams().messageBoxes.shown.back();
        QCOMPARE(question.text, QString("Delete rule?"));
        QCOMPARE(question.caption, QString("Warning"));
        QCOMPARE(question.icon, MessageIcon::Warning);
        QCOMPARE(question.buttons, MessageButtons::YesNo);

        Seams().messageBoxes.answers = {MessageAnswer::Yes};
        Button(dialog, Id::kRenameDelete)->click();
        QCOMPARE(List(dialog, Id::kRenameList)->topLevelItemCount(), 0);
        QVERIFY(!Button(dialog, Id::kRenameEdit)->isEnabled());
        QVERIFY(!Button(dialog, Id::kRenameDelete)->isEnabled());
        QCOMPARE(dialog.focusWidget(), Button(dialog, Id::kRenameAdd));

        // Selecting in the exclude list enables only its own Delete; the rename buttons stay grey.
        Select(List(dialog, Id::kExcludeList), "*.tmp");
        QVERIFY(Button(dialog, Id::kExcludeDelete)->isEnabled());
        QVERIFY(!Button(dialog, Id::kRenameDelete)->isEnabled());
        Seams().messageBoxes.answers = {MessageAnswer::Yes};
        Button(dialog, Id::kExcludeDelete)->click();
        // The exclude list asks "Delete pattern?", while the rename list asks "Delete rule?".
        QCOMPARE(Seams().messageBoxes.shown.back().text, QString("Delete pattern?"));
        QVERIFY(!Button(dialog, Id::kExcludeEdit)->isEnabled());
        QVERIFY(!Button(dialog, Id::kExcludeDelete)->isEnabled());
        Button(dialog, 1)->click();
        QVERIFY(project->excludePatterns.empty());
        QVERIFY(project->renameRules.empty());
    }

    // After one add to each list and one deletion, Cancel leaves both project lists equal to the
    // copies, and modified stays false.
    void cancelAfterAddsAndDeletesLeavesTheProject()
    {
        auto project = MakeProject();
        project->excludePatterns = {"*.tmp", "*.bak"};
        project->renameRules = {{"*.htm", "*.html"}};
        const auto patterns = project->excludePatterns;
        const auto rules = project->renameRules;
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        TypeIntoNextEditor("*.new");
        Button(dialog, Id::kExcludeAdd)->click();
        TypeIntoNextEditor("a*", "b*");
        Button(dialog, Id::kRenameAdd)->click();
        Select(List(dialog, Id::kExcludeList), "*.tmp");
        Seams().messageBoxes.answers = {MessageAnswer::Yes};
        Button(dialog, Id::kExcludeDelete)->click();
        // Two rows remain: "*.tmp" is gone and "*.new" was added.
        QCOMPARE(List(dialog, Id::kExcludeList)->topLevelItemCount(), 2);
        Button(dialog, 2)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(project->excludePatterns, patterns);
        QCOMPARE(project->renameRules, rules);
        QVERIFY(!project->modified);
    }

    // Six stored rules with patterns r11* down to r6* and names n0 to n5, then six added ones, a6*
    // to a11*; OK stores the stored rules in project order, followed by the added rules in the
    // order they were added.
    void twelveRenameRulesAreStoredInIdOrder()
    {
        auto project = MakeProject();
        std::vector<RenameRule> expected;
        for (int i = 0; i < 6; ++i) {
            project->renameRules.push_back(
                {"r" + std::to_string(11 - i) + "*", "n" + std::to_string(i)});
            expected.push_back(project->renameRules.back());
        }
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        for (int i = 6; i < 12; ++i) {
            const RenameRule rule{"a" + std::to_string(i) + "*", "m" + std::to_string(i)};
            TypeIntoNextEditor(QString::fromStdString(rule.pattern),
                               QString::fromStdString(rule.newName));
            Button(dialog, Id::kRenameAdd)->click();
            expected.push_back(rule);
        }
        QCOMPARE(List(dialog, Id::kRenameList)->topLevelItemCount(), 12);
        // Sorted as text, so "a10*" comes first, because '1' sorts before '6'.
        QCOMPARE(List(dialog, Id::kRenameList)->topLevelItem(0)->text(0), QString("a10*"));
        Button(dialog, 1)->click();
        QCOMPARE(project->renameRules, expected);
    }

    void picturesOfTheDialogsAndTheirErrorBoxes()
    {
        auto project = MakeProject();
        project->excludePatterns = {"*.tmp", "Thumbs.db", "*.bak"};
        project->renameRules = {{"*.htm", "*.html"}, {"index.php5", "index.php"}};
        FileRulesDialog dialog(project, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Select(List(dialog, Id::kRenameList), "*.htm");
        QVERIFY(SaveGrab(&dialog, "file-rules"));

        // The real boxes this time, to see them.
        SetMessageBoxes(nullptr);
        struct Shot
        {
            const char *name;
            int button;
            const char *pattern, *newName;
            const char *message;
        };
        // The dialog checks against its current lists: "*.tmp" and "*.htm" are already in the
        // project, hence the "already exists" boxes.
        const Shot shots[] = {
            {"file-rules-exclude-editor", Id::kExcludeAdd, "*.tmp", nullptr,
             "Pattern already exists"},
            {"file-rules-exclude-empty", Id::kExcludeAdd, "", nullptr, "Pattern is empty"},
            {"file-rules-rename-editor", Id::kRenameAdd, "*.htm", "*.xhtml",
             "Rename template already exists."},
            {"file-rules-rename-empty-name", Id::kRenameAdd, "*.txt", "", "Name is empty."},
        };
        for (const Shot &shot : shots) {
            QString boxText;
            bool editorShot = false, boxShot = false;
            // For each shot: fill the editor, save its picture, arm a handler for the box OK will
            // raise, press OK, then press Cancel to close the editor.
            OnNextModal([&](QDialog *editor) {
                editor->findChild<QLineEdit *>("1017")->setText(shot.pattern);
                if (shot.newName)
                    editor->findChild<QLineEdit *>("1018")->setText(shot.newName);
                editorShot = SaveGrab(editor, shot.name);
                // Armed before OK is pressed, since the box runs modally and the click does not
                // return until the handler accepts it.
                OnNextModal(
                    [&](QDialog *box) {
                        boxText = static_cast<QMessageBox *>(box)->text();
                        boxShot = SaveGrab(box, QString(shot.name) + "-box");
                        // Accepting the box lets OK's click return, after which Cancel closes the
                        // editor.
                        box->accept();
                    },
                    editor);
                editor->findChild<QPushButton *>("1")->click();
                editor->findChild<QPushButton *>("2")->click();
            });
            Button(dialog, shot.button)->click();
            QVERIFY2(editorShot, shot.name);
            QVERIFY2(boxShot, shot.name);
            QCOMPARE(boxText, QString(shot.message));
        }
        SetMessageBoxes(&Seams().messageBoxes);
        dialog.reject();
        // Rejecting the dialog leaves the project with its three patterns.
        QCOMPARE(project->excludePatterns.size(), size_t(3));
    }
};

} // namespace
} // namespace mirsand::test

using mirsand::test::FileRulesDialogTest;
MIRSAND_QT_TEST(FileRulesDialogTest);

#include "FileRulesDialogTest.moc"
