#pragma once

#include "actioncollection.h"
#include "pieces.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QTimer;

// Where the picture of a game comes from.
enum TJigsawSource : int { jsCover = 0, jsShownPage = 1, jsFile = 2 };

// The surface the pieces lie on: paints them in their stacking order and drags them (and their
// groups) with the left button. Owns nothing of the game; the window hands it the pieces and
// their images.
class TJigsawBoard : public QWidget
{
    Q_OBJECT
public:
    TJigsawBoard(TPieces& pieces, const std::vector<QImage>& images, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPieces& m_pieces;
    const std::vector<QImage>& m_images;
    int m_dragged = -1;
    QPoint m_grabOffset; // from the dragged piece's top left to the pressed point
};

// The full-screen jigsaw window. It lives while it is shown modally; the pictures it plays come
// from its caller (the shown spread and the cover, copied in) or from a file the player picks.
class TFrm_Pintu : public QDialog
{
    Q_OBJECT
public:
    // shownPage is null when no page has been turned to yet; cover is null when the book's cover
    // cannot be read.
    TFrm_Pintu(const QImage& shownPage, const QImage& cover, QWidget* parent = nullptr);
    ~TFrm_Pintu() override;

    QAction* ACoverStart = nullptr;
    QAction* APageStart = nullptr;
    QAction* APictureStart = nullptr;
    QAction* ARestart = nullptr;
    QAction* AShowThumbnail = nullptr;
    QAction* AFullScreen = nullptr;
    QAction* ASet = nullptr;
    QAction* AExit = nullptr;

    QWidget* ToolBar = nullptr;
    TJigsawBoard* Board = nullptr;
    QLabel* Pnl_timer = nullptr;
    QWidget* Pnl_thumb = nullptr;
    QWidget* PB_thumb = nullptr;
    QWidget* pnl_img = nullptr;
    QWidget* PB_img = nullptr;
    QTimer* Timer1 = nullptr;

    // Test seams: the random source of the scatter and the congratulation, and a clock in
    // milliseconds for the time taken.
    void SetRandom(JigsawRandom random) { m_random = std::move(random); }
    void SetClock(std::function<qint64()> msecs) { m_clock = std::move(msecs); }

    // The shared start of the three start actions: asks before dropping a running game, takes
    // the picture, cuts and scatters it and starts the clock. False when no game started.
    bool StartGame(int source, const QString& fileName = {});
    // Takes the grid settings (clamped) for the next game.
    void TakeGridSettings();

    TPieces& Pieces() { return m_pieces; }
    const std::vector<QImage>& PieceImages() const { return m_pieceImages; }
    const QImage& Picture() const { return m_picture; }
    const QImage& Thumbnail() const { return m_thumbnail; }
    int PictureSource() const { return m_source; }
    bool Solved() const { return m_solved; }
    int NextColumns() const { return m_columns; }
    int NextRows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TActionCollection m_actions { this };
    void ACoverStartExecute();
    void APageStartExecute();
    void APictureStartExecute();
    void ARestartExecute();
    void AShowThumbnailExecute();
    void AFullScreenExecute();
    void ASetExecute();
    void Timer1Timer();
    void PiecesChanged(TPieces& pieces, int groupSize);
    void ShowSolved();
    void ClearPieces();
    void UpdateThumbnailPanel();
    void PlaceTimerPanel();
    qint64 ElapsedSeconds() const;

    QImage m_shownPage;
    QImage m_cover;
    QImage m_picture;
    QImage m_thumbnail;
    int m_source = -1;
    QString m_fileName;
    qint64 m_startMs = 0;
    int m_columns = 3;
    int m_rows = 4;
    bool m_solved = false;
    TPieces m_pieces;
    std::vector<QImage> m_pieceImages; // by piece index
    JigsawRandom m_random;
    std::function<qint64()> m_clock;
};
