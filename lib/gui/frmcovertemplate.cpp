/*
 * Builds the cover-template dialog: templates found in the application's "Cover/" folder fill a
 * list painted by a delegate, and the selected one drives a preview beside it and three block
 * editors below. Row k of the list, m_records[k] and m_thumbnails[k] belong together, and the
 * delegate and preview box read the dialog's vectors and image by reference. Selecting a row
 * remembers its picture, renders the preview and fills the editors under m_filling. Editor changes
 * alter the selected record in memory and re-render. Saving redraws the cover from the picture as
 * JPEG, and records go back to their .cov files only on an accepted close.
 */
#include "frmcovertemplate.h"

#include "ansistring.h"
#include "colors.h"
#include "fonts.h"
#include "gbkscan.h"
#include "graphics.h"
#include "messagebox.h"
#include "rounding.h"
#include "settings.h"
#include "widgethelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Row height in the list; a 90-pixel thumbnail drawn 5 pixels below the row top leaves 5 pixels
// under it.
constexpr int kItemHeight = 100;
constexpr int kThumbnailHeight = 90;

// Reads only the header size first, then lets the reader decode straight to the given height with
// the width keeping the aspect ratio, at least 1 pixel; e.g. 460x650 at height 90 gives 90*460/650
// = 63.69, rounded to 64. False when no size can be read or decoding fails.
bool LoadThumbnail(const QString& path, QImage& picture, int height)
{
    QImageReader reader(path);
    // Caps the memory the reader may allocate, so a picture beyond the shared limit fails to load
    // instead of being decoded.
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    reader.setScaledSize(
        QSize(std::max(1, RoundHalfEven(double(height) * size.width() / size.height())), height));
    picture = reader.read();
    return !picture.isNull();
}

// The preview: the cover scaled into the whole box, outlined in black.
class CoverPreviewBox : public QWidget
{
public:
    // Keeps a reference to the dialog's m_preview, so it always paints whatever the dialog
    // rendered last; that image must outlive the box.
    CoverPreviewBox(const QImage& image, QWidget* parent)
        : QWidget(parent)
        , m_image(image)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Nothing rendered (no selection or the picture failed): the box stays blank, without even
        // the outline.
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Stretched to the box without keeping the ratio; layoutMain gives the box the 460:650
        // shape.
        painter.drawImage(QRect(0, 0, width(), height()), m_image);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // One less than the size so the 1-pixel outline falls inside the widget.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }

private:
    const QImage& m_image;
};

// One template per item: its thumbnail, "[name]" in bold, the author and the description.
class CoverItemDelegate : public QStyledItemDelegate
{
public:
    // Holds the dialog's thumbnail vector by reference and asks the dialog for each row's record,
    // so reloading the list needs no new delegate.
    CoverItemDelegate(TFrm_CoverTemplate* dialog, const std::vector<QImage>& thumbnails, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_dialog(dialog)
        , m_thumbnails(thumbnails)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), kItemHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, selected ? palette.highlight() : palette.base());
        const std::size_t row = std::size_t(index.row());
        const TCoverReco* record = m_dialog->Template(index.row());
        // A row without a thumbnail or record paints only its background, so a template whose
        // picture did not load shows as an empty row.
        if (row >= m_thumbnails.size() || m_thumbnails[row].isNull() || record == nullptr) {
            painter->restore();
            return;
        }
        const QImage& thumbnail = m_thumbnails[row];
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawImage(QPoint(r.left() + 5, r.top() + 5), thumbnail);
        // The selected row's thumbnail gets a 4-pixel frame, the others a 1-pixel one.
        painter->setPen(QPen(Qt::black, selected ? 4 : 1));
        painter->drawRect(QRect(r.left() + 5, r.top() + 5, thumbnail.width(), thumbnail.height()));

        // Base colour on the highlight keeps the text readable on a selected row.
        painter->setPen(selected ? palette.color(QPalette::Base) : palette.color(QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        // Text starts 5 pixels right of the thumbnail, which itself sits 5 pixels in from the
        // left.
        const int x = r.left() + thumbnail.width() + 10;
        const QRect nameBox(x, r.top() + 5, r.right() - x, 18);
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            QLatin1Char('[') + CoverTemplateName(record->PicturePath) + QLatin1Char(']'));
        painter->setFont(option.font);
        // Starts under the 18-pixel name line; the author takes its first line and the
        // word-wrapped description starts 18 pixels lower.
        const QRect textBox(x, r.top() + 23, r.right() - x, 90);
        painter->drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            U("模板作者:") + FromAnsi(record->Maker));
        painter->drawText(textBox.translated(0, 18), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            FromAnsi(record->Script));
        painter->restore();
    }

private:
    TFrm_CoverTemplate* m_dialog;
    const std::vector<QImage>& m_thumbnails;
};

} // namespace

TFrm_CoverTemplate::TFrm_CoverTemplate(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    SetSkinCaption(U("选择封面模板"));
    setWindowTitle(U("选择封面模板"));
    // Default colour picker; every block editor asks through this member (see buildPage), so
    // replacing it changes them all.
    ChooseColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };

    QWidget* panel = NcSkinpanel();
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Pnl_main = new QWidget(panel);
    Pnl_main->setObjectName(QStringLiteral("Pnl_main"));
    lst_cover = new QListWidget(Pnl_main);
    lst_cover->setObjectName(QStringLiteral("lst_cover"));
    lst_cover->setSelectionMode(QAbstractItemView::SingleSelection);
    lst_cover->setUniformItemSizes(true);
    // The delegate is set before LoadTemplateList adds any item, and reads m_thumbnails by
    // reference.
    lst_cover->setItemDelegate(new CoverItemDelegate(this, m_thumbnails, lst_cover));
    Pnl_cover = new QWidget(Pnl_main);
    Pnl_cover->setObjectName(QStringLiteral("Pnl_cover"));
    Pb_cover = new CoverPreviewBox(m_preview, Pnl_cover);
    Pb_cover->setObjectName(QStringLiteral("Pb_cover"));
    // Pnl_main has no layout; its resize events reach eventFilter, which places the list and
    // preview by hand.
    Pnl_main->installEventFilter(this);
    outer->addWidget(Pnl_main, 1);

    Panel1 = new QWidget(panel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bottomLayout = new QVBoxLayout(Panel1);
    bottomLayout->setContentsMargins(6, 0, 6, 4);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Edt_title = new QLineEdit(Panel1);
    Edt_title->setObjectName(QStringLiteral("Edt_title"));
    edt_writer = new QLineEdit(Panel1);
    edt_writer->setObjectName(QStringLiteral("edt_writer"));
    Edt_maker = new QLineEdit(Panel1);
    Edt_maker->setObjectName(QStringLiteral("Edt_maker"));
    // Pages must be added in block order, since ActiveBlock takes the page index as the block; the
    // three line edits must exist first because buildPage picks one by block.
    PageControl1->addTab(buildPage(cbTitle), U("标题"));
    PageControl1->addTab(buildPage(cbWriter), U("作者"));
    PageControl1->addTab(buildPage(cbMaker), U("制作者"));
    bottomLayout->addWidget(PageControl1);

    Pnl_bottom = new QWidget(Panel1);
    Pnl_bottom->setObjectName(QStringLiteral("Pnl_bottom"));
    auto* buttons = new QHBoxLayout(Pnl_bottom);
    buttons->setContentsMargins(0, 4, 0, 4);
    btn_adv = new QPushButton(U("显示高级选项"), Pnl_bottom);
    btn_adv->setObjectName(QStringLiteral("btn_adv"));
    Button1 = new QPushButton(U("另存为图片"), Pnl_bottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    btn_ok = new QPushButton(U("保存"), Pnl_bottom);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    Button2 = new QPushButton(U("取消"), Pnl_bottom);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(btn_adv);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(btn_ok);
    buttons->addWidget(Button2);
    bottomLayout->addWidget(Pnl_bottom);
    outer->addWidget(Panel1, 0);

    // Advanced options start collapsed, on the first page.
    PageControl1->setVisible(false);
    PageControl1->setCurrentIndex(0);

    OnSelectionChange(lst_cover, this, [this] { lst_coverClick(); });
    // Double-click saves the cover but, unlike "保存", leaves the dialog open.
    connect(lst_cover, &QListWidget::itemDoubleClicked, this, [this] {
        if (!SaveBookcover())
            ShowMessage(U("不能保存封面图片。"));
    });
    // Each keystroke in the texts reruns the selection handler, which redraws the preview and
    // refills the editors from the record.
    for (QLineEdit* edit : { Edt_title, edt_writer, Edt_maker })
        connect(edit, &QLineEdit::textChanged, this, [this] { lst_coverClick(); });
    // ActiveBlock goes into the preview drawing, so a page switch must redraw it.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RenderPreview(); });
    connect(btn_adv, &QPushButton::clicked, this, &TFrm_CoverTemplate::btn_advClick);
    connect(Button1, &QPushButton::clicked, this, &TFrm_CoverTemplate::ASaveasPicExecute);
    connect(btn_ok, &QPushButton::clicked, this, &TFrm_CoverTemplate::ASaveBookcoverExecute);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    SetSkinClientWidth(705);
    SetSkinClientHeight(570);
    LoadTemplateList(GetAppFolder() + QStringLiteral("Cover/"));
    UpdateActions();
}

TFrm_CoverTemplate::~TFrm_CoverTemplate()
{
    // The delegate reads the records while items are torn down.
    lst_cover->clear();
}

// Builds one tab for block: its line edit, the title-only flag and, for writer and maker, the
// block number as a string go to the editor; edits are routed to blockEdited, and the title page
// also exposes its effect controls.
QWidget* TFrm_CoverTemplate::buildPage(int block)
{
    QLineEdit* text = block == cbTitle ? Edt_title : block == cbWriter ? edt_writer : Edt_maker;
    auto* page = new TCoverBlockEditor(text, block == cbTitle, TCoverBlockRanges { 450, 640, 450, 640 },
        TCoverBlockEditor::Arrangement::Wide, block == cbTitle ? QString() : QString::number(block),
        PageControl1);
    page->setObjectName(block == cbTitle ? QStringLiteral("Tab_title")
            : block == cbWriter          ? QStringLiteral("Tab_writer")
                                         : QStringLiteral("tab_maker"));
    // Indexed by block, so ShowTemplateValues can fill page k from the record's k-th block.
    BlockControls[std::size_t(block)] = page;
    page->Edited = [this, block](const TCoverBlockEditor::Change& change) { blockEdited(block, change); };
    // No colour is asked for without a template to take it.
    page->ChooseColor = [this](const QColor& start) {
        // Without a selected template or a picker, returns an invalid colour, the same as a
        // cancelled choice.
        return SelectedTemplate() && ChooseColor ? ChooseColor(start) : QColor();
    };
    if (block == cbTitle) {
        rad_effect = page->effect;
        pnl_effectcolor = page->effectColor;
    }
    return page;
}

// The list is cleared before the vectors so the delegate never paints a row whose record is gone;
// each record and thumbnail is pushed before its item is added, keeping row k matched to index k
// whenever the delegate paints.
void TFrm_CoverTemplate::LoadTemplateList(const QString& folder)
{
    lst_cover->clear();
    m_records.clear();
    m_thumbnails.clear();
    for (const QString& path : ListCoverTemplates(folder)) {
        auto record = std::make_unique<TCoverReco>();
        // A .cov that cannot be read still lists the template, with the defaults.
        LoadTemplateFile(path, *record);
        QImage thumbnail;
        LoadThumbnail(path, thumbnail, kThumbnailHeight);
        m_records.push_back(std::move(record));
        m_thumbnails.push_back(thumbnail);
        lst_cover->addItem(CoverTemplateName(path));
    }
    UpdateActions();
}

// Out-of-range indices, including -1 for no selection, give null.
TCoverReco* TFrm_CoverTemplate::Template(int index)
{
    return index >= 0 && index < TemplateCount() ? m_records[std::size_t(index)].get() : nullptr;
}

TCoverReco* TFrm_CoverTemplate::SelectedTemplate()
{
    return Template(SelectedRow(lst_cover));
}

// When the selection ends up as it was (e.g. row 2 already selected and asked again, or -1 with
// nothing selected), no change signal fires, so lst_coverClick is called directly; rows out of
// range clear the selection.
void TFrm_CoverTemplate::SelectTemplate(int row)
{
    const int before = SelectedRow(lst_cover);
    if (row >= 0 && row < TemplateCount())
        lst_cover->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    else
        lst_cover->setCurrentRow(-1, QItemSelectionModel::Clear);
    // A changed selection has shown itself already.
    if (SelectedRow(lst_cover) == before)
        lst_coverClick();
}

int TFrm_CoverTemplate::ActiveBlock() const
{
    const int page = PageControl1->currentIndex();
    // Any page outside title..maker, such as -1, counts as the title.
    return page >= cbTitle && page <= cbMaker ? page : cbTitle;
}

bool TFrm_CoverTemplate::AdvancedShown() const
{
    // isHidden rather than isVisible, so the answer holds while the dialog itself is not shown.
    return !PageControl1->isHidden();
}

void TFrm_CoverTemplate::lst_coverClick()
{
    UpdateActions();
    // Filling the editors may fire textChanged or Edited; this guard and the one in blockEdited
    // stop those from redrawing or writing back into the record mid-fill.
    if (m_filling)
        return;
    TCoverReco* record = SelectedTemplate();
    if (!record)
        return;
    m_picturePath = record->PicturePath;
    RenderPreview();
    m_filling = true;
    ShowTemplateValues(*record);
    m_filling = false;
}

void TFrm_CoverTemplate::RenderPreview()
{
    // Cleared first so a failed picture load leaves the box blank rather than showing the previous
    // template.
    m_preview = QImage();
    if (TCoverReco* record = SelectedTemplate()) {
        QImage bitmap;
        if (LoadCoverPicture(record->PicturePath, bitmap)) {
            // true here and false in drawCover; the header describes the saved cover as drawn
            // without the active block's frame.
            DrawTextBlock(ToAnsi(Edt_title->text()), ToAnsi(edt_writer->text()), true, *record, bitmap,
                ToAnsi(Edt_maker->text()), ActiveBlock());
            m_preview = bitmap;
        }
    }
    Pb_cover->update();
}

void TFrm_CoverTemplate::ShowTemplateValues(const TCoverReco& record)
{
    // Same order as BlockControls: title, writer, maker.
    const TCoverTextBlock* blocks[] = { &record.Title, &record.Writer, &record.MakerBlock };
    for (int k = 0; k < 3; ++k)
        BlockControls[std::size_t(k)]->ShowBlock(*blocks[k]);
}

TCoverTextBlock* TFrm_CoverTemplate::activeRecordBlock(int block)
{
    TCoverReco* record = SelectedTemplate();
    if (!record)
        return nullptr;
    return block == cbTitle ? &record->Title : block == cbWriter ? &record->Writer : &record->MakerBlock;
}

// The change lands only in the in-memory record; done writes records to their .cov files only on
// OK.
void TFrm_CoverTemplate::blockEdited(int block, const std::function<void(TCoverTextBlock&)>& change)
{
    if (m_filling)
        return;
    TCoverTextBlock* target = activeRecordBlock(block);
    if (!target)
        return;
    change(*target);
    RenderPreview();
}

// Loads the picture afresh rather than reusing m_preview, so the saved image carries none of the
// preview's markings; false without a selection or when the picture fails.
bool TFrm_CoverTemplate::drawCover(QImage& bitmap)
{
    TCoverReco* record = SelectedTemplate();
    if (!record || !LoadCoverPicture(record->PicturePath, bitmap))
        return false;
    DrawTextBlock(ToAnsi(Edt_title->text()), ToAnsi(edt_writer->text()), false, *record, bitmap,
        ToAnsi(Edt_maker->text()), ActiveBlock());
    return true;
}

bool TFrm_CoverTemplate::SaveBookcover()
{
    const QString target = CoverOutputPath();
    QImage bitmap;
    // A cover left over from an earlier run must not pass for this one.
    if (!drawCover(bitmap) || !QDir().mkpath(QFileInfo(target).path())
        || !SaveGpBitmap(bitmap, target, GpJpeg, 95)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

void TFrm_CoverTemplate::ASaveBookcoverExecute()
{
    // Without a selection the button does nothing, not even a message.
    if (!SelectedTemplate())
        return;
    if (!SaveBookcover()) {
        ShowMessage(U("不能保存封面图片。"));
        return;
    }
    accept();
}

void TFrm_CoverTemplate::ASaveasPicExecute()
{
    QImage bitmap;
    if (!drawCover(bitmap))
        return;
    QString path = AskSaveFileName(this, U("另存为图片"), QString(), QStringLiteral("*.jpg (*.jpg)"));
    if (path.isEmpty())
        return;
    // ".jpg" is added only when the chosen name has no suffix, e.g. "cover" becomes "cover.jpg".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".jpg");
    if (!SaveGpBitmap(bitmap, path, GpJpeg, 95))
        ShowMessage(U("不能保存图片：") + path);
}

void TFrm_CoverTemplate::btn_advClick()
{
    const bool show = !AdvancedShown();
    PageControl1->setVisible(show);
    btn_adv->setText(show ? U("隐藏高级选项") : U("显示高级选项"));
}

void TFrm_CoverTemplate::UpdateActions()
{
    // Saving, exporting and the advanced options all need a selected template.
    const bool selected = SelectedTemplate() != nullptr;
    btn_ok->setEnabled(selected);
    Button1->setEnabled(selected);
    btn_adv->setEnabled(selected);
}

void TFrm_CoverTemplate::done(int result)
{
    if (result == QDialog::Accepted) {
        // Writes back every template's record, not just the selected one, since edits may have
        // touched several.
        for (const auto& record : m_records)
            SaveTemplateFile(record->PicturePath, *record);
    }
    // Releases the full-size preview on any close.
    m_preview = QImage();
    TFrm_SkinDlgTemp::done(result);
}

void TFrm_CoverTemplate::layoutMain()
{
    const int h = Pnl_main->height();
    // The list spans x 3..333 and is inset 3 pixels top and bottom; e.g. a 406-high panel gives
    // corners (3,3) and (333,403), so the list is 401 high.
    lst_cover->setGeometry(QRect(QPoint(3, 3), QPoint(333, h - 3)));
    const int coverHeight = lst_cover->height();
    // Preview width follows the list height at 460:650; 401 gives 401*460/650 = 283.78, rounded to
    // 284, and the panel starts 4 pixels right of the list (x 337).
    const int coverWidth = RoundHalfEven(double(coverHeight) * 460.0 / 650.0);
    Pnl_cover->setGeometry(lst_cover->geometry().right() + 4, lst_cover->y(), coverWidth, coverHeight);
    Pb_cover->setGeometry(0, 0, coverWidth, coverHeight);
}

bool TFrm_CoverTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Pnl_main && event->type() == QEvent::Resize)
        layoutMain();
    return TFrm_SkinDlgTemp::eventFilter(watched, event);
}
