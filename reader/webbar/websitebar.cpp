/*
 * Turns the fetched site list into the start-page bar. TWebsiteBar fetches the XML once through
 * TGetWebPageThread, makes one hover button per parsed site on the page box and moves them at each
 * start-page paint. Hovering a button selects its site and fills the floating TWebsiteAdPanel with
 * its intro, billboard captions and links; clicks open links in the browser and send a one-line
 * report through TClickWebThread. The selected flag in m_sites is the state that the panel's label
 * and list clicks read, and m_buttons stays index-parallel to m_sites.
 */
#include "websitebar.h"

#include "colors.h"
#include "messagebox.h"
#include "qvhotbutton.h"
#include "startpage.h"
#include "webfetch.h"

#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QColor kHeadingColor(150, 150, 150);
const QColor kGradientEnd(20, 20, 20);
constexpr int kRowHeight = 18;
constexpr int kHeadingHeight = 22;

// lst_bb's rows: 18 pixels, text 5 pixels in, one line; selected white on black.
class TBillboardDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // The row is filled entirely here, so no style highlight shows through.
        painter->fillRect(option.rect, selected ? QColor(Qt::black) : kGradientEnd);
        painter->setPen(selected ? QColor(Qt::white) : QColor(120, 120, 120));
        painter->drawText(option.rect.adjusted(5, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Width 0 lets the list stretch the row; with uniform item sizes only the height matters.
        return { 0, kRowHeight };
    }
};

// QLabel draws its text in the WindowText role; the font is copied, changed and set back because
// font() returns a copy.
void SetHeadingLook(QLabel* label, const QColor& colour, bool underline)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
}

} // namespace

TWebHeadingLabel::TWebHeadingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    SetHeadingLook(this, kHeadingColor, false);
}

void TWebHeadingLabel::enterEvent(QEnterEvent* event)
{
    SetHeadingLook(this, Qt::white, true);
    QLabel::enterEvent(event);
}

void TWebHeadingLabel::leaveEvent(QEvent* event)
{
    SetHeadingLook(this, QColor(120, 120, 120), false);
    QLabel::leaveEvent(event);
}

void TWebHeadingLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the label and released outside it is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

TWebsiteAdPanel::TWebsiteAdPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl_WebsiteAd"));
    setMinimumSize(250, 100);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    pnl_websiteTop = new QWidget(this);
    pnl_websiteTop->setObjectName(QStringLiteral("pnl_websiteTop"));
    pnl_websiteTop->setFixedHeight(kHeadingHeight);
    auto* top = new QHBoxLayout(pnl_websiteTop);
    top->setContentsMargins(4, 0, 4, 0);
    top->setSpacing(6);
    Lab_intro = new TWebHeadingLabel(pnl_websiteTop);
    // Lab_intro only shows text: it keeps the arrow cursor and its clicked signal is left
    // unconnected.
    Lab_intro->setCursor(Qt::ArrowCursor);
    Lab_bb1 = new TWebHeadingLabel(pnl_websiteTop);
    // The bar connects each billboard label with its own index and does not read tag.
    Lab_bb1->tag = 0;
    Lab_bb2 = new TWebHeadingLabel(pnl_websiteTop);
    Lab_bb2->tag = 1;
    Lab_New = new TWebHeadingLabel(pnl_websiteTop);
    Lab_New->tag = 2;
    Lab_New->setText(QString::fromUtf8("| 最新放送"));
    img_script = new QLabel(pnl_websiteTop);
    img_script->setTextFormat(Qt::PlainText);
    img_script->setText(QStringLiteral("i"));
    SetHeadingLook(img_script, kHeadingColor, false);
    top->addWidget(Lab_intro, 1);
    top->addWidget(Lab_bb1);
    top->addWidget(Lab_bb2);
    top->addWidget(Lab_New);
    top->addWidget(img_script);
    layout->addWidget(pnl_websiteTop);

    lst_bb = new QListWidget(this);
    lst_bb->setObjectName(QStringLiteral("lst_bb"));
    lst_bb->setItemDelegate(new TBillboardDelegate(lst_bb));
    lst_bb->setFrameShape(QFrame::NoFrame);
    lst_bb->setUniformItemSizes(true);
    QPalette listPalette = lst_bb->palette();
    listPalette.setColor(QPalette::Base, kGradientEnd);
    listPalette.setColor(QPalette::Text, kHeadingColor);
    lst_bb->setPalette(listPalette);
    layout->addWidget(lst_bb, 1);

    Pnl_webad = new QWidget(this);
    Pnl_webad->setObjectName(QStringLiteral("Pnl_webad"));
    auto* newsLayout = new QVBoxLayout(Pnl_webad);
    newsLayout->setContentsMargins(0, 0, 0, 0);
    webad = new QPlainTextEdit(Pnl_webad);
    webad->setReadOnly(true);
    webad->setFrameShape(QFrame::NoFrame);
    webad->setPalette(listPalette);
    newsLayout->addWidget(webad);
    layout->addWidget(Pnl_webad, 1);
    // The link list and the news area share the space under the heading; the bar shows one and
    // hides the other, the list first.
    Pnl_webad->hide();

    auto* grip = new QSizeGrip(this);
    layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    // Starts hidden; showSite shows it on hover.
    hide();
}

void TWebsiteAdPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Two grey-to-near-black gradients: one over the panel, one over the heading strip, one pixel
    // taller so it covers the strip's bottom row.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(120, 120, 120));
    gradient.setColorAt(1, kGradientEnd);
    painter.fillRect(rect(), gradient);
    QLinearGradient heading(0, 0, 0, kHeadingHeight);
    heading.setColorAt(0, QColor(120, 120, 120));
    heading.setColorAt(1, kGradientEnd);
    painter.fillRect(QRect(0, 0, width(), kHeadingHeight + 1), heading);
}

void TWebsiteAdPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Fires for every resize, from the size grip or setPanelSize alike; the bar forwards it as
    // panelResized.
    emit resized(width(), height());
}

TWebsiteBar::TWebsiteBar(QWidget* pageBox, QWidget* mainPanel, QObject* parent)
    : QObject(parent)
    , m_pageBox(pageBox)
    , m_panel(new TWebsiteAdPanel(mainPanel))
    , m_font(pageBox->font())
    , m_logo(DefaultStartPageLogo())
{
    m_panel->resize(300, 220);
    connect(m_panel, &TWebsiteAdPanel::resized, this, &TWebsiteBar::panelResized);
    connect(m_panel->Lab_bb1, &TWebHeadingLabel::clicked, this, [this] { clickBillboardLabel(0); });
    connect(m_panel->Lab_bb2, &TWebHeadingLabel::clicked, this, [this] { clickBillboardLabel(1); });
    connect(m_panel->Lab_New, &TWebHeadingLabel::clicked, this, &TWebsiteBar::clickNews);
    connect(m_panel->lst_bb, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem* item) { clickLink(m_panel->lst_bb->row(item)); });
}

TWebsiteBar::~TWebsiteBar()
{
    // The QPointers are null once a fetch has deleted itself, so only a fetch still under way is
    // deleted here, and its done is then never called.
    delete m_fetch;
    delete m_newsFetch;
}

bool TWebsiteBar::Start()
{
    const QUrl url = WebHostAddress(m_hostBase, kWebsiteListPath);
    // Refused without a host, while a fetch runs, or once a list is parsed. A failed fetch leaves
    // m_parsed false, so once it has deleted itself Start can run again.
    if (!url.isValid() || m_fetch || m_parsed)
        return false;
    // The callback resolves to the member ParseWebsiteList, not the free parser.
    m_fetch = new TGetWebPageThread(
        url, [this](const QByteArray& text) { ParseWebsiteList(text); }, this, 30000, kWebsiteListMaxBytes);
    return true;
}

void TWebsiteBar::ParseWebsiteList(const QByteArray& text)
{
    // A failed fetch hands over empty text; ignoring it keeps m_parsed false for a later fetch.
    if (text.isEmpty() || m_parsed)
        return;
    m_parsed = true;
    // An incomplete list still gives buttons for the sites read before the bad one.
    const TWebsiteListResult list = ::ParseWebsiteList(text);
    m_sites = list.sites;
    for (int i = 0; i < m_sites.size(); ++i) {
        const TWebsite& site = m_sites[i];
        auto* button = new TQvHotButton(m_pageBox);
        button->SetIsTransparent(true);
        button->setCursor(Qt::PointingHandCursor);
        button->SetShowCaption(false);
        button->SetColor(ToQColor(site.color));
        button->SetHotColor(QColor(255, 255, 0));
        // Only levels 1 to 3 fix the width; other levels get width 0 and keep the button's own
        // width, and their alpha gradient of -1 is not applied.
        const TWebsiteButtonStyle style = WebsiteButtonStyle(site.level);
        button->setFixedHeight(kWebsiteButtonHeight);
        button->resize(style.width > 0 ? style.width : button->width(), kWebsiteButtonHeight);
        if (style.width > 0)
            button->setFixedWidth(style.width);
        if (style.alphaGradient >= 0)
            button->SetAlphaGradient(quint8(style.alphaGradient));
        button->SetAlphaGradient_Dark(150);
        button->SetHotColor(ToQColor(style.hotColor));
        button->SetGradientDirect(ddRight);
        button->SetHotBorderStyle(bsNone);
        button->setFont(m_font);
        button->hide();
        // The index is captured, so m_sites and m_buttons must never be reordered.
        connect(button, &TCustomQvHotButton::clicked, this, [this, i] { clickSite(i); });
        connect(button, &TCustomQvHotButton::OnMouseEnter, this, [this, i] { showSite(i); });
        m_buttons.append(button);
    }
    // The contact button exists only for a list parsed to the end.
    if (list.complete) {
        m_contact = new TQvHotButton(m_pageBox);
        m_contact->SetIsTransparent(true);
        m_contact->SetShowCaption(false);
        m_contact->SetHotBorderStyle(bsNone);
        m_contact->SetHotFlat(hfTranslucent);
        m_contact->setCursor(Qt::PointingHandCursor);
        m_contact->setFixedSize(kContactButtonWidth, kWebsiteButtonHeight);
        m_contact->hide();
        connect(m_contact, &TCustomQvHotButton::clicked, this, &TWebsiteBar::clickContact);
    }
    emit listReady();
}

void TWebsiteBar::DrawStartPage(QPainter& painter, const QRect& area)
{
    // Layout runs at each paint with the area's left edge as x0, so the buttons follow the page;
    // sites of other levels keep their previous position.
    LayoutWebsiteButtons(m_sites, area.left());
    for (int i = 0; i < m_sites.size(); ++i)
        m_buttons[i]->move(m_sites[i].left, m_sites[i].top);
    if (m_contact)
        m_contact->move(ContactButtonPos(area.left(), area.height(), m_rightToLeft));
    ::DrawStartPage(painter, area, m_sites, m_logo, m_font, m_rightToLeft, m_contact != nullptr);
}

void TWebsiteBar::setStartLinksVisible(bool visible)
{
    for (TQvHotButton* button : std::as_const(m_buttons))
        button->setVisible(visible);
    if (m_contact)
        m_contact->setVisible(visible);
    // Hiding the links also hides the panel so it cannot float over a page without buttons.
    if (!visible)
        hidePanel();
}

void TWebsiteBar::hidePanel()
{
    m_panel->hide();
}

void TWebsiteBar::setPanelSize(const QSize& size)
{
    // Sizes below the 250 by 100 minimum are raised to it.
    m_panel->resize(size.expandedTo(m_panel->minimumSize()));
}

int TWebsiteBar::selectedSite() const
{
    for (int i = 0; i < m_sites.size(); ++i) {
        if (m_sites[i].selected)
            return i;
    }
    // No site has been hovered yet.
    return -1;
}

void TWebsiteBar::showBillboard(TWebsite& site, int index)
{
    // An out-of-range index leaves the shown billboard and the list untouched.
    if (index < 0 || index >= site.billboards.size())
        return;
    site.shownBillboard = index;
    m_panel->lst_bb->clear();
    for (const TWebUrl& link : std::as_const(site.billboards[index].urls))
        m_panel->lst_bb->addItem(FromAnsi(link.title));
}

void TWebsiteBar::showSite(int index)
{
    if (index < 0 || index >= m_sites.size())
        return;
    TWebsite& site = m_sites[index];
    // A site without billboards does not show the panel, yet the texts below are still filled for
    // it.
    if (!site.billboards.isEmpty()) {
        const QWidget* button = m_buttons[index];
        // The panel's parent is the main panel and the button's is the page box, so the page box
        // origin is mapped first; the panel then sits 25 pixels right of the button's left and 6
        // pixels above its bottom.
        const QPoint origin = m_pageBox->mapTo(m_panel->parentWidget(), QPoint(0, 0));
        m_panel->move(origin.x() + button->x() + 25, origin.y() + button->y() + button->height() - 6);
        m_panel->show();
        m_panel->raise();
    }
    m_panel->Pnl_webad->hide();
    m_panel->lst_bb->show();
    // After a hover exactly one site is selected; the label and list clicks act on it.
    for (TWebsite& other : m_sites)
        other.selected = false;
    site.selected = true;
    showBillboard(site, 0);
    m_panel->Lab_intro->setText(FromAnsi(WebsiteIntroText(site)));
    // Escaped because Qt may read a tooltip as rich text.
    m_panel->img_script->setToolTip(FromAnsi(WebsiteScriptHint(site)).toHtmlEscaped());
    m_panel->Lab_bb1->setText(FromAnsi(BillboardLabelText(site, 0)));
    m_panel->Lab_bb2->setText(FromAnsi(BillboardLabelText(site, 1)));
}

void TWebsiteBar::report(int kind)
{
    const int selected = selectedSite();
    // With no selected site the report carries an empty title. Send's result is ignored, so a
    // report over the running limit is lost.
    const AnsiString title = selected >= 0 ? m_sites[selected].title : AnsiString();
    TClickWebThread::Send(m_hostBase.host(), m_reportPort, ClickReportLine(kind, title), this);
}

void TWebsiteBar::openLink(const AnsiString& link)
{
    // A link WebsiteLinkUrl refuses opens nothing.
    const QUrl url = WebsiteLinkUrl(link, m_hostBase);
    if (url.isValid())
        OpenInBrowser(url);
}

void TWebsiteBar::clickSite(int index)
{
    if (index < 0 || index >= m_sites.size())
        return;
    openLink(m_sites[index].url);
    report(wcSite);
}

void TWebsiteBar::clickBillboardLabel(int tag)
{
    m_panel->Pnl_webad->hide();
    m_panel->lst_bb->show();
    const int selected = selectedSite();
    if (selected >= 0)
        showBillboard(m_sites[selected], tag);
    // Reported even when no site is selected.
    report(wcBillboard);
}

void TWebsiteBar::clickLink(int row)
{
    const int selected = selectedSite();
    if (selected < 0 || row < 0)
        return;
    const TWebsite& site = m_sites[selected];
    // The row must lie within the shown billboard's links, the ones lst_bb lists.
    if (site.shownBillboard >= site.billboards.size()
        || row >= site.billboards[site.shownBillboard].urls.size())
        return;
    openLink(site.billboards[site.shownBillboard].urls[row].url);
    report(wcLink);
}

void TWebsiteBar::clickNews()
{
    const int selected = selectedSite();
    const QUrl url = selected >= 0 ? WebsiteLinkUrl(m_sites[selected].newsUrl, m_hostBase) : QUrl();
    // The earlier news fetch is deleted so its page can never replace a newer one; a deleted fetch
    // never calls back.
    delete m_newsFetch;
    m_panel->webad->clear();
    if (url.isValid()) {
        m_newsFetch = new TGetWebPageThread(
            url, [this](const QByteArray& html) { m_panel->webad->setPlainText(NewsPlainText(html)); }, this);
    }
    // With no selected site or a refused news URL the news area still opens, empty.
    m_panel->Pnl_webad->show();
    m_panel->lst_bb->hide();
    report(wcNews);
}

void TWebsiteBar::clickContact()
{
    const QUrl url = WebHostAddress(m_hostBase, kContactPagePath);
    if (url.isValid())
        OpenInBrowser(url);
}
