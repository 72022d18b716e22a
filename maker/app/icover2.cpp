/*
 * A dialog that edits the inner-cover design against a live preview. Cover2Settings() is a single
 * process-wide settings object. The constructor loads it from the file, and ShowSettings copies it
 * into the controls while m_filling blocks the change handlers; after that, each control change
 * goes through edited(), which alters that object and redraws. RenderPreview and SaveBookCover2
 * both call RenderInnerCover with the current picture. Saving writes the front and back JPEGs into
 * the output folder, and the settings file is written only when the dialog ends accepted.
 */
#include "icover2.h"

#include "colors.h"
#include "fonts.h"
#include "frmcovertemplate.h"
#include "graphics.h"
#include "makercovers.h"
#include "messagebox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Button ids are the caption indices, so the clicked id is the settings value itself (0 for the
// first caption).
QButtonGroup* RadioGroup(QWidget* owner, QGroupBox* box, const QStringList& captions)
{
    auto* group = new QButtonGroup(owner);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

// An id with no button, such as an out-of-range value, leaves the group as it was.
void Check(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

// The panel keeps its colour in a "colour" property, which chooseColour reads back as the picker's
// starting colour.
void ShowColour(QPushButton* panel, TColor colour)
{
    panel->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(ToQColor(colour).name()));
    panel->setProperty("colour", int(colour));
}

// Every preview and every save reads the file again; a null image stops both.
QImage LoadCoverPicture(const QString& path)
{
    return ReadPictureFile(path, 8000);
}

} // namespace

// A function-local static shared by every dialog in the process; each new dialog reloads it from
// the file, replacing unsaved edits.
TCover2Settings& Cover2Settings()
{
    static TCover2Settings settings;
    return settings;
}

TFrm_cover2::TFrm_cover2(const QString& outputFolder, const QString& coverPicture, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
    , m_outputFolder(outputFolder)
    , m_coverPicture(coverPicture)
{
    setWindowTitle(QStringLiteral("制作内封"));
    SetSkinCaption(QStringLiteral("制作内封"));
    // The colour picker is a replaceable function that the panels and block editors all go
    // through; an invalid colour from it means no change.
    ChooseColor = [this](const QColor& start) {
        const QColor chosen = QColorDialog::getColor(start, this);
        return chosen;
    };
    QWidget* client = NcSkinpanel();
    auto* main = new QVBoxLayout(client);
    main->setContentsMargins(6, 6, 6, 6);
    auto* row = new QHBoxLayout();
    main->addLayout(row, 1);

    auto* left = new QVBoxLayout();
    row->addLayout(left);
    auto* grp_cover = new QGroupBox(QStringLiteral("内封图片来源"), client);
    auto* coverLayout = new QGridLayout(grp_cover);
    Edt_coverimage = new QLineEdit(grp_cover);
    btn_coverImage = new QPushButton(QStringLiteral("指定其它图片"), grp_cover);
    chk_useCoverImage = new QCheckBox(QStringLiteral("直接引用封面图片"), grp_cover);
    chk_autowrap = new QCheckBox(QStringLiteral("自动裁剪图片"), grp_cover);
    // Checked before its handler is connected, so the path field and m_picturePath stay as they
    // are until SetCoverImage is called or the box is toggled.
    chk_useCoverImage->setChecked(true);
    chk_autowrap->setChecked(true);
    coverLayout->addWidget(Edt_coverimage, 0, 0, 1, 2);
    coverLayout->addWidget(chk_useCoverImage, 1, 0);
    coverLayout->addWidget(btn_coverImage, 1, 1);
    coverLayout->addWidget(chk_autowrap, 2, 0);
    left->addWidget(grp_cover);

    auto* effects = new QGroupBox(client);
    auto* effectsLayout = new QGridLayout(effects);
    auto* widthBox = new QGroupBox(QStringLiteral("内封折页宽度"), effects);
    Rad_WidthStyle
        = RadioGroup(this, widthBox, { QStringLiteral("窄"), QStringLiteral("中"), QStringLiteral("宽") });
    auto* cutBox = new QGroupBox(QStringLiteral("图形剪裁方式"), effects);
    Rad_CutStyle = RadioGroup(this, cutBox,
        { QStringLiteral("充满"), QStringLiteral("留边"), QStringLiteral("留窄边"), QStringLiteral("无") });
    auto* picBox = new QGroupBox(QStringLiteral("图形效果"), effects);
    rad_PicEffect = RadioGroup(this, picBox,
        { QStringLiteral("正常"), QStringLiteral("灰度"), QStringLiteral("黑白"), QStringLiteral("反色") });
    effectsLayout->addWidget(widthBox, 0, 0);
    effectsLayout->addWidget(cutBox, 0, 1);
    effectsLayout->addWidget(picBox, 1, 0);
    auto* colours = new QFormLayout();
    pnl_PageColor = new QPushButton(effects);
    pnl_pageBkColor = new QPushButton(effects);
    pnl_PageColor->setFixedSize(48, 20);
    pnl_pageBkColor->setFixedSize(48, 20);
    colours->addRow(QStringLiteral("折页颜色"), pnl_PageColor);
    colours->addRow(QStringLiteral("页面底色"), pnl_pageBkColor);
    effectsLayout->addLayout(colours, 1, 1);
    left->addWidget(effects, 1);

    Pb_cover2 = new QWidget(client);
    Pb_cover2->setMinimumSize(230, 325);
    // The preview widget is painted through eventFilter, which intercepts its Paint events.
    Pb_cover2->installEventFilter(this);
    row->addWidget(Pb_cover2, 1);

    PageControl1 = new QTabWidget(client);
    // buildBlockPage creates Edt_title and Memo1, which the connections below and RenderPreview
    // use, so it runs first.
    TitleControls = buildBlockPage(true);
    ContentControls = buildBlockPage(false);
    PageControl1->addTab(TitleControls, QStringLiteral("标题"));
    PageControl1->addTab(ContentControls, QStringLiteral("简要介绍"));
    row->addWidget(PageControl1);

    auto* bottom = new QHBoxLayout();
    btn_adv = new QPushButton(QStringLiteral("显示高级选项"), client);
    btn_ok = new QPushButton(QStringLiteral("保存"), client);
    Button2 = new QPushButton(QStringLiteral("取消"), client);
    bottom->addWidget(btn_adv);
    bottom->addStretch(1);
    bottom->addWidget(btn_ok);
    bottom->addWidget(Button2);
    main->addLayout(bottom);

    SetSkinClientWidth(705);
    SetSkinClientHeight(570);

    // The block editors' Edited hooks already exist at this point; m_filling makes edited() and
    // RenderPreview ignore whatever ShowSettings triggers while filling the controls.
    LoadCover2Settings(Cover2Settings());
    m_filling = true;
    ShowSettings();
    m_filling = false;
    // Advanced options (the block rectangles) start collapsed.
    for (TCoverBlockEditor* editor : { TitleControls, ContentControls })
        editor->SetRectangleShown(false);

    // Each control writes only its own field through edited(), which applies the change to the
    // shared settings and redraws.
    connect(Rad_WidthStyle, &QButtonGroup::idClicked, this,
        [this](int id) { edited([id](TCover2Settings& s) { s.WidthStyle = id; }); });
    connect(Rad_CutStyle, &QButtonGroup::idClicked, this,
        [this](int id) { edited([id](TCover2Settings& s) { s.CutStyle = id; }); });
    connect(rad_PicEffect, &QButtonGroup::idClicked, this,
        [this](int id) { edited([id](TCover2Settings& s) { s.PicEffect = id; }); });
    connect(chk_autowrap, &QCheckBox::toggled, this,
        [this](bool on) { edited([on](TCover2Settings& s) { s.AutoWrap = on; }); });
    connect(pnl_PageColor, &QPushButton::clicked, this, [this] {
        chooseColour(
            pnl_PageColor, [this](TColor c) { edited([c](TCover2Settings& s) { s.PageColor = c; }); });
    });
    connect(pnl_pageBkColor, &QPushButton::clicked, this, [this] {
        chooseColour(
            pnl_pageBkColor, [this](TColor c) { edited([c](TCover2Settings& s) { s.PageBkColor = c; }); });
    });
    // Title and summary texts are not settings and only redraw the preview; switching tabs redraws
    // so the frame moves to the chosen block.
    connect(Edt_title, &QLineEdit::textChanged, this, [this] { RenderPreview(); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { RenderPreview(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RenderPreview(); });
    // Checking the box restores the cover picture. Unchecking only enables the path controls and
    // keeps the current picture until another file is chosen.
    connect(chk_useCoverImage, &QCheckBox::toggled, this, [this](bool on) {
        btn_coverImage->setEnabled(!on);
        Edt_coverimage->setEnabled(!on);
        if (on) {
            Edt_coverimage->setText(m_coverPicture);
            SetCoverImage(m_coverPicture);
        }
    });
    btn_coverImage->setEnabled(false);
    Edt_coverimage->setEnabled(false);
    connect(btn_coverImage, &QPushButton::clicked, this, [this] {
        const QString file = AskOpenFileName(this, QStringLiteral("指定其它图片"),
            QFileInfo(m_picturePath).path(), QStringLiteral("*.jpg *.gif (*.jpg *.gif)"));
        if (file.isEmpty())
            return;
        Edt_coverimage->setText(file);
        SetCoverImage(file);
    });
    connect(btn_adv, &QPushButton::clicked, this, [this] {
        // The caption itself holds the state: while it reads the show caption, a click shows the
        // rectangle fields on both tabs and swaps the caption.
        const bool show = btn_adv->text() == QStringLiteral("显示高级选项");
        btn_adv->setText(show ? QStringLiteral("隐藏高级选项") : QStringLiteral("显示高级选项"));
        for (TCoverBlockEditor* editor : { TitleControls, ContentControls })
            editor->SetRectangleShown(show);
    });
    // The images are rendered and written first; only on success does accept() end the dialog and,
    // through done(), write the settings file.
    connect(btn_ok, &QPushButton::clicked, this, [this] {
        if (SaveBookCover2())
            accept();
        else
            ShowMessage(QString::fromUtf8(kMsgCoverError));
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TCoverBlockEditor* TFrm_cover2::buildBlockPage(bool title)
{
    QWidget* text = nullptr;
    if (title) {
        Edt_title = new QLineEdit(this);
        text = Edt_title;
    } else {
        Memo1 = new QPlainTextEdit(this);
        Memo1->setMaximumHeight(110);
        text = Memo1;
    }
    auto* editor = new TCoverBlockEditor(text, title, TCoverBlockRanges { 450, 640, 640, 640 },
        TCoverBlockEditor::Arrangement::Tall, title ? QString() : QStringLiteral("1"), PageControl1);
    editor->setObjectName(title ? QStringLiteral("Tab_title") : QStringLiteral("Tab_content"));
    // Editor changes arrive as a function applied to this tab's block, so one hook serves both
    // tabs; the change is captured by reference and applied before the call returns.
    editor->Edited = [this, title](const TCoverBlockEditor::Change& change) {
        edited([&change, title](TCover2Settings& s) { change(title ? s.Title : s.Content); });
    };
    // Forwards to the dialog's ChooseColor at call time, so replacing the picker later also
    // reaches the editors; with none set, the invalid colour means no change.
    editor->ChooseColor = [this](const QColor& start) { return ChooseColor ? ChooseColor(start) : QColor(); };
    if (title) {
        rad_effect = editor->effect;
        pnl_effectcolor = editor->effectColor;
    }
    return editor;
}

void TFrm_cover2::edited(const std::function<void(TCover2Settings&)>& change)
{
    // Ignored while filling, so showing the settings never writes back into them.
    if (m_filling)
        return;
    change(Cover2Settings());
    RenderPreview();
}

void TFrm_cover2::chooseColour(QPushButton* panel, const std::function<void(TColor)>& store)
{
    // The colour is shown and stored only when valid; a cancelled QColorDialog returns an invalid
    // colour, which leaves both as they were.
    if (m_filling || !ChooseColor)
        return;
    const QColor chosen = ChooseColor(ToQColor(TColor(panel->property("colour").toInt())));
    if (!chosen.isValid())
        return;
    ShowColour(panel, ToTColor(chosen));
    store(ToTColor(chosen));
}

void TFrm_cover2::ShowSettings()
{
    // Only fills the controls; the constructor sets m_filling around this call.
    const TCover2Settings& s = Cover2Settings();
    Check(Rad_WidthStyle, s.WidthStyle);
    Check(Rad_CutStyle, s.CutStyle);
    Check(rad_PicEffect, s.PicEffect);
    chk_autowrap->setChecked(s.AutoWrap);
    ShowColour(pnl_PageColor, s.PageColor);
    ShowColour(pnl_pageBkColor, s.PageBkColor);
    TitleControls->ShowBlock(s.Title);
    ContentControls->ShowBlock(s.Content);
}

void TFrm_cover2::SetCoverImage(const QString& path)
{
    m_picturePath = path;
    RenderPreview();
}

// The page is rebuilt from the picture on each call; with no picture, the preview shows only an
// empty frame. The frame marks the content block on tab 1 and the title block otherwise.
void TFrm_cover2::RenderPreview()
{
    if (m_filling)
        return;
    m_page = QImage();
    m_back = QImage();
    const QImage picture = LoadCoverPicture(m_picturePath);
    if (!picture.isNull()) {
        m_page = picture;
        const Cover2Frame frame
            = PageControl1->currentIndex() == 1 ? Cover2Frame::Content : Cover2Frame::Title;
        RenderInnerCover(ToAnsi(Edt_title->text()), ToAnsi(Memo1->toPlainText()), frame, nullptr, m_page,
            Cover2Settings(), picture, TavioSet.MakerRightTurn);
    }
    Pb_cover2->update();
}

bool TFrm_cover2::SaveBookCover2()
{
    // Rendered without a selection frame and with a back page. The front goes to 2_Taviocover.jpg
    // and the back to 3_Taviocover.jpg, both at quality 95; if the first write fails, the second
    // is skipped.
    const QImage picture = LoadCoverPicture(m_picturePath);
    if (picture.isNull())
        return false;
    QImage page = picture;
    QImage back;
    RenderInnerCover(ToAnsi(Edt_title->text()), ToAnsi(Memo1->toPlainText()), Cover2Frame::None, &back, page,
        Cover2Settings(), picture, TavioSet.MakerRightTurn);
    return SaveJpeg(page, m_outputFolder + QStringLiteral("2_Taviocover.jpg"), 95)
        && SaveJpeg(back, m_outputFolder + QStringLiteral("3_Taviocover.jpg"), 95);
}

void TFrm_cover2::done(int result)
{
    // Only an accepted dialog writes the settings file; a rejected one leaves the file as it was.
    if (result == QDialog::Accepted)
        SaveCover2Settings(Cover2Settings());
    TFrm_SkinDlgTemp::done(result);
}

void TFrm_cover2::paintPreview()
{
    QPainter painter(Pb_cover2);
    const QRect box = Pb_cover2->rect();
    if (!m_page.isNull()) {
        // Scaled to fit the widget with its aspect ratio kept, centred horizontally and aligned to
        // the top, then outlined in black.
        QSize size = m_page.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((box.width() - size.width()) / 2, 0), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_page);
        painter.setPen(Qt::black);
        painter.drawRect(target.adjusted(0, 0, -1, -1));
    } else {
        painter.setPen(Qt::black);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

bool TFrm_cover2::eventFilter(QObject* watched, QEvent* event)
{
    // Returns true, so the widget's own paint handling does not run after the preview.
    if (watched == Pb_cover2 && event->type() == QEvent::Paint) {
        paintPreview();
        return true;
    }
    return TFrm_SkinDlgTemp::eventFilter(watched, event);
}
