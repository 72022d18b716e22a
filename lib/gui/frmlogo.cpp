#include "frmlogo.h"

#include "fonts.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"
#include "skinset.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kSplashMilliseconds = 2000;
// Larger pictures from the folder are refused rather than allocated.
constexpr int kPictureMaxSide = 2000;

QFont PixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// An open book seen from the front, in the box, for the pictures below.
void PaintBookEmblem(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    const qreal h = box.height();
    const QPointF spine(box.center().x(), box.top() + h * 0.18);
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath page;
        page.moveTo(spine);
        page.cubicTo(spine + QPointF(side * w * 0.18, -h * 0.12), spine + QPointF(side * w * 0.36, -h * 0.10),
            spine + QPointF(side * w * 0.48, -h * 0.02));
        page.lineTo(spine + QPointF(side * w * 0.48, h * 0.70));
        page.cubicTo(spine + QPointF(side * w * 0.36, h * 0.62), spine + QPointF(side * w * 0.18, h * 0.64),
            spine + QPointF(0, h * 0.78));
        page.closeSubpath();
        QLinearGradient paper(box.topLeft(), box.bottomRight());
        paper.setColorAt(0, QColor(255, 252, 240));
        paper.setColorAt(1, QColor(225, 215, 190));
        painter.fillPath(page, paper);
        painter.strokePath(page, QPen(QColor(120, 90, 50), qMax<qreal>(1.0, w / 60)));
        painter.setPen(QPen(QColor(170, 150, 120), qMax<qreal>(0.8, w / 90)));
        for (int line = 1; line <= 4; ++line) {
            const qreal y = h * 0.10 * line + h * 0.05;
            painter.drawLine(
                spine + QPointF(side * w * 0.08, y), spine + QPointF(side * w * 0.42, y - h * 0.02));
        }
    }
    painter.restore();
}

QImage LoadLogoPicture(const QString& fileName, QSize minimum, QSize maximum)
{
    const QString folder = FindFileCaseBlind(GetAppFolder(), QString::fromLatin1(kLogoFolderName));
    if (folder.isEmpty())
        return {};
    const QString path = FindFileCaseBlind(folder, fileName);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < minimum.width() || size.height() < minimum.height()
        || size.width() > maximum.width() || size.height() > maximum.height())
        return {};
    QImage image = reader.read();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage PaintAboutPicture()
{
    InstallFontAliases();
    QImage picture(400, 220, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient ground(0, 0, 0, picture.height());
    // Dark above, light from the version line (y 113) down, so the grey version text reads well.
    ground.setColorAt(0, QColor(36, 72, 120));
    ground.setColorAt(0.44, QColor(110, 155, 208));
    ground.setColorAt(0.5, QColor(226, 235, 248));
    ground.setColorAt(1, QColor(246, 249, 253));
    painter.fillRect(picture.rect(), ground);
    QRadialGradient glow(QPointF(310, 90), 120);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(picture.rect(), glow);
    painter.setPen(QPen(QColor(20, 40, 70), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(1, 1, picture.width() - 2, picture.height() - 2));

    PaintBookEmblem(painter, QRectF(240, 30, 140, 130));

    painter.setPen(Qt::white);
    painter.setFont(PixelFont(QStringLiteral("Verdana"), 30, true));
    painter.drawText(QRectF(36, 10, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavio"));
    painter.setFont(PixelFont(QStringLiteral("宋体"), 12));
    painter.drawText(
        QRectF(150, 22, 100, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("电子书阅读器"));

    // The home-page button under the click area (39, 56, 98 x 46).
    const QRectF link(39, 56, 98, 46);
    QPainterPath button;
    button.addRoundedRect(link.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(button, QColor(255, 255, 255, 215));
    painter.strokePath(button, QPen(QColor(30, 60, 110), 1));
    painter.setPen(QColor(20, 60, 170));
    QFont linkFont = PixelFont(QStringLiteral("宋体"), 12, true);
    linkFont.setUnderline(true);
    painter.setFont(linkFont);
    painter.drawText(link.adjusted(0, 6, 0, -22), Qt::AlignCenter, QStringLiteral("Tavio 主页"));
    painter.setFont(PixelFont(QStringLiteral("宋体"), 12));
    painter.setPen(QColor(60, 60, 60));
    painter.drawText(link.adjusted(0, 24, 0, -4), Qt::AlignCenter, QStringLiteral("点击访问"));

    painter.setPen(QColor(40, 60, 90));
    painter.setFont(PixelFont(QStringLiteral("宋体"), 12));
    painter.drawText(QRectF(36, 178, 330, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Tavio for Linux · 电子书阅读与制作"));
    painter.end();
    return picture;
}

QImage PaintMakerIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QLinearGradient fill(0, 0, 0, 32);
    fill.setColorAt(0, QColor(250, 170, 60));
    fill.setColorAt(1, QColor(200, 90, 20));
    painter.fillPath(tile, fill);
    painter.strokePath(tile, QPen(QColor(120, 50, 10), 1));
    PaintBookEmblem(painter, QRectF(4, 6, 24, 22));
    // A pen over the book: the maker writes books.
    painter.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(21, 8), QPointF(28, 3));
    painter.end();
    return icon;
}

QImage AboutPicture()
{
    QImage picture = LoadLogoPicture(QString::fromLatin1(kAboutPictureFile), kAboutPictureMinSize,
        QSize(kPictureMaxSide, kPictureMaxSide));
    return picture.isNull() ? PaintAboutPicture() : picture;
}

QImage MakerIcon()
{
    QImage icon = LoadLogoPicture(QString::fromLatin1(kMakerIconFile), QSize(32, 32), QSize(32, 32));
    return icon.isNull() ? PaintMakerIcon() : icon;
}

Tfrm_logo::Tfrm_logo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frm_logo"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    image1 = new QLabel(Panel1);
    image1->setObjectName(QStringLiteral("image1"));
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
    lab_version->move(39, 113);

    Lab_url = new QLabel(Panel1);
    Lab_url->setObjectName(QStringLiteral("Lab_url"));
    Lab_url->setGeometry(39, 56, 98, 46);
    Lab_url->setCursor(Qt::PointingHandCursor);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kSplashMilliseconds);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_logo::Timer1Timer);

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
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const QSize size = image1->pixmap().size();
    Panel1->setGeometry(0, 0, size.width(), size.height());
    setFixedSize(Panel1->size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tfrm_logo* Tfrm_logo::ShowSplash()
{
    auto* splash = new Tfrm_logo();
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    splash->repaint();
    splash->Timer1->start();
    return splash;
}

bool Tfrm_logo::eventFilter(QObject* watched, QEvent* event)
{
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
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TFrm_slogo::Button1Click);

    // Smaller than the frame's default minimum.
    setMinimumSize(0, 0);
    SetSkinClientWidth(364);
    SetSkinClientHeight(199);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = frameGeometry();
        g.moveCenter(screen->availableGeometry().center());
        move(g.topLeft());
    }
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
