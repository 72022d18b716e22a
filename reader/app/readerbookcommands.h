#pragma once

// The reader's commands on the open book as a file: the exports (text, cover, paper, wallpaper,
// EXE book), the book's properties, and replacing its cover, paper and wallpaper. The window
// includes the actions in its collection and answers the signals.

#include "actioncollection.h"

#include <QObject>

class QAction;
class QWidget;
class TBookDocument;

class TReaderBookCommands : public QObject
{
    Q_OBJECT
public:
    // window: owns the actions and parents the dialogs; not owned.
    TReaderBookCommands(TBookDocument& document, QWidget* window);

    // "AExportText", "AExportCover", "AExportPaper", "AExportWallpaper", "AExportExeBook",
    // "ABookproperty", "ASelectCover", "ASelectCoverFromTemp", "ASelectPaper", "ASelectWallpaper".
    const TActionCollection& Actions() const { return m_actions; }

signals:
    // The cover was replaced: the spread on screen is drawn again.
    void coverChanged();
    // A picture book's cover changed its page size: the book is to be closed.
    void closeRequested();
    // The paper changed: the book's look is read again.
    void paperChanged();
    void wallpaperChanged();

private:
    bool Writable() const;
    void AExportText();
    void AExportCover();
    void AExportPaper();
    void AExportWallpaper();
    void ASelectCover();
    void ASelectCoverFromTemp();
    void ASelectPaper();
    void ASelectWallpaper();

    TBookDocument& m_document;
    QWidget* m_window;
    TActionCollection m_actions;
};
