/*
 * Builds a skinned dialog with four tabs: export an EXE book, move a book to the bookshelf,
 * register shell entries, and view a book's properties. The dialog then shows only the tab that
 * the command line asks for. StartReaderTool checks the arguments and rights, constructs the
 * window and calls FormCreate. FormCreate stores the book path, prepares the chosen tab and
 * returns false when there is nothing to show, and the caller then discards the window. The button
 * handlers act on that stored m_bookPath. Most of them close the dialog when done. The window owns
 * m_cover, and the cover box keeps only a pointer to it.
 */
#include "frmreadtool.h"

#include "booksummary.h"
#include "filenames.h"
#include "filetypes.h"
#include "frminfo.h"
#include "longtextview.h"
#include "messagebox.h"
#include "nativepath.h"
#include "programtable.h"
#include "rounding.h"
#include "settings.h"
#include "widgethelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Fixed width of the cover box. FillProperties derives the box's height from the cover's aspect
// ratio.
constexpr int kCoverBoxWidth = 120;

// Appends the named button after the row's leading stretch, so buttons line up from left to right
// at the right edge.
QPushButton* AddButton(QHBoxLayout* row, const QString& caption, const QString& name)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setMinimumWidth(76);
    row->addWidget(button);
    return button;
}

// The leading stretch takes the free space, which pushes every button added later to the right.
QHBoxLayout* ButtonRow(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

} // namespace

// ---- TCoverPaintBox ----

TCoverPaintBox::TCoverPaintBox(QWidget* parent)
    : QWidget(parent)
{
}

// Draws nothing until a non-null cover is set, so the box stays blank in modes without a cover.
// The image is scaled to the whole widget, whose height FillProperties matched to the cover, and
// is then framed in black.
void TCoverPaintBox::paintEvent(QPaintEvent*)
{
    if (!m_cover || m_cover->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), *m_cover);
    QPen pen(Qt::black);
    pen.setWidth(2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen centred on the rectangle (1, 1, w - 2, h - 2) covers the two outer rows.
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
}

// ---- TFrm_ReadTool ----

TFrm_ReadTool::TFrm_ReadTool(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("Frm_ReadTool"));
    // The window title and the skin caption both come from the reader tool's row of the program
    // table.
    const ProgramRow& row = ProgramTable[kProgramReaderTool];
    setWindowTitle(QString::fromLatin1(row.Name));
    SetSkinCaption(QString::fromLatin1(row.DisplayName));

    auto* column = new QVBoxLayout(NcSkinpanel());
    column->setContentsMargins(8, 8, 8, 8);
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    column->addWidget(PageControl);
    // Each Build function appends one tab to PageControl, so PageControl must exist first. All
    // four tabs are always built, and FormCreate later hides all but one.
    BuildExportTab();
    BuildMoveTab();
    BuildSysregTab();
    BuildViewTab();
    SkinTabControl(PageControl);
    setMinimumSize(0, 0);
    SetSkinClientWidth(470);
    SetSkinClientHeight(380);
}

TFrm_ReadTool::~TFrm_ReadTool() = default;

void TFrm_ReadTool::BuildExportTab()
{
    Tab_Export = new QWidget;
    Tab_Export->setObjectName(QStringLiteral("Tab_Export"));
    auto* column = new QVBoxLayout(Tab_Export);
    PageControl_Export = new QTabWidget;
    PageControl_Export->setObjectName(QStringLiteral("PageControl_Export"));
    column->addWidget(PageControl_Export);

    auto* infoTab = new QWidget;
    auto* info = new QVBoxLayout(infoTab);
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    info->addWidget(Label1);
    // Checked by default, so the start-text panel is visible at first. The connection below hides
    // the panel when the box is unchecked.
    Chk_showinfo = new QCheckBox(QStringLiteral("E书打开时显示启动窗口"));
    Chk_showinfo->setObjectName(QStringLiteral("Chk_showinfo"));
    Chk_showinfo->setChecked(true);
    info->addWidget(Chk_showinfo);
    pnl_logo = new QWidget;
    pnl_logo->setObjectName(QStringLiteral("pnl_logo"));
    auto* form = new QFormLayout(pnl_logo);
    form->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(64);
    Edt_maker = new QLineEdit;
    Edt_maker->setObjectName(QStringLiteral("Edt_maker"));
    Edt_email = new QLineEdit;
    Edt_email->setObjectName(QStringLiteral("Edt_email"));
    Edt_Url = new QLineEdit;
    Edt_Url->setObjectName(QStringLiteral("Edt_Url"));
    form->addRow(QStringLiteral("启动信息"), Memo1);
    form->addRow(QStringLiteral("制作者"), Edt_maker);
    form->addRow(QStringLiteral("Email"), Edt_email);
    form->addRow(QStringLiteral("网址"), Edt_Url);
    info->addWidget(pnl_logo);
    info->addStretch(1);
    PageControl_Export->addTab(infoTab, QStringLiteral("启动窗口"));

    auto* compressTab = new QWidget;
    auto* compress = new QVBoxLayout(compressTab);
    chk_autoCompress = new QCheckBox(QStringLiteral("由系统自动决定是否压缩"));
    chk_autoCompress->setObjectName(QStringLiteral("chk_autoCompress"));
    chk_autoCompress->setChecked(true);
    // Checked and disabled, so it is for display only. Btn_ExeBook_OKClick never reads it.
    chk_autoCompress->setEnabled(false);
    compress->addWidget(chk_autoCompress);
    compress->addStretch(1);
    PageControl_Export->addTab(compressTab, QStringLiteral("书籍压缩"));

    QHBoxLayout* buttons = ButtonRow(column);
    Btn_ExeBook_OK = AddButton(buttons, QStringLiteral("确定"), QStringLiteral("Btn_ExeBook_OK"));
    Btn_ExeBook_Cancel = AddButton(buttons, QStringLiteral("取消"), QStringLiteral("Btn_ExeBook_Cancel"));
    PageControl->addTab(Tab_Export, QStringLiteral("导出Eexe书"));

    // Hiding the panel does not clear its fields, and they are still read at export.
    connect(Chk_showinfo, &QCheckBox::toggled, pnl_logo, &QWidget::setVisible);
    // LimitMemo runs after every edit, including pastes, to cap the message length.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFrm_ReadTool::LimitMemo);
    connect(Btn_ExeBook_OK, &QPushButton::clicked, this, &TFrm_ReadTool::Btn_ExeBook_OKClick);
    connect(Btn_ExeBook_Cancel, &QPushButton::clicked, this, &QWidget::close);
}

void TFrm_ReadTool::BuildMoveTab()
{
    Tab_Move = new QWidget;
    Tab_Move->setObjectName(QStringLiteral("Tab_Move"));
    auto* column = new QVBoxLayout(Tab_Move);
    column->addWidget(new QLabel(QStringLiteral("将下列书移到书柜：")));
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    column->addWidget(ListBox1);
    QHBoxLayout* buttons = ButtonRow(column);
    btn_addOtherBooks
        = AddButton(buttons, QStringLiteral("添加其它书..."), QStringLiteral("btn_addOtherBooks"));
    // Disabled because the list only ever holds the one book that FormCreate adds.
    btn_addOtherBooks->setEnabled(false);
    Btn_MovetoFolder_OK = AddButton(buttons, QStringLiteral("确定"), QStringLiteral("Btn_MovetoFolder_OK"));
    Btn_MovetoFolder_Cancel
        = AddButton(buttons, QStringLiteral("取消"), QStringLiteral("Btn_MovetoFolder_Cancel"));
    PageControl->addTab(Tab_Move, QStringLiteral("移到书柜"));

    connect(Btn_MovetoFolder_OK, &QPushButton::clicked, this, &TFrm_ReadTool::Btn_MovetoFolder_OKClick);
    connect(Btn_MovetoFolder_Cancel, &QPushButton::clicked, this, &QWidget::close);
}

void TFrm_ReadTool::BuildSysregTab()
{
    Tab_Sysreg = new QWidget;
    Tab_Sysreg->setObjectName(QStringLiteral("Tab_Sysreg"));
    auto* column = new QVBoxLayout(Tab_Sysreg);
    auto* types = new QGroupBox(QStringLiteral("文件关联"));
    auto* typesRow = new QHBoxLayout(types);
    auto* typesText = new QLabel(QStringLiteral("让.pfq和.lhh文件用Tavio打开"));
    typesRow->addWidget(typesText, 1);
    btn_setFileAss = new QPushButton(QStringLiteral("建立文件关联"));
    btn_setFileAss->setObjectName(QStringLiteral("btn_setFileAss"));
    typesRow->addWidget(btn_setFileAss);
    column->addWidget(types);

    auto* menus = new QGroupBox(QStringLiteral("右键菜单"));
    auto* menuColumn = new QVBoxLayout(menus);
    // VerbBoxes is indexed by the same i that ShellVerbBoxAt, ShellVerbBoxInitialState and
    // ApplyShellVerbBox take. The lambda captures i so each box reports its own index.
    for (int i = 0; i < kShellVerbBoxCount; ++i) {
        const ShellVerbBox& box = ShellVerbBoxAt(i);
        // The caption is read as UTF-16, while the object name is read as Latin-1.
        VerbBoxes[i] = new QCheckBox(QString::fromUtf16(box.caption));
        VerbBoxes[i]->setObjectName(QString::fromLatin1(box.name));
        menuColumn->addWidget(VerbBoxes[i]);
        // clicked, not toggled: setting the state from the stored verbs must not write them again.
        connect(VerbBoxes[i], &QCheckBox::clicked, this, [this, i] { VerbBoxClick(i); });
    }
    column->addWidget(menus);
    column->addStretch(1);
    QHBoxLayout* buttons = ButtonRow(column);
    btn_SysregClose = AddButton(buttons, QStringLiteral("关闭"), QStringLiteral("btn_SysregClose"));
    PageControl->addTab(Tab_Sysreg, QStringLiteral("系统注册"));

    connect(btn_setFileAss, &QPushButton::clicked, this, &TFrm_ReadTool::btn_setFileAssClick);
    connect(btn_SysregClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFrm_ReadTool::BuildViewTab()
{
    Tab_View = new QWidget;
    Tab_View->setObjectName(QStringLiteral("Tab_View"));
    auto* column = new QVBoxLayout(Tab_View);
    auto* row = new QHBoxLayout;
    // A summary may be one line of any length: the view holds it so that it shows at once.
    SynEdit1 = new TLongTextView;
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    SynEdit1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The text's pop-up menu.
    SynEdit1->addActions({
        m_actions.Add({ "ASelectAll", QStringLiteral("全选"), {}, {}, [this] { SynEdit1->selectAll(); } }),
        m_actions.Add({ "ACopy", QStringLiteral("复制"), {}, {}, [this] { SynEdit1->copy(); } }),
    });
    row->addWidget(SynEdit1, 1);
    auto* coverColumn = new QVBoxLayout;
    PB_Book = new TCoverPaintBox;
    PB_Book->setObjectName(QStringLiteral("PB_Book"));
    // The height is 0 until FillProperties computes it, so the box takes no height when no cover
    // was read.
    PB_Book->setFixedSize(kCoverBoxWidth, 0);
    coverColumn->addWidget(PB_Book);
    coverColumn->addStretch(1);
    row->addLayout(coverColumn);
    column->addLayout(row);
    QHBoxLayout* buttons = ButtonRow(column);
    btn_ViewClose = AddButton(buttons, QStringLiteral("关闭"), QStringLiteral("btn_ViewClose"));
    PageControl->addTab(Tab_View, QStringLiteral("查看属性"));

    connect(btn_ViewClose, &QPushButton::clicked, this, &QWidget::close);
}

// Hides every tab except the given one and makes that tab current. If the widget is not one of
// PageControl's tabs, every tab ends up hidden.
void TFrm_ReadTool::ShowOnly(QWidget* tab)
{
    for (int i = 0; i < PageControl->count(); ++i)
        PageControl->setTabVisible(i, PageControl->widget(i) == tab);
    PageControl->setCurrentWidget(tab);
}

// Cuts the memo back to its first kExportMessageMaxLength characters. The QSignalBlocker keeps
// setPlainText from emitting textChanged and re-entering this slot. The cursor is moved to the end
// so typing continues there.
void TFrm_ReadTool::LimitMemo()
{
    const QString text = Memo1->toPlainText();
    if (text.size() <= kExportMessageMaxLength)
        return;
    const QSignalBlocker block(Memo1);
    Memo1->setPlainText(text.left(kExportMessageMaxLength));
    Memo1->moveCursor(QTextCursor::End);
}

// Returns true only when a tab was prepared for showing. On false the caller discards the window,
// so any message box must already have been shown here.
bool TFrm_ReadTool::FormCreate(const QStringList& arguments)
{
    const QString appFolder = GetAppFolder();
    m_readerPath = ProgramExecutablePath(kProgramReader, appFolder);
    m_textToolPath = ProgramExecutablePath(kProgramTextTool, appFolder);
    m_readerToolPath = ProgramExecutablePath(kProgramReaderTool, appFolder);
    // Export always opens on the start-window tab.
    PageControl_Export->setCurrentIndex(0);
    // The properties text is shown in tooltip colours taken from the application palette.
    QPalette tips = SynEdit1->palette();
    tips.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    tips.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
    SynEdit1->setPalette(tips);

    const ReaderToolCommand command = ParseReaderToolCommandLine(arguments);
    m_bookPath = command.bookPath;
    // Export, move and properties act on a book: without one there is nothing to do.
    const bool needsBook = command.mode == ReaderToolMode::Export || command.mode == ReaderToolMode::Move
        || command.mode == ReaderToolMode::View;
    // Register mode needs no book, so it goes on even with an empty path.
    if (needsBook && m_bookPath.isEmpty())
        return false;

    switch (command.mode) {
    case ReaderToolMode::Export:
        // The limits are set before the default texts, so the defaults are held to them as well.
        Edt_maker->setMaxLength(kExportMakerMaxLength);
        Edt_email->setMaxLength(kExportEmailMaxLength);
        Edt_Url->setMaxLength(kExportUrlMaxLength);
        Memo1->setPlainText(QStringLiteral("欢迎使用Tavio E书"));
        Edt_maker->setText(QStringLiteral("Tavio"));
        Edt_email->setText(MakerContactEmail());
        Edt_Url->setText(MakerContactWebAddress());
        Label1->setText(QStringLiteral("导出的Tavio E书为exe格式，这样的书不需要Tavio支持就单独运行使用，\n\n"
                                       "您可以直接把它Email给您的朋友，或者放到您的博客、网站供读者下载。"));
        ShowOnly(Tab_Export);
        return true;
    case ReaderToolMode::Move:
        // The book is listed before the in-use check. If the check fails, the window is discarded
        // anyway.
        ListBox1->addItem(DisplayPath(m_bookPath));
        if (IsBookInUse(m_bookPath)) {
            AppMessageBox(
                QStringLiteral("不能移动! 这本书正被使用,请关闭正在使用该书的程序。"), kMbIconWarning);
            return false;
        }
        // The tab's one action: Return moves, as a dialog's 确定 does.
        Btn_MovetoFolder_OK->setDefault(true);
        ShowOnly(Tab_Move);
        return true;
    case ReaderToolMode::Register:
        // Programmatic changes do not emit clicked, so setting the initial states here writes
        // nothing back through VerbBoxClick.
        for (int i = 0; i < kShellVerbBoxCount; ++i)
            SetCheckedSilently(VerbBoxes[i], ShellVerbBoxInitialState(i));
        ShowOnly(Tab_Sysreg);
        return true;
    case ReaderToolMode::View:
        // FillProperties fails only when the properties text is empty.
        if (!FillProperties()) {
            // A book that is whole but cannot be read by this user is no broken book: say why.
            if (const AnsiString reason = UnreadableBookReason(m_bookPath); !reason.isEmpty())
                AppMessageBox(FromAnsi(reason), kMbIconWarning);
            return false;
        }
        ShowOnly(Tab_View);
        return true;
    // No mode, or an unknown one, falls through to return false.
    case ReaderToolMode::None:
        break;
    }
    return false;
}

// Fills the text view and, when a cover can be read, sizes the cover box to 120 pixels wide at the
// cover's aspect ratio. For example, a 240×301 cover gives 120×301/240 = 150.5, which rounds
// half-even to 150. A missing cover is not a failure.
bool TFrm_ReadTool::FillProperties()
{
    const AnsiString text = GetBookPropertiesText(m_bookPath);
    if (text.isEmpty())
        return false;
    SynEdit1->SetText(FromAnsi(text));
    // The width check keeps the height computation below from dividing by zero.
    if (ReadBookCover(m_bookPath, &m_cover) > 0 && m_cover.width() > 0) {
        PB_Book->setFixedSize(
            kCoverBoxWidth, RoundHalfEven(double(kCoverBoxWidth) * m_cover.height() / m_cover.width()));
        PB_Book->SetCover(&m_cover);
    } else {
        // Clears any earlier image. SetCover is not called here, so the box keeps drawing nothing.
        m_cover = QImage();
    }
    return true;
}

// Proposes the book's folder plus its title as the save path. Cancelling the file dialog closes
// the dialog without exporting. Whatever the result, the dialog closes at the end.
void TFrm_ReadTool::Btn_ExeBook_OKClick()
{
    // EXE books carry no extension on Linux: the proposal is the book's title alone.
    const QString proposed
        = QFileInfo(m_bookPath).absolutePath() + u'/' + DisplayPath(ExtractFileTitle(m_bookPath));
    const QString target = AskSaveFileName(this, QStringLiteral("请指定Exe书的保存路径"), proposed);
    if (target.isEmpty()) {
        close();
        return;
    }
    ExeBookStartTexts texts;
    texts.showStart = Chk_showinfo->isChecked();
    texts.message = Memo1->toPlainText();
    texts.maker = Edt_maker->text();
    texts.email = Edt_email->text();
    texts.webAddress = Edt_Url->text();

    ShowInfoWindow(QStringLiteral("正在导出，稍候..."));
    // Lets the info window paint before the export blocks the main thread.
    PumpBusyEvents();
    QString error;
    bool ok = false;
    {
        // The busy scope covers only the export call, and it ends before the info window closes.
        const MainThreadBusyScope busy;
        ok = ExportExeBook(m_bookPath, target, texts, &error);
    }
    CloseInfoWindow();
    if (ok)
        ShowMessage(QStringLiteral("导出Exe书完成!"));
    else if (!error.isEmpty())
        AppMessageBox(error, kMbIconError);
    close();
}

// Moves the book into the bookshelf folder from the settings. The callback runs only when a book
// of the same name already exists there, and it overwrites only when the user answers Yes. An
// empty outcome message shows nothing. The dialog always closes afterwards.
void TFrm_ReadTool::Btn_MovetoFolder_OKClick()
{
    const MoveOutcome outcome = MoveBookToFolder(m_bookPath, FromAnsi(TavioSet.MyBookFolder), [] {
        return AppMessageBox(QStringLiteral("书柜中已经有同名的书，要覆盖吗？"), kMbYesNo | kMbIconWarning)
            == kIdYes;
    });
    const QString message = MoveOutcomeMessage(outcome);
    if (!message.isEmpty())
        AppMessageBox(message, MoveOutcomeIsError(outcome) ? kMbIconError : kMbIconInformation);
    close();
}

// Unlike the other handlers, this one leaves the dialog open after success or failure.
void TFrm_ReadTool::btn_setFileAssClick()
{
    if (RegisterBookTypesFor(GetAppFolder()))
        AppMessageBox(QStringLiteral("建立文件关联成功"), kMbIconInformation);
    else
        AppMessageBox(QStringLiteral("建立文件关联失败"), kMbIconError);
}

// i is captured when the connection is made, and the box's current checked state is applied at
// once.
void TFrm_ReadTool::VerbBoxClick(int index)
{
    // Failures show nothing: the box keeps the state the user gave it.
    ApplyShellVerbBox(index, VerbBoxes[index]->isChecked(), GetAppFolder());
}

// Resets window first, so on every false return window is empty. Empty arguments return false
// without any message.
bool StartReaderTool(const QStringList& arguments, std::unique_ptr<TFrm_ReadTool>& window)
{
    window.reset();
    if (arguments.isEmpty())
        return false;
    // The arguments are parsed here only for the rights check. FormCreate parses them again for
    // the mode and the book.
    if (ParseReaderToolCommandLine(arguments).rightsCheck && !CanRegisterFileTypes()) {
        AppMessageBox(QStringLiteral("当前用户没有管理员权限，不能进行设置！"), kMbIconWarning);
        return false;
    }
    // The display name is set before the window exists, so the window is created with it already
    // in place.
    QApplication::setApplicationDisplayName(QString::fromLatin1(ProgramTable[kProgramReaderTool].Name));
    window = std::make_unique<TFrm_ReadTool>();
    if (!window->FormCreate(arguments)) {
        window.reset();
        return false;
    }
    return true;
}
