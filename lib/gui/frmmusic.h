#pragma once

// The background music dialog: a book's list of music (web links, links to files on this
// computer, files to embed in the book), with adding, removing, reordering by dragging,
// a preview player and an outside web music search.

#include "mediareco.h"
#include "skintemplates.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TQvPanel;

// What the dialog previews with. The Qt player is the one programs use; tests put in their own.
class IMusicPreviewPlayer
{
public:
    virtual ~IMusicPreviewPlayer() = default;
    virtual void Play(const QUrl& source) = 0;
    virtual void Stop() = 0;
    // Playing, loading, buffering or stalled.
    virtual bool IsBusy() const = 0;
    virtual void SetVolume(int percent) = 0;
    // Called when playback ends by itself or fails (not after Stop).
    std::function<void()> OnEnded;
};

// QMediaPlayer with a QAudioOutput; silent where there is no audio device.
std::unique_ptr<IMusicPreviewPlayer> CreateQtMusicPreviewPlayer();

// Only web links (http, https with a host) and file links are accepted as typed links.
bool IsAcceptedMusicLink(const QString& link);

// The address an entry's FileName is played from: an accepted link as it is, a local path as a
// file URL; empty for any other scheme (a book may carry anything in its music list).
QUrl MusicSourceUrl(const QString& fileName);

// The caption of a link: its last path segment up to the first "." ("http://h/a/song.x.mp3"
// gives "song"), decoded; the link itself when that is empty.
QString MusicLinkCaption(const QString& link);

// The web music search address (http or https, may hold fixed query items); the words are added
// as the query item "word". Empty: the search says so and contacts nothing. Unless set, the
// environment variable TAVIO_MUSIC_SEARCH, else the build's TAVIO_MUSIC_SEARCH (empty).
QString MusicSearchAddress();
void SetMusicSearchAddress(const QString& address);
// The page to open for words, percent-encoded; empty when no usable address is set.
QUrl MusicSearchUrl(const QString& words);

class TFrm_Music : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    // player: the preview player; the Qt one when null.
    explicit TFrm_Music(QWidget* parent = nullptr, std::unique_ptr<IMusicPreviewPlayer> player = nullptr);
    ~TFrm_Music() override;

    // The list as the caller fills and reads it; the dialog owns its copies of the entries.
    void ClearEntries();
    void AddEntry(const TMediaReco& entry);
    int EntryCount() const { return int(m_entries.size()); }
    const TMediaReco* Entry(int index) const;
    std::vector<TMediaReco> Entries() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool Changed() const { return m_changed; }
    bool Previewing() const { return m_previewing; }
    void SetPreviewVolume(int percent);

    // Handlers, named as the form names them.
    void Button1Click(); // web link
    void Button3Click(); // local link
    void Button6Click(); // embedded file
    void ADeleteMusicExecute();
    void APlayMusicExecute();
    void Button4Click(); // web music search
    void Lst_musicClick();
    void Lst_musicDblClick();
    // Moves the selected entry to target (an existing row), selects it and sets Changed. False,
    // and nothing changes, without a selection or for a row that is not there.
    bool DropOnRow(int target);
    void UpdateActions();

    QGroupBox* grp_music = nullptr;
    QListWidget* Lst_music = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button2 = nullptr; // "移除"
    QPushButton* Button4 = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* edt_Music = nullptr;
    QPushButton* Button7 = nullptr; // "试听" / "停止"
    TQvPanel* pnl_music = nullptr;
    QCheckBox* chk_Automusic = nullptr;
    QPushButton* Button8 = nullptr; // "关闭"

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addLocalFile(bool embed);
    void appendEntry(std::unique_ptr<TMediaReco> entry);
    void showLocation(int row);
    void stopPreview();

    std::vector<std::unique_ptr<TMediaReco>> m_entries; // row k of Lst_music is m_entries[k]
    std::unique_ptr<IMusicPreviewPlayer> m_player;
    bool m_changed = false;
    bool m_previewing = false;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};
