#pragma once

#include "logopictures.h"
#include "skintemplates.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// The about box and start-up splash of the reader and the shell: the about picture with the
// version of the shell's row, a click area that opens the home page, and a two-second timer.
// As an about box: exec() and free it; a click on the picture or the version closes it. As a
// splash: ShowSplash().
class Tfrm_logo : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_logo(QWidget* parent = nullptr);

    QWidget* Panel1 = nullptr;
    QLabel* image1 = nullptr;
    QLabel* lab_version = nullptr;
    QLabel* Lab_url = nullptr;
    QTimer* Timer1 = nullptr;

    // Creates a splash, shows and paints it at once and starts its timer; it hides and destroys
    // itself two seconds later, or earlier when clicked. The result lives until then only.
    static Tfrm_logo* ShowSplash();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void image1Click();
    void Lab_urlClick();
    void Timer1Timer();
};

// The maker's skinned about box.
class TFrm_slogo : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_slogo(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label14 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Lab_version = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void FormCreate();
    void Button1Click();
};
