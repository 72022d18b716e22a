#include "makersetdialog.h"

#include "messagebox.h"
#include "settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kEditorPathMaxBytes = 255;

} // namespace

TFrm_set::TFrm_set(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setWindowTitle(QStringLiteral("设置"));
    SetSkinCaption(QStringLiteral("设置"));
    auto* layout = new QVBoxLayout(NcSkinpanel());
    PageControl = new QTabWidget(NcSkinpanel());

    auto* editorTab = new QWidget();
    auto* editorLayout = new QVBoxLayout(editorTab);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("图片编辑器"), editorTab));
    Edt_imageEditor = new QLineEdit(editorTab);
    Edt_imageEditor->setReadOnly(true);
    Edt_imageEditor->setMinimumWidth(260);
    btn_choose = new QPushButton(QStringLiteral("指定"), editorTab);
    row->addWidget(Edt_imageEditor, 1);
    row->addWidget(btn_choose);
    editorLayout->addLayout(row);
    auto* note = new QLabel(
        QStringLiteral("(设定了图片编辑器，你可以直接在页面列表中用它打开并编辑图片)"), editorTab);
    note->setWordWrap(true);
    editorLayout->addWidget(note);
    editorLayout->addStretch(1);
    PageControl->addTab(editorTab, QStringLiteral("外部编辑器"));

    auto* systemTab = new QWidget();
    auto* systemLayout = new QVBoxLayout(systemTab);
    chk_previewMedia = new QCheckBox(QStringLiteral("预览书籍时，也包括音乐文件"), systemTab);
    systemLayout->addWidget(chk_previewMedia);
    systemLayout->addStretch(1);
    PageControl->addTab(systemTab, QStringLiteral("系统"));

    layout->addWidget(PageControl, 1);
    btn_close = new QPushButton(QStringLiteral("关闭"), NcSkinpanel());
    layout->addWidget(btn_close, 0, Qt::AlignRight);

    Edt_imageEditor->setText(FromAnsi(TavioSet.MakerOtherEditor));
    chk_previewMedia->setChecked(TavioSet.MakerPreviewMedia);
    PageControl->setCurrentIndex(0);

    connect(btn_choose, &QPushButton::clicked, this, [this] { ChooseEditor(); });
    connect(
        chk_previewMedia, &QCheckBox::clicked, this, [this](bool on) { TavioSet.MakerPreviewMedia = on; });
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    const QSize fit = NcSkinpanel()->layout()->sizeHint();
    SetSkinClientWidth(fit.width());
    SetSkinClientHeight(fit.height());
}

bool TFrm_set::ChooseEditor()
{
    // Linux programs carry no extension: any file may be chosen; one that is no program makes
    // "用外部程序编辑" open the picture with the desktop's default program instead.
    const QString file
        = AskOpenFileName(this, QStringLiteral("指定"), Edt_imageEditor->text(), QStringLiteral("程序 (*)"));
    if (file.isEmpty())
        return false;
    const AnsiString path = ToAnsi(file);
    // A path cut to the setting's length could name another program.
    if (path.size() > kEditorPathMaxBytes || FromAnsi(path) != file) {
        ShowMessage(FromAnsi(A(kMsgEditorPathTooLong)));
        return false;
    }
    Edt_imageEditor->setText(file);
    TavioSet.MakerOtherEditor = path;
    return true;
}

void ShowMakerSettings(QWidget* parent)
{
    TFrm_set dialog(parent);
    if (QScreen* screen = dialog.screen()) {
        const QRect desktop = screen->availableGeometry();
        dialog.move(desktop.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    dialog.exec();
    // Saved at once: paging and the table of contents re-read the maker settings from the file,
    // which would otherwise undo the change before the maker closes.
    SaveSettings(kGroupMaker);
}
