#pragma once

#include "ansistring.h"
#include "dictersession.h"
#include "skintemplates.h"

#include <QPoint>

#include <memory>

class HandOffServer;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWebEngineView;

// Vocami's only window: the word box with its history, the dictionary box, the query button and
// the browser that shows the dictionary's answer page.
class TFrm_Dicter : public TFrm_SkinTemp
{
    Q_OBJECT
public:
    explicit TFrm_Dicter(DictionaryHosts hosts, QWidget* parent = nullptr);
    ~TFrm_Dicter() override;

    // The word becomes the current word and the word box's text, the box gets the focus, then the
    // query runs.
    void LookUpWord(const QString& word);
    // The query of the button, Enter in the word box and a chosen dictionary.
    void Query();

    // Receives the words of later starts. False when another running copy already listens.
    bool ListenForHandOffs();
    // What a hand-off does: restore and raise the window; look the word up unless a modal window is
    // open.
    void HandOffReceived(int code, const AnsiString& text);

    // The word to look up when the window is first shown.
    void SetStartWord(const QString& word) { m_startWord = word; }

    const DicterSession& Session() const { return m_session; }
    QString StatusText() const;

signals:
    // After a page has loaded and been scrolled to its dictionary's position.
    void pageScrolled(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void Run(const DicterSession::Outcome& outcome);
    void SetStatus(const QString& text);
    void web1LoadFinished(bool ok);

    DicterSession m_session;
    // Tests find the controls by objectName.
    QComboBox* cmb_find = nullptr;
    QComboBox* cmb_dict = nullptr;
    QPushButton* Btn_find = nullptr;
    QLabel* Lab_dict = nullptr;
    // Holds the browser and, while the chosen dictionary has no host, the label that says so.
    QStackedWidget* m_pages = nullptr;
    QWebEngineView* web1 = nullptr;
    QLabel* Lab_nohost = nullptr;
    HandOffServer* m_handOff = nullptr;
    QString m_startWord;
    bool m_shownOnce = false;
    // The dictionary whose page is loading: its scroll position applies when the page is done.
    int m_loadingDictionary = 0;
    // Script answers are bound to this, not to the window: the browser answers what is still
    // pending as it is destroyed, which is after this window's own part is gone. Deleted first.
    std::unique_ptr<QObject> m_scriptAnswers = std::make_unique<QObject>();
};
