/*
 * Builds a fixed-size, frameless, always-on-top splash that shows an EXE book's trailer texts and
 * the shell's version, and turns left clicks on its labels and picture into a mail, a browser page
 * or the home page. One event filter does two jobs. Installed on the clickable children, it
 * handles their button releases. Installed on the whole application, it sees every Show and Hide,
 * so the splash can leave while a modal dialog is open and come back after it. ShowExeBookInfo
 * fills the splash, shows it and starts its 60-second timer, whose timeout only hides the window.
 */
#include "frmbookinfo.h"

#include "frmlogo.h"
#include "messagebox.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kSplashWidth = 420;
constexpr int kSplashHeight = 330;
constexpr int kSplashTimeoutMs = 60000;

// Every splash label is plain text in mid grey. Link labels also get an underline and a hand
// cursor, but the click itself is handled in eventFilter.
QLabel* MakeLabel(QWidget* parent, const QRect& geometry, bool link)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(palette);
    if (link) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
        label->setCursor(Qt::PointingHandCursor);
    }
    return label;
}
} // namespace

TFrm_BookInfo::TFrm_BookInfo(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Frm_BookInfo"));
    setWindowTitle(QStringLiteral("Tavio"));
    setFixedSize(kSplashWidth, kSplashHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    Image1 = new QLabel(this);
    // The logo file in the app folder's logo folder is used when it loads. When it is absent or
    // unreadable, the painted about picture is used instead. Either one is scaled into 160 by 80,
    // keeping its aspect.
    QImage logo(
        QDir(GetAppFolder()).filePath(QStringLiteral("logo/") + QString::fromLatin1(kAboutPictureFile)));
    if (logo.isNull())
        logo = PaintAboutPicture();
    Image1->setPixmap(
        QPixmap::fromImage(logo.scaled(160, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Image1->setGeometry(12, 10, 160, 80);
    Image1->setCursor(Qt::PointingHandCursor);

    lab_ver = MakeLabel(this, QRect(184, 20, 224, 18), false);
    lab_ver->setText(
        QStringLiteral("Tavio E书版本:") + QString::fromLatin1(ProgramTable[kProgramShell].Version));
    lab_ver->setCursor(Qt::PointingHandCursor);
    lab_home = MakeLabel(this, QRect(184, 44, 224, 18), true);
    lab_home->setText(HomePageUrl().toString());
    lab_invite = MakeLabel(this, QRect(184, 66, 224, 18), true);
    lab_invite->setText(QStringLiteral("欢迎访问Tavio网站"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setGeometry(12, 100, 396, 120);
    lab_maker = MakeLabel(this, QRect(12, 228, 396, 18), false);
    lab_email = MakeLabel(this, QRect(12, 250, 396, 18), true);
    Lab_url = MakeLabel(this, QRect(12, 272, 396, 18), true);

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setGeometry(kSplashWidth - 84, kSplashHeight - 32, 72, 24);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kSplashTimeoutMs);
    Timer1->setSingleShot(true);
    // The timeout hides the splash rather than closing it. The window stays alive, and
    // WatchModalWindow tests Timer1->isActive() to know whether the splash's time is still
    // running.
    connect(Timer1, &QTimer::timeout, this, &QWidget::hide);

    for (QWidget* w : { static_cast<QWidget*>(Image1), static_cast<QWidget*>(lab_ver),
             static_cast<QWidget*>(lab_home), static_cast<QWidget*>(lab_invite),
             static_cast<QWidget*>(lab_email), static_cast<QWidget*>(Lab_url) })
        w->installEventFilter(this);

    // Installed on the application, so the Show and Hide events of every window, dialogs included,
    // reach WatchModalWindow, as well as those of the splash's own children.
    qApp->installEventFilter(this);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred on the primary screen's available area, using the frame geometry before the
        // window is first shown.
        QRect g = frameGeometry();
        g.moveCenter(screen->availableGeometry().center());
        move(g.topLeft());
    }
}

void TFrm_BookInfo::ShowTrailer(const ExeBookTrailer& trailer)
{
    // Texts from a downloaded file: plain text only.
    Memo1->setPlainText(FromAnsi(trailer.StartMessage));
    lab_maker->setText(
        trailer.Maker.isEmpty() ? QString() : FromAnsi(trailer.Maker) + QStringLiteral(" 制作"));
    lab_email->setText(FromAnsi(trailer.Email));
    Lab_url->setText(FromAnsi(trailer.WebAddress));
    Memo1->setVisible(!trailer.StartMessage.isEmpty());
    lab_maker->setVisible(!trailer.Maker.isEmpty());
    lab_email->setVisible(!trailer.Email.isEmpty());
    Lab_url->setVisible(!trailer.WebAddress.isEmpty());
}

QUrl BookInfoWebAddress(const QString& text)
{
    QString address = text.trimmed();
    const QString lower = address.left(8).toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

void TFrm_BookInfo::WatchModalWindow(QObject* watched, QEvent* event)
{
    // The splash's own Show and Hide are ignored, so that its hide() below does not feed back into
    // this method.
    if (watched == this || !watched->isWidgetType())
        return;
    const auto* window = static_cast<const QWidget*>(watched);
    if (!window->isWindow() || !window->isModal())
        return;
    // The splash steps aside only while it is on screen. m_steppedAside records that this code hid
    // it, so a dialog that closes after a timeout or after the user closed the splash does not
    // bring it back.
    if (event->type() == QEvent::Show && isVisible()) {
        m_steppedAside = true;
        hide();
    } else if (event->type() == QEvent::Hide && m_steppedAside) {
        // Once the dialog is gone: another one may follow it at once.
        QTimer::singleShot(0, this, [this] {
            // Tested when the queued call runs. If another modal window is active by then, its own
            // Hide queues this again later. The timer test keeps a splash whose time ran out
            // hidden.
            if (!m_steppedAside || QApplication::activeModalWidget())
                return;
            m_steppedAside = false;
            if (Timer1->isActive())
                show();
        });
    }
}

bool TFrm_BookInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Show and Hide are handed on to the base class below too; this filter never consumes them.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        WatchModalWindow(watched, event);
    // Only left-button releases on the link controls are consumed. Presses, other buttons and all
    // other controls go on as usual.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lab_email) {
            // The address is not checked: whatever the label holds, trimmed, goes after mailto:.
            OpenMailAddress(QUrl(QStringLiteral("mailto:") + lab_email->text().trimmed()));
            return true;
        }
        if (watched == Lab_url) {
            const QUrl url = BookInfoWebAddress(Lab_url->text());
            if (url.isValid())
                OpenInBrowser(url);
            // Consumed even when the address is unusable, so the click then does nothing at all.
            return true;
        }
        if (watched == Image1 || watched == lab_ver || watched == lab_home || watched == lab_invite) {
            OpenHomePage();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TFrm_BookInfo* ShowExeBookInfo(const ExeBookTrailer& trailer)
{
    // No parent. WA_QuitOnClose is off, so closing the splash does not end the application while
    // it is the only window shown.
    auto* splash = new TFrm_BookInfo();
    splash->setAttribute(Qt::WA_QuitOnClose, false);
    splash->ShowTrailer(trailer);
    splash->show();
    // repaint() paints at once, so the splash is drawn even when the event loop does not run again
    // soon.
    splash->repaint();
    // Started only after the window is shown, so the 60 seconds count from when the splash is on
    // screen.
    splash->Timer1->start();
    return splash;
}
