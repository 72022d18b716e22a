#pragma once

// The splash an EXE book shows at start: the maker's message, name, e-mail and web address.

#include "exebook.h"

#include <QUrl>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TFrm_BookInfo : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_BookInfo(QWidget* parent = nullptr);

    // Fills the four texts; each control shows only when its text is not empty.
    void ShowTrailer(const ExeBookTrailer& trailer);

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lab_maker = nullptr;
    QLabel* lab_email = nullptr;
    QLabel* Lab_url = nullptr;
    QLabel* lab_ver = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lab_home = nullptr;
    QLabel* lab_invite = nullptr;
    QPushButton* Button1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A dialog that waits for an answer (the speech check at start) is never under the splash,
    // which stays on top: the splash steps aside while one is open, and comes back after it
    // while its time is not up.
    void WatchModalWindow(QObject* watched, QEvent* event);
    bool m_steppedAside = false;
};

// The address a click on the web label opens: "http://" goes in front of an address without a
// scheme; anything but http and https gives an invalid address (nothing is opened).
QUrl BookInfoWebAddress(const QString& text);

// Creates the splash (owned by the caller, kept until the process ends), fills it, shows it and starts its
// timer.
TFrm_BookInfo* ShowExeBookInfo(const ExeBookTrailer& trailer);
