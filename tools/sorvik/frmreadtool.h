#pragma once

#include "actioncollection.h"
#include "readtool.h"
#include "skintemplates.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TLongTextView;

// The cover of mode v, scaled to the box, framed by a black 2-pixel pen; empty without a cover.
class TCoverPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TCoverPaintBox(QWidget* parent = nullptr);
    void SetCover(const QImage* cover)
    {
        m_cover = cover;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* m_cover = nullptr; // owned by the window
};

// The reader tool's one window: one tab per start, chosen by the mode letter.
class TFrm_ReadTool : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_ReadTool(QWidget* parent = nullptr);
    ~TFrm_ReadTool() override;

    // Reads the command line and fills the tab of its mode. False when the program is to end
    // without a window (no or unknown mode, the book to move is in use, no properties to show).
    bool FormCreate(const QStringList& arguments);

    const QString& BookPath() const { return m_bookPath; }
    const QImage& Cover() const { return m_cover; }

    void Btn_ExeBook_OKClick();
    void Btn_MovetoFolder_OKClick();
    void btn_setFileAssClick();
    void VerbBoxClick(int index);

private:
    // Tests find the controls by objectName.
    QTabWidget* PageControl = nullptr;
    QWidget* Tab_Export = nullptr;
    QWidget* Tab_Move = nullptr;
    QWidget* Tab_Sysreg = nullptr;
    QWidget* Tab_View = nullptr;

    // Export
    QTabWidget* PageControl_Export = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* Chk_showinfo = nullptr;
    QWidget* pnl_logo = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edt_maker = nullptr;
    QLineEdit* Edt_email = nullptr;
    QLineEdit* Edt_Url = nullptr;
    QCheckBox* chk_autoCompress = nullptr;
    QPushButton* Btn_ExeBook_OK = nullptr;
    QPushButton* Btn_ExeBook_Cancel = nullptr;

    // Move
    QListWidget* ListBox1 = nullptr;
    QPushButton* btn_addOtherBooks = nullptr;
    QPushButton* Btn_MovetoFolder_OK = nullptr;
    QPushButton* Btn_MovetoFolder_Cancel = nullptr;

    // Registration
    QPushButton* btn_setFileAss = nullptr;
    std::array<QCheckBox*, kShellVerbBoxCount> VerbBoxes {};
    QPushButton* btn_SysregClose = nullptr;

    // Properties
    TLongTextView* SynEdit1 = nullptr;
    TCoverPaintBox* PB_Book = nullptr;
    QPushButton* btn_ViewClose = nullptr;

    void BuildExportTab();
    void BuildMoveTab();
    void BuildSysregTab();
    void BuildViewTab();
    void ShowOnly(QWidget* tab);
    bool FillProperties();
    void LimitMemo();

    TActionCollection m_actions { this };
    QString m_bookPath;
    QString m_readerPath;
    QString m_textToolPath;
    QString m_readerToolPath;
    QImage m_cover;
};

// The program block: false when the program ends at once (no parameter, or "r" by a user who may
// not register, after telling them); else the window is made and filled, and window receives it
// when FormCreate accepted the command line.
bool StartReaderTool(const QStringList& arguments, std::unique_ptr<TFrm_ReadTool>& window);
