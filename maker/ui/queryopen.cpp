/*
 * Builds the "book made" dialog: a label with the report sits above three buttons. The two open
 * buttons store their Choice and accept; the close button rejects and leaves m_choice at Close.
 * The caller reads choice() once the dialog has finished.
 */
#include "queryopen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_query::TFrm_query(const QString& report, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    SetSkinCaption(QString::fromUtf8("提示"));
    auto* layout = new QVBoxLayout(NcSkinpanel());
    Label1 = new QLabel(report);
    // Plain text makes markup in the report, such as "<b>" in a file name, show literally.
    Label1->setTextFormat(Qt::PlainText);
    layout->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QString::fromUtf8("打开书"));
    auto* folder = new QPushButton(QString::fromUtf8("打开书籍所在文件夹"));
    auto* close = new QPushButton(QString::fromUtf8("关闭"));
    buttons->addWidget(open);
    buttons->addWidget(folder);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(open, &QPushButton::clicked, this, [this] {
        m_choice = OpenBook;
        accept();
    });
    connect(folder, &QPushButton::clicked, this, [this] {
        m_choice = OpenFolder;
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
