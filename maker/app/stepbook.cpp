/*
 * Builds the book step: a scrolled page of group boxes whose controls hold the book's texts, the
 * page layout choices, the paper and wallpaper pictures and the background music, and copies their
 * values into the book writer's input, the project data and the stored maker settings. The
 * constructor lays out the groups and seeds several controls from the stored settings. It calls
 * buildPagesGroup before its last block, because that block reads Chk_defaultpaper and the paper
 * edits that buildPagesGroup creates. Picture previews go through whenShown, which holds them
 * until the first showEvent. The music dialog is made on the first click of "设定..." and is then
 * reused by FillInput and ClearMusic.
 */
#include "stepbook.h"

#include "bookwriter.h"
#include "colors.h"
#include "frmmusic.h"
#include "messagebox.h"
#include "pagekinds.h"
#include "projectfile.h"
#include "settings.h"
#include "stephelpers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

// Turns a push button into a colour swatch. The colour is kept as an int in the dynamic property
// "colour", which FillInput, StoreSettings and the colour dialog read back; the stylesheet only
// paints it.
void ShowColourPanel(QPushButton* panel, TColor colour)
{
    panel->setProperty("colour", int(colour));
    panel->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(ToQColor(colour).name()));
}

} // namespace

// Ends by seeding the paper previews. When the default paper is ticked, SetDefaultPaper fills both
// paths; otherwise the stored paths are shown. In both cases the decoding is deferred through
// whenShown.
TStepBook::TStepBook(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Tab_Book"));
    // With every group shown the step is taller than the window at its default size: it scrolls.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scr_book"));
    // Resizable, so the content widget follows the scroll area's width and only the height scrolls
    // once the shown groups need more room.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QHBoxLayout(content);
    // Parented to this step for now; adding the group to a layout of content below reparents it to
    // content.
    auto* book = new QGroupBox(QStringLiteral("书籍"), this);
    auto* form = new QFormLayout(book);
    cmb_cate = new QComboBox(book);
    cmb_cate->setObjectName(QStringLiteral("cmb_cate"));
    // Items go in category index order, so the combo's currentIndex is passed straight on as
    // categoryIndex in FillInput.
    for (int i = 0; i < kBookCategoryCount; ++i)
        cmb_cate->addItem(FromAnsi(BookCategoryName(i)));
    // The third argument becomes the edit's maxLength in characters; StepEdit explains how it
    // relates to byte limits.
    edt_booktitle = StepEdit(book, "edt_booktitle", 80);
    edt_writer = StepEdit(book, "edt_writer", 50);
    Edt_maker = StepEdit(book, "Edt_maker", 50);
    // The maker name starts from the stored setting; StoreSettings writes it back, cut to 50.
    Edt_maker->setText(FromAnsi(TavioSet.MakerBookMaker));
    mem_summary = new QPlainTextEdit(book);
    mem_summary->setObjectName(QStringLiteral("mem_summary"));
    form->addRow(QStringLiteral("类别"), cmb_cate);
    form->addRow(QStringLiteral("书名"), edt_booktitle);
    form->addRow(QStringLiteral("作者"), edt_writer);
    form->addRow(QStringLiteral("电子书制作者"), Edt_maker);
    form->addRow(QStringLiteral("简介"), mem_summary);

    auto* more = new QGroupBox(QStringLiteral("书籍更多"), this);
    auto* moreForm = new QFormLayout(more);
    edt_writer2 = StepEdit(more, "edt_writer2", 50);
    edt_drawer = StepEdit(more, "edt_drawer", 50);
    edt_coverdrawer = StepEdit(more, "edt_coverdrawer", 50);
    edt_publisher = StepEdit(more, "edt_publisher", 80);
    edt_publishdate = StepEdit(more, "edt_publishdate", 50);
    Edt_keyword = StepEdit(more, "Edt_keyword", 50);
    Edt_keyword->setToolTip(
        QStringLiteral("最好能够填入关键词。\r\n这样当你上传到Tavio后，能更快搜索到你的大作"));
    moreForm->addRow(QStringLiteral("改编作者"), edt_writer2);
    moreForm->addRow(QStringLiteral("绘画"), edt_drawer);
    moreForm->addRow(QStringLiteral("封面画"), edt_coverdrawer);
    moreForm->addRow(QStringLiteral("出版者"), edt_publisher);
    moreForm->addRow(QStringLiteral("出版日期"), edt_publishdate);
    moreForm->addRow(QStringLiteral("关键词"), Edt_keyword);
    // When editing ends, a date of exactly "0" becomes "1", and one leading zero is dropped
    // otherwise: "07" becomes "7", while "007" becomes "07". Only one character goes per edit.
    connect(edt_publishdate, &QLineEdit::editingFinished, this, [this] {
        QString text = edt_publishdate->text();
        if (text == QStringLiteral("0"))
            text = QStringLiteral("1");
        else if (text.startsWith(QLatin1Char('0')))
            text = text.mid(1);
        edt_publishdate->setText(text);
    });

    // Must run here: it creates Chk_defaultpaper, Edt_paper and edt_wallpaper, which the end of
    // this constructor reads.
    QWidget* pages = buildPagesGroup();

    auto* music = new QGroupBox(QStringLiteral("背景音乐"), this);
    auto* musicLayout = new QVBoxLayout(music);
    // Only mirrors the music dialog's entries; the "设定..." handler rebuilds it each time the
    // dialog closes.
    lst_m = new QListWidget(music);
    lst_m->setObjectName(QStringLiteral("lst_m"));
    lst_m->setMaximumHeight(90);
    auto* musicSet = new QPushButton(QStringLiteral("设定..."), music);
    musicSet->setObjectName(QStringLiteral("btn_music"));
    musicLayout->addWidget(lst_m);
    musicLayout->addWidget(musicSet, 0, Qt::AlignLeft);
    // The dialog is made once, with this step as parent, and reused on later clicks, so its
    // entries survive between openings. After the modal run the list is refilled, showing each
    // entry's Caption or its FileName when the caption is empty. The auto-start tick goes straight
    // into the maker settings, which FillInput reads.
    connect(musicSet, &QPushButton::clicked, this, [this] {
        if (!m_music)
            m_music = new TFrm_Music(this);
        m_music->exec();
        lst_m->clear();
        for (const TMediaReco& entry : m_music->Entries())
            lst_m->addItem(FromAnsi(entry.Caption.isEmpty() ? entry.FileName : entry.Caption));
        TavioSet.MakerPlayMediaAutoStart = m_music->chk_Automusic->isChecked();
    });

    // "更多设置 >>" shows the page, more-book and music groups together.
    auto* moreSettings = new QPushButton(QStringLiteral("更多设置 >>"), this);
    moreSettings->setObjectName(QStringLiteral("btn_bookmore"));
    // The three extra groups start hidden, matching the ">>" caption.
    for (QWidget* group : std::initializer_list<QWidget*> { more, pages, music })
        group->setVisible(false);
    connect(moreSettings, &QPushButton::clicked, this, [moreSettings, more, pages, music] {
        // Reads the hidden state of more relative to its parent, so the result does not depend on
        // whether ancestors are shown. more stands for all three groups, since they always change
        // together.
        const bool shown = !more->isVisibleTo(more->parentWidget());
        for (QWidget* group : std::initializer_list<QWidget*> { more, pages, music })
            group->setVisible(shown);
        moreSettings->setText(shown ? QStringLiteral("更多设置 <<") : QStringLiteral("更多设置 >>"));
    });

    // The left column holds the book group, which stretches, then the toggle button and the music
    // group. The right column holds the more-book and page groups, with a stretch below them.
    auto* left = new QVBoxLayout();
    left->addWidget(book, 1);
    left->addWidget(moreSettings, 0, Qt::AlignLeft);
    left->addWidget(music);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout();
    right->addWidget(more);
    right->addWidget(pages);
    right->addStretch(1);
    layout->addLayout(right, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The tick comes from the stored settings in buildPagesGroup. When it is ticked, the default
    // paths replace the stored ones.
    if (Chk_defaultpaper->isChecked()) {
        SetDefaultPaper();
    } else {
        Edt_paper->setText(FromAnsi(TavioSet.MakerPaper));
        edt_wallpaper->setText(FromAnsi(TavioSet.MakerWallpaper));
        // Captures the path texts by value now, so the queued preview shows these files even if
        // the edits change before the step is first shown.
        whenShown([this, paper = Edt_paper->text(), wallpaper = edt_wallpaper->text()] {
            ShowPaperPreview(paper);
            ShowStretched(Img_wallpaper, wallpaper);
        });
    }
}

// Runs at once while the step is visible; otherwise the load waits in m_pendingPreviews for
// showEvent.
void TStepBook::whenShown(std::function<void()> load)
{
    if (isVisible())
        load();
    else
        m_pendingPreviews.push_back(std::move(load));
}

void TStepBook::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // In the order they were asked for: a later picture that cannot be read keeps the earlier.
    const auto pending = std::exchange(m_pendingPreviews, {});
    for (const auto& load : pending)
        load();
}

// Builds the "书页" group. Every choice in it is seeded from the stored maker settings, and the
// paper check box, hidden path edits and preview labels it creates are kept in members for the
// other methods.
QWidget* TStepBook::buildPagesGroup()
{
    auto* pages = new QGroupBox(QStringLiteral("书页"), this);
    auto* pagesForm = new QFormLayout(pages);
    // StepCombo clamps the stored index into the item range, so an out-of-range stored value still
    // selects an item.
    cmb_pageheaderSHow = StepCombo(pages, "cmb_pageheaderSHow",
        { QStringLiteral("不显示"), QStringLiteral("显示书名") }, TavioSet.MakerPageHeaderShow);
    cmb_pageNumberSHow = StepCombo(pages, "cmb_pageNumberSHow",
        { QStringLiteral("不显示"), QStringLiteral("书页底部两侧显示"), QStringLiteral("书页底部居中显示") },
        TavioSet.MakerPageNumberShow);
    cmb_textline = StepCombo(pages, "cmb_textline",
        { QStringLiteral("无"), QStringLiteral("直线"), QStringLiteral("划线"), QStringLiteral("点线") },
        TavioSet.MakerTextLineShow);
    pnl_lineColor = new QPushButton(pages);
    pnl_lineColor->setObjectName(QStringLiteral("pnl_lineColor"));
    pnl_lineColor->setFixedSize(48, 20);
    ShowColourPanel(pnl_lineColor, TavioSet.MakerTextLineColor);
    // The dialog opens at the swatch's current colour. Cancelling returns an invalid colour, which
    // leaves the swatch and its property unchanged.
    connect(pnl_lineColor, &QPushButton::clicked, this, [this] {
        const QColor chosen
            = QColorDialog::getColor(ToQColor(pnl_lineColor->property("colour").toInt()), this);
        if (chosen.isValid())
            ShowColourPanel(pnl_lineColor, ToTColor(chosen));
    });
    pagesForm->addRow(QStringLiteral("页眉"), cmb_pageheaderSHow);
    pagesForm->addRow(QStringLiteral("页码"), cmb_pageNumberSHow);
    pagesForm->addRow(QStringLiteral("行线"), cmb_textline);
    pagesForm->addRow(QStringLiteral("行线颜色"), pnl_lineColor);
    Chk_defaultpaper = new QCheckBox(QStringLiteral("使用默认的纸张、桌布"), pages);
    Chk_defaultpaper->setObjectName(QStringLiteral("Chk_defaultpaper"));
    Chk_defaultpaper->setChecked(TavioSet.MakerDefaultpaper);
    auto* btn_paper = new QPushButton(QStringLiteral("选择纸张..."), pages);
    btn_paper->setObjectName(QStringLiteral("btn_paper"));
    auto* btn_wallpaper = new QPushButton(QStringLiteral("选择桌布..."), pages);
    btn_wallpaper->setObjectName(QStringLiteral("btn_wallpaper"));
    chk_NotUseWallpaper = new QCheckBox(QStringLiteral("不使用桌布"), pages);
    chk_NotUseWallpaper->setObjectName(QStringLiteral("chk_NotUseWallpaper"));
    chk_NotUseWallpaper->setChecked(TavioSet.MakerNoUseWallpaper);
    // The two path edits are never shown; they only hold the chosen file paths, which FillInput
    // and StoreSettings read.
    Edt_paper = new QLineEdit(pages);
    Edt_paper->setObjectName(QStringLiteral("Edt_paper"));
    Edt_paper->hide();
    edt_wallpaper = new QLineEdit(pages);
    edt_wallpaper->setObjectName(QStringLiteral("edt_wallpaper"));
    edt_wallpaper->hide();
    img_paper = new QLabel(pages);
    img_paper->setObjectName(QStringLiteral("img_paper"));
    // The fixed size matters: ShowPaperPreview and ShowStretched decode and scale to the label's
    // size, so 160 by 110 is also the decoded picture size.
    img_paper->setFixedSize(160, 110);
    img_paper->setFrameShape(QFrame::Box);
    Img_wallpaper = new QLabel(pages);
    Img_wallpaper->setObjectName(QStringLiteral("Img_wallpaper"));
    Img_wallpaper->setFixedSize(160, 110);
    Img_wallpaper->setFrameShape(QFrame::Box);
    pagesForm->addRow(Chk_defaultpaper);
    auto* paperRow = new QHBoxLayout();
    paperRow->addWidget(img_paper);
    paperRow->addWidget(Img_wallpaper);
    pagesForm->addRow(paperRow);
    auto* paperButtons = new QHBoxLayout();
    paperButtons->addWidget(btn_paper);
    paperButtons->addWidget(btn_wallpaper);
    paperButtons->addWidget(chk_NotUseWallpaper);
    pagesForm->addRow(paperButtons);
    // With the default paper ticked, the buttons for choosing a picture and the no-wallpaper box
    // are disabled; unticking enables all three.
    const auto paperEnabling = [this, btn_paper, btn_wallpaper] {
        const bool own = !Chk_defaultpaper->isChecked();
        btn_paper->setEnabled(own);
        btn_wallpaper->setEnabled(own);
        chk_NotUseWallpaper->setEnabled(own);
    };
    paperEnabling();
    // The wallpaper preview hides while "不使用桌布" is ticked; the connection below keeps it in step
    // with later toggles.
    Img_wallpaper->setVisible(!chk_NotUseWallpaper->isChecked());
    // Ticking restores both default paths and previews. Unticking only re-enables the choosers and
    // leaves the default paths in place until a picture is picked.
    connect(Chk_defaultpaper, &QCheckBox::toggled, this, [this, paperEnabling](bool on) {
        paperEnabling();
        if (on)
            SetDefaultPaper();
    });
    connect(chk_NotUseWallpaper, &QCheckBox::toggled, Img_wallpaper, &QLabel::setHidden);
    // A cancelled dialog returns an empty name and changes nothing. Otherwise the preview is drawn
    // at once, since the step is visible when its button is clicked, and then the path is stored.
    connect(btn_paper, &QPushButton::clicked, this, [this] {
        const QString file = AskOpenFileName(
            this, QStringLiteral("选择纸张..."), GetAppFolder() + QStringLiteral("paper/"), kPictureFilter);
        if (file.isEmpty())
            return;
        ShowPaperPreview(file);
        Edt_paper->setText(file);
    });
    connect(btn_wallpaper, &QPushButton::clicked, this, [this] {
        const QString file = AskOpenFileName(this, QStringLiteral("选择桌布..."),
            GetAppFolder() + QStringLiteral("Wallpaper/"), kPictureFilter);
        if (file.isEmpty())
            return;
        ShowStretched(Img_wallpaper, file);
        edt_wallpaper->setText(file);
    });
    return pages;
}

QString TStepBook::Title() const
{
    return edt_booktitle->text();
}

void TStepBook::SetTitle(const QString& title)
{
    edt_booktitle->setText(title);
}

void TStepBook::FocusTitle()
{
    edt_booktitle->setFocus();
}

FrontCoverTexts TStepBook::CoverTexts() const
{
    // Each text is converted with ToAnsi, in the order title, writer, maker.
    return FrontCoverTexts { ToAnsi(edt_booktitle->text()), ToAnsi(edt_writer->text()),
        ToAnsi(Edt_maker->text()) };
}

void TStepBook::SetCoverTexts(const QString& title, const QString& writer, const QString& maker)
{
    edt_booktitle->setText(title);
    edt_writer->setText(writer);
    Edt_maker->setText(maker);
}

AnsiString TStepBook::Summary() const
{
    return ToAnsi(mem_summary->toPlainText());
}

void TStepBook::SetSummary(const QString& summary)
{
    mem_summary->setPlainText(summary);
}

// Only a non-novel forces the page header to index 0, "不显示"; a novel keeps whatever header choice
// is current.
void TStepBook::ApplyBookType(bool novel)
{
    if (!novel)
        cmb_pageheaderSHow->setCurrentIndex(0);
}

// Copies every book field into the writer's input. The combo indexes are passed as they stand, the
// line colour comes from the swatch's "colour" property, and the auto-start flag comes from the
// settings that the music button writes.
void TStepBook::FillInput(BookWriteInput& input) const
{
    input.title = ToAnsi(edt_booktitle->text());
    input.writer = ToAnsi(edt_writer->text());
    input.writer2 = ToAnsi(edt_writer2->text());
    input.drawer = ToAnsi(edt_drawer->text());
    input.coverDrawer = ToAnsi(edt_coverdrawer->text());
    input.maker = ToAnsi(Edt_maker->text());
    input.keyword = ToAnsi(Edt_keyword->text());
    input.publisher = ToAnsi(edt_publisher->text());
    input.publishDate = ToAnsi(edt_publishdate->text());
    input.summary = Summary();
    input.categoryIndex = cmb_cate->currentIndex();
    input.textLineStyle = cmb_textline->currentIndex();
    input.textLineColor = pnl_lineColor->property("colour").toInt();
    input.pageNumberStyle = cmb_pageNumberSHow->currentIndex();
    input.pageHeaderStyle = cmb_pageheaderSHow->currentIndex();
    input.paperFile = Edt_paper->text();
    input.wallpaperFile = edt_wallpaper->text();
    input.noWallpaper = chk_NotUseWallpaper->isChecked();
    input.playMediaAutoStart = TavioSet.MakerPlayMediaAutoStart;
    // Music is added only when the dialog exists. Before the first "设定..." click, hasMusic and
    // medias are left as the caller had them.
    if (m_music) {
        input.hasMusic = true;
        for (const TMediaReco& entry : m_music->Entries())
            input.medias.append(entry);
    }
}

// Fills only the summary, title, people and publishing fields. Maker, keyword, category and the
// page settings are not part of the project data.
void TStepBook::FillProject(ProjectData& data) const
{
    data.summary = Summary();
    data.title = ToAnsi(edt_booktitle->text());
    data.writer = ToAnsi(edt_writer->text());
    data.writer2 = ToAnsi(edt_writer2->text());
    data.drawer = ToAnsi(edt_drawer->text());
    data.coverDrawer = ToAnsi(edt_coverdrawer->text());
    data.publisher = ToAnsi(edt_publisher->text());
    data.publishDate = ToAnsi(edt_publishdate->text());
}

// The maker name is cut with left to 50 and each path to 255 after the ANSI conversion; the other
// values are stored as they stand.
void TStepBook::StoreSettings() const
{
    TavioSet.MakerBookMaker = ToAnsi(Edt_maker->text()).left(50);
    TavioSet.MakerDefaultpaper = Chk_defaultpaper->isChecked();
    TavioSet.MakerPaper = ToAnsi(Edt_paper->text()).left(255);
    TavioSet.MakerWallpaper = ToAnsi(edt_wallpaper->text()).left(255);
    TavioSet.MakerNoUseWallpaper = chk_NotUseWallpaper->isChecked();
    TavioSet.MakerPageHeaderShow = cmb_pageheaderSHow->currentIndex();
    TavioSet.MakerTextLineShow = cmb_textline->currentIndex();
    TavioSet.MakerPageNumberShow = cmb_pageNumberSHow->currentIndex();
    TavioSet.MakerTextLineColor = pnl_lineColor->property("colour").toInt();
}

void TStepBook::SetDefaultPaper()
{
    // Both default pictures are fixed files under the application folder's paper and Wallpaper
    // subfolders.
    const QString paper = GetAppFolder() + QStringLiteral("paper/TavioPaper.jpg");
    const QString wallpaper = GetAppFolder() + QStringLiteral("Wallpaper/TavioWallpaper.jpg");
    // The paths are captured before the edits change, so the preview is correct whether it runs
    // now or at the first show.
    whenShown([this, paper, wallpaper] {
        ShowStretched(Img_wallpaper, wallpaper);
        ShowPaperPreview(paper);
    });
    Edt_paper->setText(paper);
    edt_wallpaper->setText(wallpaper);
}

// Decodes straight to the label's size, since the callback ignores the picture's own size. When
// the picture cannot be read, the previous pixmap stays.
void TStepBook::ShowPaperPreview(const QString& file)
{
    const QSize box = img_paper->size();
    const QImage paper = LoadPreviewPicture(file, [box](const QSize&) { return box; });
    if (paper.isNull())
        return;
    // Stretched to the box, ignoring the aspect ratio, and converted to RGB32 so that QPainter can
    // draw on it, whatever format the file decoded to.
    QImage shown
        = (paper.size() == box ? paper : paper.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
              .convertToFormat(QImage::Format_RGB32);
    QPainter painter(&shown);
    painter.setPen(QColor(128, 128, 128));
    // A grey vertical line splits the preview into two halves; for the 160-wide label it falls at
    // x = 80.
    painter.drawLine(shown.width() / 2, 0, shown.width() / 2, shown.height());
    painter.end();
    img_paper->setPixmap(QPixmap::fromImage(shown));
}

void TStepBook::ClearMusic()
{
    // Only clears the list when no dialog exists yet, since there are no entries to drop then.
    lst_m->clear();
    // lst_m shows the music entries: an emptied list must not still put music into the book.
    if (m_music)
        m_music->ClearEntries();
}
