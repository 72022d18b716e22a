#pragma once

#include "skintemplates.h"

#include <QIcon>
#include <QString>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "移动到书柜": the book folder and its sub-folders (no files), read as they are expanded; a
// folder's sub-folders come in at once, sorted, so no row that is shown ever moves.
class TFrm_SelectFolder : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_SelectFolder(QWidget* parent = nullptr);

    // The path of the focused folder, ending with "/"; empty without one.
    QString SelectedPath() const;
    // Icon of every node: image 1 of the main window's image list (until it is set, the style's
    // folder icon).
    void SetFolderIcon(const QIcon& icon);

    QTreeWidget* VTM = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_cancel = nullptr;

private:
    void ReadFolder(QTreeWidgetItem* item);
    QTreeWidgetItem* MakeItem(const QString& path, const QString& name);

    QIcon m_icon;
};

// Shows the dialog modally with folderIcon on its nodes; true with folder set when the user chose
// one. Answered by ScopedDialogAnswers (its preset folder) while one lives.
bool ChooseShelfFolder(QWidget* parent, const QIcon& folderIcon, QString& folder);
