#include "skintemplates.h"

#include "settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

QString CurrentSkinName()
{
    ReloadSkinNameSetting();
    return FromAnsi(TavioSet.skinname);
}

} // namespace

void ReloadSkinNameSetting()
{
    // Through the parsed file: a window opened while the file's bytes stay the same parses
    // nothing, however many sections the file holds.
    LoadSetting(kGroupCommon, "skinname");
}

TFrm_SkinDlgTemp::TFrm_SkinDlgTemp(QWidget* parent)
    : TNcSkinForm(parent, Qt::Dialog)
{
    resize(422, 283);
    SetFrameStyle(bsFormDialog);
    SetMaxButtonVisible(false);
    OnSkinApplied = [this](TNcSkinForm* sender, const TskinSet& set) { SkinApplied(sender, set); };
    ApplySkin(CurrentSkinName());
    // Key preview: Esc reaches us before any control of this window can swallow it.
    qApp->installEventFilter(this);
}

TFrm_SkinDlgTemp::~TFrm_SkinDlgTemp()
{
    qApp->removeEventFilter(this);
}

void TFrm_SkinDlgTemp::SkinApplied(TNcSkinForm*, const TskinSet&) { }

bool TFrm_SkinDlgTemp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier
        && static_cast<QWidget*>(watched)->window() == this && isVisible()) {
        close();
        return true;
    }
    return TNcSkinForm::eventFilter(watched, event);
}

TFrm_SkinTemp::TFrm_SkinTemp(QWidget* parent)
    : TNcSkinForm(parent, Qt::Window)
{
    resize(355, 298);
    m_layout = new QVBoxLayout(NcSkinpanel());
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_statusBar = new TNcSkinInfoBar(NcSkinpanel(), QStringLiteral("NcSBar"));
    // The bar's name is its caption until set: a window's bar says nothing before it has news.
    m_statusBar->SetCaption(QString());
    m_statusBar->SetBorderStyle(nbsRound);
    m_layout->addStretch(1);
    m_layout->addWidget(m_statusBar);
    OnSkinApplied = [this](TNcSkinForm* sender, const TskinSet& set) { SkinApplied(sender, set); };
    ApplySkin(CurrentSkinName());
    SetStatusBarVisible(true);
}

void TFrm_SkinTemp::SkinApplied(TNcSkinForm*, const TskinSet& set)
{
    m_statusBar->SetFontColor(set.InfoTextColor);
    m_statusBar->SetBorderColor(set.BorderColor);
    m_statusBar->SetColor(set.InfoColor);
}

void TFrm_SkinTemp::SetStatusBarVisible(bool visible)
{
    m_statusBarVisible = visible;
    m_statusBar->setVisible(visible);
}

void TFrm_SkinTemp::AddClientWidget(QWidget* widget, int stretch)
{
    // The first widget takes the place of the stretch that keeps the bar down while empty.
    if (m_layout->count() == 2 && m_layout->itemAt(0)->spacerItem())
        delete m_layout->takeAt(0);
    m_layout->insertWidget(m_layout->count() - 1, widget, stretch);
}

void TFrm_SkinTemp::keyPressEvent(QKeyEvent* event)
{
    // A main window is no dialog: Esc does not close it and Enter does not press a default
    // button, so the dialog's own key handling is skipped.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
