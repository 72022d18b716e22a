/*
 * Builds the finish step: a save-folder edit seeded from the stored settings, a browse button, a
 * button that resets the folder to the stored book folder, and the make button. The step makes
 * nothing itself; the make click is only forwarded as makeRequested. FillInput hands the folder
 * text to the book writer, and StoreSettings writes it back.
 */
#include "stepfinish.h"

#include "bookwriter.h"
#include "messagebox.h"
#include "settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TStepFinish::TStepFinish(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Tab_finish"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("将制作的书籍保存到..."), this));
    auto* row = new QHBoxLayout();
    m_savePath = new QLineEdit(this);
    m_savePath->setObjectName(QStringLiteral("edt_savepath"));
    m_savePath->setText(FromAnsi(TavioSet.MakerSaveBookPath));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btn_savepath"));
    auto* reset = new QPushButton(QStringLiteral("我的书柜"), this);
    reset->setObjectName(QStringLiteral("btn_mybooks"));
    reset->setToolTip(QStringLiteral("重置到我的书柜"));
    row->addWidget(m_savePath, 1);
    row->addWidget(browse);
    row->addWidget(reset);
    layout->addLayout(row);
    auto* make = new QPushButton(QStringLiteral("制作"), this);
    make->setObjectName(QStringLiteral("spd_make"));
    make->setToolTip(QStringLiteral("开始制作画册"));
    make->setMinimumHeight(40);
    layout->addWidget(make);
    layout->addStretch(1);
    // The folder chooser starts at the current text. A cancelled choice returns empty and leaves
    // the edit unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder
            = AskExistingFolder(this, QStringLiteral("将制作的书籍保存到..."), m_savePath->text());
        if (!folder.isEmpty())
            m_savePath->setText(folder);
    });
    // Writes both the edit and the stored save path at once, without waiting for StoreSettings.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_savePath->setText(FromAnsi(TavioSet.MyBookFolder));
        TavioSet.MakerSaveBookPath = TavioSet.MyBookFolder;
    });
    connect(make, &QPushButton::clicked, this, &TStepFinish::makeRequested);
}

QString TStepFinish::SaveFolder() const
{
    return m_savePath->text();
}

void TStepFinish::FillInput(BookWriteInput& input) const
{
    input.saveFolder = SaveFolder();
}

void TStepFinish::StoreSettings() const
{
    // Whole: a path cut short names another folder.
    TavioSet.MakerSaveBookPath = ToAnsi(m_savePath->text());
}
