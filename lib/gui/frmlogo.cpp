/*
 * Builds two about windows. Tfrm_logo is a frameless dialog showing the about picture, with a
 * version label and a click area placed over it. An event filter on its children sends clicks on
 * the click area to the home page, and clicks on the picture or the version close the dialog. Its
 * timer, started only by ShowSplash, stops itself on the first timeout, hides the dialog and
 * schedules its deletion. TFrm_slogo is the maker's skinned about box with icon, name, version and
 * home-page address; its button closes it.
 */
#include "frmlogo.h"

#include "fonts.h"
#include "programstart.h"
#include "programtable.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kSplashMilliseconds = 2000;

} // namespace

Tfrm_logo::Tfrm_logo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frm_logo"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    image1 = new QLabel(Panel1);
    image1->setObjectName(QStringLiteral("image1"));
    // A local copy is enough here; FormCreate later takes the size from the label's pixmap.
    const QImage picture = AboutPicture();
    image1->setPixmap(QPixmap::fromImage(picture));
    image1->setGeometry(0, 0, picture.width(), picture.height());

    lab_version = new QLabel(Panel1);
    lab_version->setObjectName(QStringLiteral("lab_version"));
    lab_version->setTextFormat(Qt::PlainText);
    lab_version->setFont(PixelFont(QStringLiteral("宋体"), 12));
    QPalette grey = lab_version->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    lab_version->setPalette(grey);
    // Only placed here; its size comes from adjustSize once the text is set in FormCreate.
    lab_version->move(39, 113);

    Lab_url = new QLabel(Panel1);
    Lab_url->setObjectName(QStringLiteral("Lab_url"));
    // Has no text: it is an invisible hot area over part of the picture, marked by the pointing
    // cursor.
    Lab_url->setGeometry(39, 56, 98, 46);
    Lab_url->setCursor(Qt::PointingHandCursor);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kSplashMilliseconds);
    // Set to repeat, but Timer1Timer stops it on the first timeout, so it fires once.
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_logo::Timer1Timer);

    // The children cover the panel, so clicks reach the dialog only through these filters.
    image1->installEventFilter(this);
    lab_version->installEventFilter(this);
    Lab_url->installEventFilter(this);
    FormCreate();
}

void Tfrm_logo::FormCreate()
{
    // Labels draw no background of their own: the picture shows through both.
    lab_version->setText(QStringLiteral("版本:") + QString::fromLatin1(ProgramTable[kProgramShell].Version));
    lab_version->adjustSize();
    // Set before the dialog is first shown; changing window flags on a visible widget hides it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const QSize size = image1->pixmap().size();
    Panel1->setGeometry(0, 0, size.width(), size.height());
    // The window takes the picture's size exactly.
    setFixedSize(Panel1->size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tfrm_logo* Tfrm_logo::ShowSplash()
{
    auto* splash = new Tfrm_logo();
    // A click that closes the splash also frees it; the timer path frees it through deleteLater
    // instead.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // Painted at once, before start-up work gets back to the event loop.
    splash->repaint();
    splash->Timer1->start();
    return splash;
}

bool Tfrm_logo::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts as a click; presses and other buttons pass through.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Lab_url) {
            Lab_urlClick();
            return true;
        }
        if (watched == image1 || watched == lab_version) {
            image1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_logo::image1Click()
{
    if (isVisible())
        close();
}

void Tfrm_logo::Lab_urlClick()
{
    OpenHomePage();
}

void Tfrm_logo::Timer1Timer()
{
    // The window is hidden now and deleted later from the event loop, so the pointer returned by
    // ShowSplash stays valid until that point.
    Timer1->stop();
    hide();
    deleteLater();
}

TFrm_slogo::TFrm_slogo(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("Frm_slogo"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    QWidget* panel = NcSkinpanel();

    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap::fromImage(MakerIcon()));
    Image1->setGeometry(16, 12, 32, 32);

    // The maker's name from the program table, in bold 27-pixel type.
    Label9 = new QLabel(QString::fromLatin1(ProgramTable[kProgramMaker].Name), panel);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setFont(PixelFont(QStringLiteral("Verdana"), 27, true));
    Label9->setGeometry(60, 6, 280, 36);

    Label14 = new QLabel(QStringLiteral("Tavio书籍制作工具"), panel);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setFont(PixelFont(QStringLiteral("宋体"), 12));
    Label14->setGeometry(62, 46, 280, 16);

    Bevel1 = new QFrame(panel);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(16, 70, 332, 4);

    Lab_version = new QLabel(panel);
    Lab_version->setObjectName(QStringLiteral("Lab_version"));
    Lab_version->setTextFormat(Qt::PlainText);
    Lab_version->setGeometry(62, 88, 280, 16);

    Label3 = new QLabel(panel);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    QFont link = PixelFont(QStringLiteral("Tahoma"), 11);
    link.setUnderline(true);
    Label3->setFont(link);
    QPalette blue = Label3->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label3->setPalette(blue);
    Label3->setGeometry(62, 112, 280, 16);
    // The home page's address when a web host is set; without one the line stays empty.
    Label3->setText(HomePageUrl().toString());

    Button1 = new QPushButton(QStringLiteral("确定"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(140, 156, 75, 25);
    // Default button, so Enter closes the box.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TFrm_slogo::Button1Click);

    // Smaller than the frame's default minimum.
    setMinimumSize(0, 0);
    SetSkinClientWidth(364);
    SetSkinClientHeight(199);
    FormCreate();
}

void TFrm_slogo::FormCreate()
{
    SetSkinCaption(QStringLiteral("关于"));
    setWindowTitle(QStringLiteral("关于"));
    Lab_version->setText(QStringLiteral("版本:") + QString::fromLatin1(ProgramTable[kProgramMaker].Version));
}

void TFrm_slogo::Button1Click()
{
    close();
}
