/*
 * The list dialog of the open book's annotations. Build reads them through ListBookComments and
 * opens a new page node whenever an entry's page number differs from the previous entry's. Making
 * an annotation node current re-reads its row with ReadPageCommentRecords, fills a TCommentControl
 * that is never drawn, and shows its text, writer, date and style. Text typed in the dialog is
 * kept in m_editedText, and only for the annotation selected on the page. Skipto emits
 * visitRequested and closes the dialog. Read errors set loadFailed instead of escaping.
 */
#include "frmcm.h"

#include "annotationeditor.h"
#include "annotationtoolbar.h"
#include "bookdatabase.h"
#include "bookvalue.h"
#include "commentassets.h"
#include "commentcontrol.h"
#include "commentpaint.h"
#include "commentpictures.h"
#include "commentstore.h"
#include "guiinit.h"
#include "messagebox.h"
#include "rounding.h"
#include "textutils.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

// The widgets are placed at fixed pixel positions. Build comes last because making a node current
// fires ShowDetails, which needs the detail widgets and the style boxes built first.
TFrm_cm::TFrm_cm(BookDatabase& db, std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage,
    qint64 selectedId, QWidget* parent, const TCommentPictures* pictures, TAnnotationEditor* styleTarget,
    bool editSelected)
    : TFrm_SkinDlgTemp(parent)
    , m_db(db)
    , m_styleTarget(styleTarget)
    , m_selectedId(selectedId)
    , m_editSelected(editSelected)
{
    setObjectName(QStringLiteral("Frm_cm"));
    SetSkinCaption(QStringLiteral("我的批注"));
    setWindowTitle(QStringLiteral("我的批注"));
    QWidget* panel = NcSkinpanel();

    auto* PageControl2 = new QTabWidget(panel);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->setGeometry(8, 36, 220, 330);
    TV_A = new QTreeWidget;
    TV_A->setObjectName(QStringLiteral("TV_A"));
    TV_A->setHeaderHidden(true);
    TV_A->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV_A->setContextMenuPolicy(Qt::CustomContextMenu);
    // A caption is never shortened by the view: the column is as wide as its longest caption, and
    // what the tree cannot show scrolls into sight.
    TV_A->setTextElideMode(Qt::ElideNone);
    TV_A->header()->setStretchLastSection(false);
    TV_A->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    PageControl2->addTab(TV_A, QStringLiteral("批注"));

    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 8, 150, 22);
    // The search field and its button are created disabled, and no handler is connected to them.
    Edit1->setEnabled(false);
    Button5 = new QPushButton(QStringLiteral("查找"), panel);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setGeometry(164, 7, 64, 24);
    Button5->setEnabled(false);

    PageControl1 = new QTabWidget(panel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(236, 36, 300, 330);
    auto* Tab_context = new QWidget;
    Tab_context->setObjectName(QStringLiteral("Tab_context"));
    PageControl1->addTab(Tab_context, QStringLiteral("批注内容"));
    lab_writer = new QLabel(Tab_context);
    lab_writer->setObjectName(QStringLiteral("lab_writer"));
    lab_writer->setTextFormat(Qt::PlainText);
    lab_writer->setGeometry(6, 6, 180, 18);
    lab_date = new QLabel(Tab_context);
    lab_date->setObjectName(QStringLiteral("lab_date"));
    lab_date->setTextFormat(Qt::PlainText);
    lab_date->setGeometry(6, 26, 180, 18);
    Button4 = new QPushButton(QStringLiteral("发表到Tavio"), Tab_context);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setGeometry(190, 6, 96, 24);
    editor = new QTextEdit(Tab_context);
    editor->setObjectName(QStringLiteral("editor"));
    editor->setReadOnly(true);
    editor->setAcceptRichText(false);
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 225));
    editor->setPalette(pal);
    editor->setGeometry(6, 50, 282, 210);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    Pop_editor = new QMenu(this);
    Pop_editor->setObjectName(QStringLiteral("Pop_editor"));
    QAction* cut = Pop_editor->addAction(QStringLiteral("剪切"), editor, &QTextEdit::cut);
    QAction* copy = Pop_editor->addAction(QStringLiteral("复制"), editor, &QTextEdit::copy);
    QAction* paste = Pop_editor->addAction(QStringLiteral("粘贴"), editor, &QTextEdit::paste);
    Pop_editor->addAction(QStringLiteral("全选"), editor, &QTextEdit::selectAll);
    connect(editor, &QWidget::customContextMenuRequested, this, [this, cut, copy, paste](QPoint at) {
        // A text shown read-only can be copied, never cut or pasted into.
        const bool selection = editor->textCursor().hasSelection();
        cut->setEnabled(!editor->isReadOnly() && selection);
        copy->setEnabled(selection);
        paste->setEnabled(!editor->isReadOnly() && editor->canPaste());
        Pop_editor->popup(editor->viewport()->mapToGlobal(at));
    });
    connect(editor, &QTextEdit::textChanged, this, &TFrm_cm::EditorChange);
    Button3 = new QPushButton(QStringLiteral("我要回复"), Tab_context);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(6, 266, 96, 24);
    // Both buttons only show a message that the feature cannot be used.
    for (QPushButton* b : { Button3, Button4 })
        connect(b, &QPushButton::clicked, this, [] { ShowMessage(QStringLiteral("暂不能使用")); });

    Button2 = new QPushButton(QStringLiteral("关闭"), panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(456, 374, 80, 24);
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);

    ASkipto = new QAction(QStringLiteral("转到该页"), this);
    ASkipto->setObjectName(QStringLiteral("ASkipto"));
    connect(ASkipto, &QAction::triggered, this, &TFrm_cm::Skipto);
    auto* Pop_TV = new QMenu(this);
    Pop_TV->setObjectName(QStringLiteral("Pop_TV"));
    Pop_TV->addAction(ASkipto);
    // A right click on a row makes it current, which shows its details, and words the action for a
    // page or for an annotation. A click on empty space shows no menu.
    connect(TV_A, &QWidget::customContextMenuRequested, this, [this, Pop_TV](QPoint at) {
        QTreeWidgetItem* item = TV_A->itemAt(at);
        if (!item)
            return;
        TV_A->setCurrentItem(item);
        ASkipto->setText(item->parent() ? QStringLiteral("转到该批注") : QStringLiteral("转到该页"));
        Pop_TV->popup(TV_A->viewport()->mapToGlobal(at));
    });
    connect(
        TV_A, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowDetails(item); });
    // Only annotation rows go to their page. A page node always holds at least one annotation, so
    // it is left to expand or collapse.
    connect(TV_A, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0)
            Skipto();
    });
    // The filter turns Return and Enter in the tree into Skipto.
    TV_A->installEventFilter(this);
    // Without pictures, no row has an icon. Index 0 of m_kindIcons stays unused, because the kinds
    // start at 1.
    if (pictures) {
        // ImageList1: a page, then the annotation kinds 1..7.
        TV_A->setIconSize(QSize(kCommentIconSize, kCommentIconSize));
        m_pageIcon = QIcon(QPixmap::fromImage(pictures->page));
        for (int kind = 1; kind < kCommentToolIconCount; ++kind)
            m_kindIcons[size_t(kind)] = QIcon(QPixmap::fromImage(pictures->ToolIcon(kind)));
    }
    BuildStylePanel(panel);

    SetFixedClientSizeCentred(544, 406);
    lab_writer->clear();
    lab_date->clear();
    Build(std::move(pageNumberOf), shownPage, selectedId);
}

void TFrm_cm::Build(std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage, qint64 selectedId)
{
    std::vector<TCommentListEntry> entries;
    // On a read error the entries stay empty, so the tree shows nothing and loadFailed tells the
    // caller.
    try {
        entries = ListBookComments(m_db, pageNumberOf);
    } catch (const std::exception&) {
        loadFailed = true;
    }
    QTreeWidgetItem* page = nullptr;
    QTreeWidgetItem* shownNode = nullptr;
    std::optional<int> last;
    bool first = true;
    for (const TCommentListEntry& e : entries) {
        // The first flag is needed because last starts as nullopt, which equals the page number of
        // an entry on an unknown page. Without it, such a first entry would find no page node to
        // go under.
        if (first || e.pageNumber != last) {
            first = false;
            last = e.pageNumber;
            page = new QTreeWidgetItem(TV_A);
            page->setText(
                0, e.pageNumber ? QStringLiteral("第%1页").arg(*e.pageNumber) : QStringLiteral("第?页"));
            // A page number of -1 marks an unknown page, which Skipto refuses. An id of 0 marks a
            // page node rather than an annotation.
            page->setData(0, kPageRole, e.pageNumber ? *e.pageNumber : -1);
            page->setData(0, kIdRole, qint64(0));
            page->setData(0, kPageIdRole, e.pageId);
            page->setIcon(0, m_pageIcon);
            if (e.pageNumber && *e.pageNumber == shownPage)
                shownNode = page;
        }
        auto* node = new QTreeWidgetItem(page);
        // The caption is the annotation's text cut by ShortenText to 30 and converted from ANSI.
        // EditorChange keeps it current as the text is typed.
        node->setText(0, FromAnsi(ShortenText(e.context, 30)));
        node->setData(0, kIdRole, e.id);
        node->setData(0, kPageRole, e.pageNumber ? *e.pageNumber : -1);
        node->setData(0, kKindRole, e.kind);
        node->setData(0, kPageIdRole, e.pageId);
        // Only kinds that have a picture get an icon, and a kind without a name gets an empty
        // tooltip.
        if (e.kind >= 1 && e.kind < kCommentToolIconCount)
            node->setIcon(0, m_kindIcons[size_t(e.kind)]);
        node->setToolTip(
            0, CommentKindName(e.kind).isEmpty() ? QString() : FromAnsi(CommentKindName(e.kind)));
    }
    // The details stay hidden until an annotation node becomes current.
    PageControl1->setVisible(false);
    // On the page being shown, the node with selectedId is picked, else its first annotation; if
    // several match, the last one wins. Setting it as current shows its details.
    if (shownNode) {
        shownNode->setExpanded(true);
        QTreeWidgetItem* pick = shownNode->child(0);
        for (int i = 0; i < shownNode->childCount(); ++i) {
            if (shownNode->child(i)->data(0, kIdRole).toLongLong() == selectedId)
                pick = shownNode->child(i);
        }
        TV_A->setCurrentItem(pick);
    }
}

void TFrm_cm::BuildStylePanel(QWidget* parent)
{
    // Hidden, as the form has it; its boxes reach the reader's style actions all the same.
    Panel1 = new QWidget(parent);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 300, 220, 66);
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    ColorCmb = new TColorCombo(Panel1);
    ColorCmb->setObjectName(QStringLiteral("ColorCmb"));
    ColorCmb_Pen = new TColorCombo(Panel1);
    ColorCmb_Pen->setObjectName(QStringLiteral("ColorCmb_Pen"));
    Cmb_LineSize = new QComboBox(Panel1);
    Cmb_LineSize->setObjectName(QStringLiteral("Cmb_LineSize"));
    for (int i = 1; i <= 6; ++i)
        Cmb_LineSize->addItem(QStringLiteral("%1点").arg(i));
    Cmb_LineStyle = new QComboBox(Panel1);
    Cmb_LineStyle->setObjectName(QStringLiteral("Cmb_LineStyle"));
    Cmb_LineStyle->setIconSize(QSize(60, 12));
    for (int i = 0; i < 5; ++i) {
        QPixmap pm(60, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(CommentPen(TCommentPenStyle { palette().color(QPalette::WindowText).rgba(), 1.0, i }));
        p.drawLine(QPointF(2, 6), QPointF(58, 6));
        p.end();
        Cmb_LineStyle->addItem(QIcon(pm), QString());
    }
    Cmb_CmAlpha = new QComboBox(Panel1);
    Cmb_CmAlpha->setObjectName(QStringLiteral("Cmb_CmAlpha"));
    for (int a = 100; a >= 10; a -= 10)
        Cmb_CmAlpha->addItem(QStringLiteral("%1%").arg(a));
    // Box n goes in row n % 3, columns (n / 3) * 2 and the one after. For example, the alpha box
    // (n = 4) lands in row 1, columns 2 and 3.
    const std::pair<const char*, QWidget*> rows[] = { { "填充颜色", ColorCmb }, { "边框颜色", ColorCmb_Pen },
        { "边框粗细", Cmb_LineSize }, { "边框样式", Cmb_LineStyle }, { "不透明度", Cmb_CmAlpha } };
    int at = 0;
    for (const auto& [caption, box] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), Panel1), at % 3, (at / 3) * 2);
        grid->addWidget(box, at % 3, (at / 3) * 2 + 1);
        ++at;
    }
    Panel1->hide();

    // Every box acts only when a style target was given; without one, the choices change nothing.
    connect(ColorCmb, &TColorCombo::colorChosen, this, [this](QRgb c) {
        if (m_styleTarget)
            m_styleTarget->SetFillColor(c);
    });
    connect(ColorCmb_Pen, &TColorCombo::colorChosen, this, [this](QRgb c) {
        if (m_styleTarget)
            m_styleTarget->SetPenColor(c);
    });
    connect(Cmb_LineSize, &QComboBox::activated, this, [this](int i) {
        if (m_styleTarget)
            m_styleTarget->SetLineSize(i + 1); // the reader has five sizes: the sixth is its fifth
    });
    connect(Cmb_LineStyle, &QComboBox::activated, this, [this](int i) {
        if (m_styleTarget)
            m_styleTarget->SetLineStyle(i);
    });
    connect(Cmb_CmAlpha, &QComboBox::activated, this, [this](int i) {
        QString text = Cmb_CmAlpha->itemText(i);
        text.chop(1); // the "%"
        if (m_styleTarget)
            m_styleTarget->SetAlpha(text.toInt());
    });
}

void TFrm_cm::ShowDetails(QTreeWidgetItem* item)
{
    // A page node, or no item, hides the details and blanks the style boxes.
    const bool comment = item && item->parent();
    PageControl1->setVisible(comment);
    if (!comment) {
        ShowStyle(nullptr);
        return;
    }
    const qint64 id = item->data(0, kIdRole).toLongLong();
    const qint64 pageId = item->data(0, kPageIdRole).toLongLong();
    // The row as the page reads it (values range-checked), in a control that is never drawn.
    std::optional<TCommentRecord> record;
    try {
        // The page's rows are scanned for the id. If none matches, record stays empty and the kind
        // falls back to 0.
        ReadPageCommentRecords(m_db, pageId, [&record, id](const TCommentRecord& r) {
            if (r.id == id)
                record = r;
        });
    } catch (const std::exception&) {
        loadFailed = true;
    }
    const int kind = record ? record->kind : 0;
    // Any kind outside 1..7 becomes ckNone. The row is read at a scale of 1.0.
    TCommentControl shown(kind >= 1 && kind <= 7 ? kind : ckNone, nullptr, 0, 0, 0, 0);
    if (record)
        ReadCommentRecord(shown, *record, 1.0);
    // Only the annotation selected on the page takes a text written here, and never over a text
    // too long to have been read.
    const bool editable
        = m_editSelected && id != 0 && id == m_selectedId && record && !record->contextWithheld;
    // m_showing keeps EditorChange from taking the text filled in here as typing.
    m_showing = true;
    editor->setReadOnly(!editable);
    editor->setPlainText(
        editable && m_editedText ? FromAnsi(*m_editedText) : FromAnsi(shown.Comment().Context()));
    editor->document()->setModified(false);
    m_showing = false;
    const QString writer = FromAnsi(shown.Comment().WriterName());
    lab_writer->setText(writer.isEmpty() ? QStringLiteral("批注者:") : writer);
    const QDateTime date = shown.Comment().Date();
    // A date equal to QDate(1, 1, 1), or an invalid one, shows a blank label.
    lab_date->setText(date.isValid() && date.date() != QDate(1, 1, 1)
            ? InterfaceLocale().toString(date, QLocale::ShortFormat)
            : QString());
    ShowStyle(record ? &shown : nullptr);
}

// As the tool bar shows a style, but the line size is the pen width rounded, less one.
void TFrm_cm::ShowStyle(const TCommentControl* shown)
{
    // For example, a pen width of 2.5 rounds half-even to 2 and shows row 1 ("2点"). A width of 0.4
    // gives -1, a blank box, and a width of 9 is clamped to row 5, the sixth size.
    TStyleBoxes { ColorCmb, ColorCmb_Pen, Cmb_LineSize, Cmb_LineStyle, Cmb_CmAlpha }.Show(
        shown ? shown->Kind() : ckNone, shown ? &shown->Style() : nullptr,
        shown ? std::clamp(RoundHalfEven(shown->Style().Pen().width) - 1, -1, 5) : -1);
}

void TFrm_cm::EditorChange()
{
    QTreeWidgetItem* item = TV_A->currentItem();
    // Fills made by ShowDetails, read-only texts and page nodes are ignored.
    if (m_showing || editor->isReadOnly() || !item || !item->parent())
        return;
    const QString text = editor->toPlainText();
    bool lost = false;
    // The text is converted to ANSI, recording whether it had characters that conversion could not
    // keep. The row's caption then follows the new text.
    m_editedText = ToAnsi(text, &lost);
    m_editedLostCharacters = lost;
    item->setText(0, FromAnsi(ShortenText(*m_editedText, 30)));
}

void TFrm_cm::Skipto()
{
    QTreeWidgetItem* item = TV_A->currentItem();
    if (!item)
        return;
    // Page nodes carry the page number too, so either kind of row can lead to its page.
    const int page = item->data(0, kPageRole).toInt();
    // A row of a page the book does not have leads nowhere.
    if (page < 0)
        return;
    // A page node sends an id of 0, which asks only for the page. An annotation node sends its own
    // id.
    emit visitRequested(page, item->parent() ? item->data(0, kIdRole).toLongLong() : 0);
    accept();
}

bool TFrm_cm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TV_A && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are consumed, so they go to the row's page instead of reaching the
        // dialog's default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Skipto();
            return true;
        }
    }
    return TFrm_SkinDlgTemp::eventFilter(watched, event);
}
