#include "frmcm.h"

#include "bookdatabase.h"
#include "bookvalue.h"
#include "commentcontrol.h"
#include "commentstore.h"
#include "guiinit.h"
#include "messagebox.h"
#include "textutils.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

TFrm_cm::TFrm_cm(BookDatabase& db, std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage,
    qint64 selectedId, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
    , m_db(db)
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
    PageControl2->addTab(TV_A, QStringLiteral("批注"));

    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 8, 150, 22);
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
    Button3 = new QPushButton(QStringLiteral("我要回复"), Tab_context);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(6, 266, 96, 24);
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
    connect(TV_A, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0)
            Skipto();
    });
    TV_A->installEventFilter(this);

    SetFixedClientSizeCentred(544, 406);
    lab_writer->clear();
    lab_date->clear();
    Build(std::move(pageNumberOf), shownPage, selectedId);
}

void TFrm_cm::Build(std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage, qint64 selectedId)
{
    std::vector<TCommentListEntry> entries;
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
        if (first || e.pageNumber != last) {
            first = false;
            last = e.pageNumber;
            page = new QTreeWidgetItem(TV_A);
            page->setText(
                0, e.pageNumber ? QStringLiteral("第%1页").arg(*e.pageNumber) : QStringLiteral("第?页"));
            page->setData(0, kPageRole, e.pageNumber ? *e.pageNumber : -1);
            page->setData(0, kIdRole, qint64(0));
            if (e.pageNumber && *e.pageNumber == shownPage)
                shownNode = page;
        }
        auto* node = new QTreeWidgetItem(page);
        node->setText(0, FromAnsi(ShortenText(e.context, 30)));
        node->setData(0, kIdRole, e.id);
        node->setData(0, kPageRole, e.pageNumber ? *e.pageNumber : -1);
        node->setData(0, kKindRole, e.kind);
        node->setToolTip(
            0, CommentKindName(e.kind).isEmpty() ? QString() : FromAnsi(CommentKindName(e.kind)));
    }
    PageControl1->setVisible(false);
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

void TFrm_cm::ShowDetails(QTreeWidgetItem* item)
{
    const bool comment = item && item->parent();
    PageControl1->setVisible(comment);
    if (!comment)
        return;
    const qint64 id = item->data(0, kIdRole).toLongLong();
    QString text;
    QString writer;
    QDateTime date;
    try {
        const BookParams byId { { "id", BookValue::fromInt(id) } };
        text = m_db.scalar("select Context from Comments where id = :id", byId).asString();
        writer = m_db.scalar("select WriterName from Comments where id = :id", byId).asString();
        const BookValue d = m_db.scalar("select [Date] from Comments where id = :id", byId);
        date = d.isNull() ? QDateTime() : d.asDateTime();
    } catch (const std::exception&) {
        loadFailed = true;
    }
    editor->setPlainText(text);
    lab_writer->setText(writer.isEmpty() ? QStringLiteral("批注者:") : writer);
    lab_date->setText(date.isValid() && date.date() != QDate(1, 1, 1)
            ? InterfaceLocale().toString(date, QLocale::ShortFormat)
            : QString());
}

void TFrm_cm::Skipto()
{
    QTreeWidgetItem* item = TV_A->currentItem();
    if (!item)
        return;
    const int page = item->data(0, kPageRole).toInt();
    // A row of a page the book does not have leads nowhere.
    if (page < 0)
        return;
    emit visitRequested(page, item->parent() ? item->data(0, kIdRole).toLongLong() : 0);
    accept();
}

bool TFrm_cm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TV_A && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Skipto();
            return true;
        }
    }
    return TFrm_SkinDlgTemp::eventFilter(watched, event);
}
