/*
 * Builds the speech check dialog at fixed pixel positions and finds the speech help page. The four
 * result lines come from the flags: the first is supported unless kSpeechUnsupported is set, and
 * each later line needs that and its own flag; unsupported lines are red. The "下次不再提醒我" box writes
 * the inverse of its state to PromptCheckSpeech of the settings passed in, when there are any. The
 * help button opens the help page, or records its address while a test's dialog answers are
 * active.
 */
#include "frmcheckspeech.h"

#include "ansistring.h"
#include "messagebox.h"
#include "settings.h"
#include "speechcontroller.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

namespace {

// Client area in pixels, applied through the skin setters at the end of the constructor.
constexpr int kClientWidth = 380;
constexpr int kClientHeight = 330;

// The entry of folder whose name equals name, ASCII letters compared case-blind.
QString FindEntry(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

} // namespace

QString SpeechHelpPath()
{
    const QString folder = FindEntry(GetAppFolder(), QStringLiteral("hlp"));
    return FindEntry(folder, QStringLiteral("hlp_speech.htm"));
}

void OpenSpeechHelp()
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(SpeechHelpPath()).absoluteFilePath());
    // While a ScopedDialogAnswers is current, the address is recorded and the desktop is never
    // asked to open it.
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        answers->recordUrl(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

TFrm_CheckSpeech::TFrm_CheckSpeech(
    int flags, const QStringList& voiceNames, bool showDontRemind, TTavioSet* settings, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("Frm_CheckSpeech"));
    SetSkinCaption(U("语音检测"));
    setWindowTitle(U("语音检测"));
    QWidget* panel = NcSkinpanel();

    auto* intro = new QLabel(U("Tavio具备语音朗读功能，但需要您的系统提供支持。"), panel);
    intro->setGeometry(16, 10, 350, 18);
    auto* result = new QLabel(U("检测结果："), panel);
    result->setGeometry(16, 34, 350, 18);

    const bool base = !(flags & kSpeechUnsupported);
    m_supported[0] = base;
    m_supported[1] = base && (flags & kSpeechVoices);
    m_supported[2] = base && (flags & kSpeechChinese);
    m_supported[3] = base && (flags & kSpeechPreferred);
    const char* const names[4]
        = { "[语音功能]", "[英文朗读]", "[中文朗读]", "[流畅中文朗读，NeoSpeech语音]" };
    for (int i = 0; i < 4; ++i) {
        lines[i] = new QLabel(panel);
        lines[i]->setObjectName(QStringLiteral("lab_result%1").arg(i + 1));
        lines[i]->setTextFormat(Qt::PlainText);
        lines[i]->setText(U(names[i]) + (m_supported[i] ? U("............支持") : U("............不支持")));
        lines[i]->setGeometry(32, 56 + i * 20, 330, 18);
        QPalette pal = lines[i]->palette();
        // Only unsupported lines get red text; supported ones keep the default colour.
        if (!m_supported[i])
            pal.setColor(QPalette::WindowText, Qt::red);
        lines[i]->setPalette(pal);
    }

    auto* installed = new QLabel(U("已安装的语音库:"), panel);
    installed->setGeometry(16, 142, 350, 18);
    lst_voices = new QListWidget(panel);
    lst_voices->setObjectName(QStringLiteral("lst_voices"));
    // Voice names come from the data files: plain list items, never markup.
    lst_voices->addItems(voiceNames);
    lst_voices->setGeometry(16, 162, 348, 110);

    chk_noPrompt = new QCheckBox(U("下次不再提醒我"), panel);
    chk_noPrompt->setObjectName(QStringLiteral("chk_noPrompt"));
    chk_noPrompt->setGeometry(16, 284, 150, 20);
    // The box starts checked only when settings exist and prompting is off.
    chk_noPrompt->setChecked(m_settings && !m_settings->PromptCheckSpeech);
    chk_noPrompt->setVisible(showDontRemind);
    connect(chk_noPrompt, &QCheckBox::toggled, this, [this](bool checked) {
        // Toggling without settings changes nothing stored.
        if (m_settings)
            m_settings->PromptCheckSpeech = !checked;
    });

    btn_help = new QPushButton(U("怎样获得语音支持?"), panel);
    btn_help->setObjectName(QStringLiteral("btn_help"));
    btn_help->setGeometry(170, 282, 120, 24);
    // Neither button becomes the default just by taking focus.
    btn_help->setAutoDefault(false);
    connect(btn_help, &QPushButton::clicked, this, [] { OpenSpeechHelp(); });
    btn_close = new QPushButton(U("关闭"), panel);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setGeometry(296, 282, 68, 24);
    btn_close->setAutoDefault(false);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);

    setMinimumSize(0, 0);
    SetSkinClientWidth(kClientWidth);
    SetSkinClientHeight(kClientHeight);
}

bool TFrm_CheckSpeech::LineSupported(int line) const
{
    // Lines outside 0..3 report false, and LineText gives an empty string for them.
    return line >= 0 && line < 4 && m_supported[line];
}

QString TFrm_CheckSpeech::LineText(int line) const
{
    return line >= 0 && line < 4 ? lines[line]->text() : QString();
}
