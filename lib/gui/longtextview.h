#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <vector>

// Where a text is cut into the blocks a text view holds: every line of the text, and a line
// longer than maxChars in pieces of at most maxChars characters, each ending, where one lies in
// its second half, after a place where a line may break, and never inside a surrogate pair.
struct TextPiece
{
    qsizetype from = 0;
    qsizetype length = 0;
    bool continuesLine = false; // the rest of the line before it, not a line of its own
};
std::vector<TextPiece> CutIntoPieces(const QString& text, qsizetype maxChars);

// A read-only, word-wrapped view of a plain text of any shape. The view lays out a block whole
// whenever its width changes, and an unbroken run of characters in time that grows with the
// square of its length (a 500 KB line takes minutes): so a line longer than kMaxBlockChars is
// held in pieces, which show as the line wrapped a little early where one piece ends. Copying
// and Text() give the text as it was set, without those breaks.
class TLongTextView : public QPlainTextEdit
{
public:
    static constexpr qsizetype kMaxBlockChars = 4096;

    explicit TLongTextView(QWidget* parent = nullptr);

    // Lines end with CR LF, CR or LF; Text() ends them with LF.
    void SetText(const QString& text);
    QString Text() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    QString textBetween(int from, int to) const;
};
