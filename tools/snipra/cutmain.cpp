/*
 * Builds Snipra's window in code and runs its cut. Choosing a source folder refills a checkable
 * list of its pictures, and the current row is previewed at the preview box's size. The cut action
 * copies the rows, options and folders into a TCutJob for CutPictureList. m_cutting, together with
 * the main-thread busy flag, keeps the folder buttons, both actions and closing off while the run
 * pumps events, and UpdateActionStates follows each change to the list's contents or to m_cutting.
 * The make-book action only hands the target folder to another program.
 */
#include "cutmain.h"

#include "ansistring.h"
#include "browsefolder.h"
#include "frminfo.h"
#include "graphics.h"
#include "messagebox.h"
#include "picturecut.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Opens a picture with the desktop's default program; a test's dialog seam records it instead.
bool OpenWithDefaultProgram(const QString& path)
{
    // An absolute local-file URL, so a relative source folder still opens the right file.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        answers->recordUrl(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

// Where a folder browser opens: the folder last chosen while it still exists, else the pictures
// folder, else home. The browser's root is no place to look for scans.
QString BrowseStartFolder(const QString& last)
{
    // An empty or vanished last folder falls through to the pictures location, and to home when
    // that is not a directory.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

} // namespace

// ---- TCutPreviewBox ----

TCutPreviewBox::TCutPreviewBox(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent covers every pixel with the base colour, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCutPreviewBox::ShowPicture(const QImage& picture)
{
    // PreviewRect fits the picture at the box's top left keeping its shape: a 2000x1000 picture in
    // a 400x300 box is width-bound, 400 by 1000*400/2000 = 200. The target already has the
    // picture's aspect, so IgnoreAspectRatio scales exactly to it; a null picture or an empty box
    // gives an empty rect and clears the shown copy.
    const QRect target = PreviewRect(size(), picture.size());
    m_shown = target.isEmpty()
        ? QImage()
        : picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void TCutPreviewBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!m_shown.isNull())
        painter.drawImage(0, 0, m_shown);
    painter.setPen(palette().color(QPalette::Mid));
    // Adjusting by -1 keeps the right and bottom border lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- TForm1 ----

TForm1::TForm1(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("Form1"));
    SetSkinCaption(QStringLiteral("Snipra"));
    setWindowTitle(QStringLiteral("Snipra"));

    QWidget* panel = NcSkinpanel();
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    lbl_Hint = new QLabel(U("使用此工具，可以批量地将图片纵向一分为二。适合分割扫描的漫画书页等。"), panel);
    lbl_Hint->setObjectName(QStringLiteral("lbl_Hint"));
    lbl_Hint->setTextFormat(Qt::PlainText);
    lbl_Hint->setWordWrap(true);
    outer->addWidget(lbl_Hint);

    auto* folders = new QGridLayout;
    btn_Path = new QPushButton(U("指定源图文件夹"), panel);
    btn_Path->setObjectName(QStringLiteral("btn_Path"));
    edt_Picpath = new QLineEdit(panel);
    edt_Picpath->setObjectName(QStringLiteral("edt_Picpath"));
    // The folder fields change only through the browse buttons and the setters.
    edt_Picpath->setReadOnly(true);
    btn_savepath = new QPushButton(U("切割图片保存到"), panel);
    btn_savepath->setObjectName(QStringLiteral("btn_savepath"));
    Edt_Savepath = new QLineEdit(panel);
    Edt_Savepath->setObjectName(QStringLiteral("Edt_Savepath"));
    Edt_Savepath->setReadOnly(true);
    folders->addWidget(btn_Path, 0, 0);
    folders->addWidget(edt_Picpath, 0, 1);
    folders->addWidget(btn_savepath, 1, 0);
    folders->addWidget(Edt_Savepath, 1, 1);
    folders->setColumnStretch(1, 1);
    outer->addLayout(folders);

    auto* middle = new QHBoxLayout;
    ListBox1 = new QListWidget(panel);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBox1->setFixedWidth(220);
    PB = new TCutPreviewBox(panel);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setMinimumSize(360, 300);
    middle->addWidget(ListBox1);
    middle->addWidget(PB, 1);
    outer->addLayout(middle, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnu_SelectAll = PopupMenu1->addAction(U("全选"));
    mnu_SelectNone = PopupMenu1->addAction(U("全不选"));
    mnu_OpenPicture = PopupMenu1->addAction(U("打开图片"));

    auto* bottom = new QHBoxLayout;
    grp_Options = new QGroupBox(U("选项"), panel);
    grp_Options->setObjectName(QStringLiteral("grp_Options"));
    auto* options = new QHBoxLayout(grp_Options);
    cmb_Format = new QComboBox(grp_Options);
    cmb_Format->setObjectName(QStringLiteral("cmb_Format"));
    cmb_Format->addItems(
        { QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("bmp") });
    cmb_Format->setCurrentIndex(0);
    // Halves are always JPEG; the box only says so.
    cmb_Format->setEnabled(false);
    spn_Quality = new QSpinBox(grp_Options);
    spn_Quality->setObjectName(QStringLiteral("spn_Quality"));
    spn_Quality->setRange(kMinCutQuality, kMaxCutQuality);
    // Set before the valueChanged connection exists, so the constructor's later ApplyCutQuality is
    // what copies this first value into m_quality.
    spn_Quality->setValue(kDefaultCutQuality);
    cmb_D = new QComboBox(grp_Options);
    cmb_D->setObjectName(QStringLiteral("cmb_D"));
    cmb_D->addItems({ U("纵向"), U("横向") });
    // cdVertical is used as an index here and the cut compares the index with cdHorizontal, so the
    // items must stay in the order of those constants.
    cmb_D->setCurrentIndex(cdVertical);
    const auto addOption = [&](const char* caption, QWidget* field) {
        auto* label = new QLabel(U(caption), grp_Options);
        label->setBuddy(field);
        options->addWidget(label);
        options->addWidget(field);
        options->addSpacing(8);
    };
    addOption("保存格式", cmb_Format);
    addOption("保存质量", spn_Quality);
    addOption("切割方向", cmb_D);
    options->addStretch(1);
    bottom->addWidget(grp_Options, 1);

    // The buttons below take ADoCut and ADoMakeBook as their default actions, whose addresses are
    // handed to the collection here, so this comes first.
    m_actions.Add({
        { "ADoCut", U("开始切割"), U("开始切割"), {}, [this] { CutPictures(); }, &ADoCut },
        { "ADoMakeBook", U("Bindra做书"), U("Bindra做书"), {}, [this] { ADoMakeBookExecute(); },
            &ADoMakeBook },
    });
    const auto actionButton = [&](QAction* action, const char* name) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumSize(96, 30);
        return button;
    };
    btn_DoCut = actionButton(ADoCut, "btn_DoCut");
    btn_MakeBook = actionButton(ADoMakeBook, "btn_MakeBook");
    bottom->addWidget(btn_DoCut, 0, Qt::AlignBottom);
    bottom->addWidget(btn_MakeBook, 0, Qt::AlignBottom);
    outer->addLayout(bottom);

    connect(btn_Path, &QPushButton::clicked, this, &TForm1::btn_PathClick);
    connect(btn_savepath, &QPushButton::clicked, this, &TForm1::btn_savepathClick);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });
    connect(mnu_SelectAll, &QAction::triggered, this, &TForm1::SelectAllClick);
    connect(mnu_SelectNone, &QAction::triggered, this, &TForm1::SelectNoneClick);
    connect(mnu_OpenPicture, &QAction::triggered, this, &TForm1::OpenPictureClick);
    connect(spn_Quality, &QSpinBox::valueChanged, this, &TForm1::ApplyCutQuality);

    SetSkinClientWidth(760);
    SetSkinClientHeight(540);
    ApplyCutQuality();
    // The list starts empty, so both actions start disabled.
    UpdateActionStates();
}

TForm1::~TForm1() = default;

void TForm1::SetSourceFolder(const QString& folder)
{
    // Previews, opening and cutting build paths from m_sourceFolder, not from the read-only field,
    // which only shows it.
    m_sourceFolder = folder;
    edt_Picpath->setText(folder);
}

QString TForm1::TargetFolder() const
{
    return Edt_Savepath->text();
}

void TForm1::SetTargetFolder(const QString& folder)
{
    Edt_Savepath->setText(folder);
}

void TForm1::ApplyCutQuality()
{
    m_quality = spn_Quality->value();
}

void TForm1::UpdateActionStates()
{
    // Both actions need rows and no run in progress; the folder buttons depend only on the run.
    const bool canAct = ListBox1->count() > 0 && !m_cutting;
    ADoCut->setEnabled(canAct);
    ADoMakeBook->setEnabled(canAct);
    btn_Path->setEnabled(!m_cutting);
    btn_savepath->setEnabled(!m_cutting);
}

void TForm1::LoadPictureList(const QString& folder)
{
    // A missing folder leaves the list as the caller left it; btn_PathClick has already cleared
    // it, so the actions end up disabled.
    if (!QFileInfo(folder).isDir()) {
        ShowMessage(U("文件夹%1不存在。").arg(folder));
        UpdateActionStates();
        return;
    }
    // Appends without clearing, with repaints off during the bulk insert; every row starts checked
    // and the user can toggle it.
    ListBox1->setUpdatesEnabled(false);
    for (const QString& name : ListCutPictures(folder)) {
        auto* item = new QListWidgetItem(name, ListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    ListBox1->setUpdatesEnabled(true);
    UpdateActionStates();
}

void TForm1::btn_PathClick()
{
    TBrowseFolder browse(this);
    browse.Title = U("指定源图文件夹");
    browse.Directory = BrowseStartFolder(m_sourceFolder);
    if (!browse.Execute())
        return;
    // Clearing the list and the preview before loading means no picture of the old folder stays
    // listed or shown.
    SetSourceFolder(browse.Directory);
    ListBox1->clear();
    PB->ShowPicture(QImage());
    LoadPictureList(browse.Directory);
}

void TForm1::btn_savepathClick()
{
    TBrowseFolder browse(this);
    browse.Title = U("切割图片保存到");
    // A new target most often lies beside the source.
    browse.Directory = BrowseStartFolder(TargetFolder().isEmpty() ? m_sourceFolder : TargetFolder());
    if (!browse.Execute())
        return;
    SetTargetFolder(browse.Directory);
}

void TForm1::ListBox1Click()
{
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item) {
        PB->ShowPicture(QImage());
        return;
    }
    // Only the box-sized copy is ever decoded and kept.
    QImage picture;
    // LoadPreviewPicture decodes straight to the box's size when the file declares its size; on
    // any failure it leaves picture null, so the box is cleared rather than left on the previous
    // picture.
    LoadPreviewPicture(AddTrailingBackslash(m_sourceFolder) + item->text(), PB->size(), picture);
    PB->ShowPicture(picture);
}

void TForm1::ListBox1DblClick()
{
    OpenCurrentPicture();
}

void TForm1::OpenPictureClick()
{
    OpenCurrentPicture();
}

void TForm1::OpenCurrentPicture()
{
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    const QString path = AddTrailingBackslash(m_sourceFolder) + item->text();
    // Only an existing regular file is handed to the desktop; a failed open is not reported.
    if (QFileInfo(path).isFile())
        OpenWithDefaultProgram(path);
}

void TForm1::SetAllChecked(bool checked)
{
    for (int i = 0; i < ListBox1->count(); ++i)
        ListBox1->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TForm1::SelectAllClick()
{
    SetAllChecked(true);
}

void TForm1::SelectNoneClick()
{
    SetAllChecked(false);
}

void TForm1::CutPictures()
{
    if (ListBox1->count() == 0 || m_cutting)
        return;
    const QString target = TargetFolder();
    // Checked here to tell the user before the run starts; CutPictureList checks again and reports
    // NoTargetFolder if the folder vanishes in between.
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        ShowMessage(U("请指定保存图片的文件夹。"));
        return;
    }

    TCutJob job;
    job.sourceFolder = m_sourceFolder;
    job.targetFolder = target;
    job.direction = cmb_D->currentIndex() == cdHorizontal ? cdHorizontal : cdVertical;
    job.quality = m_quality;
    // Each row's name and check state are copied, so row i is entry i; failedEntry indexes back
    // into these entries for the error message.
    job.entries.reserve(size_t(ListBox1->count()));
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* item = ListBox1->item(i);
        job.entries.push_back({ item->text(), item->checkState() == Qt::Checked });
    }

    // Set before the run so the buttons are off while events are pumped and CutPictures cannot
    // start a second run.
    m_cutting = true;
    UpdateActionStates();
    TCutResult result;
    {
        MainThreadBusyScope busy;
        // The position passed is the row number counted from 1 over all rows, unchecked ones
        // included: with rows 1 and 3 checked the window shows 1, then 3. Events are pumped after
        // each message.
        result = CutPictureList(job, [](int position, const QString& name) {
            ShowInfoWindow(U("正在切割第%1张，%2...").arg(position).arg(name));
            PumpBusyEvents();
        });
        // The info window closes before the busy scope ends and before the result is shown.
        CloseInfoWindow();
    }
    m_cutting = false;
    UpdateActionStates();

    switch (result.outcome) {
    case TCutResult::Done:
        ShowMessage(U("切割完毕"));
        break;
    case TCutResult::NoTargetFolder:
        ShowMessage(U("请指定保存图片的文件夹。"));
        break;
    case TCutResult::LoadFailed:
        // Say which picture stopped the run, so the user does not take the halves so far for all.
        ShowMessage(PictureOpenErrorText() + U("：") + job.entries[size_t(result.failedEntry)].name);
        break;
    case TCutResult::SaveFailed:
        ShowMessage(U("保存图片出错"));
        break;
    }
}

void TForm1::ADoMakeBookExecute()
{
    const QString target = TargetFolder();
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return;
    // Does nothing without an existing target folder; otherwise the maker is started with that
    // folder as its only argument.
    RunProgram(kProgramMaker, QStringList { target });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The run pumps events; closing under it would free the list it reads.
    if (m_cutting || MainThreadBusy()) {
        event->ignore();
        return;
    }
    // Drops the scaled copy before the base class closes the window.
    PB->ShowPicture(QImage());
    TFrm_SkinDlgTemp::closeEvent(event);
}
