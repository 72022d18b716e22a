/*
 * Builds two skinned dialogs on TFrm_SkinDlgTemp. Their widgets sit at fixed pixel positions on
 * NcSkinpanel, and the client size is set last. "确定"/"是" accept and "取消"/"否" reject, so the result
 * of the dialog tells which button was pressed. After it closes, Format gives the chosen export
 * layout and DontAskAgain gives the check box state.
 */
#include "readerdialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrm_ExportTxt::TFrm_ExportTxt(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("Frm_ExportTxt"));
    SetSkinCaption(QStringLiteral("导出文本"));
    setWindowTitle(QStringLiteral("导出文本"));
    QWidget* panel = NcSkinpanel();
    auto* box = new QGroupBox(QStringLiteral("请选择导出文本的格式"), panel);
    box->setGeometry(12, 8, 300, 84);
    auto* layout = new QVBoxLayout(box);
    rad_Txtforamt = new QButtonGroup(this);
    const QString items[]
        = { QStringLiteral("重排为自然段形式"), QStringLiteral("保存书本的原有格式（固定的列宽）") };
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(items[i], box);
        // The button ids 0 and 1 are the values that Format returns.
        rad_Txtforamt->addButton(radio, i);
        layout->addWidget(radio);
    }
    // The first layout is checked from the start, so a dialog confirmed without a choice gives 0.
    rad_Txtforamt->button(0)->setChecked(true);
    btn_ok = new QPushButton(QStringLiteral("确定"), panel);
    btn_ok->setGeometry(84, 102, 72, 24);
    btn_cancel = new QPushButton(QStringLiteral("取消"), panel);
    btn_cancel->setGeometry(164, 102, 72, 24);
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumSize(0, 0);
    SetSkinClientWidth(324);
    SetSkinClientHeight(136);
}

int TFrm_ExportTxt::Format() const
{
    // checkedId is -1 when no button is checked; qMax turns that into 0.
    return qMax(0, rad_Txtforamt->checkedId());
}

TFrm_prompt::TFrm_prompt(const QString& text, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("Frm_prompt"));
    SetSkinCaption(QStringLiteral("提示"));
    setWindowTitle(QStringLiteral("提示"));
    QWidget* panel = NcSkinpanel();
    Label1 = new QLabel(panel);
    // Plain text format shows the question exactly as given, with no rich-text interpretation.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setText(text);
    Label1->setGeometry(16, 12, 360, 120);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chk_noprompt = new QCheckBox(QStringLiteral("以后不再提示我"), panel);
    chk_noprompt->setGeometry(16, 140, 200, 20);
    btn_yes = new QPushButton(QStringLiteral("是"), panel);
    btn_yes->setGeometry(220, 166, 72, 24);
    btn_no = new QPushButton(QStringLiteral("否"), panel);
    btn_no->setGeometry(300, 166, 72, 24);
    connect(btn_yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_no, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumSize(0, 0);
    SetSkinClientWidth(392);
    SetSkinClientHeight(200);
}

bool TFrm_prompt::DontAskAgain() const
{
    return chk_noprompt->isChecked();
}
