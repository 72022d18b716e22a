/*
 * Builds the tabbed settings dialog. Most controls write straight into the global TavioSet or into
 * the open book's record as they change, then emit a signal for the reader to refresh. Fill loads
 * every control from those stores with signals blocked and m_filling set, so loading writes
 * nothing back. Book-record edits go through BookDisplayChanged, which saves them and reports the
 * page to show. Tabs are hidden by the constructor flags, and widgets inside tabs are hidden by
 * the book's type and alignment.
 */
#include "frmset.h"

#include "bookdocument.h"
#include "bookpictures.h"
#include "bookrenderinputs.h"
#include "colors.h"
#include "fonts.h"
#include "gbkscan.h"
#include "messagebox.h"
#include "programstart.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// A small swatch that shows one colour and opens a colour dialog on click; onChanged runs only
// after the user picks a colour.
class TColorPanel : public QWidget
{
public:
    explicit TColorPanel(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(40, 20);
        setCursor(Qt::PointingHandCursor);
    }
    // 0x00BBGGRR, as books and settings keep colours.
    void setColour(qint32 bgr)
    {
        m_bgr = bgr;
        update();
    }
    qint32 colour() const { return m_bgr; }
    std::function<void()> onChanged;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The stored BGR value is converted for drawing; the 1-pixel dark grey border is drawn
        // inside the rect.
        p.fillRect(rect(), ToQColor(m_bgr));
        p.setPen(Qt::darkGray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        const QColor chosen = QColorDialog::getColor(ToQColor(m_bgr), this);
        if (!chosen.isValid())
            return; // Cancel changes nothing
        m_bgr = ToTColor(chosen);
        update();
        if (onChanged)
            onChanged();
    }

private:
    qint32 m_bgr = 0;
};

namespace {

// Makes a check box from a UTF-8 caption.
QCheckBox* Check(QWidget* parent, const char* caption)
{
    return new QCheckBox(QString::fromUtf8(caption), parent);
}

// Makes a combo box whose item indexes follow the order of the given captions; the handlers store
// those indexes.
QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items)
{
    auto* box = new QComboBox(parent);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    return box;
}

// The font names a Chinese reader picks from: the Windows names our aliases stand in for, then
// the installed families that write Chinese.
QStringList ChineseFontChoices()
{
    QStringList fonts;
    // Only alias names that start with a non-ASCII character and are installed are kept, each
    // listed once.
    for (const TFontAlias& alias : FontAliasTable())
        if (!alias.name.isEmpty() && alias.name.at(0).unicode() > 0x7F && FontExists(alias.name)
            && !fonts.contains(alias.name))
            fonts.append(alias.name);
    // Installed Simplified Chinese families are appended after the aliases, skipping names that
    // start with '@' and any that differ from a name already listed only by case.
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (!family.startsWith(QLatin1Char('@')) && !fonts.contains(family, Qt::CaseInsensitive))
            fonts.append(family);
    return fonts;
}

} // namespace

TFrm_Set::TFrm_Set(TBookDocument& document, bool exeBook, bool doublePage, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("Frm_Set"));
    setWindowTitle(QString::fromUtf8("设置"));
    SetSkinCaption(QString::fromUtf8("设置"));
    QWidget* panel = NcSkinpanel();
    auto* layout = new QVBoxLayout(panel);
    PageControl1 = new QTabWidget(panel);
    layout->addWidget(PageControl1, 1);
    tab_system = BuildSystemTab();
    tab_page = BuildPageTab();
    tab_cover = BuildCoverTab();
    tab_read = BuildReadTab();
    tab_remind = BuildRemindTab();
    PageControl1->addTab(tab_system, QString::fromUtf8("系统"));
    PageControl1->addTab(tab_page, QString::fromUtf8("书页"));
    PageControl1->addTab(tab_cover, QString::fromUtf8("封面、纸张和桌布"));
    PageControl1->addTab(tab_read, QString::fromUtf8("阅读环境"));
    PageControl1->addTab(tab_remind, QString::fromUtf8("阅读提醒"));
    auto* close = new QPushButton(QString::fromUtf8("关闭"), panel);
    close->setObjectName(QStringLiteral("btn_close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    // In an EXE book only the reading options stay; those need the spread.
    for (QWidget* tab : { tab_system, tab_page, tab_cover })
        PageControl1->setTabVisible(PageControl1->indexOf(tab), !exeBook);
    PageControl1->setTabVisible(PageControl1->indexOf(tab_read), doublePage);
    // Fill runs after all tabs exist, because it sets controls on every tab.
    Fill();
    // Selects the first visible tab; when exeBook is true and doublePage false, that is the remind
    // tab.
    for (int k = 0; k < PageControl1->count(); ++k)
        if (PageControl1->isTabVisible(k)) {
            PageControl1->setCurrentIndex(k);
            break;
        }
    // The skin's frame places the panel by hand, so the dialog takes the size its tabs need.
    const QSize frame = size() - panel->size();
    setMinimumSize(panel->minimumSizeHint() + frame);
    // The dialog never opens smaller than 520×420, even if the tabs need less.
    resize((panel->sizeHint() + frame).expandedTo(QSize(520, 420)));
}

void TFrm_Set::ShowReminderTab()
{
    PageControl1->setCurrentWidget(tab_remind);
}

QWidget* TFrm_Set::BuildReadTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* turn = new QGroupBox(QString::fromUtf8("翻书"), tab);
    auto* turnForm = new QFormLayout(turn);
    chk_closesound = Check(turn, "关闭翻书声");
    chk_closePageTurnEffect = Check(turn, "关闭翻页效果");
    Track_speed = new QSlider(Qt::Horizontal, turn);
    // The speed range 1–10 matches the clamp in Fill.
    Track_speed->setRange(1, 10);
    SpinEdt_auto = new QSpinBox(turn);
    // Six seconds is the shortest auto-turn time the box allows; Fill clamps stored values into
    // 6–1000.
    SpinEdt_auto->setRange(6, 1000);
    chk_avgSpeed = Check(turn, "翻页过程匀速进行");
    chk_gradually = Check(turn, "淡入淡出");
    turnForm->addRow(chk_closesound);
    turnForm->addRow(chk_closePageTurnEffect, chk_gradually);
    turnForm->addRow(QString::fromUtf8("翻页速度"), Track_speed);
    turnForm->addRow(QString::fromUtf8("自动翻页时间(秒)"), SpinEdt_auto);
    turnForm->addRow(chk_avgSpeed);
    layout->addWidget(turn);

    auto* look = new QGroupBox(QString::fromUtf8("效果"), tab);
    auto* lookForm = new QFormLayout(look);
    cmb_rollExpand = Combo(look, { "无", "最小", "较小", "中", "较大", "最大" });
    cmb_LampMode = Combo(look, { "窗前", "台灯" });
    chk_sameBookEdge = Check(look, "书本边缘随纸张变化");
    chk_BookSolid = Check(look, "增强的书本立体透视");
    chk_thickness = Check(look, "加厚的书边");
    lookForm->addRow(QString::fromUtf8("中缝阴影"), cmb_rollExpand);
    lookForm->addRow(QString::fromUtf8("灯光效果"), cmb_LampMode);
    lookForm->addRow(chk_sameBookEdge);
    lookForm->addRow(chk_BookSolid);
    lookForm->addRow(chk_thickness);
    layout->addWidget(look);

    grp_assistLine = new QGroupBox(QString::fromUtf8("阅读辅助线"), tab);
    auto* assist = new QHBoxLayout(grp_assistLine);
    chk_AssistLine = Check(grp_assistLine, "显示阅读辅助线");
    pnl_AssistlineColor = new TColorPanel(grp_assistLine);
    chk_ALineBold = Check(grp_assistLine, "粗线");
    assist->addWidget(chk_AssistLine);
    assist->addWidget(new QLabel(QString::fromUtf8("颜色"), grp_assistLine));
    assist->addWidget(pnl_AssistlineColor);
    assist->addWidget(chk_ALineBold);
    assist->addStretch(1);
    layout->addWidget(grp_assistLine);

    auto* music = new QGroupBox(QString::fromUtf8("背景音乐"), tab);
    auto* musicLayout = new QHBoxLayout(music);
    chk_AutoPlayMedia = Check(music, "允许打开书自动播放");
    musicLayout->addWidget(chk_AutoPlayMedia);
    layout->addWidget(music);
    layout->addWidget(new QLabel(QString::fromUtf8("* 本页选项对对所有书籍有效"), tab));
    layout->addStretch(1);

    // The box means sound off, so it stores the inverse in playsound.
    connect(chk_closesound, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.playsound = !on;
        emit viewSettingsChanged(false);
    });
    connect(chk_closePageTurnEffect, &QCheckBox::toggled, this, [this](bool on) {
        // Checked stores 0 and unchecked stores 1. The fade option is enabled only while the turn
        // effect is turned off.
        TavioSet.PageturnEffect = on ? 0 : 1;
        chk_gradually->setEnabled(on);
        emit viewSettingsChanged(false);
    });
    // The slider range 1–10 always fits in the quint8 field.
    connect(Track_speed, &QSlider::valueChanged, this, [this](int v) {
        TavioSet.TurnPageSpeed = quint8(v);
        emit viewSettingsChanged(false);
    });
    // The auto-turn time and, below, autoplay are stored without any signal.
    connect(SpinEdt_auto, &QSpinBox::valueChanged, this, [](int v) { TavioSet.autopagetime = v; });
    connect(chk_avgSpeed, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.TurnpageAvgSpeed = on;
        emit viewSettingsChanged(false);
    });
    connect(chk_gradually, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.PageTurnGradually = on;
        emit viewSettingsChanged(false);
    });
    connect(cmb_rollExpand, &QComboBox::currentIndexChanged, this, [this](int k) {
        // A combo reports -1 when it has no current item; std::max turns that into 0 before the
        // narrowing cast.
        TavioSet.pageRollExpand = quint8(std::max(0, k));
        LookChanged();
    });
    connect(cmb_LampMode, &QComboBox::currentIndexChanged, this, [this](int k) {
        TavioSet.LampMode = quint8(std::max(0, k));
        LookChanged();
    });
    // The box reads as the edge following the paper, so it is stored inverted in SameBookedge.
    connect(chk_sameBookEdge, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.SameBookedge = !on;
        LookChanged();
    });
    connect(chk_BookSolid, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.ShowBooksolid = on;
        LookChanged();
    });
    connect(chk_thickness, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.BookEdgeThickNess = on;
        LookChanged();
    });
    // Only this toggle emits viewSettingsChanged with true; the other reading options pass false.
    connect(chk_AssistLine, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.ShowAssistLine = on;
        emit viewSettingsChanged(true);
    });
    // The swatch has no signal, so its callback is set directly.
    pnl_AssistlineColor->onChanged = [this] {
        TavioSet.AssistLinecolor = pnl_AssistlineColor->colour();
        emit viewSettingsChanged(false);
    };
    connect(chk_ALineBold, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.AssistLineBold = on;
        emit viewSettingsChanged(false);
    });
    connect(chk_AutoPlayMedia, &QCheckBox::toggled, this, [](bool on) { TavioSet.AutoplayMedia = on; });
    return tab;
}

QWidget* TFrm_Set::BuildPageTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* form = new QFormLayout;
    cmb_pageheaderSHow = Combo(tab, { "不显示", "显示书名" });
    cmb_pageNumberSHow = Combo(tab, { "不显示", "书页底部两侧显示", "书页底部居中显示" });
    form->addRow(QString::fromUtf8("页眉"), cmb_pageheaderSHow);
    form->addRow(QString::fromUtf8("页码"), cmb_pageNumberSHow);
    layout->addLayout(form);
    grp_text = new QGroupBox(QString::fromUtf8("文字"), tab);
    auto* text = new QFormLayout(grp_text);
    cmb_textline = Combo(grp_text, { "无", "直线", "划线", "点线" });
    pnl_linecolor = new TColorPanel(grp_text);
    Pnl_FontColor = new TColorPanel(grp_text);
    chk_bold = Check(grp_text, "字体加粗");
    cmb_font = new QComboBox(grp_text);
    cmb_font->addItems(ChineseFontChoices());
    Chk_Antialias = Check(grp_text, "平滑字体");
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(cmb_textline);
    auto* lineColourLabel = new QLabel(QString::fromUtf8("颜色"), grp_text);
    lineColourLabel->setObjectName(QStringLiteral("lab_linecolor"));
    lineRow->addWidget(lineColourLabel);
    lineRow->addWidget(pnl_linecolor);
    lineRow->addStretch(1);
    text->addRow(QString::fromUtf8("行间线"), lineRow);
    text->addRow(QString::fromUtf8("字色"), Pnl_FontColor);
    text->addRow(QString::fromUtf8("字体"), cmb_font);
    text->addRow(chk_bold);
    text->addRow(Chk_Antialias);
    layout->addWidget(grp_text);
    layout->addStretch(1);

    connect(cmb_pageheaderSHow, &QComboBox::currentIndexChanged, this, [this](int k) {
        // Page options go into the open book's record, not TavioSet, and BookDisplayChanged saves
        // them.
        m_document.Session().BookRecord().PageHeaderStyle = std::max(0, k);
        BookDisplayChanged();
    });
    connect(cmb_pageNumberSHow, &QComboBox::currentIndexChanged, this, [this](int k) {
        m_document.Session().BookRecord().PageNumberStyle = std::max(0, k);
        BookDisplayChanged();
    });
    // Index 0 means no lines: DashStyle becomes -1 and TextLineColor becomes -1, which Fill reads
    // as no lines. Any other index k stores DashStyle k-1 and the swatch colour; for example, k=2
    // stores DashStyle 1.
    connect(cmb_textline, &QComboBox::currentIndexChanged, this, [this, lineColourLabel](int k) {
        TBookRecord& record = m_document.Session().BookRecord();
        record.DashStyle = k - 1;
        record.TextLineColor = k == 0 ? -1 : pnl_linecolor->colour();
        // The colour label is captured, and Fill finds it again by object name, so both hide
        // together when there are no lines.
        pnl_linecolor->setVisible(k != 0);
        lineColourLabel->setVisible(k != 0);
        BookDisplayChanged();
    });
    pnl_linecolor->onChanged = [this] {
        m_document.Session().BookRecord().TextLineColor = pnl_linecolor->colour();
        BookDisplayChanged();
    };
    Pnl_FontColor->onChanged = [this] {
        m_document.Session().BookRecord().FontColor = Pnl_FontColor->colour();
        BookDisplayChanged();
    };
    connect(chk_bold, &QCheckBox::toggled, this, [this](bool on) {
        m_document.Session().BookRecord().FontBold = on;
        BookDisplayChanged();
    });
    connect(cmb_font, &QComboBox::currentIndexChanged, this, [this](int k) {
        // -1 comes from a cleared list or an unmatched name; it must not overwrite the stored
        // font.
        if (k < 0)
            return;
        // The family name is stored in the book's ANSI encoding.
        m_document.Session().BookRecord().FontName = ToAnsi(cmb_font->itemText(k));
        BookDisplayChanged();
    });
    connect(Chk_Antialias, &QCheckBox::toggled, this, [this](bool on) {
        m_document.Session().BookRecord().FontAntialias = on;
        BookDisplayChanged();
    });
    return tab;
}

QWidget* TFrm_Set::BuildCoverTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    Chk_defaultpaper = Check(tab, "使用默认的纸张、桌布");
    layout->addWidget(Chk_defaultpaper);
    // Each cover-tab button only emits commandRequested with its action name, so the main window
    // runs the action.
    const struct
    {
        const char* caption;
        const char* action;
    } buttons[] = { { "下载更多素材", "ADownMoreResouce" }, { "选择封面", "ASelectCover" },
        { "封面模板", "ASelectCoverFromTemp" }, { "选择桌布", "ASelectWallpaper" },
        { "选择纸张", "ASelectPaper" } };
    for (const auto& button : buttons) {
        auto* push = new QPushButton(QString::fromUtf8(button.caption), tab);
        const QByteArray action(button.action);
        connect(push, &QPushButton::clicked, this, [this, action] { emit commandRequested(action); });
        layout->addWidget(push);
        // The wallpaper and paper buttons are kept because DefaultPaperChanged enables and
        // disables them.
        if (action == "ASelectWallpaper")
            btn_selectWallpaper = push;
        if (action == "ASelectPaper")
            btn_selectPaper = push;
    }
    layout->addStretch(1);
    connect(Chk_defaultpaper, &QCheckBox::toggled, this, [this](bool on) { DefaultPaperChanged(on); });
    return tab;
}

QWidget* TFrm_Set::BuildRemindTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    chk_showClock = Check(tab, "显示时钟");
    chk_prompt = Check(tab, "不需要提醒");
    layout->addWidget(chk_showClock);
    layout->addWidget(chk_prompt);
    grp_promptSet = new QGroupBox(QString::fromUtf8("设置"), tab);
    auto* form = new QVBoxLayout(grp_promptSet);
    auto* promptRow = new QHBoxLayout;
    promptRow->addWidget(new QLabel(QString::fromUtf8("提醒语:"), grp_promptSet));
    edt_prompt = new QLineEdit(grp_promptSet);
    promptRow->addWidget(edt_prompt, 1);
    form->addLayout(promptRow);
    auto* timeRow = new QHBoxLayout;
    Spn_hour = new QSpinBox(grp_promptSet);
    Spn_hour->setRange(0, 23);
    spn_min = new QSpinBox(grp_promptSet);
    spn_min->setRange(0, 59);
    timeRow->addWidget(new QLabel(QString::fromUtf8("在"), grp_promptSet));
    timeRow->addWidget(Spn_hour);
    timeRow->addWidget(new QLabel(QString::fromUtf8("时"), grp_promptSet));
    timeRow->addWidget(spn_min);
    timeRow->addWidget(new QLabel(QString::fromUtf8("分的时候，提醒我"), grp_promptSet));
    timeRow->addStretch(1);
    form->addLayout(timeRow);
    layout->addWidget(grp_promptSet);
    layout->addStretch(1);

    connect(chk_showClock, &QCheckBox::toggled, this, [this](bool on) {
        TavioSet.ShowClock = on;
        emit layoutChanged();
    });
    connect(chk_prompt, &QCheckBox::toggled, this, [this](bool on) {
        // The box means no reminder, so IsClockPrompt is stored inverted, and the time and text
        // group is hidden while reminders are off.
        TavioSet.IsClockPrompt = !on;
        grp_promptSet->setVisible(!on);
        emit reminderChanged();
    });
    connect(edt_prompt, &QLineEdit::textChanged, this,
        [](const QString& text) { TavioSet.ClockPrompt = AnsiCut(ToAnsi(text), 255); });
    // Both spin boxes rebuild the whole time, so changing either keeps the other part.
    connect(Spn_hour, &QSpinBox::valueChanged, this, [this] { ReminderTimeChanged(); });
    connect(spn_min, &QSpinBox::valueChanged, this, [this] { ReminderTimeChanged(); });
    return tab;
}

QWidget* TFrm_Set::BuildSystemTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    Chk_Compact = Check(tab, "关闭书时,自动压缩整理书籍   (此项建议勾选)");
    chk_PromptCompact = Check(tab, "压缩整理大容量书籍前，提示我");
    chk_QueryClose = Check(tab, "退出时，询问我");
    chk_Boss = Check(tab, "启用老板键 Esc (修改此项后，下次打开时生效)");
    Button2 = new QPushButton(QString::fromUtf8("设置文件关联、系统右键菜单"), tab);
    for (QWidget* w :
        std::initializer_list<QWidget*> { Chk_Compact, chk_PromptCompact, chk_QueryClose, chk_Boss })
        layout->addWidget(w);
    layout->addWidget(Button2, 0, Qt::AlignLeft);
    auto* speech = new QPushButton(QString::fromUtf8("检测系统语音支持"), tab);
    speech->setObjectName(QStringLiteral("Button4"));
    layout->addWidget(speech, 0, Qt::AlignLeft);
    connect(speech, &QPushButton::clicked, this, [this] { emit speechCheckRequested(); });
    layout->addStretch(1);
    connect(Chk_Compact, &QCheckBox::toggled, this, [](bool on) { TavioSet.AutoCompact = on; });
    connect(chk_PromptCompact, &QCheckBox::toggled, this, [](bool on) { TavioSet.PromptCompact = on; });
    connect(chk_QueryClose, &QCheckBox::toggled, this, [](bool on) { TavioSet.QueryClose = on; });
    connect(chk_Boss, &QCheckBox::toggled, this, [](bool on) { TavioSet.BossKey = on; });
    // The register button only calls RunReaderToolRegister; there is no setting behind it.
    connect(Button2, &QPushButton::clicked, this, [] { RunReaderToolRegister(); });
    return tab;
}

void TFrm_Set::Fill()
{
    // m_filling stops BookDisplayChanged and LookChanged while loading. quiet blocks the box's own
    // signal so its handler does not write back.
    m_filling = true;
    const auto quiet = [](QCheckBox* box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    // Reading.
    quiet(chk_closesound, !TavioSet.playsound);
    // Any value but 1 means no curl: the box is checked and its handler stores 0.
    if (TavioSet.PageturnEffect != 1) {
        chk_closePageTurnEffect->setChecked(true);
        TavioSet.PageturnEffect = 0;
        chk_gradually->setEnabled(true);
    } else {
        chk_gradually->setEnabled(false);
    }
    {
        // Ranged controls are clamped so out-of-range stored values still show; the clamped value
        // is not written back, because signals are blocked.
        const QSignalBlocker a(Track_speed), b(SpinEdt_auto), c(cmb_rollExpand), d(cmb_LampMode);
        Track_speed->setValue(std::clamp(int(TavioSet.TurnPageSpeed), 1, 10));
        SpinEdt_auto->setValue(std::clamp(int(TavioSet.autopagetime), 6, 1000));
        cmb_rollExpand->setCurrentIndex(std::clamp(int(TavioSet.pageRollExpand), 0, 5));
        cmb_LampMode->setCurrentIndex(std::clamp(int(TavioSet.LampMode), 0, 1));
    }
    quiet(chk_avgSpeed, TavioSet.TurnpageAvgSpeed);
    quiet(chk_gradually, TavioSet.PageTurnGradually);
    quiet(chk_sameBookEdge, !TavioSet.SameBookedge);
    quiet(chk_BookSolid, TavioSet.ShowBooksolid);
    quiet(chk_thickness, TavioSet.BookEdgeThickNess);
    quiet(chk_AssistLine, TavioSet.ShowAssistLine);
    pnl_AssistlineColor->setColour(TavioSet.AssistLinecolor);
    quiet(chk_ALineBold, TavioSet.AssistLineBold);
    quiet(chk_AutoPlayMedia, TavioSet.AutoplayMedia);

    // The book.
    if (m_document.IsOpen()) {
        const TBookRecord& record = m_document.Session().BookRecord();
        // BookType 1 hides the text group and the paper button; a book with VertAlign set hides
        // the reading assist line group.
        grp_text->setVisible(record.BookType != 1);
        btn_selectPaper->setVisible(record.BookType != 1);
        grp_assistLine->setVisible(!record.VertAlign);
        const QSignalBlocker a(cmb_pageheaderSHow), b(cmb_pageNumberSHow), c(cmb_textline), d(cmb_font);
        cmb_pageheaderSHow->setCurrentIndex(std::clamp(int(record.PageHeaderStyle), 0, 1));
        cmb_pageNumberSHow->setCurrentIndex(std::clamp(int(record.PageNumberStyle), 0, 2));
        const bool lines = record.TextLineColor != -1;
        // With no lines, the swatch is preset to 0xCCCCCC, so picking a line style later starts
        // from that colour.
        pnl_linecolor->setColour(lines ? record.TextLineColor : qint32(0xCCCCCC));
        pnl_linecolor->setVisible(lines);
        if (QWidget* label = grp_text->findChild<QWidget*>(QStringLiteral("lab_linecolor")))
            label->setVisible(lines);
        // This is the inverse of the combo handler: DashStyle 0 maps to index 1, and values out of
        // range are clamped into 1–3.
        cmb_textline->setCurrentIndex(lines ? std::clamp(int(record.DashStyle) + 1, 1, 3) : 0);
        Pnl_FontColor->setColour(record.FontColor);
        quiet(chk_bold, record.FontBold);
        quiet(Chk_Antialias, record.FontAntialias);
        const int font = cmb_font->findText(FromAnsi(record.FontName));
        // An unmatched font name gives -1, which leaves no item selected; the handler is blocked
        // here anyway.
        cmb_font->setCurrentIndex(font);
    }
    // The default-paper box always opens unchecked; checking it is a one-time action, not a stored
    // setting.
    quiet(Chk_defaultpaper, false);

    // Reminder and system.
    quiet(chk_showClock, TavioSet.ShowClock);
    quiet(chk_prompt, !TavioSet.IsClockPrompt);
    grp_promptSet->setVisible(TavioSet.IsClockPrompt);
    {
        const QSignalBlocker a(edt_prompt), b(Spn_hour), c(spn_min);
        edt_prompt->setText(FromAnsi(TavioSet.ClockPrompt));
        // An invalid stored time shows as 23:00 without being saved.
        Spn_hour->setValue(TavioSet.ClockPrompttime.isValid() ? TavioSet.ClockPrompttime.hour() : 23);
        spn_min->setValue(TavioSet.ClockPrompttime.isValid() ? TavioSet.ClockPrompttime.minute() : 0);
    }
    quiet(Chk_Compact, TavioSet.AutoCompact);
    quiet(chk_PromptCompact, TavioSet.PromptCompact);
    quiet(chk_QueryClose, TavioSet.QueryClose);
    quiet(chk_Boss, TavioSet.BossKey);
    m_filling = false;
}

void TFrm_Set::BookDisplayChanged()
{
    // The book is saved only for user edits and only when a book is open.
    if (m_filling || !m_document.IsOpen())
        return;
    int page = 0;
    try {
        // SaveBookDisplayFields writes the record and returns the page to redisplay. On
        // BookDbError nothing is emitted, and the edited value stays in the record.
        page = m_document.Session().SaveBookDisplayFields();
    } catch (const BookDbError&) {
        return;
    }
    emit bookDisplayChanged(page);
}

void TFrm_Set::LookChanged()
{
    if (!m_filling)
        emit lookChanged();
}

void TFrm_Set::DefaultPaperChanged(bool checked)
{
    // Both picture buttons are disabled while the box is checked; unchecking only re-enables them.
    btn_selectWallpaper->setEnabled(!checked);
    btn_selectPaper->setEnabled(!checked);
    if (!checked || !m_document.IsOpen())
        return;
    // If the user declines, the box is unchecked with its signal blocked so this handler does not
    // run again, and the buttons come back.
    if (AppMessageBox(QString::fromUtf8("将使用Tavio默认的纸张和桌布，确认吗？"), kMbYesNo | kMbIconQuestion)
        != kIdYes) {
        const QSignalBlocker block(Chk_defaultpaper);
        Chk_defaultpaper->setChecked(false);
        btn_selectWallpaper->setEnabled(true);
        btn_selectPaper->setEnabled(true);
        return;
    }
    // The page is read before the pictures are replaced and is then passed on with
    // bookDisplayChanged.
    const int page = m_document.Session().GetPageNumber();
    const QDir app(GetAppFolder());
    // Both pictures come from fixed paths under the application folder. If the paper store
    // succeeds and the wallpaper store fails, the paper stays stored, and the box stays checked
    // with the buttons disabled.
    if (!StoreBookPicture(
            m_document.Session(), "DefaultPaper", app.filePath(QStringLiteral("paper/TavioPaper.jpg")))
        || !StoreBookPicture(m_document.Session(), "DefaultWallpaper",
            app.filePath(QStringLiteral("Wallpaper/TavioWallpaper.jpg")))) {
        AppMessageBox(PictureErrorText(), kMbIconError);
        return;
    }
    // Success also turns on wallpaper display globally before the reader is told to redraw.
    TavioSet.ShowWallpaper = true;
    emit wallpaperShown();
    emit bookDisplayChanged(page);
}

void TFrm_Set::ReminderTimeChanged()
{
    // The spin ranges 0–23 and 0–59 always make a valid QTime.
    TavioSet.ClockPrompttime = QTime(Spn_hour->value(), spn_min->value());
    emit reminderChanged();
}
