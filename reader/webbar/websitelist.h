#pragma once

#include "ansistring.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QUrl>

// The reader's list of partner web sites, fetched once at start. Everything here is widget-free:
// the bar (websitebar.h) owns the buttons and the panel that show it.

// Colours are 32-bit values with red in the low byte, as RGBTextToColor gives them.
constexpr int WebRgb(int r, int g, int b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

struct TWebUrl
{
    AnsiString title;
    AnsiString url;
};

struct TBillboard
{
    AnsiString caption;
    QList<TWebUrl> urls;
};
using TBillboards = QList<TBillboard>;

struct TWebsite
{
    int level = 1;
    AnsiString title; // levels other than 1 keep it in square brackets
    AnsiString url;
    AnsiString script;
    AnsiString intro;
    AnsiString newsUrl;
    int category = 0;
    AnsiString startDate; // today's short date unless the list gives one
    AnsiString endDate = "2100-01-01";
    AnsiString imgSrc;
    int color = WebRgb(120, 120, 120); // the button's (and its start-page title's) colour
    // Where the button goes on the start page, in pixels of the page box; set by LayoutWebsiteButtons.
    int left = 0;
    int top = 0;
    TBillboards billboards; // at most two
    int shownBillboard = 0;
    bool selected = false;
};
using TWebsites = QList<TWebsite>;

// Where the list lives on the maker's web host.
inline constexpr char kWebsiteListPath[] = "/vq/files/ad_website/websitead1.xml";
// The "联系合作" page on the same host.
inline constexpr char kContactPagePath[] = "/vq/ad/ad_Taviohomepage.asp";
// The port click reports go to.
inline constexpr quint16 kClickReportPort = 6466;
// The fetched list is refused beyond this many bytes.
inline constexpr qint64 kWebsiteListMaxBytes = 256 * 1024;

struct TWebsiteListResult
{
    TWebsites sites;
    // False when the walk stopped early (a non-numeric number): the contact button is then not made.
    bool complete = false;
};

// Reads the list document: each child of the root is a site, its first two children are its
// billboards, their children the links. An empty or malformed document gives no site at all; a
// "level" or "category" that is not a decimal integer ends the walk at that site, keeping the
// sites before it. The text may be UTF-8 or, as its declaration or its bytes say, GBK.
TWebsiteListResult ParseWebsiteList(const QByteArray& text);

// Button look by level.
struct TWebsiteButtonStyle
{
    int width = 0; // 0: the button keeps its default width
    int alphaGradient = -1; // -1: unchanged
    int hotColor = 0;
};
TWebsiteButtonStyle WebsiteButtonStyle(int level);
inline constexpr int kWebsiteButtonHeight = 22;
inline constexpr int kContactButtonWidth = 55;

// Places the buttons of levels 1 to 3 on the start page whose half begins at x0 (pixels of the
// page box); other levels keep their place. Level-1 sites go by their index in the whole list,
// levels 2 and 3 from the index of their first site.
void LayoutWebsiteButtons(TWebsites& sites, int x0);
// The "联系合作" button: bottom left of the half, or bottom right when the book turns right to left.
QPoint ContactButtonPos(int x0, int pageBoxHeight, bool rightToLeft, int buttonWidth = kContactButtonWidth);

// The heading of the hover panel: "[title] - intro", or "[title]" without an intro.
AnsiString WebsiteIntroText(const TWebsite& site);
// "| " + the caption of billboard index (0 or 1); empty when the site has no such billboard.
AnsiString BillboardLabelText(const TWebsite& site, int index);
// The script as a hint: lines of at most 40 bytes, broken at punctuation.
AnsiString WebsiteScriptHint(const TWebsite& site);

// What was clicked, as the report's first digit.
enum TWebClickKind { wcSite = 0, wcBillboard = 1, wcLink = 2, wcNews = 3 };
inline constexpr qsizetype kClickReportMaxTitleBytes = 200;
// One report line: the kind's digit, the title and CR LF. The title comes from the network, so its
// control bytes are dropped (no second line can be smuggled in) and it is cut to a whole character.
QByteArray ClickReportLine(int kind, const AnsiString& title);

// A link from the list as something to open: an absolute http or https address, or a path
// resolved against the host base. Anything else (file:, javascript:, smb:, no host) is invalid.
QUrl WebsiteLinkUrl(const AnsiString& link, const QUrl& hostBase);
// The address of path on the host base; invalid without a base.
QUrl WebHostAddress(const QUrl& hostBase, const char* path);

// A news page as plain text for the news list: scripts, styles and tags dropped, block ends as
// line breaks, the common character entities decoded, blank runs folded. UTF-8 when the bytes are
// UTF-8, else GBK.
QString NewsPlainText(const QByteArray& html);
