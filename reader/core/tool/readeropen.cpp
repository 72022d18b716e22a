// Test tool: opens a book (or converts an album) the way the reader does and prints the book
// record and the page list. Usage: readeropen [--convert] [--book-folder DIR] [--app-folder DIR] PATH
// Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include "booksession.h"
#include "fonts.h"
#include "measuredbookmetrics.h"
#include "settings.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Prints every kind of message to standard output under a label, and answers every question with
// the --convert flag, so the session runs without any prompt.
class ConsoleUi : public BookSessionUi
{
public:
    explicit ConsoleUi(bool convert)
        : m_convert(convert)
    {
    }
    void ShowMessage(const AnsiString& text) override { Print("message", text); }
    void ShowError(const AnsiString& text) override { Print("error", text); }
    bool Confirm(const AnsiString& text) override
    {
        // The label carries the answer given, so the output shows both the question and the reply.
        Print(m_convert ? "question (yes)" : "question (no)", text);
        return m_convert;
    }
    void ShowInfoText(const AnsiString& text) override { Print("info", text); }

private:
    static void Print(const char* kind, const AnsiString& text)
    {
        // Each CR LF pair becomes " / ", so a message of several lines stays on one output line.
        std::printf("%s: %s\n", kind,
            FromAnsi(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")).toUtf8().constData());
    }
    bool m_convert;
};

// Indents by two spaces and pads the name to 20 columns, so the values line up in one column.
void Line(const char* name, const QString& value)
{
    std::printf("  %-20s %s\n", name, value.toUtf8().constData());
}

void Line(const char* name, qint64 value)
{
    Line(name, QString::number(value));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's font and image classes need a QGuiApplication to exist, so it is made before the font
    // aliases are installed or any book is opened.
    QGuiApplication app(argc, argv);
    InstallFontAliases();
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    bool convert = false;
    QString path;
    // An option that takes a value takes the next argument only when there is one; a trailing
    // "--book-folder" with nothing after it falls to the last branch and becomes the path. Every
    // bare argument overwrites path, so the last one wins.
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--convert"))
            convert = true;
        else if (arg == QLatin1String("--book-folder") && !args.isEmpty())
            TavioSet.MyBookFolder = ToAnsi(AddTrailingBackslash(args.takeFirst()));
        else if (arg == QLatin1String("--app-folder") && !args.isEmpty())
            SetAppFolder(args.takeFirst());
        else
            path = arg;
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: readeropen [--convert] [--book-folder DIR] [--app-folder DIR] PATH\n");
        // Exit codes: 2 for bad usage, 1 when the book or its page list does not open, 0 on
        // success.
        return 2;
    }

    MeasuredBookMetrics metrics;
    ConsoleUi ui(convert);
    TBookSession session(metrics);
    session.setUi(&ui);
    // Each SQL statement the session reports is printed with a "schema:" prefix, in the order the
    // session runs them.
    session.setSchemaTrace([](const QByteArray& sql) { std::printf("schema: %s\n", sql.constData()); });
    if (!session.OpenBook(path)) {
        std::printf("not opened\n");
        return 1;
    }
    // Needs the successful OpenBook above, since it asks the session for the id of the book just
    // opened.
    if (!session.OpenPageList(session.GetBookId())) {
        std::printf("not opened\n");
        return 1;
    }

    const TBookRecord& r = session.BookRecord();
    std::printf("book %s\n", session.BookPath().toUtf8().constData());
    Line("title", FromAnsi(r.Title));
    Line("type", r.BookType);
    Line("page",
        QStringLiteral("%1 x %2, gutter %3, margins %4/%5")
            .arg(r.PageWidth)
            .arg(r.PageHeight)
            .arg(r.PageRoll)
            .arg(r.LeftMargin)
            .arg(r.TopMargin));
    Line("font",
        QStringLiteral("%1 %2pt%3")
            .arg(FromAnsi(r.FontName))
            .arg(r.FontSize)
            .arg(r.FontBold ? QStringLiteral(" bold") : QString()));
    Line("lines",
        QStringLiteral("%1 of %2 bytes, step %3, glyph %4, unit %5")
            .arg(r.LineCount)
            .arg(r.CharCount)
            .arg(r.LineHeight)
            .arg(r.GlyphHeight)
            .arg(double(r.CharUnitWidth)));
    Line("vertical", r.VertAlign);
    Line("right turn", r.RightTurn);
    Line("dash style", r.DashStyle);
    Line("music",
        r.HasMedia ? QStringLiteral("mode %1, autostart %2").arg(r.PlayMediaMode).arg(r.PlayMediaAutoStart)
                   : QStringLiteral("none"));
    Line("pages",
        QStringLiteral("%1 front, %2 body, %3 back")
            .arg(session.FrontPageCount())
            .arg(session.BodyPageCount())
            .arg(session.BackPageCount()));
    // One line per page, numbered from 1; " index" is added only when isindex is set, and "
    // bookmark <caption>" only when the caption is not empty.
    for (int i = 0; i < session.Pages()->count(); ++i) {
        const Tpagereco* p = session.Pages()->at(i);
        // Converted once because both the emptiness test and the printed text use it.
        const QByteArray bookmark = FromAnsi(p->bkmarkcaption).toUtf8();
        std::printf("  page %3d: id %d number %d type %d image %d%s%s%s\n", i + 1, p->id, p->pagenumber,
            p->pagetype, p->imagetype, p->isindex ? " index" : "", bookmark.isEmpty() ? "" : " bookmark ",
            bookmark.constData());
    }
    // The contents entries follow the page list, one line each.
    for (const TPageListItem& item : session.lst_index())
        std::printf("  contents: %s\n", FromAnsi(item.caption).toUtf8().constData());
    return 0;
}
