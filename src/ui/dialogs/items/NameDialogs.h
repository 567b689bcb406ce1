#pragma once

// The two dialogs that ask for an item name: a new directory under a parent, and a new name
// for an item. Each checks what was typed (ui/model/dialogs/items/NameChecks.h) and stays open with
// the text as typed after an error box. The rename dialog edits the name's bytes: what the user
// did not change comes back as it was, also bytes that are not UTF-8 (NameEditText.h).

#include "ui/model/panels/NameExistsChecker.h"

#include <QDialog>
#include <QString>

#include <string>

class QLineEdit;

namespace mirsand {

class CreateDirectoryDialog final : public QDialog
{
    Q_OBJECT

public:
    // checker may be null (nothing exists).
    CreateDirectoryDialog(QWidget *owner, const QString &title, const NameExistsChecker *checker,
                          const QString &parentPath);
    const QString &Name() const { return m_name; }
    void accept() override;

private:
    const NameExistsChecker *m_checker;
    QLineEdit *m_edit;
    QString m_name;
};

class NameDialog final : public QDialog
{
    Q_OBJECT

public:
    // name: the item's name as bytes.
    NameDialog(QWidget *owner, const QString &title, const std::string &name,
               const NameExistsChecker *checker);
    const std::string &Name() const { return m_name; }
    void accept() override;

private:
    const NameExistsChecker *m_checker;
    QLineEdit *m_edit;
    std::string m_name;
};

// The new directory's name, trimmed; empty when cancelled.
QString AskNewDirectoryName(QWidget *owner, const QString &title, const NameExistsChecker *checker,
                            const QString &parentPath);
// True on OK, with name (bytes) set to the new (trimmed) name; name unchanged when cancelled.
bool RunNameDialog(QWidget *owner, const QString &title, std::string &name,
                   const NameExistsChecker *checker);

} // namespace mirsand
