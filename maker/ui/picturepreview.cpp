#include "picturepreview.h"

#include "graphics.h"

#include <QAction>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr int kMaxPreviewSide = 8000; // pixels; a picture file claiming more is not decoded
constexpr double kAlpha = 200 / 255.0;

} // namespace

Tfrm_preview::Tfrm_preview(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setWindowTitle(QStringLiteral("图片"));
    SetSkinCaption(QStringLiteral("图片"));
    setModal(false);
    // The window takes the picture's size, however small: no template minimum.
    setMinimumSize(0, 0);
    auto* layout = new QVBoxLayout(NcSkinpanel());
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(NcSkinpanel());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setMinimumSize(1, 1);
    layout->addWidget(Image1, 0, Qt::AlignLeft | Qt::AlignTop);

    // The checkable entries follow the window's state, so their handlers ask it for the new one.
    m_actions.Add({
        { "m_topmost", QStringLiteral("前端显示"), {}, {}, [this] { SetStaysOnTop(m_topmost->isChecked()); },
            &m_topmost, true },
        { "m_alpha", QStringLiteral("半透明"), {}, {}, [this] { SetTranslucent(m_alpha->isChecked()); },
            &m_alpha, true },
        { "m_copy", QStringLiteral("复制到剪贴板"), {}, {}, {}, &m_copy },
        { "m_close", QStringLiteral("关闭"), {}, {}, [this] { close(); }, &m_close },
    });
    m_copy->setEnabled(false);
    PopupMenu = new QMenu(this);
    PopupMenu->addActions({ m_topmost, m_alpha, m_copy });
    PopupMenu->addSeparator();
    PopupMenu->addAction(m_close);
    NcSkinpanel()->setContextMenuPolicy(Qt::CustomContextMenu);
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QWidget* w : { NcSkinpanel(), static_cast<QWidget*>(Image1) })
        connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& at) { PopupMenu->popup(w->mapToGlobal(at)); });
    SetStaysOnTop(true);
}

bool Tfrm_preview::ShowPicture(const QString& path)
{
    const QImage picture = ReadPictureFile(path, kMaxPreviewSide);
    if (picture.isNull())
        return false;
    m_picture = picture;
    Image1->setPixmap(QPixmap::fromImage(m_picture));
    Image1->setFixedSize(m_picture.size());
    SetSkinClientWidth(m_picture.width());
    SetSkinClientHeight(m_picture.height());
    return true;
}

bool Tfrm_preview::StaysOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void Tfrm_preview::SetStaysOnTop(bool on)
{
    // Changing the flag hides a shown window; it is shown again where it was.
    const bool shown = isVisible();
    const QPoint at = pos();
    m_reflagging = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    m_reflagging = false;
    if (shown) {
        move(at);
        show();
    }
    m_topmost->setChecked(on);
}

bool Tfrm_preview::Translucent() const
{
    return m_alpha->isChecked();
}

void Tfrm_preview::SetTranslucent(bool on)
{
    m_alpha->setChecked(on);
    setWindowOpacity(on ? kAlpha : 1.0);
}

void Tfrm_preview::hideEvent(QHideEvent* event)
{
    TFrm_SkinDlgTemp::hideEvent(event);
    // Close, Esc (reject) and the menu all end in a hide; a change of the window flags, or the
    // window system minimising the window, is no close.
    if (!m_reflagging && !event->spontaneous())
        emit closed();
}
