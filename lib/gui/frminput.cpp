/*
 * Builds a skinned modal text prompt and the ShowInputDialog helpers that run it. The constructor
 * places a prompt label, an editable combo box and two buttons at fixed positions on the
 * template's panel. The buttons map to accept and reject, and the event filter turns Enter in any
 * of the dialog's own widgets into accept. When a ScopedDialogAnswers object is current, the
 * helpers take its answer instead of showing the dialog. Otherwise they run the dialog over the
 * active window and return the combo box text only when it is accepted.
 */
#include "frminput.h"

#include "messagebox.h"
#include "qvcontrols.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kClientWidth = 373;
constexpr int kClientHeight = 96;

} // namespace

Tfrm_input::Tfrm_input(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("frm_input"));
    SetSkinCaption(QStringLiteral("输入"));
    setWindowTitle(QStringLiteral("输入"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    QWidget* panel = NcSkinpanel();
    Label1 = new QLabel(panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(12, 8, 349, 16);

    cmb_title = new TQvComboBox(panel);
    cmb_title->setObjectName(QStringLiteral("cmb_title"));
    cmb_title->setEditable(true);
    // With no completer and NoInsert, typed text is neither completed from the choices nor added
    // to them.
    cmb_title->setCompleter(nullptr);
    cmb_title->setInsertPolicy(QComboBox::NoInsert);
    cmb_title->setGeometry(12, 28, 349, 22);

    SpeedButton1 = new QPushButton(QStringLiteral("确定"), panel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(116, 60, 69, 24);
    // Auto-default is off on both buttons, so a focused button does not claim Enter; Enter is
    // handled in eventFilter.
    SpeedButton1->setAutoDefault(false);
    SpeedButton2 = new QPushButton(QStringLiteral("取消"), panel);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(188, 60, 69, 24);
    SpeedButton2->setAutoDefault(false);
    connect(SpeedButton1, &QPushButton::clicked, this, &Tfrm_input::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &Tfrm_input::SpeedButton2Click);

    setTabOrder(cmb_title, SpeedButton1);
    setTabOrder(SpeedButton1, SpeedButton2);
    cmb_title->setFocus();

    SetFixedClientSizeCentred(kClientWidth, kClientHeight);
    // The caller sets the prompt.
    Label1->clear();
}

QString Tfrm_input::Text() const
{
    return cmb_title->currentText();
}

void Tfrm_input::SpeedButton1Click()
{
    accept();
}

void Tfrm_input::SpeedButton2Click()
{
    reject();
}

bool Tfrm_input::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: Enter in any control of this dialog confirms (Esc is the template's).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this && isVisible()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier; masking it out lets both Enter keys through, while
        // Shift or Ctrl with Enter falls through to the template.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            SpeedButton1Click();
            return true;
        }
    }
    return TFrm_SkinDlgTemp::eventFilter(watched, event);
}

QString ShowInputDialog(const QString& prompt)
{
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        const QString typed = answers->answerInput(prompt);
        // A null answer yields a null string, the same result a real cancel gives.
        return typed.isNull() ? QString() : typed;
    }
    Tfrm_input dialog(QApplication::activeWindow());
    dialog.Label1->setText(prompt);
    // Any ending other than accept, Esc included, returns an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Text();
}

QString ShowInputDialog(
    const QString& title, const QString& prompt, const QString& proposal, const QStringList& choices)
{
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        const QString typed = answers->answerInput(prompt);
        return typed.isNull() ? QString() : typed;
    }
    Tfrm_input dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.Label1->setText(prompt);
    dialog.cmb_title->addItems(choices);
    // Set after addItems, because adding items to an empty box makes the first choice current; the
    // proposal then replaces that text.
    dialog.cmb_title->setCurrentText(proposal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Text();
}

AnsiString ShowInputDialog(const AnsiString& prompt)
{
    return ToAnsi(ShowInputDialog(FromAnsi(prompt)));
}
