#pragma once

// The list of the review window: a header row per directory with changes of its own and a row
// per directory and file to create, upload or delete, each with a check box, an icon, its name,
// size, date and time. A click on the check box, a double click anywhere on a row, Space or
// Enter toggle the item; the plan's skip flags follow at once.

#include "ui/model/dialogs/upload/UploadRows.h"
#include "ui/panels/ScrollingRowView.h"

#include <QFont>
#include <QPixmap>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class FileIconProvider;

class UploadTreeView : public ScrollingRowView
{
    Q_OBJECT

public:
    // File icons from the provider (the program's shared one by default), as in the panel
    // trees; directories get the panels' folder pictures.
    UploadTreeView(std::string serverRoot, std::shared_ptr<DirectoryPlanItem> planRoot,
                   QWidget *parent = nullptr, FileIconProvider *icons = nullptr);

    const std::vector<UploadRow> &Rows() const { return m_rows; }
    const std::vector<LaidOutColumn> &Columns() const { return m_columns; }
    // Toggles the row's item when it can change, and repaints.
    void ToggleRow(int row);

    static constexpr int kRowHeight = 19;
    // The check-box pictures, by CheckBoxImageOf.
    static const std::array<QPixmap, kCheckBoxImageCount> &CheckBoxPictures();

protected:
    void OnWidthChanged() override;
    void PaintBackground(QPainter &painter, int top, int bottom) override;
    void PaintRow(QPainter &painter, int y, int row) override;
    bool IsRowSelectable(int row) const override;
    void OnRowClick(int row, int x, int yInRow) override;
    void OnRowDoubleClick(int row, int x, int yInRow) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void PaintItemCell(QPainter &painter, const LaidOutColumn &column, int y, int row);
    const QPixmap &FilePicture(int row, qreal devicePixelRatio);

    std::string m_serverRoot;
    std::shared_ptr<DirectoryPlanItem> m_planRoot;
    std::vector<UploadRow> m_rows;
    uint32_t m_dateFormat = 0;
    uint32_t m_timeFormat = 0;
    QFont m_font;
    FileIconProvider &m_icons;
    std::vector<int> m_iconIndex;        // per row: the provider's index, asked at the first paint
    std::vector<QPixmap> m_iconPictures; // per index, at the pixel ratio of the last paint
    std::vector<ColumnSpec> m_specs;
    std::vector<LaidOutColumn> m_columns;
};

} // namespace mirsand
