// A command that lets an exception through: the router's delivery says it in an "Error" box
// instead of handing it to Qt's event loop, and the program goes on.

#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "ui/commands/CommandRouting.h"

#include <QTest>

#include <stdexcept>

namespace mirsand::test {

class CommandErrorBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void anEscapingExceptionIsShownInAnErrorBox()
    {
        struct
        {
            std::function<void()> command;
            QString text;
        } const cases[] = {
            {[] { throw std::runtime_error("Settings store damaged"); }, "Settings store damaged"},
            {[] { throw TaskFTPException(kTaskErrorConnectionBroken); },
             QString::fromStdString(LookupTaskError(kTaskErrorConnectionBroken))},
            {[] { throw 3; }, "Internal error"},
        };
        QtActionDelivery delivery;
        for (const auto &test : cases) {
            Seams().messageBoxes.shown.clear();
            delivery.Post(test.command);
            QTRY_COMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown[0].text, test.text);
            QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
            QCOMPARE(Seams().messageBoxes.shown[0].icon, MessageIcon::Error);
        }
        bool ran = false;
        delivery.Post([&ran] { ran = true; });
        QTRY_VERIFY(ran);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
    }

    // The program's other families are shown where they are expected; one that gets this far
    // is an internal error, not words for the box, though each is a std::exception.
    void anotherFamilyOfTheProgramIsAnInternalError()
    {
        const std::function<void()> commands[] = {
            [] { throw TaskLocalDeleteFileException("/home/u/a.txt"); },
            [] { throw FTPException(30, "550 Permission denied"); },
        };
        QtActionDelivery delivery;
        for (const auto &command : commands) {
            Seams().messageBoxes.shown.clear();
            delivery.Post(command);
            QTRY_COMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown[0].text, QString("Internal error"));
        }
    }
};

} // namespace mirsand::test

using mirsand::test::CommandErrorBoxTest;
MIRSAND_QT_TEST(CommandErrorBoxTest);

#include "CommandErrorBoxTest.moc"
