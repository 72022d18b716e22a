/*
 * Sets up the widget side of the library: Qt's own texts and the default locale become Simplified
 * Chinese, a table of screen cursors keyed by number is built, and the non-widget libraries get a
 * message box and a browser opener. kCursorRows is the one table behind the name and number
 * lookups and behind registration. RegisterScreenCursors fills a process-wide hash that
 * ScreenCursor only reads, so lookups give the arrow until it has run. GuiLibInit runs these
 * steps, and the font aliases, in a fixed order once the QApplication exists.
 */
#include "guiinit.h"

#include "fonts.h"
#include "logopictures.h"
#include "messagebox.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTranslator>

#include <cstring>

namespace {

// Ties a cursor number to its name. Names are matched with strcmp, so case counts: "cr_Cross"
// matches, "cr_cross" does not.
struct CursorRow
{
    int number;
    const char* name;
};

// One row per enumerator of ScreenCursorNumber. ScreenCursorsRegistered compares the hash size
// with this same count.
constexpr CursorRow kCursorRows[kScreenCursorCount] = {
    { crDrag, "cr_drag" },
    { crDrag2, "cr_drag2" },
    { crPencil, "cr_pencil" },
    { crBrush, "cr_brush" },
    { crCross, "cr_Cross" },
    { crMove, "cr_Move" },
    { crText, "cr_text" },
    { crLabel, "cr_label" },
    { crPen, "cr_pen" },
    { crPen2, "cr_pen2" },
    { crMemo, "cr_Memo" },
    { crBrush2, "cr_Brush2" },
    { crTurn, "cr_turn" },
    { crHandTurnPage, "cr_handturnpage" },
    { crHandTurnPage2, "cr_handturnpage2" },
    { crZoom, "cr_Zoom" },
};

// A function-local static, so the hash is built on first use and lasts for the process. Only
// RegisterScreenCursors writes to it.
QHash<int, QCursor>& Registered()
{
    static QHash<int, QCursor> cursors;
    return cursors;
}

// Every painted pixmap is this many pixels square, and the hot spots below are given in that
// space.
constexpr int kCursorSize = 32;

// Every painted cursor: a black shape with a white outline so it shows on dark and light pages.
QPixmap Canvas()
{
    QPixmap pixmap(kCursorSize, kCursorSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The 3-pixel white stroke is centred on the edge, and the fill then covers its inner half. The
// 1-pixel black stroke covers 0.5 pixel outside the edge, which leaves a white rim about one pixel
// wide beyond it.
void Stroke(QPainter& painter, const QPainterPath& path, const QColor& fill)
{
    // This stays set on the painter, so whatever a caller draws after Stroke is antialiased too.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A slanted writing tool whose tip is the hot spot at (1, 30): pencil, pens, brushes.
QCursor WritingTool(const QColor& body, qreal width, bool brush)
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    // Moves the origin to the hot spot and turns the axes, so the tool's own x axis runs from the
    // tip up and to the right.
    painter.translate(1, 30);
    painter.rotate(-45);
    QPainterPath shaft;
    // For a pencil of width 6, half is 3, so the body spans -3 to 3 across the tool's axis.
    const qreal half = width / 2;
    if (brush) {
        // bristles widening from the tip, then the handle
        shaft.moveTo(0, 0);
        shaft.cubicTo(4, -half - 1, 8, -half - 1, 10, -half);
        shaft.lineTo(10, half);
        shaft.cubicTo(8, half + 1, 4, half + 1, 0, 0);
        Stroke(painter, shaft, Qt::black);
        QPainterPath handle;
        // The handle is half as wide as the bristles and runs from x 10 to 38. For width 7 it
        // spans -1.75 to 1.75.
        handle.addRect(QRectF(10, -half / 2, 28, half));
        Stroke(painter, handle, body);
    } else {
        // At 45 degrees, x 38 lands near (27.9, 3.1) on the canvas, inside the 32-pixel square.
        shaft.moveTo(0, 0);
        shaft.lineTo(8, -half);
        shaft.lineTo(38, -half);
        shaft.lineTo(38, half);
        shaft.lineTo(8, half);
        shaft.closeSubpath();
        Stroke(painter, shaft, body);
        // The tip is filled after the body with no outline, so it lies on top. Its width is 3/8 of
        // half on each side, which gives ±1.125 for width 6.
        QPainterPath tip;
        tip.moveTo(0, 0);
        tip.lineTo(3, -half * 3 / 8);
        tip.lineTo(3, half * 3 / 8);
        tip.closeSubpath();
        painter.fillPath(tip, Qt::black);
    }
    painter.end();
    // The hot spot equals the translation at the start, so it falls on the tip.
    return QCursor(pixmap, 1, 30);
}

QCursor LabelCursor()
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    QPainterPath tag;
    tag.moveTo(2, 2);
    tag.lineTo(18, 2);
    tag.lineTo(28, 12);
    tag.lineTo(18, 22);
    tag.lineTo(2, 22);
    tag.closeSubpath();
    // A QPainterPath fills by the odd-even rule by default, so this circle becomes a hole in the
    // tag.
    tag.addEllipse(QPointF(18, 12), 2.5, 2.5);
    Stroke(painter, tag, QColor(255, 220, 80));
    painter.end();
    return QCursor(pixmap, 2, 2);
}

QCursor MemoCursor()
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    QPainterPath sheet;
    sheet.moveTo(2, 2);
    sheet.lineTo(22, 2);
    sheet.lineTo(28, 8);
    sheet.lineTo(28, 28);
    sheet.lineTo(2, 28);
    sheet.closeSubpath();
    Stroke(painter, sheet, QColor(255, 255, 200));
    // These lines stay antialiased, because Stroke set that hint on this painter.
    painter.setPen(QPen(Qt::black, 1));
    for (int y = 10; y <= 22; y += 4)
        painter.drawLine(6, y, 24, y);
    painter.end();
    return QCursor(pixmap, 2, 2);
}

QCursor TurnCursor()
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    QPainterPath arc;
    arc.arcMoveTo(QRectF(5, 5, 22, 22), 120);
    // A negative sweep runs clockwise: 270 degrees from 120 ends at -150. The head is then placed
    // at that end point.
    arc.arcTo(QRectF(5, 5, 22, 22), 120, -270);
    QPainterPathStroker stroker;
    stroker.setWidth(3);
    QPainterPath band = stroker.createStroke(arc);
    QPainterPath head;
    const QPointF end = arc.currentPosition();
    head.moveTo(end + QPointF(-6, -3));
    head.lineTo(end + QPointF(4, -6));
    head.lineTo(end + QPointF(1, 4));
    head.closeSubpath();
    // The band and the head are united first, so one white rim runs around both instead of between
    // them.
    Stroke(painter, band.united(head), Qt::black);
    painter.end();
    return QCursor(pixmap, 16, 16);
}

QCursor ZoomCursor()
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    QPainterPath handle;
    handle.moveTo(18, 18);
    handle.lineTo(29, 29);
    QPainterPathStroker stroker;
    stroker.setWidth(5);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 10, 10);
    // Under the odd-even fill, the two circles make a ring from radius 7 to 10.
    ring.addEllipse(QPointF(12, 12), 7, 7);
    Stroke(painter, ring.united(stroker.createStroke(handle)), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 230, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(12, 12), 7, 7);
    painter.end();
    return QCursor(pixmap, 12, 12);
}

// Seven numbers map to standard Qt shapes and the rest are painted. Every enumerator has a case,
// so the arrow at the end is only for numbers outside the table.
QCursor MakeCursor(int number)
{
    switch (number) {
    case crDrag:
    case crHandTurnPage:
        return QCursor(number == crDrag ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    case crDrag2:
    case crHandTurnPage2:
        return QCursor(Qt::ClosedHandCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crMove:
        return QCursor(Qt::SizeAllCursor);
    case crText:
        return QCursor(Qt::IBeamCursor);
    case crPencil:
        return WritingTool(QColor(250, 200, 60), 6, false);
    case crPen:
        return WritingTool(QColor(60, 90, 200), 5, false);
    case crPen2:
        return WritingTool(QColor(200, 40, 40), 5, false);
    case crBrush:
        return WritingTool(QColor(160, 110, 60), 7, true);
    case crBrush2:
        return WritingTool(QColor(60, 150, 80), 7, true);
    case crLabel:
        return LabelCursor();
    case crMemo:
        return MemoCursor();
    case crTurn:
        return TurnCursor();
    case crZoom:
        return ZoomCursor();
    }
    return QCursor(Qt::ArrowCursor);
}

} // namespace

// A linear scan of the rows. It returns an empty string, never null, for an unassigned number such
// as 8.
const char* ScreenCursorName(int number)
{
    for (const CursorRow& row : kCursorRows) {
        if (row.number == number)
            return row.name;
    }
    return "";
}

// A null name gives 0, and 0 is no enumerator, so it also means "not found".
int ScreenCursorNumber(const char* name)
{
    if (!name)
        return 0;
    for (const CursorRow& row : kCursorRows) {
        if (std::strcmp(row.name, name) == 0)
            return row.number;
    }
    return 0;
}

// Each call paints the cursors again, and insert replaces by number, so the hash never grows past
// the count.
void RegisterScreenCursors()
{
    QHash<int, QCursor>& cursors = Registered();
    for (const CursorRow& row : kCursorRows)
        cursors.insert(row.number, MakeCursor(row.number));
}

bool ScreenCursorsRegistered()
{
    return Registered().size() == kScreenCursorCount;
}

QCursor ScreenCursor(int number)
{
    const QHash<int, QCursor>& cursors = Registered();
    const auto found = cursors.constFind(number);
    // constFind on a const reference adds nothing for a missing number, where a non-const
    // operator[] would insert an entry.
    return found == cursors.constEnd() ? QCursor(Qt::ArrowCursor) : *found;
}

QWidget* FindModalForm()
{
    return QApplication::activeModalWidget();
}

QLocale InterfaceLocale()
{
    return QLocale(QLocale::Chinese, QLocale::China);
}

void InstallQtTranslations()
{
    // The whole interface is Chinese, so Qt's own texts (the stock dialogs' buttons and labels) and
    // the dates it writes are Chinese too, whatever the locale the program was started in.
    QLocale::setDefault(InterfaceLocale());
    // The default locale is set on every call, but the translators are installed only once per
    // process.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt" gathers qtbase and the modules beside it; the browser's texts come on their own.
    for (const char* catalog : { "qt", "qtwebengine" }) {
        // The translator is parented to the application object, so that object must already exist.
        // A catalog that fails to load is deleted at once.
        auto* translator = new QTranslator(QCoreApplication::instance());
        // QTranslator builds the file name from the catalog, "_" and the locale's name, and looks
        // for it in folder.
        if (translator->load(InterfaceLocale(), QString::fromLatin1(catalog), QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

QIcon ProgramIcon(int programIndex)
{
    QIcon icon;
    if (programIndex == kProgramMaker) {
        icon.addPixmap(QPixmap::fromImage(MakerIcon()));
        return icon;
    }
    // The book icon comes in five sizes, so each place that shows it can pick the nearest one. The
    // maker gets a single image.
    for (const int side : { 16, 22, 32, 48, 64 })
        icon.addPixmap(QPixmap::fromImage(PaintBookIcon(side)));
    return icon;
}

void GuiLibInit()
{
    InstallQtTranslations();
    InstallFontAliases();
    RegisterScreenCursors();
    // The windows, the notification area and the task bar show it.
    if (QGuiApplication::windowIcon().isNull())
        QApplication::setWindowIcon(ProgramIcon(CurrentProgramIndex()));
    SetUserMessageHook([](const QString& text) { AppMessageBox(text, kMbOk | kMbIconWarning); });
    SetUrlOpener([](const QUrl& url) { return OpenInBrowser(url); });
}
