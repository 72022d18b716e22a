#include "idict.h"

#include "guiinit.h"
#include "handoff.h"
#include "messagebox.h"
#include "programtable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <exception>
#include <utility>

namespace {

const char kMsgQuerying[] = "正在查询，稍候...";
const char kMsgDone[] = "完成";

constexpr int kClientWidth = 700;
constexpr int kClientHeight = 520;

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the browser engine deletes some of its objects through a base class of
// another size and leaves its process-long objects to the exit. Neither is ours to mend, and
// both would stop every program and test that shows the browser.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n";
}
#endif

TFrm_Dicter::TFrm_Dicter(DictionaryHosts hosts, QWidget* parent)
    : TFrm_SkinTemp(parent)
    , m_session(std::move(hosts))
{
    FormCreate();
}

TFrm_Dicter::~TFrm_Dicter()
{
    m_scriptAnswers.reset();
}

void TFrm_Dicter::FormCreate()
{
    setWindowTitle(ProgramName(kProgramDictionary));
    SetSkinCaption(FromAnsi(AnsiString(ProgramTable[kProgramDictionary].DisplayName)));

    auto* strip = new QWidget(NcSkinpanel());
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 4, 4, 4);

    cmb_find = new QComboBox(strip);
    cmb_find->setObjectName(QStringLiteral("cmb_find"));
    cmb_find->setEditable(true);
    // History items are chosen, never completed into what is being typed.
    cmb_find->setCompleter(nullptr);
    cmb_find->setInsertPolicy(QComboBox::NoInsert);
    cmb_find->setMinimumContentsLength(16);
    cmb_find->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box keeps the focus and hands keys to its edit directly, past the edit's filters: Enter
    // is caught on the box, and on the edit for keys sent to it.
    cmb_find->installEventFilter(this);
    cmb_find->lineEdit()->installEventFilter(this);

    Lab_dict = new QLabel(QStringLiteral("选择词典"), strip);
    cmb_dict = new QComboBox(strip);
    cmb_dict->setObjectName(QStringLiteral("cmb_dict"));
    cmb_dict->addItems(DictionaryDisplayNames(m_session.Hosts()));
    cmb_dict->setCurrentIndex(0);

    Btn_find = new QPushButton(QStringLiteral("查询"), strip);
    Btn_find->setObjectName(QStringLiteral("Btn_find"));

    stripLayout->addWidget(cmb_find, 1);
    stripLayout->addWidget(Lab_dict);
    stripLayout->addWidget(cmb_dict);
    stripLayout->addWidget(Btn_find);

    m_pages = new QStackedWidget(NcSkinpanel());
    web1 = new QWebEngineView(m_pages);
    web1->setObjectName(QStringLiteral("web1"));
    Lab_nohost = new QLabel(m_pages);
    Lab_nohost->setObjectName(QStringLiteral("Lab_nohost"));
    Lab_nohost->setTextFormat(Qt::PlainText);
    Lab_nohost->setAlignment(Qt::AlignCenter);
    Lab_nohost->setWordWrap(true);
    m_pages->addWidget(web1);
    m_pages->addWidget(Lab_nohost);

    AddClientWidget(strip, 0);
    AddClientWidget(m_pages, 1);
    SetSkinClientWidth(kClientWidth);
    SetSkinClientHeight(kClientHeight);

    connect(cmb_find->lineEdit(), &QLineEdit::textEdited, this,
        [this](const QString& text) { m_session.SetCurrentWord(text); });
    connect(cmb_find, &QComboBox::activated, this, [this](int index) {
        const DicterSession::Outcome outcome = m_session.QueryHistoryItem(index);
        cmb_find->setEditText(m_session.CurrentWord());
        Run(outcome);
    });
    connect(cmb_dict, &QComboBox::activated, this, [this](int index) {
        m_session.SetDictionary(index);
        Query();
    });
    connect(Btn_find, &QPushButton::clicked, this, &TFrm_Dicter::Query);

    // Only loads, not every address change: a page that changes its own address (history API,
    // anchors) loads nothing and would leave the querying text standing.
    connect(web1, &QWebEngineView::loadStarted, this, [this] { SetStatus(QString::fromUtf8(kMsgQuerying)); });
    connect(web1, &QWebEngineView::loadFinished, this, &TFrm_Dicter::web1LoadFinished);
    connect(this, &QDialog::finished, this, [this] {
        if (m_handOff)
            m_handOff->close();
    });
}

void TFrm_Dicter::LookUpWord(const QString& word)
{
    m_session.SetCurrentWord(word);
    cmb_find->setEditText(word);
    if (cmb_find->isVisible() && cmb_find->isEnabled())
        cmb_find->setFocus();
    Query();
}

void TFrm_Dicter::Query()
{
    m_session.SetCurrentWord(cmb_find->currentText());
    Run(m_session.Query());
}

void TFrm_Dicter::Run(const DicterSession::Outcome& outcome)
{
    switch (outcome.kind) {
    case DicterSession::Outcome::Nothing:
        return;
    case DicterSession::Outcome::NoHost: {
        if (outcome.addedToHistory)
            cmb_find->insertItem(0, m_session.CurrentWord());
        cmb_find->setEditText(m_session.CurrentWord());
        const QString message = m_session.NoHostMessage();
        Lab_nohost->setText(message);
        m_pages->setCurrentWidget(Lab_nohost);
        SetStatus(message);
        return;
    }
    case DicterSession::Outcome::Navigate:
        if (outcome.addedToHistory)
            cmb_find->insertItem(0, m_session.CurrentWord());
        cmb_find->setEditText(m_session.CurrentWord());
        m_pages->setCurrentWidget(web1);
        m_loadingDictionary = outcome.dictionary;
        web1->setUrl(outcome.url);
        return;
    }
}

void TFrm_Dicter::web1LoadFinished(bool ok)
{
    // A failed navigation leaves the browser's own error page and the querying text.
    if (!ok) {
        emit pageScrolled(false);
        return;
    }
    SetStatus(QString::fromUtf8(kMsgDone));
    const QPoint to = DictionaryScrollPosition(m_loadingDictionary);
    web1->page()->runJavaScript(QStringLiteral("window.scrollTo(%1, %2);").arg(to.x()).arg(to.y()),
        [this, answers = QPointer<QObject>(m_scriptAnswers.get())](const QVariant&) {
            if (answers)
                emit pageScrolled(true);
        });
}

void TFrm_Dicter::SetStatus(const QString& text)
{
    NcSBar()->SetCaption(text);
}

QString TFrm_Dicter::StatusText() const
{
    return NcSBar()->Caption();
}

bool TFrm_Dicter::ListenForHandOffs()
{
    if (!m_handOff) {
        m_handOff = new HandOffServer(this);
        connect(m_handOff, &HandOffServer::copyDataReceived, this, &TFrm_Dicter::HandOffReceived);
        connect(m_handOff, &HandOffServer::closeRequested, this, [this] { close(); });
    }
    return m_handOff->listen(kProgramDictionary);
}

void TFrm_Dicter::HandOffReceived(int code, const AnsiString& text)
{
    Q_UNUSED(code); // every code carries a word
    try {
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        if (!FindModalForm())
            LookUpWord(FromAnsi(text));
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Error"));
    }
}

void TFrm_Dicter::showEvent(QShowEvent* event)
{
    TFrm_SkinTemp::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the show has finished, so the word box can take the focus.
    QTimer::singleShot(0, this, [this] { LookUpWord(m_startWord); });
}

bool TFrm_Dicter::eventFilter(QObject* watched, QEvent* event)
{
    if (cmb_find && (watched == cmb_find || watched == cmb_find->lineEdit())
        && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Query();
            return true;
        }
    }
    return TFrm_SkinTemp::eventFilter(watched, event);
}
