/*
 * Builds and runs one program-wide info pop-up: a frameless, topmost tool window whose face is a
 * painted picture, with a window mask made from that picture's key-coloured pixels. The picture
 * and its mask are made once and shared by every pop-up built later. ShowInfoWindow creates the
 * window on first use through a guarded pointer, sets its text and repaints it at once, and
 * CloseInfoWindow deletes it. Presses on the picture or the text label are filtered by the window
 * so that the whole face drags it. A nesting counter records whether long main-thread work is
 * running.
 */
#include "frminfo.h"

#include "fonts.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

// The face's size in pixels; the window's fixed size and the mask both follow from it.
constexpr int kPictureWidth = 391;
constexpr int kPictureHeight = 162;

// QPointer turns null when the window is destroyed by any route, so a null test tells whether the
// pop-up still exists.
QPointer<TFrm_info> g_infoWindow;
// Counts live MainThreadBusyScope objects; above zero means busy, so nested scopes keep the state
// until the outermost one ends.
int g_busyDepth = 0;

// Painted once: long work shows one pop-up per notice, and each one painted its face anew.
const QImage& InfoPicture()
{
    static const QImage picture = InfoWindowPicture();
    return picture;
}

const QImage& InfoMask()
{
    // Built from the same cached picture, so the mask has the face's exact size and pixel
    // positions.
    static const QImage mask = InfoPicture().createMaskFromColor(kInfoTransparentColor, Qt::MaskInColor);
    return mask;
}

} // namespace

QImage InfoWindowPicture()
{
    InstallFontAliases();
    // Painted smooth on a transparent ground, then every pixel is either the face (opaque) or the
    // key colour: a blended edge would leave pinkish pixels that the mask keeps.
    QImage face(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    // Everything outside the rounded shape keeps alpha 0 and so becomes key colour in the loop
    // below.
    face.fill(Qt::transparent);
    {
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Inset by 3.5 so the 3-pixel stroke, which reaches 1.5 to either side of the path, lies
        // between 2 and 5 pixels from the edge.
        shape.addRoundedRect(QRectF(3.5, 3.5, kPictureWidth - 7, kPictureHeight - 7), 18, 18);
        QLinearGradient ground(0, 0, 0, kPictureHeight);
        ground.setColorAt(0, QColor(236, 244, 252));
        ground.setColorAt(0.3, QColor(255, 255, 255));
        ground.setColorAt(1, QColor(226, 236, 248));
        painter.fillPath(shape, ground);
        painter.strokePath(shape, QPen(QColor(70, 110, 160), 3));
        // The heading band and its title.
        QPainterPath band;
        band.addRoundedRect(QRectF(12, 12, kPictureWidth - 24, 26), 9, 9);
        QLinearGradient bandFill(0, 12, 0, 38);
        bandFill.setColorAt(0, QColor(120, 160, 210));
        bandFill.setColorAt(1, QColor(70, 110, 160));
        painter.fillPath(band, bandFill);
        // A round "i" mark before the title.
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(28, 25), 8, 8);
        painter.setPen(QPen(QColor(70, 110, 160), 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(28, 23), QPointF(28, 29.5));
        painter.drawPoint(QPointF(28, 20));
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(42, 12, 200, 26), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("提示"));
    }
    // RGB32 has no alpha channel: from here on, only the key colour marks what is cut away.
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    for (int y = 0; y < kPictureHeight; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(face.constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kPictureWidth; ++x) {
            const QRgb pixel = from[x];
            const int alpha = qAlpha(pixel);
            // Half coverage decides: an edge pixel of alpha 100 becomes key colour, one of alpha
            // 200 stays part of the face.
            if (alpha < 128) {
                to[x] = kInfoTransparentColor;
                continue;
            }
            // Un-premultiply and keep clear of the key colour itself.
            QRgb opaque
                = qRgb(qRed(pixel) * 255 / alpha, qGreen(pixel) * 255 / alpha, qBlue(pixel) * 255 / alpha);
            if (opaque == kInfoTransparentColor)
                opaque = qRgb(254, 0, 0);
            to[x] = opaque;
        }
    }
    return picture;
}

TFrm_info::TFrm_info(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setWindowTitle(QStringLiteral("提示"));
    // The pop-up appears without taking activation, so the keyboard focus stays where the running
    // work left it.
    setAttribute(Qt::WA_ShowWithoutActivating);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QImage& picture = InfoPicture();
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->setGeometry(0, 0, picture.width(), picture.height());

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 48, 325, 97);
    Label1->setWordWrap(true);
    // Plain text, so progress text that holds markup characters is shown literally.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    Label1->setFont(font);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(palette);

    // The picture covers the whole window, so presses reach the window only through these filters.
    Image1->installEventFilter(this);
    Label1->installEventFilter(this);

    setFixedSize(picture.size());
    // Runs after the fixed size is set; the mask has the same size as the picture.
    FormCreate();
    // Centred on the primary screen; with no screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrm_info::FormCreate()
{
    // Transparent-colour keying: red is cut out of the window.
    setMask(QBitmap::fromImage(InfoMask()));
    Image1->setVisible(true);
}

bool TFrm_info::Image1MouseDown(QMouseEvent* event)
{
    // Other buttons return false and reach the child as usual.
    if (event->button() != Qt::LeftButton)
        return false;
    // Moved as if dragged by a caption: the window manager's move when it offers one.
    if (QWindow* window = windowHandle(); window && window->startSystemMove())
        return true;
    // Fallback when no system move is started: the press offset from the window corner is kept.
    // For example, a press at global (500, 300) on a window at (400, 250) stores (100, 50), and
    // each later move keeps that point under the cursor.
    m_manualDrag = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
    return true;
}

bool TFrm_info::eventFilter(QObject* watched, QEvent* event)
{
    // Events for any other object go to the base class untouched.
    if (watched == Image1 || watched == Label1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return Image1MouseDown(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            if (m_manualDrag) {
                move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_manualDrag) {
                m_manualDrag = false;
                // The release is consumed only when it ends a manual drag.
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShowInfoWindow(const QString& text)
{
    // Null both before first use and after the window was deleted, so a fresh parentless window is
    // built in either case.
    if (!g_infoWindow)
        g_infoWindow = new TFrm_info();
    TFrm_info* window = g_infoWindow;
    // An already visible pop-up is neither shown nor raised again, so repeated notices only change
    // its text.
    if (!window->isVisible()) {
        window->show();
        window->raise();
    }
    window->Label1->setText(text);
    // Long work rarely returns to the event loop between steps: paint the new text now.
    if (window->isVisible())
        window->Label1->repaint();
}

void ShowInfoWindow(const AnsiString& text)
{
    ShowInfoWindow(FromAnsi(text));
}

void CloseInfoWindow()
{
    // Deleting a null pointer does nothing, so a call with no pop-up is harmless.
    delete g_infoWindow.data();
    g_infoWindow.clear();
}

TFrm_info* InfoWindow()
{
    return g_infoWindow.data();
}

MainThreadBusyScope::MainThreadBusyScope()
{
    ++g_busyDepth;
}

MainThreadBusyScope::~MainThreadBusyScope()
{
    --g_busyDepth;
}

bool MainThreadBusy()
{
    return g_busyDepth > 0;
}

void PumpBusyEvents()
{
    // Handles only the events already pending and then returns, so long work must call it again
    // between its steps.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
