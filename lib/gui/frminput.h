#pragma once

#include "ansistring.h"
#include "skintemplates.h"

class QLabel;
class QPushButton;
class TQvComboBox;

// The skinned text prompt: a label over an editable combo box, "确定" and "取消". Enter confirms
// from any of its controls, Esc cancels.
class Tfrm_input : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit Tfrm_input(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    TQvComboBox* cmb_title = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;

    QString Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SpeedButton1Click();
    void SpeedButton2Click();
};

// Asks for one line of text with the prompt (shown as plain text); the text typed when the user
// confirmed, else empty. The dialog is modal and freed before returning.
QString ShowInputDialog(const QString& prompt);
AnsiString ShowInputDialog(const AnsiString& prompt);
// The same with a window title, the text proposed in the box and the choices of its list.
QString ShowInputDialog(
    const QString& title, const QString& prompt, const QString& proposal, const QStringList& choices);
