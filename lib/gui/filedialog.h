#pragma once

#include <QIdentityProxyModel>
#include <QString>
#include <QStringList>

class QWidget;

// What the programs ask a file dialog for.
enum class FileDialogKind { Open, OpenMany, Save, SaveWithoutOverwritePrompt, Folder };

// Runs Qt's own file dialog, never the desktop's, so that it speaks the interface's Chinese
// whatever the locale: Qt's translations give its words, and its list writes sizes, dates and
// the type of a folder in Chinese (the file list would take them from the environment's locale).
// The open and folder dialogs list under their own list the entries Qt's list leaves out, whose
// names are no UTF-8, shown in GBK; one chosen there comes back as an escaped path (nativepath.h).
// The folder dialog shows caption above its list too, and opens at the home folder when folder
// names no existing folder. The chosen paths; empty when cancelled. filter as QFileDialog takes it.
QStringList RunFileDialog(QWidget* parent, FileDialogKind kind, const QString& caption,
    const QString& folder = {}, const QString& filter = {});

// The file dialog's list as the interface writes it: over a QFileSystemModel, the size, type and
// date columns of the display in the interface's locale, the rest as the file list gives it.
class TChineseFileList : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
