/*
 * Small shared widget helpers: finding and playing WAVE sounds from a folder, measuring text,
 * reading a rich edit's selection, and hooking item-view selection. The sound path runs
 * PlayWaveResource to PlayWaveFrom to FindWaveResource. Played effects are cached in one static
 * table that lasts as long as the application object. OnItemChosen pairs an event-filter object on
 * the view's viewport with two connections that share one handler, so a click re-runs the handler
 * only when the press changed no selection.
 */
#include "widgethelpers.h"

#include "rounding.h"
#include "textmeasurer.h"

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QItemSelectionModel>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

QString FindWaveResource(const QString& name, const QString& folder)
{
    // Rejecting separators keeps the lookup inside folder, so "../x" or "sub/x" returns empty.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    const QDir dir(folder);
    const QString withExtension = name + QStringLiteral(".wav");
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries) {
        // The returned path uses the entry's own spelling: name "Click" finds "click.WAV" and
        // gives the folder's path joined with "click.WAV".
        if (entry.compare(name, Qt::CaseInsensitive) == 0
            || entry.compare(withExtension, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

QSoundEffect* PlayWaveResource(const QString& name)
{
    return PlayWaveFrom(QString::fromLatin1(kWaveResourceFolder), name);
}

QSoundEffect* PlayWaveFrom(const QString& folder, const QString& name)
{
    const QString path = FindWaveResource(name, folder);
    // Without an output device, or without an application object to own the effect, nothing is
    // created and the caller gets nullptr.
    if (path.isEmpty() || QMediaDevices::audioOutputs().isEmpty() || !QCoreApplication::instance())
        return nullptr;
    // One effect per sound, owned by the application, so a page turn does not reload it.
    static QHash<QString, QSoundEffect*> effects;
    // The table is cleared when the application object is destroyed, because its children, the
    // effects, are deleted with it and the stored pointers would dangle.
    if (effects.isEmpty())
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, QCoreApplication::instance(),
            [] { effects.clear(); });
    // A reference into the table, so the effect created below is stored under path by the
    // assignment itself.
    QSoundEffect*& effect = effects[path];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        // A resource path such as ":/wave/ding.wav" becomes the URL "qrc:/wave/ding.wav"; any
        // other path is taken as a local file.
        effect->setSource(path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path)
                                                            : QUrl::fromLocalFile(path));
    }
    effect->play();
    return effect;
}

void SetCheckedSilently(QAbstractButton* box, bool checked)
{
    if (!box)
        return;
    // All signals of the box are blocked only for the scope of setChecked, so toggled and clicked
    // handlers do not run.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

void MakeRoomForMenuArrow(QToolButton* button)
{
    // The width is fixed once from the hint at call time; later caption or font changes do not
    // update it.
    button->setMinimumWidth(button->sizeHint().width()
        + button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button));
}

int GetTextWidth(const QFont& font, const QString& text)
{
    QString line = text;
    // Only the text before the first CR or LF is measured: "ab\ncd" measures "ab".
    const qsizetype lineEnd = line.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (lineEnd >= 0)
        line.truncate(lineEnd);
    if (line.isEmpty())
        return 0;
    qreal pointSize = font.pointSizeF();
    // A font sized in pixels reports a non-positive point size, so its pixel size is converted to
    // points at kMeasureDpi.
    if (pointSize <= 0)
        pointSize = font.pixelSize() * 72.0 / kMeasureDpi;
    const TextMeasurer& measurer = DefaultTextMeasurer();
    // The measurer drops trailing blanks and pads the box by a third of the em; a closing mark
    // measured with and without the text keeps the blanks and cancels the padding exactly, since
    // it applies no kerning.
    const QString mark = QStringLiteral("|");
    const qreal with = measurer.MeasureString(line + mark, font.family(), pointSize, font.bold()).width();
    const qreal alone = measurer.MeasureString(mark, font.family(), pointSize, font.bold()).width();
    // For "a ", measuring "a |" and subtracting "|" keeps the blank's advance; RoundHalfEven then
    // rounds the difference.
    return RoundHalfEven(with - alone);
}

int GetTextWidth(const QPainter& canvas, const QString& text)
{
    return GetTextWidth(canvas.font(), text);
}

QString GetRichEditSelection(const QTextEdit* edit, int format)
{
    if (!edit)
        return {};
    const QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection())
        return {};
    // The fragment copies the selected text and leaves the edit's cursor and document as they
    // were.
    const QTextDocumentFragment fragment(cursor);
    if (format == kRichEditFormatRich)
        return fragment.toHtml();
    QString text = fragment.toPlainText();
    // Paragraphs come out separated by "\n"; each one becomes CR LF, so "a\nb" returns "a\r\nb".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

namespace {

// Tells whether the selection changed since the last mouse press on the view.
class PressWatcher : public QObject
{
public:
    explicit PressWatcher(QAbstractItemView* view)
        : QObject(view)
    {
        view->viewport()->installEventFilter(this);
    }
    // Each press on the viewport clears this flag, and the selection handler in OnItemChosen sets
    // it again; a click re-runs the handler only while it is still false.
    bool changedSincePress = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The press is never consumed: the filter only records it and passes the event on.
        if (event->type() == QEvent::MouseButtonPress)
            changedSincePress = false;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void OnSelectionChange(QAbstractItemView* view, QObject* context, std::function<void()> handler)
{
    // The lambda drops the selected and deselected ranges, so handler takes no arguments; tying
    // the connection to context ends it when context is destroyed.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, context,
        [handler = std::move(handler)] { handler(); });
}

int SelectedRow(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedIndexes();
    if (rows.isEmpty())
        return -1;
    // With several selected indexes, such as a row's columns or rows 4 and 2, the lowest row
    // number wins: here 2.
    int row = rows.first().row();
    for (const QModelIndex& index : rows)
        row = std::min(row, index.row());
    return row;
}

void OnItemChosen(QAbstractItemView* view, QObject* context, std::function<void()> handler)
{
    // The watcher is a child of the view and dies with it; the QPointer then reads null, so a
    // lambda that is still connected skips the flag.
    auto* watcher = new PressWatcher(view);
    const QPointer<PressWatcher> guard(watcher);
    // Both connections share one handler through the shared pointer instead of each holding its
    // own copy.
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    QObject::connect(
        view->selectionModel(), &QItemSelectionModel::selectionChanged, context, [guard, shared] {
            if (guard)
                guard->changedSincePress = true;
            (*shared)();
        });
    // A press on the item that is already selected changes no selection, so the flag stays false
    // and the click runs the handler. A press that did select something already ran the handler
    // through selectionChanged, so it does not run twice.
    QObject::connect(view, &QAbstractItemView::clicked, context, [guard, shared] {
        if (guard && !guard->changedSincePress)
            (*shared)();
    });
}
