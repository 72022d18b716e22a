/*
 * Tests TWebsiteBar: how the XML website list becomes hidden hot buttons, the hover panel with its
 * billboards, which clicks open an address and which are reported, the news fetch, and start-page
 * painting. The fixture points the bar at a local HTTP server for host-relative paths and at a
 * ReportServer for click reports. Load parses kList and paints the start page into a left half at
 * x 0, and the tests check button positions in that state.
 */
#include "websitebar.h"

#include "httpfixture.h"
#include "messagebox.h"
#include "qvhotbutton.h"
#include "testsupport.h"
#include "webfetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Unlike a reader that collects bytes as they arrive, this one reads only when the socket
// disconnects, storing one entry per connection.
class ReportServer : public QObject
{
public:
    ReportServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_lines.append(socket->readAll());
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    const QList<QByteArray>& lines() const { return m_lines; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_lines;
};

// The list has three sites. The level-1 site has a GBK title and intro, a news path, and two
// billboards: the first holds a web link and a file link, the second a host-relative path. The
// level-2 site has a javascript: address, and the level-3 site has a plain web address.
const QByteArray kList = QByteArray("<?xml version=\"1.0\" encoding=\"gb2312\"?><list>"
                                    "<s level=\"1\" title=\"")
    + Gbk("书城") + "\" url=\"https://shop.example/\" intro=\"" + Gbk("好书")
    + "\" newsurl=\"/news.htm\" script=\"abc\">"
      "<b caption=\"one\"><u title=\"first\" url=\"https://shop.example/1\"/>"
      "<u title=\"bad\" url=\"file:///etc/passwd\"/></b>"
      "<b caption=\"two\"><u title=\"second\" url=\"/vq/2.asp\"/></b></s>"
      "<s level=\"2\" title=\"Plain\" url=\"javascript:alert(1)\"/>"
      "<s level=\"3\" title=\"Three\" url=\"http://three.example/\"/></list>";

class WebsiteBarTest : public ::testing::Test
{
protected:
    // pageBox and bar are declared after mainPanel, so they are built once mainPanel exists.
    // pageBox sits at (10, 5) in mainPanel, and the panel positions checked below include that
    // offset.
    WebsiteBarTest()
        : pageBox(new QWidget(&mainPanel))
        , bar(pageBox, &mainPanel)
    {
        mainPanel.resize(1000, 700);
        pageBox->setGeometry(10, 5, 900, 600);
        bar.setHostBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(http.port())));
        bar.setReportPort(reports.port());
    }

    void Load()
    {
        bar.ParseWebsiteList(kList);
        QImage page(900, 600, QImage::Format_RGB32);
        QPainter painter(&page);
        bar.DrawStartPage(painter, QRect(0, 0, 450, 600));
    }

    HttpFixtureServer http;
    ReportServer reports;
    QWidget mainPanel;
    QWidget* pageBox;
    TWebsiteBar bar;
};

} // namespace

TEST_F(WebsiteBarTest, Parse_makesHiddenButtonsByLevelAndTheContactButton)
{
    int ready = 0;
    QObject::connect(&bar, &TWebsiteBar::listReady, &bar, [&ready] { ++ready; });
    Load();
    EXPECT_EQ(ready, 1);
    ASSERT_EQ(bar.buttons().size(), 3);
    // Buttons are 5 narrower than the title boxes DrawStartPage uses: 65 for level 1 and 105
    // otherwise. The contact button sits 35 above the 600-high area's bottom.
    EXPECT_EQ(bar.buttons()[0]->width(), 65);
    EXPECT_EQ(bar.buttons()[1]->width(), 105);
    EXPECT_EQ(bar.buttons()[0]->height(), 22);
    EXPECT_EQ(bar.buttons()[0]->HotColor(), QColor(255, 0, 0));
    EXPECT_EQ(bar.buttons()[0]->pos(), QPoint(110, 25));
    EXPECT_EQ(bar.buttons()[1]->pos(), QPoint(110 + 110 * 0, 80));
    EXPECT_EQ(bar.buttons()[2]->pos(), QPoint(20, 290));
    ASSERT_NE(bar.contactButton(), nullptr);
    EXPECT_EQ(bar.contactButton()->pos(), QPoint(20, 565));
    for (TQvHotButton* button : bar.buttons())
        EXPECT_FALSE(button->isVisibleTo(pageBox));

    bar.setStartLinksVisible(true);
    for (TQvHotButton* button : bar.buttons())
        EXPECT_TRUE(button->isVisibleTo(pageBox));
    EXPECT_TRUE(bar.contactButton()->isVisibleTo(pageBox));
    bar.setStartLinksVisible(false);
    EXPECT_FALSE(bar.contactButton()->isVisibleTo(pageBox));

    // A second parse must not add buttons.
    bar.ParseWebsiteList(kList); // filled once
    EXPECT_EQ(bar.buttons().size(), 3);
}

TEST_F(WebsiteBarTest, StoppedList_makesNoContactButton)
{
    // One site has no level and one has the level "x". This gives one button and no contact
    // button.
    bar.ParseWebsiteList("<r><s title=\"a\"/><s level=\"x\"/></r>");
    EXPECT_EQ(bar.buttons().size(), 1);
    EXPECT_EQ(bar.contactButton(), nullptr);
}

TEST_F(WebsiteBarTest, HoverWithBillboards_showsThePanelUnderTheButton)
{
    Load();
    bar.showSite(0);
    TWebsiteAdPanel* panel = bar.panel();
    EXPECT_TRUE(panel->isVisibleTo(&mainPanel));
    // The panel's x is pageBox's 10 plus the button's 110 plus 25. Its y is pageBox's 5 plus the
    // button's 25 and height 22, less 6, which gives (145, 46).
    EXPECT_EQ(panel->pos(), QPoint(10 + 110 + 25, 5 + 25 + 22 - 6));
    EXPECT_EQ(panel->Lab_intro->text(), QString::fromUtf8("[书城] - 好书"));
    // Plain text format keeps any markup in a title or intro from being rendered.
    EXPECT_EQ(panel->Lab_intro->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel->Lab_bb1->text(), QStringLiteral("| one"));
    EXPECT_EQ(panel->Lab_bb2->text(), QStringLiteral("| two"));
    ASSERT_EQ(panel->lst_bb->count(), 2);
    EXPECT_EQ(panel->lst_bb->item(0)->text(), QStringLiteral("first"));
    EXPECT_EQ(bar.selectedSite(), 0);

    panel->grab().save(QDir(TestOutputFolder()).filePath(QStringLiteral("webbar-panel.png")));
    // Clicking the second billboard label replaces the list with that billboard's links.
    bar.clickBillboardLabel(1);
    ASSERT_EQ(panel->lst_bb->count(), 1);
    EXPECT_EQ(panel->lst_bb->item(0)->text(), QStringLiteral("second"));
}

TEST_F(WebsiteBarTest, HoverWithoutBillboards_showsNoPanelButSelects)
{
    Load();
    bar.showSite(1);
    EXPECT_FALSE(bar.panel()->isVisibleTo(&mainPanel));
    EXPECT_EQ(bar.selectedSite(), 1);
    // A site with no intro and no billboards shows only its title in doubled brackets, and the
    // panel stays hidden.
    EXPECT_EQ(bar.panel()->Lab_intro->text(), QStringLiteral("[[Plain]]"));
    EXPECT_TRUE(bar.panel()->Lab_bb1->text().isEmpty());
    EXPECT_EQ(bar.panel()->lst_bb->count(), 0);
}

TEST_F(WebsiteBarTest, Clicks_openOnlyWebAddressesAndReportTheSelectedTitle)
{
    Load();
    ScopedDialogAnswers answers;
    // Reports go out at most four at a time: let each one end before the next click.
    const auto settle = [] { return WaitUntil([] { return TClickWebThread::Running() == 0; }); };
    bar.showSite(0);
    bar.clickSite(0);
    settle();
    bar.clickLink(0);
    settle();
    bar.clickLink(1); // a file address: not opened, still reported
    settle();
    bar.clickBillboardLabel(1);
    settle();
    bar.clickLink(0); // a path on the host
    settle();
    bar.showSite(1);
    bar.clickSite(1); // javascript: refused
    settle();
    bar.clickContact(); // opened, never reported
    // Only web addresses open. The host-relative link resolves against the host base, and the
    // contact page is a path on the host. The file: and javascript: targets are not opened.
    const QList<QUrl> expected = {
        QUrl(QStringLiteral("https://shop.example/")),
        QUrl(QStringLiteral("https://shop.example/1")),
        QUrl(QStringLiteral("http://127.0.0.1:%1/vq/2.asp").arg(http.port())),
        QUrl(QStringLiteral("http://127.0.0.1:%1/vq/ad/ad_Taviohomepage.asp").arg(http.port())),
    };
    EXPECT_EQ(answers.OpenedUrls(), expected);
    ASSERT_TRUE(WaitUntil([&] { return reports.lines().size() == 6; }));
    const QList<QByteArray> lines = reports.lines();
    const AnsiString shop = Gbk("书城");
    // The leading digit tells the kind of click: 0 for a site, 2 for a link and 1 for a billboard
    // label. The refused file link and javascript site are still reported, but the contact click
    // is not, so there are six lines.
    EXPECT_EQ(lines,
        (QList<QByteArray> { "0" + shop + "\r\n", "2" + shop + "\r\n", "2" + shop + "\r\n",
            "1" + shop + "\r\n", "2" + shop + "\r\n", "0[Plain]\r\n" }));
}

TEST_F(WebsiteBarTest, News_showsThePageAsPlainText)
{
    http.setBody(QStringLiteral("/news.htm"), "<p>Hello <script>x()</script><b>news</b></p>");
    Load();
    bar.showSite(0);
    bar.clickNews();
    EXPECT_TRUE(bar.panel()->Pnl_webad->isVisibleTo(bar.panel()));
    EXPECT_FALSE(bar.panel()->lst_bb->isVisibleTo(bar.panel()));
    EXPECT_TRUE(WaitUntil([&] { return !bar.panel()->webad->toPlainText().isEmpty(); }));
    // The news HTML arrives as plain text, with the script's content dropped. Clicking a billboard
    // label brings the link list back in place of the news pane.
    EXPECT_EQ(bar.panel()->webad->toPlainText(), QStringLiteral("Hello news"));
    bar.clickBillboardLabel(0);
    EXPECT_TRUE(bar.panel()->lst_bb->isVisibleTo(bar.panel()));
}

TEST_F(WebsiteBarTest, Start_fetchesTheListFromTheHostOnly)
{
    http.setBody(QStringLiteral("/vq/files/ad_website/websitead1.xml"), kList);
    bool ready = false;
    QObject::connect(&bar, &TWebsiteBar::listReady, &bar, [&ready] { ready = true; });
    ASSERT_TRUE(bar.Start());
    EXPECT_FALSE(bar.Start()); // one fetch only
    ASSERT_TRUE(WaitUntil([&] { return ready; }));
    EXPECT_EQ(bar.sites().size(), 3);
    // Start makes exactly one request, for the fixed list path on the host. A bar with no host
    // base refuses to start.
    EXPECT_EQ(http.requests(), QStringList { QStringLiteral("/vq/files/ad_website/websitead1.xml") });

    TWebsiteBar offline(pageBox, &mainPanel);
    EXPECT_FALSE(offline.Start());
}

TEST_F(WebsiteBarTest, StartPage_paintsTheBlankHalfAndPlacesButtonsInIt)
{
    bar.ParseWebsiteList(kList);
    bar.setRightToLeft(true);
    QImage page(900, 600, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        bar.DrawStartPage(painter, QRect(450, 0, 450, 600));
    }
    // In right-to-left mode with the area at x 450, the pixels left of the area stay white and the
    // area turns black. The guide line at x0 + 12 is grey, and the buttons shift right by x0.
    EXPECT_EQ(page.pixelColor(449, 300), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(880, 590), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(462, 300), QColor(50, 50, 50));
    EXPECT_EQ(bar.buttons()[0]->pos(), QPoint(450 + 110, 25));
    EXPECT_EQ(bar.contactButton()->pos(), QPoint(900 - 55 - 20, 565));
    page.save(QDir(TestOutputFolder()).filePath(QStringLiteral("webbar-startpage.png")));
}
