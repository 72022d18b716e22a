/*
 * Builds the settings dialog: one tab holding the shelf folder, the preview-window position and
 * two system options, plus a close button. Each control is filled from TavioSet and writes its
 * change back into TavioSet the moment it is used, so there is no cancel step. Most changes also
 * call SaveCommonSettings on the shelf passed in, and the folder and preview choices are pushed to
 * that shelf directly. ShowShellSettings runs the dialog modally.
 */
#include "frmshellset.h"

#include "browsefolder.h"
#include "messagebox.h"
#include "programstart.h"
#include "settings.h"
#include "shelfview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// MyBookFolder holds at most this many bytes.
constexpr int kBookFolderBytes = 255;

} // namespace

TFrm_Shellset::TFrm_Shellset(TShelfView& shelf, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
    , m_shelf(shelf)
{
    setObjectName(QStringLiteral("Frm_Shellset"));
    setWindowTitle(QStringLiteral("设置"));
    SetSkinCaption(QStringLiteral("设置"));
    auto* column = new QVBoxLayout(NcSkinpanel());
    column->setContentsMargins(8, 8, 8, 8);
    PageControl1 = new QTabWidget(NcSkinpanel());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    column->addWidget(PageControl1, 1);

    auto* tab = new QWidget;
    auto* tabLayout = new QVBoxLayout(tab);
    auto* folderBox = new QGroupBox(QStringLiteral("我的书柜"), tab);
    auto* folderRow = new QHBoxLayout(folderBox);
    // Read-only, so the folder can change only through ChooseBookFolder and its checks.
    Edt_myFolder = new QLineEdit(FromAnsi(TavioSet.MyBookFolder), folderBox);
    Edt_myFolder->setObjectName(QStringLiteral("Edt_myFolder"));
    Edt_myFolder->setReadOnly(true);
    Button1 = new QPushButton(QStringLiteral("自定书柜位置..."), folderBox);
    Button1->setObjectName(QStringLiteral("Button1"));
    folderRow->addWidget(Edt_myFolder, 1);
    folderRow->addWidget(Button1);
    tabLayout->addWidget(folderBox);

    auto* previewBox = new QGroupBox(QStringLiteral("预览窗口位置"), tab);
    previewBox->setObjectName(QStringLiteral("Rad_prePos"));
    auto* previewRow = new QHBoxLayout(previewBox);
    // Each button's id equals its index in positions, which is the value stored in Previewpos;
    // idClicked hands that id to SetPreviewPos.
    m_prePos = new QButtonGroup(this);
    const QString positions[] = { QStringLiteral("居下"), QStringLiteral("居右"), QStringLiteral("居上") };
    for (int i = 0; i < 3; ++i) {
        Rad_prePos[i] = new QRadioButton(positions[i], previewBox);
        Rad_prePos[i]->setObjectName(QStringLiteral("Rad_prePos%1").arg(i));
        m_prePos->addButton(Rad_prePos[i], i);
        previewRow->addWidget(Rad_prePos[i]);
    }
    // An out-of-range stored value leaves no radio button checked rather than indexing past the
    // array.
    if (TavioSet.Previewpos >= 0 && TavioSet.Previewpos < 3)
        Rad_prePos[TavioSet.Previewpos]->setChecked(true);
    tabLayout->addWidget(previewBox);

    auto* systemBox = new QGroupBox(QStringLiteral("系统"), tab);
    auto* systemColumn = new QVBoxLayout(systemBox);
    chk_autoCheckUPdate = new QCheckBox(QStringLiteral("自动检查升级"), systemBox);
    chk_autoCheckUPdate->setObjectName(QStringLiteral("chk_autoCheckUPdate"));
    chk_autoCheckUPdate->setChecked(TavioSet.autoCheckUpdate);
    chk_StartGobbs = new QCheckBox(QStringLiteral("打开时浏览Tavio论坛"), systemBox);
    chk_StartGobbs->setObjectName(QStringLiteral("chk_StartGobbs"));
    chk_StartGobbs->setChecked(TavioSet.StartGOBBs);
    Button4 = new QPushButton(QStringLiteral("设置文件关联、系统右键菜单"), systemBox);
    Button4->setObjectName(QStringLiteral("Button4"));
    systemColumn->addWidget(chk_autoCheckUPdate);
    systemColumn->addWidget(chk_StartGobbs);
    systemColumn->addWidget(Button4, 0, Qt::AlignLeft);
    tabLayout->addWidget(systemBox);
    tabLayout->addStretch(1);
    PageControl1->addTab(tab, QStringLiteral("属性"));
    SkinTabControl(PageControl1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button3 = new QPushButton(QStringLiteral("关闭"), NcSkinpanel());
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(Button3);
    column->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TFrm_Shellset::ChooseBookFolder);
    connect(m_prePos, &QButtonGroup::idClicked, this, &TFrm_Shellset::SetPreviewPos);
    // This option is saved right away; the StartGOBBs box below only sets the in-memory value.
    connect(chk_autoCheckUPdate, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.autoCheckUpdate = on;
        m_shelf.SaveCommonSettings();
    });
    connect(chk_StartGobbs, &QCheckBox::toggled, this, [](bool on) { TavioSet.StartGOBBs = on; });
    connect(Button4, &QPushButton::clicked, this, [] { RunReaderToolRegister(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    SetFixedClientSizeCentred(420, 330);
}

// Returns without change if the browse dialog is cancelled; otherwise validates the choice before
// anything is stored.
void TFrm_Shellset::ChooseBookFolder()
{
    TBrowseFolder browse(this);
    browse.Title = QStringLiteral("指定我的书柜位置");
    browse.Directory = Edt_myFolder->text();
    browse.OwnerWindow = this;
    if (!browse.Execute())
        return;
    // The trailing backslash is added before the length check, so it counts toward the 255 bytes.
    const QString folder = AddTrailingBackslash(browse.Directory);
    const AnsiString setting = ToAnsi(folder);
    // Two rejections. A path that converts to more than 255 bytes fails, for example a 256-byte
    // path. A path whose ANSI form does not convert back to the same text also fails, because it
    // holds characters the encoding cannot represent.
    if (setting.size() > kBookFolderBytes || FromAnsi(setting) != folder) {
        ShowMessage(QStringLiteral("书柜位置的路径太长，或含有不能保存的字符，请另选一个文件夹。"));
        return;
    }
    Edt_myFolder->setText(folder);
    // The setting is stored first so that SaveCommonSettings writes the new folder and
    // ReadShelfRoot reads the shelf from it.
    TavioSet.MyBookFolder = setting;
    m_shelf.SaveCommonSettings();
    m_shelf.ReadShelfRoot();
}

// Stores, saves, then tells the shelf to move its preview to position pos (0 to 2).
void TFrm_Shellset::SetPreviewPos(int pos)
{
    TavioSet.Previewpos = pos;
    m_shelf.SaveCommonSettings();
    m_shelf.SetPreviewPos(pos);
}

// The dialog lives on the stack and is destroyed when exec returns; its changes are already
// applied by then.
void ShowShellSettings(TShelfView& shelf, QWidget* parent)
{
    TFrm_Shellset dialog(shelf, parent);
    dialog.exec();
}
