// A main window and a dialog built on the templates with the default skin, as pictures for a
// person to look at. With TAVIO_SKIN_DEMO=1 in the environment the windows stay on screen for
// half a minute instead (for a screenshot under a virtual X server, see HACKING.md).

#include "qvcontrols.h"
#include "qvhotbutton.h"
#include "qvpanel.h"
#include "settings.h"
#include "skintemplates.h"
#include "skinuitest.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

// Paints a 16x16 icon at run time: a rounded rectangle split by a vertical line. The pixmap starts
// transparent, so the pixels outside the rectangle stay see-through.
QIcon BookIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(230, 240, 255));
    p.setPen(QColor(40, 70, 130));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    p.drawLine(QPointF(8, 3), QPointF(8, 13));
    return QIcon(pixmap);
}

// Builds one toolbar glyph. It is an opaque RGB32 image in one uniform background colour, with a
// square drawn from (2,2) to (13,13) in the given colour and outlined in that colour darkened by
// 150 percent. Each toolbar button passes its own colour, so the four glyphs differ.
QImage ToolGlyph(const QColor& colour)
{
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(qRgb(255, 0, 255));
    QPainter p(&glyph);
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawRect(2, 2, 11, 11);
    return glyph;
}

// Sends an enter event straight to the widget at local point (3,3), with the matching global
// position. The widget then shows its hot state with no real mouse and no window manager.
void Hover(QWidget* w)
{
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(w->mapToGlobal(QPoint(3, 3))));
    QApplication::sendEvent(w, &enter);
}

// Demo main window built on the main template. A toolbar row of four hot buttons, a gradient
// header panel, and a list beside a memo are stacked into the client area with AddClientWidget,
// and the status bar gets a caption.
struct DemoMain : TFrm_SkinTemp
{
    DemoMain()
    {
        setWindowTitle(QStringLiteral("Pembry 书架"));
        setWindowIcon(BookIcon());
        auto* bar = new QWidget;
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(2);
        const char* captions[] = { "打开", "新建", "查找", "设置" };
        const QColor colours[]
            = { QColor(80, 150, 220), QColor(90, 180, 110), QColor(230, 170, 60), QColor(160, 110, 200) };
        // The loop index picks the caption, the colour and the border. Index 2 alone gets
        // bsSingleRound, so both hot border styles appear on the bar.
        for (int i = 0; i < 4; ++i) {
            auto* b = new TQvHotButton;
            b->SetCaption(QString::fromUtf8(captions[i]));
            b->SetButtonGlyph(ToolGlyph(colours[i]));
            b->SetUseSkinColor(false);
            b->SetHotColor(QColor(90, 150, 230));
            b->SetHotBorderStyle(i == 2 ? bsSingleRound : bsSingle);
            b->SetAutosize(true);
            row->addWidget(b);
            // Kept so the test can hover the first button; the widgets themselves belong to the
            // bar through its layout.
            buttons.push_back(b);
        }
        row->addStretch(1);
        // The bar and the header are added with 0 and the body with 1.
        AddClientWidget(bar, 0);

        auto* header = new TQvPanel;
        header->setFixedHeight(28);
        header->SetCaption(QStringLiteral("最近阅读"));
        header->SetGradientColor1(QColor(225, 235, 248));
        header->SetGradientColor2(QColor(170, 195, 230));
        header->SetBorderWidth(1);
        AddClientWidget(header, 0);

        auto* body = new QWidget;
        auto* columns = new QHBoxLayout(body);
        columns->setContentsMargins(4, 4, 4, 4);
        auto* list = new TQvListBox;
        list->addItems({ QStringLiteral("红楼梦.pfq"), QStringLiteral("西游记.pfq"),
            QStringLiteral("水浒传.pfq"), QStringLiteral("三国演义.pfq") });
        list->setCurrentRow(1);
        // Stretch factors 1 and 2 give the memo twice the list's share of the spare width.
        columns->addWidget(list, 1);
        auto* memo = new TQvMemo;
        memo->setPlainText(QStringLiteral("满纸荒唐言，一把辛酸泪。\n都云作者痴，谁解其中味？"));
        columns->addWidget(memo, 2);
        AddClientWidget(body, 1);
        NcSBar()->SetCaption(QStringLiteral("就绪：共 4 本书"));
        // The client size is set after every widget is in place. The test later expects
        // NcSkinpanel to measure exactly 560x360.
        SetSkinClientWidth(560);
        SetSkinClientHeight(360);
    }
    std::vector<TQvHotButton*> buttons;
};

// Demo dialog built on the dialog template. A form on the skin panel holds two edits, a combo box
// and a row of two translucent hot buttons.
struct DemoDialog : TFrm_SkinDlgTemp
{
    DemoDialog()
    {
        setWindowTitle(QStringLiteral("书籍属性"));
        // The form is installed on NcSkinpanel, so its rows lie inside the skin's client area
        // rather than on the frame.
        auto* form = new QFormLayout(NcSkinpanel());
        form->setContentsMargins(16, 16, 16, 12);
        auto* title = new TQvEdit;
        title->setText(QStringLiteral("红楼梦"));
        form->addRow(QStringLiteral("书名："), title);
        auto* category = new TQvComboBox;
        category->addItems({ QStringLiteral("古典小说"), QStringLiteral("散文") });
        form->addRow(QStringLiteral("类别："), category);
        form->addRow(QStringLiteral("作者："), new TQvEdit);
        auto* buttonsRow = new QHBoxLayout;
        buttonsRow->addStretch(1);
        // Both buttons get the same settings apart from the caption, and a fixed 72x26 size.
        for (const char* caption : { "确定", "取消" }) {
            auto* b = new TQvHotButton;
            b->SetCaption(QString::fromUtf8(caption));
            b->SetIsTransparent(false);
            b->SetColor(QColor(222, 232, 246));
            b->SetHotFlat(hfTranslucent);
            b->SetUseSkinColor(false);
            b->SetHotColor(QColor(90, 150, 230));
            b->SetAlpha(90);
            b->SetGlyphLayout(ilLeft);
            b->SetLayoutForceLeft(false);
            b->setFixedSize(72, 26);
            buttonsRow->addWidget(b);
        }
        // A layout added as a row spans both columns of the form.
        form->addRow(buttonsRow);
        // Smaller than the frame's default minimum size.
        setMinimumSize(0, 0);
        // The Jade window later expects its panel to still be 360x170 after the skin change.
        SetSkinClientWidth(360);
        SetSkinClientHeight(170);
    }
};

} // namespace

TEST(SkinShow, AMainWindowAndADialogWithTheDefaultSkin)
{
    // The skin root and the skin name must be set before either window is built, because both
    // report the Tavio skin straight after construction. The root is emptied again at the end.
    SetSkinsRootFolder(QStringLiteral(TAVIO_APP_DIR "/skin"));
    TavioSet.skinname = "Tavio";
    DemoMain main;
    DemoDialog dialog;
    ASSERT_EQ(main.SkinName(), QStringLiteral("Tavio"));
    ASSERT_EQ(dialog.SkinName(), QStringLiteral("Tavio"));
    main.move(40, 40);
    main.show();
    // The dialog is placed 30 pixels to the right of the main window, at a fixed height of 120.
    dialog.move(main.x() + main.width() + 30, 120);
    dialog.show();
    // Hovering and grabbing need exposed windows. The test stops if either window is not exposed
    // within the default 3 seconds.
    ASSERT_TRUE(WaitExposed(&main));
    ASSERT_TRUE(WaitExposed(&dialog));
    dialog.activateWindow();
    QApplication::processEvents();
    Hover(main.buttons[0]);
    // The looks are forced so that the pictures show the main window inactive and the dialog
    // active, whichever window really holds focus.
    main.SetActiveLook(false);
    dialog.SetActiveLook(true);

    const QString out = TestOutputFolder();
    // mkpath creates the output folder and any missing parents.
    QDir().mkpath(out);
    main.grab().save(out + QStringLiteral("/skin-main-inactive.png"));
    dialog.grab().save(out + QStringLiteral("/skin-dialog-active.png"));
    main.SetActiveLook(true);
    const QImage active = main.grab().toImage();
    active.save(out + QStringLiteral("/skin-main-active.png"));
    // The caption is painted from the skin and the status bar keeps its height at the bottom.
    EXPECT_NE(active.pixel(200, 3), active.pixel(200, active.height() / 2));
    EXPECT_EQ(main.NcSBar()->height(), 24);
    EXPECT_EQ(main.NcSkinpanel()->size(), QSize(560, 360));

    // The second skin, on a window of its own.
    DemoDialog jade;
    // A third window is switched to Jade after construction. The panel check below shows that the
    // skin change keeps the client size set in the constructor.
    jade.ApplySkin(QStringLiteral("Jade"));
    ASSERT_EQ(jade.SkinName(), QStringLiteral("Jade"));
    jade.SetActiveLook(true);
    jade.grab().save(out + QStringLiteral("/skin-dialog-jade.png"));
    EXPECT_EQ(jade.NcSkinpanel()->size(), QSize(360, 170));

    // The demo wait runs only when the variable reads as the integer 1. If it is unset or holds
    // any other value, the wait is skipped.
    if (qEnvironmentVariableIntValue("TAVIO_SKIN_DEMO") == 1) {
        main.SetActiveLook(false);
        QElapsedTimer timer;
        timer.start();
        // Events are pumped for up to 50 ms at a time for 30 seconds. The looks are set again on
        // every pass.
        while (timer.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            // Keep the looks fixed for the picture whatever the (absent) window manager says.
            main.SetActiveLook(false);
            dialog.SetActiveLook(true);
        }
    }
    // The root is reset so that later tests do not inherit the application's skin folder.
    SetSkinsRootFolder(QString());
}
