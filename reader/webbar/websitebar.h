#pragma once

#include "websitelist.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QListWidget;
class QPlainTextEdit;
class TQvHotButton;
class TGetWebPageThread;

// A heading label of the hover panel: white and underlined under the mouse, clickable. Plain text.
class TWebHeadingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TWebHeadingLabel(QWidget* parent = nullptr);
    int tag = 0;
signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// pnl_WebsiteAd: the heading (pnl_websiteTop with Lab_intro, Lab_bb1, Lab_bb2, Lab_New, img_script),
// the link list lst_bb and the news list Pnl_webad/webad below it. User-resizable from its corner.
class TWebsiteAdPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TWebsiteAdPanel(QWidget* parent = nullptr);

    QWidget* pnl_websiteTop;
    TWebHeadingLabel* Lab_intro;
    TWebHeadingLabel* Lab_bb1;
    TWebHeadingLabel* Lab_bb2;
    TWebHeadingLabel* Lab_New;
    QLabel* img_script;
    QListWidget* lst_bb;
    QWidget* Pnl_webad;
    // The news page as plain text: no script runs and nothing more is fetched from it.
    QPlainTextEdit* webad;

signals:
    void resized(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The site buttons on the start page, the "联系合作" button and the hover panel, and the list they
// show. Owned by the main window. The buttons are children of the page box (their positions are
// page-box pixels), the panel a child of the window's main panel.
class TWebsiteBar : public QObject
{
    Q_OBJECT
public:
    TWebsiteBar(QWidget* pageBox, QWidget* mainPanel, QObject* parent = nullptr);
    ~TWebsiteBar() override;

    // The host of the list, the contact page and the click reports (HomePageUrl()); invalid: none.
    void setHostBase(const QUrl& base) { m_hostBase = base; }
    QUrl hostBase() const { return m_hostBase; }
    void setReportPort(quint16 port) { m_reportPort = port; }
    void setFont(const QFont& font) { m_font = font; }
    void setRightToLeft(bool on) { m_rightToLeft = on; }

    // Starts the one fetch of the list; without a host nothing is fetched. True when started.
    bool Start();
    // Builds the sites, buttons and contact button from the fetched text (once; empty does nothing).
    void ParseWebsiteList(const QByteArray& text);
    // The painter hook of the renderer: lays out and paints the start page.
    void DrawStartPage(QPainter& painter, const QRect& area);
    // Shows or hides every button (the page view's startLinksVisible).
    void setStartLinksVisible(bool visible);
    void hidePanel();
    void setPanelSize(const QSize& size);

    // Hover and clicks, also for the tests.
    void showSite(int index);
    void clickSite(int index);
    void clickBillboardLabel(int tag);
    void clickLink(int row);
    void clickNews();
    void clickContact();

    const TWebsites& sites() const { return m_sites; }
    const QList<TQvHotButton*>& buttons() const { return m_buttons; }
    TQvHotButton* contactButton() const { return m_contact; }
    TWebsiteAdPanel* panel() const { return m_panel; }
    int selectedSite() const;

signals:
    // The list arrived: the window shows the first spread again so that the start page is drawn.
    void listReady();
    // The panel was resized by the user: the new WebsiteAdwidth and WebsiteAdHeight.
    void panelResized(int width, int height);

private:
    void showBillboard(TWebsite& site, int index);
    void report(int kind);
    void openLink(const AnsiString& link);

    QWidget* m_pageBox;
    TWebsiteAdPanel* m_panel;
    TWebsites m_sites;
    QList<TQvHotButton*> m_buttons; // parallel to m_sites
    TQvHotButton* m_contact = nullptr;
    QUrl m_hostBase;
    quint16 m_reportPort = kClickReportPort;
    QFont m_font;
    QImage m_logo;
    bool m_rightToLeft = false;
    bool m_parsed = false;
    QPointer<TGetWebPageThread> m_fetch;
    QPointer<TGetWebPageThread> m_newsFetch;
};
