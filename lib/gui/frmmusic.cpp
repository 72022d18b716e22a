/*
 * Runs the music dialog that edits a book's list of background music entries and previews them.
 * Free helpers alongside it check typed links, turn stored names into playable URLs and captions,
 * and build a search URL. TFrm_Music owns copies of each TMediaReco in m_entries, in the same
 * order as the rows of Lst_music. Every add, remove and drag reorder changes both together and
 * sets m_changed. Previews go through an IMusicPreviewPlayer, by default one backed by
 * QMediaPlayer, whose OnEnded callback resets the preview state. UpdateActions enables preview and
 * remove from the selection and is rerun after entries or the selection change.
 */
#include "frmmusic.h"

#include "ansistring.h"
#include "filenames.h"
#include "frminput.h"
#include "messagebox.h"
#include "qvpanel.h"
#include "widgethelpers.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrlQuery>
#include <QVBoxLayout>

#ifndef TAVIO_MUSIC_SEARCH
// When neither the build nor the environment supplies an address, MusicSearchUrl returns an empty
// URL and searching shows a message.
#define TAVIO_MUSIC_SEARCH ""
#endif

namespace {

QString g_searchAddress;
// Tells an address given to SetMusicSearchAddress, even an empty one, apart from none given; a
// given address overrides the environment and the build default.
bool g_searchAddressSet = false;

// Pixels the mouse must travel with the button held before a press becomes a drag.
constexpr int kDragThreshold = 5;

// m_output is declared before m_player, so the player is destroyed first and never outlives the
// output it plays to.
class QtMusicPreviewPlayer : public IMusicPreviewPlayer
{
public:
    QtMusicPreviewPlayer()
    {
        m_player.setAudioOutput(&m_output);
        // The player is the connection context, so the connection ends with it; EndOfMedia and
        // InvalidMedia both count as an end.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
            [this](QMediaPlayer::MediaStatus status) {
                if ((status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) && OnEnded)
                    OnEnded();
            });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
            [this](QMediaPlayer::Error error, const QString&) {
                // Playback errors also count as an end, so a source that fails still resets the
                // dialog's preview state.
                if (error != QMediaPlayer::NoError && OnEnded)
                    OnEnded();
            });
    }
    void Play(const QUrl& source) override
    {
        m_player.setSource(source);
        m_player.play();
    }
    void Stop() override
    {
        m_player.stop();
        // Clearing the source lets go of the media as well as stopping it.
        m_player.setSource(QUrl());
    }
    bool IsBusy() const override
    {
        if (m_player.playbackState() == QMediaPlayer::PlayingState)
            return true;
        const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
        // Loading, buffering or stalled media counts as busy even before playback starts.
        return status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia
            || status == QMediaPlayer::StalledMedia;
    }
    // Clamped before scaling: 40 gives 0.4, 150 gives 1.0 and -5 gives 0.0.
    void SetVolume(int percent) override { m_output.setVolume(float(qBound(0, percent, 100)) / 100.0f); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

bool IsWebUrl(const QUrl& url)
{
    return (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

// The form the entry keeps: GBK when the text has one, else the percent-encoded address, which
// is plain ASCII and loses nothing.
AnsiString StoredLink(const QString& link)
{
    if (HasAnsiForm(link))
        return ToAnsi(link);
    return QUrl(link).toEncoded();
}

} // namespace

std::unique_ptr<IMusicPreviewPlayer> CreateQtMusicPreviewPlayer()
{
    return std::make_unique<QtMusicPreviewPlayer>();
}

bool IsAcceptedMusicLink(const QString& link)
{
    // Typed links may hold blanks and Chinese; the tolerant parser encodes them, the checks below
    // still decide.
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    // Text that does not parse even leniently is refused.
    if (!url.isValid())
        return false;
    // A file link names a file of this computer, never another host's share.
    if (url.scheme() == u"file")
        return (url.host().isEmpty() || url.host() == u"localhost") && !url.toLocalFile().isEmpty();
    return IsWebUrl(url);
}

QUrl MusicSourceUrl(const QString& fileName)
{
    const QString text = fileName.trimmed();
    if (text.isEmpty())
        return {};
    // Only text holding :// is treated as a link and checked; anything else is a local path, made
    // absolute against the current directory.
    if (text.contains(QStringLiteral("://"))) {
        // An empty URL tells callers the link was refused.
        if (!IsAcceptedMusicLink(text))
            return {};
        return QUrl(text, QUrl::TolerantMode);
    }
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

QString MusicLinkCaption(const QString& link)
{
    QString name;
    const QUrl url(link.trimmed());
    // A parsed link gives the decoded last path segment; anything else goes through UrlFileName.
    if (url.isValid() && !url.scheme().isEmpty() && link.contains(QStringLiteral("://")))
        name = url.fileName(QUrl::FullyDecoded);
    else
        name = UrlFileName(link);
    const QString caption = ExtractFileTitle(name);
    // When no title comes out, the trimmed link itself becomes the caption.
    return caption.isEmpty() ? link.trimmed() : caption;
}

QString MusicSearchAddress()
{
    // Order of precedence: a set address, then the environment variable, then the build default.
    if (g_searchAddressSet)
        return g_searchAddress;
    const QString fromEnvironment = qEnvironmentVariable("TAVIO_MUSIC_SEARCH");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QString::fromUtf8(TAVIO_MUSIC_SEARCH);
}

void SetMusicSearchAddress(const QString& address)
{
    g_searchAddress = address;
    g_searchAddressSet = true;
}

QUrl MusicSearchUrl(const QString& words)
{
    const QString address = MusicSearchAddress().trimmed();
    if (address.isEmpty())
        return {};
    // Strict parsing: any error in the configured address yields an empty URL.
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !IsWebUrl(url))
        return {};
    // The fragment and user info are dropped before the query is rebuilt.
    url.setFragment(QString());
    url.setUserInfo(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("word"));
    // QUrlQuery leaves "&", "=", "+" and "#" as they are; encode them so the words stay one value.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(words));
    query.addQueryItem(QStringLiteral("word"), encoded);
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

TFrm_Music::TFrm_Music(QWidget* parent, std::unique_ptr<IMusicPreviewPlayer> player)
    : TFrm_SkinDlgTemp(parent)
    , m_player(player ? std::move(player) : CreateQtMusicPreviewPlayer())
{
    SetSkinCaption(U("音乐"));
    setWindowTitle(U("音乐"));

    QWidget* panel = NcSkinpanel();
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(8, 8, 8, 8);

    grp_music = new QGroupBox(U("背景音乐"), panel);
    grp_music->setObjectName(QStringLiteral("grp_music"));
    auto* grid = new QGridLayout(grp_music);

    Lst_music = new QListWidget(grp_music);
    Lst_music->setObjectName(QStringLiteral("Lst_music"));
    Lst_music->setSelectionMode(QAbstractItemView::SingleSelection);
    Lst_music->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Mouse events of a list arrive at its viewport, where the drag code in eventFilter watches
    // for them.
    Lst_music->viewport()->installEventFilter(this);
    grid->addWidget(Lst_music, 0, 0, 6, 3);

    // Uses grp_music, so it must be defined after the group box exists; a null hint leaves the
    // button without a tooltip.
    const auto makeButton = [this](const char* name, const char* caption, const char* hint) {
        auto* button = new QPushButton(U(caption), grp_music);
        button->setObjectName(QString::fromLatin1(name));
        if (hint)
            button->setToolTip(U(hint));
        return button;
    };
    Button1
        = makeButton("Button1", "加入网络音乐链接", "加入网络音乐链接地址，可随书发布，不增大书籍 (推荐)");
    Button3
        = makeButton("Button3", "加入本机音乐链接", "加入本机的音频文件链接，不增大书籍，只适合本机阅读。");
    Button6 = makeButton("Button6", "加入本机音乐", "加入本机的音频文件，可随书籍发布，但要增大书籍");
    Button2 = makeButton("Button2", "移除", nullptr);
    Button4 = makeButton("Button4", "搜音乐", nullptr);
    grid->addWidget(Button1, 0, 3);
    grid->addWidget(Button3, 1, 3);
    grid->addWidget(Button6, 2, 3);
    grid->addWidget(Button2, 3, 3);
    grid->addWidget(Button4, 4, 3);

    Label14 = new QLabel(U("音乐地址"), grp_music);
    Label14->setObjectName(QStringLiteral("Label14"));
    edt_Music = new QLineEdit(grp_music);
    edt_Music->setObjectName(QStringLiteral("edt_Music"));
    edt_Music->setReadOnly(true);
    grid->addWidget(Label14, 6, 0);
    grid->addWidget(edt_Music, 6, 1, 1, 3);

    Button7 = makeButton("Button7", "试听", nullptr);
    pnl_music = new TQvPanel(grp_music);
    pnl_music->setObjectName(QStringLiteral("pnl_music"));
    pnl_music->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnl_music->SetBorderWidth(1);
    pnl_music->SetGradientColor1(QColor(236, 240, 246));
    pnl_music->SetGradientColor2(QColor(255, 255, 255));
    pnl_music->SetCaption(U("准备就绪"));
    pnl_music->setMinimumHeight(22);
    chk_Automusic = new QCheckBox(U("打开书自动播放"), grp_music);
    chk_Automusic->setObjectName(QStringLiteral("chk_Automusic"));
    chk_Automusic->setChecked(true);
    grid->addWidget(Button7, 7, 0);
    grid->addWidget(pnl_music, 7, 1);
    grid->addWidget(chk_Automusic, 7, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    outer->addWidget(grp_music, 1);

    Button8 = new QPushButton(U("关闭"), panel);
    Button8->setObjectName(QStringLiteral("Button8"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button8);
    outer->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &TFrm_Music::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TFrm_Music::Button3Click);
    connect(Button6, &QPushButton::clicked, this, &TFrm_Music::Button6Click);
    connect(Button2, &QPushButton::clicked, this, &TFrm_Music::ADeleteMusicExecute);
    connect(Button4, &QPushButton::clicked, this, &TFrm_Music::Button4Click);
    connect(Button7, &QPushButton::clicked, this, &TFrm_Music::APlayMusicExecute);
    // Closing goes through done, which stops any preview.
    connect(Button8, &QPushButton::clicked, this, &QDialog::accept);
    OnItemChosen(Lst_music, this, [this] { Lst_musicClick(); });
    connect(Lst_music, &QListWidget::itemDoubleClicked, this, [this] { Lst_musicDblClick(); });

    // A preview that ends by itself puts the button and the group title back.
    m_player->OnEnded = [this] {
        if (m_previewing)
            stopPreview();
    };

    SetSkinClientWidth(417);
    SetSkinClientHeight(298);
    UpdateActions();
}

TFrm_Music::~TFrm_Music()
{
    if (m_player) {
        // The callback is cleared first, so no end notice raised while stopping reaches the dialog
        // being destroyed.
        m_player->OnEnded = nullptr;
        m_player->Stop();
    }
}

void TFrm_Music::ClearEntries()
{
    // Stopped first, because the entry that is playing disappears with the list.
    stopPreview();
    Lst_music->clear();
    m_entries.clear();
    edt_Music->clear();
    UpdateActions();
}

void TFrm_Music::AddEntry(const TMediaReco& entry)
{
    auto copy = std::make_unique<TMediaReco>(entry);
    // Unlike the user's additions, this neither selects the new row nor sets m_changed.
    Lst_music->addItem(FromAnsi(copy->Caption));
    m_entries.push_back(std::move(copy));
    UpdateActions();
}

const TMediaReco* TFrm_Music::Entry(int index) const
{
    // Any index out of range, -1 included, gives nullptr.
    return index >= 0 && index < EntryCount() ? m_entries[std::size_t(index)].get() : nullptr;
}

std::vector<TMediaReco> TFrm_Music::Entries() const
{
    std::vector<TMediaReco> result;
    result.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        result.push_back(*entry);
    return result;
}

int TFrm_Music::ItemIndex() const
{
    const int row = SelectedRow(Lst_music);
    // A selected row beyond the entries is reported as -1.
    return row < EntryCount() ? row : -1;
}

void TFrm_Music::SetItemIndex(int index)
{
    if (index >= 0 && index < EntryCount())
        Lst_music->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    else
        Lst_music->setCurrentRow(-1, QItemSelectionModel::Clear);
    UpdateActions();
}

void TFrm_Music::SetPreviewVolume(int percent)
{
    m_player->SetVolume(percent);
}

void TFrm_Music::appendEntry(std::unique_ptr<TMediaReco> entry)
{
    Lst_music->addItem(FromAnsi(entry->Caption));
    m_entries.push_back(std::move(entry));
    // The new entry becomes the selected last row and its location is shown.
    SetItemIndex(EntryCount() - 1);
    showLocation(EntryCount() - 1);
}

void TFrm_Music::showLocation(int row)
{
    const TMediaReco* entry = Entry(row);
    if (!entry)
        return;
    edt_Music->setText(FromAnsi(entry->FileName));
    // The cursor goes to the end, so the tail of a long path stays visible.
    edt_Music->setCursorPosition(int(edt_Music->text().size()));
}

void TFrm_Music::Button1Click()
{
    // The text is trimmed; an empty result, as after a cancel, adds nothing.
    const QString answer = ShowInputDialog(U("音乐的链接网址")).trimmed();
    if (answer.isEmpty())
        return;
    // Links are played later and travel with the book: nothing but web and file addresses.
    if (!IsAcceptedMusicLink(answer)) {
        ShowMessage(U("只能加入以 http://、https:// 或 file:// 开头的音乐链接。"));
        return;
    }
    auto entry = std::make_unique<TMediaReco>();
    entry->FileName = StoredLink(answer);
    entry->Caption = ToAnsi(MusicLinkCaption(answer));
    // A link is stored as a link only and is never embedded in the book.
    entry->Embed = false;
    appendEntry(std::move(entry));
    m_changed = true;
}

void TFrm_Music::addLocalFile(bool embed)
{
    const QString path
        = AskOpenFileName(this, U("音乐"), QString(), U("音乐文件 (*.mid *.mp3 *.wma *.wav);;所有文件 (*)"));
    // A cancelled dialog changes nothing: callers rewrite the book's music rows when Changed is set.
    if (path.isEmpty())
        return;
    auto entry = std::make_unique<TMediaReco>();
    entry->FileName = ToAnsi(path);
    entry->Caption = ToAnsi(ExtractFileTitle(path));
    // Button3 passes false (a link to the local file) and Button6 passes true (the file is
    // embedded).
    entry->Embed = embed;
    appendEntry(std::move(entry));
    m_changed = true;
}

void TFrm_Music::Button3Click()
{
    addLocalFile(false);
}

void TFrm_Music::Button6Click()
{
    addLocalFile(true);
}

void TFrm_Music::ADeleteMusicExecute()
{
    const int row = ItemIndex();
    // With nothing selected there is nothing to remove.
    if (row < 0)
        return;
    // The entry may be the one playing: stop before it goes.
    if (m_previewing || m_player->IsBusy())
        stopPreview();
    // The entry and the list item share the same index, so both are removed at row.
    m_entries.erase(m_entries.begin() + row);
    {
        // The list would announce a new current row while entries and items disagree.
        const QSignalBlocker blocker(Lst_music);
        // takeItem hands the item over, so it is deleted here.
        delete Lst_music->takeItem(row);
    }
    // As after any removal, nothing is selected until the user picks again.
    SetItemIndex(-1);
    edt_Music->clear();
    m_changed = true;
}

void TFrm_Music::stopPreview()
{
    // Works when nothing is playing: it resets the caption and title and stops the player either
    // way.
    m_previewing = false;
    Button7->setText(U("试听"));
    grp_music->setTitle(U("背景音乐"));
    m_player->Stop();
}

void TFrm_Music::APlayMusicExecute()
{
    // The same button toggles: while previewing, a press stops.
    if (m_previewing) {
        stopPreview();
        return;
    }
    const TMediaReco* entry = Entry(ItemIndex());
    if (!entry)
        return;
    const QUrl source = MusicSourceUrl(FromAnsi(entry->FileName));
    // MusicSourceUrl refused the stored name; only the panel text changes and no preview starts.
    if (source.isEmpty()) {
        pnl_music->SetCaption(U("不能试听这个地址"));
        return;
    }
    // The state is set before Play, so an end notice for this source finds it set and resets it.
    m_previewing = true;
    Button7->setText(U("停止"));
    grp_music->setTitle(U("正在试听:") + FromAnsi(entry->Caption));
    m_player->Play(source);
}

void TFrm_Music::Button4Click()
{
    const QString words = ShowInputDialog(U("搜音乐：")).trimmed();
    if (words.isEmpty())
        return;
    // Empty when no search address is set or the address is not a valid web address.
    const QUrl url = MusicSearchUrl(words);
    if (url.isEmpty()) {
        ShowMessage(U("没有设置音乐搜索网址，不能搜音乐。"));
        return;
    }
    OpenInBrowser(url);
}

void TFrm_Music::Lst_musicClick()
{
    showLocation(ItemIndex());
    UpdateActions();
}

void TFrm_Music::Lst_musicDblClick()
{
    // A double click previews only when the preview button is enabled.
    if (Button7->isEnabled())
        APlayMusicExecute();
}

bool TFrm_Music::DropOnRow(int target)
{
    const int source = ItemIndex();
    // A move needs a selected source and a target inside the list.
    if (source < 0 || target < 0 || target >= EntryCount())
        return false;
    if (target != source) {
        // With A B C D, source 0 and target 2: erasing gives B C D and inserting gives B C A D, so
        // the dragged entry lands on the target row, and the list items move the same way.
        std::unique_ptr<TMediaReco> entry = std::move(m_entries[std::size_t(source)]);
        m_entries.erase(m_entries.begin() + source);
        m_entries.insert(m_entries.begin() + target, std::move(entry));
        QListWidgetItem* item = Lst_music->takeItem(source);
        Lst_music->insertItem(target, item);
    }
    // Even a drop on its own row reselects the entry and marks the list changed.
    SetItemIndex(target);
    m_changed = true;
    return true;
}

void TFrm_Music::UpdateActions()
{
    const bool selected = EntryCount() > 0 && ItemIndex() >= 0;
    // The preview button stays enabled while a preview runs, so it can stop playback with nothing
    // selected.
    Button7->setEnabled(selected || m_previewing);
    Button2->setEnabled(selected);
}

void TFrm_Music::done(int result)
{
    // done handles accept, reject and close alike, so every way out stops the preview.
    stopPreview();
    TFrm_SkinDlgTemp::done(result);
}

bool TFrm_Music::eventFilter(QObject* watched, QEvent* event)
{
    // Only the list's viewport is handled here; everything else goes to the template.
    if (Lst_music == nullptr || watched != Lst_music->viewport())
        return TFrm_SkinDlgTemp::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Each press starts a fresh drag attempt; a press with any other button leaves m_pressRow
        // at -1, which disables dragging.
        m_dragging = false;
        m_pressRow = -1;
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = Lst_music->indexAt(mouse->position().toPoint());
            m_pressRow = index.isValid() ? index.row() : -1;
            m_pressPos = mouse->position().toPoint();
        }
        // Not consumed, so the list still selects the pressed row as usual.
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressRow < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // A drag starts only from the selected row and after at least 5 pixels of Manhattan
        // distance: a move of (3, 2) starts it, a move of (2, 2) does not.
        if (!m_dragging && m_pressRow == ItemIndex()
            && (mouse->position().toPoint() - m_pressPos).manhattanLength() >= kDragThreshold) {
            m_dragging = true;
            Lst_music->viewport()->setCursor(Qt::DragMoveCursor);
        }
        // The list would otherwise move its selection along with the mouse.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool wasDragging = m_dragging;
        m_dragging = false;
        m_pressRow = -1;
        // A release without a drag is an ordinary click and goes to the list.
        if (!wasDragging)
            return false;
        Lst_music->viewport()->unsetCursor();
        // Only a drop on an existing item moves; anywhere else leaves the order alone.
        const QModelIndex index = Lst_music->indexAt(mouse->position().toPoint());
        if (index.isValid())
            DropOnRow(index.row());
        return true;
    }
    default:
        return false;
    }
}
