// Bindra run as a real child process on a copy of the built application folder, with its own
// HOME and XDG folders: the "noshowapp" road from material to an opened book, and the hand-off
// from a second start to a running first instance.

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "handoff.h"
#include "inifile.h"
#include "materialimport.h"
#include "settings.h"
#include "testsupport.h"
#include "xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <unistd.h>

namespace {

QString FixturePath(const char* name)
{
    return QStringLiteral(TAVIO_SOURCE_DIR "/maker/core/tests/fixtures/") + QLatin1String(name);
}

// One sandbox: an application folder with the maker, its template and data, and a home.
class MakerSandbox
{
public:
    explicit MakerSandbox(const QString& name)
        : root(MakeTestFolder(name))
        , app(root + QStringLiteral("/app"))
        , home(root + QStringLiteral("/home"))
        , openLog(root + QStringLiteral("/opened.log"))
    {
        const QString built = QStringLiteral(TAVIO_APP_DIR);
        QDir().mkpath(app + QStringLiteral("/temp"));
        QDir().mkpath(home);
        QDir().mkpath(root + QStringLiteral("/run"));
        QFile::setPermissions(
            root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ok = QFile::copy(QStringLiteral(TAVIO_BINDRA), app + QStringLiteral("/Bindra"))
            && QFile::copy(built + QStringLiteral("/Corvane.dll"), app + QStringLiteral("/Corvane.dll"))
            && CopyTestTree(built + QStringLiteral("/Cover"), app + QStringLiteral("/Cover"))
            && CopyTestTree(built + QStringLiteral("/Cover2"), app + QStringLiteral("/Cover2"));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), openLog);
        if (!messageLog.isEmpty())
            env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), messageLog);
        // The child's own start-up allocations are not this test's leaks.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }

    void start(QProcess& process, const QStringList& arguments,
        const QList<std::pair<QString, QString>>& extra = {}) const
    {
        QProcessEnvironment env = environment();
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(app + QStringLiteral("/Bindra"), arguments);
    }

    // Runs Bindra to its end; the exit code, or -1 when it did not end in time.
    int run(const QStringList& arguments, int timeoutMs = 120000) const
    {
        QProcess process;
        start(process, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QStringList opened() const
    {
        QFile file(openLog);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString bookFolder() const { return home + QStringLiteral("/Documents/Tavio Books/"); }
    QStringList tempEntries() const
    {
        return QDir(app + QStringLiteral("/temp"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // What the maker showed in message boxes, one line each.
    QStringList messages() const
    {
        return QString::fromUtf8(ReadTestFile(messageLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString root, app, home, openLog;
    QString messageLog; // set: message boxes are written there instead of shown
    bool ok = false;
};

struct BookFacts
{
    int rows = 0;
    QList<int> types;
    int tocPages = 0;
    bool coverIsPicture = false;
    QByteArray coverBytes;
    int lines = 0, chars = 0;
    int mostLinesOnAPage = 0;
    AnsiString allText;
};

BookFacts ReadBook(const QString& path)
{
    BookFacts facts;
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return facts;
    BookQuery books(db, "select * from books order by id");
    books.open();
    facts.lines = books.asInt("pageLineCount");
    facts.chars = books.asInt("pagecharCount");
    BookQuery pages(db, "select * from pages order by id");
    pages.open();
    facts.rows = pages.recordCount();
    for (int i = 0; i < facts.rows; ++i) {
        pages.moveTo(i);
        facts.types.append(pages.asInt("pagetype"));
        if (pages.asBool("isindex"))
            ++facts.tocPages;
        if (i == 0) {
            facts.coverIsPicture = pages.asInt("imagetype") != 2;
            facts.coverBytes = DecodePicturePage(pages.asBytes("image"));
        } else if (pages.asInt("imagetype") == 2) {
            AnsiString text;
            DecodeTextPage(pages.asBytes("image"), true, text);
            facts.mostLinesOnAPage = std::max(facts.mostLinesOnAPage, int(text.count("\r\n")) + 1);
            facts.allText += text;
        }
    }
    return facts;
}

QString WritePictureFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const QColor colours[] = { Qt::darkBlue, Qt::darkGreen, Qt::darkRed };
    const char* names[] = { "b.jpg", "A.jpg", "c.JPG" };
    for (int i = 0; i < 3; ++i) {
        QImage image(300, 420, QImage::Format_RGB32);
        image.fill(colours[i]);
        image.save(folder + QLatin1Char('/') + QLatin1String(names[i]), "JPEG");
    }
    return folder;
}

struct BatchCase
{
    const char* name;
    std::function<QString(const QString& folder)> material;
    const char* bookName;
    bool novel;
};

} // namespace

TEST(BindraBatch, EveryKindOfMaterialBecomesAnOpenedBook)
{
    const BatchCase cases[] = {
        { "GBK text with chapters",
            [](const QString& folder) {
                const QString path = folder + QStringLiteral("/三国.txt");
                QFile::copy(FixturePath("novel-gbk.txt"), path);
                return path;
            },
            "三国", true },
        { "UTF-8 text with BOM",
            [](const QString& folder) {
                const QString path = folder + QStringLiteral("/utf8.txt");
                QByteArray text = QByteArrayLiteral("\xEF\xBB\xBF");
                for (int chapter = 1; chapter <= 3; ++chapter) {
                    text += QStringLiteral("第%1章 风起\n").arg(chapter).toUtf8();
                    for (int line = 0; line < 40; ++line)
                        text += QStringLiteral("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。\n").toUtf8();
                }
                WriteTestFile(path, text);
                return path;
            },
            "utf8", true },
        { "web page",
            [](const QString& folder) {
                const QString path = folder + QStringLiteral("/page.html");
                QByteArray html
                    = QByteArrayLiteral("<html><head><meta charset=\"utf-8\"><title>t</title></head><body>");
                for (int i = 0; i < 30; ++i)
                    html
                        += QStringLiteral("<p>白日依山尽，黄河入海流。欲穷千里目，更上一层楼。</p>").toUtf8();
                html += "</body></html>";
                WriteTestFile(path, html);
                return path;
            },
            "page", true },
        { "Word document",
            [](const QString& folder) {
                const QString path = folder + QStringLiteral("/word.doc");
                QFile::copy(FixturePath("novel.doc"), path);
                return path;
            },
            "word", true },
        { "RTF saved as .doc",
            [](const QString& folder) {
                const QString path = folder + QStringLiteral("/rtf.doc");
                QFile::copy(FixturePath("rtfnovel.doc"), path);
                return path;
            },
            "rtf", true },
        { "folder of three pictures",
            [](const QString& folder) { return WritePictureFolder(folder + QStringLiteral("/画册")); },
            "画册", false },
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakerSandbox sandbox(QStringLiteral("batch"));
        ASSERT_TRUE(sandbox.ok);
        const QString material = c.material(sandbox.root);
        ASSERT_EQ(sandbox.run({ material, QStringLiteral("noshowapp") }), 0);

        const QString book = sandbox.bookFolder() + QString::fromUtf8(c.bookName) + QStringLiteral(".pfq");
        ASSERT_TRUE(QFileInfo::exists(book)) << qPrintable(book);
        EXPECT_EQ(sandbox.opened(), QStringList { book });
        EXPECT_TRUE(QFileInfo(sandbox.app + QStringLiteral("/temp")).isDir());
        EXPECT_EQ(sandbox.tempEntries(), QStringList());
        // No work copy of the template is left beside the book.
        EXPECT_EQ(QDir(sandbox.bookFolder()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QFileInfo(book).fileName() });

        const BookFacts facts = ReadBook(book);
        ASSERT_GE(facts.rows, 3);
        EXPECT_EQ(facts.types.first(), 0);
        EXPECT_TRUE(facts.coverIsPicture);
        EXPECT_TRUE(facts.coverBytes.startsWith("\xFF\xD8")) << "the cover is a JPEG";
        EXPECT_EQ(facts.types.value(1), 3) << "inside front cover";
        EXPECT_EQ(facts.types.last(), 4) << "inside back cover last";
        if (c.novel) {
            EXPECT_GT(facts.lines, 0);
            EXPECT_GT(facts.chars, 0);
            EXPECT_FALSE(facts.allText.isEmpty());
            EXPECT_LE(facts.mostLinesOnAPage, facts.lines) << "pages hold the stored grid";
        } else {
            // Cover, inside front cover, the two other pictures, inside back cover.
            EXPECT_EQ(facts.rows, 5);
            QImage cover;
            ASSERT_TRUE(cover.loadFromData(facts.coverBytes));
            EXPECT_LT(qBlue(cover.pixel(150, 200)) - qRed(cover.pixel(150, 200)) - 100, 60)
                << "the first picture in case-blind name order (A.jpg, green) is the cover";
            EXPECT_GT(qGreen(cover.pixel(150, 200)), qBlue(cover.pixel(150, 200)));
        }
    }
}

TEST(BindraBatch, APictureFolderLeavesOutStraysAndNamesThemOnStandardError)
{
    MakerSandbox sandbox(QStringLiteral("strays"));
    ASSERT_TRUE(sandbox.ok);
    const QString folder = WritePictureFolder(sandbox.root + QStringLiteral("/漫画"));
    const QString secret = sandbox.root + QStringLiteral("/id_ed25519");
    WriteTestFile(secret, "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEA\n");
    const QString text = folder + QStringLiteral("/0-说明.jpg");
    WriteTestFile(text, "downloaded from somewhere: not a picture");
    const QString link = folder + QStringLiteral("/d.jpg");
    ASSERT_TRUE(QFile::link(secret, link));

    QProcess process;
    process.setProcessEnvironment(sandbox.environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(sandbox.app + QStringLiteral("/Bindra"), { folder, QStringLiteral("noshowapp") });
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QString::fromUtf8(kMsgLeftOutFiles))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(text)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(link)) << errors.toStdString();

    const QString book = sandbox.bookFolder() + QStringLiteral("漫画.pfq");
    EXPECT_EQ(sandbox.opened(), QStringList { book });
    const BookFacts facts = ReadBook(book);
    EXPECT_EQ(facts.rows, 5) << "the three pictures and the inner covers, nothing else";
    QImage cover;
    ASSERT_TRUE(cover.loadFromData(facts.coverBytes))
        << "a picture is the cover, not the text file first in order";
}

TEST(BindraBatch, ChapterHeadingsBecomeTheTableOfContents)
{
    MakerSandbox sandbox(QStringLiteral("toc"));
    ASSERT_TRUE(sandbox.ok);
    const QString path = sandbox.root + QStringLiteral("/novel.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), path));
    ASSERT_EQ(sandbox.run({ path, QStringLiteral("noshowapp") }), 0);
    const BookFacts facts = ReadBook(sandbox.bookFolder() + QStringLiteral("novel.pfq"));
    EXPECT_GE(facts.tocPages, 3);
    EXPECT_TRUE(facts.allText.contains(Gbk("第一章 山雨欲来")));
}

TEST(BindraBatch, MissingMaterialFailsWithoutOpeningAnything)
{
    MakerSandbox sandbox(QStringLiteral("missing"));
    ASSERT_TRUE(sandbox.ok);
    EXPECT_NE(sandbox.run({ sandbox.root + QStringLiteral("/none.txt"), QStringLiteral("noshowapp") }), 0);
    EXPECT_TRUE(sandbox.opened().isEmpty());
    EXPECT_EQ(sandbox.tempEntries(), QStringList());
}

TEST(BindraBatch, ARefusalIsToldInAMessageBoxAndEndsWithAFailure)
{
    struct Case
    {
        const char* name;
        // The material's path; the sandbox may be prepared further.
        std::function<QString(MakerSandbox&)> material;
        // The message expected, from the material's path.
        std::function<QString(const QString&)> message;
    };
    const auto with = [](const char* pattern) {
        return [pattern](const QString& path) { return QString::fromUtf8(pattern).arg(path); };
    };
    const Case cases[] = {
        { "material not there",
            [](MakerSandbox& s) -> QString { return s.root + QStringLiteral("/不在.txt"); },
            with("文件%1不存在。") },
        { "a file of no material kind",
            [](MakerSandbox& s) -> QString {
                WriteTestFile(s.root + QStringLiteral("/notes.rtf"), "{\\rtf1 text}");
                return s.root + QStringLiteral("/notes.rtf");
            },
            with(
                "不能用%1做书：素材只能是文本(*.txt)、网页(*.html;*.htm)、Word文档(*.doc)或者图片文件夹。") },
        { "a text of nothing but line ends",
            [](MakerSandbox& s) -> QString {
                WriteTestFile(s.root + QStringLiteral("/空.txt"), QByteArray("\r\n  \r\n\n", 7));
                return s.root + QStringLiteral("/空.txt");
            },
            with("%1中没有可以排成书页的文字。") },
        { "a text over the size limit",
            [](MakerSandbox& s) -> QString {
                // Sparse: no disk is spent on it.
                QFile big(s.root + QStringLiteral("/大.txt"));
                if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(257) * 1024 * 1024))
                    return QString();
                return big.fileName();
            },
            with("文本文件%1太大（超过256MB），不能做成书。") },
        { "a picture named .txt",
            [](MakerSandbox& s) -> QString {
                QImage picture(64, 64, QImage::Format_RGB32);
                for (int y = 0; y < 64; ++y) {
                    for (int x = 0; x < 64; ++x)
                        picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 0xFF));
                }
                const QString path = s.root + QStringLiteral("/图.txt");
                return picture.save(path, "JPG") ? path : QString();
            },
            with("%1的内容不是文字（像是图片或者其他二进制文件），不能做成书。") },
        { "noise named .doc",
            [](MakerSandbox& s) -> QString {
                QRandomGenerator random(38);
                QByteArray noise(3000, '\0');
                for (char& c : noise)
                    c = char(random.bounded(256));
                WriteTestFile(s.root + QStringLiteral("/noise.doc"), noise);
                return s.root + QStringLiteral("/noise.doc");
            },
            with("%1的内容不是文字（像是图片或者其他二进制文件），不能做成书。") },
        { "a folder without pictures",
            [](MakerSandbox& s) -> QString {
                QDir().mkpath(s.root + QStringLiteral("/画册"));
                WriteTestFile(s.root + QStringLiteral("/画册/readme.txt"), "no pictures");
                return s.root + QStringLiteral("/画册");
            },
            with("文件夹%1中没有图片(*.jpg;*.gif)。") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakerSandbox sandbox(QStringLiteral("refused"));
        ASSERT_TRUE(sandbox.ok);
        sandbox.messageLog = sandbox.root + QStringLiteral("/messages.log");
        const QString material = c.material(sandbox);
        ASSERT_FALSE(material.isEmpty());
        EXPECT_EQ(sandbox.run({ material, QStringLiteral("noshowapp") }), 1);
        EXPECT_EQ(sandbox.messages(), QStringList { c.message(material) });
        EXPECT_TRUE(sandbox.opened().isEmpty());
        EXPECT_EQ(sandbox.tempEntries(), QStringList());
    }
}

TEST(BindraBatch, AMarginTheSettingsCannotHoldTakesItsDefaultAndTheBookIsMade)
{
    // Margins wider than the page: no settings dialog sets 250, so the file's value is not taken.
    MakerSandbox sandbox(QStringLiteral("wide-margins"));
    ASSERT_TRUE(sandbox.ok);
    sandbox.messageLog = sandbox.root + QStringLiteral("/messages.log");
    QDir().mkpath(sandbox.home + QStringLiteral("/.config/Tavio"));
    WriteTestFile(sandbox.home + QStringLiteral("/.config/Tavio/Tavio.ini"),
        "[inBindra]\r\nMakerPW=460\r\nMakerPx=250\r\n");
    const QString path = sandbox.root + QStringLiteral("/novel.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), path));
    EXPECT_EQ(sandbox.run({ path, QStringLiteral("noshowapp") }), 0);
    EXPECT_EQ(sandbox.messages(), QStringList());
    EXPECT_EQ(sandbox.opened(), QStringList { sandbox.bookFolder() + QStringLiteral("novel.pfq") });
}

TEST(BindraBatch, AnExistingBookIsKeptWhenNoOneAgreesToReplaceIt)
{
    MakerSandbox sandbox(QStringLiteral("again"));
    ASSERT_TRUE(sandbox.ok);
    const QString path = sandbox.root + QStringLiteral("/novel.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), path));
    ASSERT_EQ(sandbox.run({ path, QStringLiteral("noshowapp") }), 0);
    const QString book = sandbox.bookFolder() + QStringLiteral("novel.pfq");
    const QByteArray made = ReadTestFile(book);
    ASSERT_FALSE(made.isEmpty());

    // Offscreen no one sees the question "replace?": it is answered No.
    EXPECT_EQ(sandbox.run({ path, QStringLiteral("noshowapp") }), 1);
    EXPECT_EQ(ReadTestFile(book), made) << "the old book, byte for byte";
    EXPECT_EQ(sandbox.opened(), QStringList { book }) << "only the first run opened a book";
    EXPECT_EQ(sandbox.tempEntries(), QStringList());
    EXPECT_EQ(QDir(sandbox.bookFolder()).entryList(QDir::Files), QStringList { QStringLiteral("novel.pfq") })
        << "no work copy left beside it";
}

TEST(BindraBatch, TwoMakersAtOnceBothSucceed)
{
    MakerSandbox sandbox(QStringLiteral("twice"));
    ASSERT_TRUE(sandbox.ok);
    const QString first = sandbox.root + QStringLiteral("/one.txt");
    const QString second = sandbox.root + QStringLiteral("/two.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), first));
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), second));
    QProcess a, b;
    sandbox.start(a, { first, QStringLiteral("noshowapp") });
    sandbox.start(b, { second, QStringLiteral("noshowapp") });
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(sandbox.bookFolder() + QStringLiteral("one.pfq")));
    EXPECT_TRUE(QFileInfo::exists(sandbox.bookFolder() + QStringLiteral("two.pfq")));
    EXPECT_EQ(sandbox.opened().size(), 2);
    EXPECT_EQ(sandbox.tempEntries(), QStringList());
}

namespace {

// Waits until the file exists; false after timeoutMs.
bool WaitForFile(const QString& path, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(BindraInstances, ASecondStartHandsItsFileToTheFirst)
{
    MakerSandbox sandbox(QStringLiteral("instances"));
    ASSERT_TRUE(sandbox.ok);
    QProcess first;
    sandbox.start(first, {});
    ASSERT_TRUE(first.waitForStarted());
    const QString work = sandbox.app + QStringLiteral("/temp/Bindra-") + QString::number(first.processId());
    ASSERT_TRUE(WaitForFile(work, 60000)) << "the first instance is up";

    // Without an argument the first instance is only raised: it loads nothing.
    EXPECT_EQ(sandbox.run({}, 60000), 0);
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/2_Taviocover.jpg")));

    const QString novel = sandbox.root + QStringLiteral("/novel.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), novel));
    EXPECT_EQ(sandbox.run({ novel }, 60000), 0);
    EXPECT_TRUE(WaitForFile(work + QStringLiteral("/2_Taviocover.jpg"), 60000))
        << "the first instance imported the file and drew its inner covers";
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

TEST(BindraInstances, SigtermEndsTheMakerByItsCloseWithoutAsking)
{
    MakerSandbox sandbox(QStringLiteral("sigterm"));
    ASSERT_TRUE(sandbox.ok);
    // A question would be written here, and answered No, which would keep the maker open.
    sandbox.messageLog = sandbox.root + QStringLiteral("/messages.log");
    const QString settings = sandbox.home + QStringLiteral("/.config/Tavio/Tavio.ini");
    QDir().mkpath(QFileInfo(settings).absolutePath());
    WriteTestFile(settings, "[inBindra]\r\nMakerFormWidth=900\r\n");
    const QString novel = sandbox.root + QStringLiteral("/novel.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), novel));

    const QString imported = sandbox.root + QStringLiteral("/imported.log");
    QProcess maker;
    sandbox.start(maker, { novel }, { { QStringLiteral("TAVIO_MAKER_IMPORT_LOG"), imported } });
    ASSERT_TRUE(maker.waitForStarted());
    const QString work = sandbox.app + QStringLiteral("/temp/Bindra-") + QString::number(maker.processId());
    ASSERT_TRUE(WaitForFile(imported, 60000)) << "the material is in";
    ASSERT_TRUE(WaitForFile(work + QStringLiteral("/2_Taviocover.jpg"), 60000)) << "its covers are drawn";
    // The import saves the contents options, and with them the keys the file lacked: the file is
    // put back as another program might have written it since, so what the close saves shows.
    WriteTestFile(settings, "[inBindra]\r\nMakerFormWidth=900\r\n");

    maker.terminate();
    ASSERT_TRUE(maker.waitForFinished(60000));
    EXPECT_EQ(maker.exitStatus(), QProcess::NormalExit) << "ended by its close, not by the signal";
    EXPECT_EQ(maker.exitCode(), 0);
    EXPECT_TRUE(sandbox.messages().isEmpty()) << sandbox.messages().join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(work)) << "its work folder goes with it";
    EXPECT_TRUE(ReadTestFile(settings).contains("MakerBookType")) << "its settings were saved";
}

// The size of the maker's window as the user left it is what the next start shows: a window left
// untouched keeps 760 x 580 (its client area, inside the skin's frame) from run to run, maximised
// as a new home starts it or in its normal state, closed by its own close or ended by SIGTERM. On
// an X server, where the skin's frame is drawn around the client area.
TEST(BindraInstances, AnUntouchedWindowKeepsItsSizeFromRunToRun)
{
    const TestXServer x;
    ASSERT_TRUE(x.ready()) << x.why().toStdString();
    const struct
    {
        const char* what;
        const char* settings; // the file before the first run; null: a new home
        bool bySignal;
        int state;
    } cases[] = {
        { "a new home, closed", nullptr, false, 2 },
        { "a new home, SIGTERM", nullptr, true, 2 },
        { "in its normal state, closed", "[inBindra]\r\nMakerFormState=0\r\n", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakerSandbox sandbox(QStringLiteral("size-") + QString::number(&c - cases));
        ASSERT_TRUE(sandbox.ok);
        ASSERT_TRUE(
            CopyTestTree(QStringLiteral(TAVIO_APP_DIR "/skin"), sandbox.app + QStringLiteral("/skin")));
        sandbox.messageLog = sandbox.root + QStringLiteral("/messages.log");
        const QString settings = sandbox.home + QStringLiteral("/.config/Tavio/Tavio.ini");
        if (c.settings) {
            QDir().mkpath(QFileInfo(settings).absolutePath());
            WriteTestFile(settings, c.settings);
        }
        QSize shownBefore;
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            QProcess maker;
            sandbox.start(maker, {},
                { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") },
                    { QStringLiteral("DISPLAY"), x.display() },
                    { QStringLiteral("TAVIO_MESSAGE_ANSWERS"), QStringLiteral("yes") } });
            ASSERT_TRUE(maker.waitForStarted());
            QString window;
            ASSERT_TRUE(RunEventsUntil(
                [&] {
                    RunXTool(x.display(), QStringLiteral("xdotool"),
                        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(maker.processId()) },
                        &window);
                    window = window.section(QLatin1Char('\n'), 0, 0).trimmed();
                    return !window.isEmpty();
                },
                60000))
                << "the window is shown";
            const QSize shown = XWindowGeometry(x.display(), window).size();
            if (c.state == 0 && run > 1) {
                EXPECT_EQ(shown, shownBefore) << "the window comes back at the size it had";
            }
            shownBefore = shown;
            if (c.bySignal) {
                maker.terminate();
            } else {
                ASSERT_EQ(SendHandOffTo(sandbox.root + QStringLiteral("/run/tavio/Bindra"),
                              HandOffKind::Close, 0, AnsiString()),
                    HandOffResult::Sent);
            }
            ASSERT_TRUE(maker.waitForFinished(60000));
            EXPECT_EQ(maker.exitCode(), 0);
            const IniFile saved(settings);
            EXPECT_EQ(saved.readInteger("inBindra", "MakerFormWidth", -1), 760);
            EXPECT_EQ(saved.readInteger("inBindra", "MakerFormHeight", -1), 580);
            EXPECT_EQ(saved.readInteger("inBindra", "MakerFormState", -1), c.state);
        }
    }
}

namespace {

// True when the condition held before the deadline; never a fixed sleep, so a loaded machine
// only makes the wait longer.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

qint64 LargestWorkCopy(const QString& folder)
{
    qint64 largest = -1;
    for (const QFileInfo& file :
        QDir(folder).entryInfoList({ QStringLiteral(".Corvane_*") }, QDir::Files | QDir::Hidden))
        largest = std::max(largest, file.size());
    return largest;
}

} // namespace

TEST(BindraBatch, AMakerKilledAnywhereLeavesTheBooksWholeAndTheNextStartCleansUp)
{
    MakerSandbox sandbox(QStringLiteral("killed"));
    ASSERT_TRUE(sandbox.ok);
    const QString oldMaterial = sandbox.root + QStringLiteral("/old.txt");
    const QString material = sandbox.root + QStringLiteral("/novel.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), oldMaterial));
    // Long enough that the work copy grows through many writes.
    WriteTestFile(material, ReadTestFile(FixturePath("novel-gbk.txt")).repeated(40));
    ASSERT_EQ(sandbox.run({ oldMaterial, QStringLiteral("noshowapp") }), 0);
    const QString oldBook = sandbox.bookFolder() + QStringLiteral("old.pfq");
    const QString book = sandbox.bookFolder() + QStringLiteral("novel.pfq");
    const QByteArray oldBytes = ReadTestFile(oldBook);
    ASSERT_GT(ReadBook(oldBook).rows, 0);
    // What a complete book of the material holds, from a run left alone.
    const QString reference = sandbox.root + QStringLiteral("/reference.txt");
    ASSERT_TRUE(QFile::copy(material, reference));
    ASSERT_EQ(sandbox.run({ reference, QStringLiteral("noshowapp") }), 0);
    const int fullRows = ReadBook(sandbox.bookFolder() + QStringLiteral("reference.pfq")).rows;
    ASSERT_GT(fullRows, 0);

    const auto checkAfterKill = [&] {
        EXPECT_EQ(ReadTestFile(oldBook), oldBytes) << "the existing book, byte for byte";
        if (QFileInfo::exists(book)) {
            EXPECT_EQ(ReadBook(book).rows, fullRows) << "a book that is there is complete";
        }
        // The next start, of any mode, removes what the killed maker left.
        EXPECT_NE(
            sandbox.run({ sandbox.root + QStringLiteral("/none.txt"), QStringLiteral("noshowapp") }), 0);
        EXPECT_EQ(sandbox.tempEntries(), QStringList());
        for (const QString& name : QDir(sandbox.bookFolder()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name.endsWith(QStringLiteral(".pfq"))) << name.toStdString();
    };

    // Kills at fixed points of writing the work copy: the maker holds there (a test's hold) until
    // it is killed, so they land there on any build, however fast it makes the book.
    const QString marker = sandbox.root + QStringLiteral("/held");
    const QString holds[] = { QStringLiteral("1"), QString::number(fullRows / 2), QString::number(fullRows),
        QStringLiteral("committed"), QStringLiteral("synced") };
    for (const QString& hold : holds) {
        SCOPED_TRACE(hold.toStdString());
        QFile::remove(book);
        QFile::remove(marker);
        QProcess maker;
        sandbox.start(maker, { material, QStringLiteral("noshowapp") },
            { { QStringLiteral("TAVIO_MAKER_HOLD"), hold },
                { QStringLiteral("TAVIO_MAKER_HOLD_FILE"), marker } });
        ASSERT_TRUE(maker.waitForStarted(60000));
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(marker) || maker.waitForFinished(0); }, 120000));
        ASSERT_TRUE(QFileInfo::exists(marker)) << "the maker ended before it reached its hold";
        EXPECT_GE(LargestWorkCopy(sandbox.bookFolder()), 0) << "the work copy is there while it is written";
        maker.kill();
        ASSERT_TRUE(maker.waitForFinished(60000));
        EXPECT_FALSE(QFileInfo::exists(book)) << "a book killed before its rename is not there";
        checkAfterKill();
    }

    // And at moments of the run that the machine's speed decides: the states of the run, each
    // waited for, then a random extra wait inside the state; a run that ends first is a complete
    // run. Whatever the moment, the same must hold.
    enum Moment { WorkFolderMade, WorkCopyMade, WorkCopyGrowing, AnyTime };
    QRandomGenerator random(20251215);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(book);
        QProcess maker;
        sandbox.start(maker, { material, QStringLiteral("noshowapp") });
        ASSERT_TRUE(maker.waitForStarted(60000));
        const QString alive = sandbox.app + QStringLiteral("/temp/Bindra-")
            + QString::number(maker.processId()) + QStringLiteral("/.alive");
        const auto ended = [&] { return maker.state() == QProcess::NotRunning || maker.waitForFinished(0); };
        const Moment moment = Moment(round % 4);
        bool reached = true;
        switch (moment) {
        case WorkFolderMade:
        case AnyTime:
            reached = WaitUntil([&] { return QFileInfo::exists(alive) || ended(); }, 120000);
            break;
        case WorkCopyMade:
            reached
                = WaitUntil([&] { return LargestWorkCopy(sandbox.bookFolder()) >= 0 || ended(); }, 120000);
            break;
        case WorkCopyGrowing: {
            const qint64 grown = random.bounded(300000);
            reached
                = WaitUntil([&] { return LargestWorkCopy(sandbox.bookFolder()) > grown || ended(); }, 120000);
            break;
        }
        }
        ASSERT_TRUE(reached);
        QThread::msleep(random.bounded(moment == AnyTime ? 400 : 30));
        if (maker.state() != QProcess::NotRunning) {
            maker.kill();
            ASSERT_TRUE(maker.waitForFinished(60000));
        }
        checkAfterKill();
    }
}

namespace {

// Every pages row of a book as it stands in the file: what the reader pages through.
QList<QByteArray> PageRows(const QString& path)
{
    QList<QByteArray> rows;
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return rows;
    BookQuery pages(db, "select * from pages order by id");
    pages.open();
    for (int i = 0; i < pages.recordCount(); ++i) {
        pages.moveTo(i);
        rows << QByteArray::number(pages.asInt("PageType")) + ' '
                + QByteArray::number(pages.asInt("pagenumber")) + ' ' + pages.asText("indextitle") + ' '
                + pages.asBytes("image").toHex();
    }
    return rows;
}

} // namespace

// A Chinese desktop names its fonts in Chinese; the maker must page the same text onto the same
// grid there as anywhere, or its lines run past the margin of every page.
TEST(BindraBatch, TheSameTextGivesTheSamePagesInEveryLocale)
{
    const char* const locales[] = { "zh_CN.UTF-8", "C.UTF-8" };
    int made = 0;
    for (const char* font : { "黑体", "宋体", "楷体" }) {
        SCOPED_TRACE(font);
        QList<QByteArray> first;
        for (const char* locale : locales) {
            MakerSandbox sandbox(QStringLiteral("locale-%1").arg(++made));
            ASSERT_TRUE(sandbox.ok);
            const QString settings = sandbox.home + QStringLiteral("/.config/Tavio/Tavio.ini");
            QDir().mkpath(QFileInfo(settings).absolutePath());
            WriteTestFile(settings, "[inBindra]\r\nMakerFontname=" + Gbk(font) + "\r\n");
            const QString material = sandbox.root + QStringLiteral("/novel.txt");
            ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), material));
            QProcess maker;
            sandbox.start(maker, { material, QStringLiteral("noshowapp") },
                { { QStringLiteral("LANG"), QString::fromLatin1(locale) },
                    { QStringLiteral("LC_ALL"), QString::fromLatin1(locale) } });
            ASSERT_TRUE(maker.waitForFinished(120000));
            ASSERT_EQ(maker.exitCode(), 0) << locale;
            const QList<QByteArray> rows = PageRows(sandbox.bookFolder() + QStringLiteral("novel.pfq"));
            ASSERT_GT(rows.size(), 3) << locale;
            if (first.isEmpty()) {
                first = rows;
                continue;
            }
            ASSERT_EQ(rows.size(), first.size()) << locale;
            for (qsizetype i = 0; i < rows.size(); ++i)
                EXPECT_TRUE(rows[i] == first[i]) << locale << ": page row " << i << " differs";
        }
    }
}

namespace {

AnsiString BookTitleRow(const QString& path)
{
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return {};
    BookQuery books(db, "select * from books order by id");
    books.open();
    return books.recordCount() == 1 ? books.asText("title") : AnsiString();
}

} // namespace

// Two makers of one book name at once, on one settings file and one book folder. Each holds just
// before its book takes the name (a test's hold) until both are there, so both found no book of
// that name; then both go on at the same moment. Neither may replace the other's book unasked.
TEST(BindraBatch, TwoMakersOfOneBookNameAtOnceAskBeforeOneReplacesTheOther)
{
    MakerSandbox sandbox(QStringLiteral("same-name"));
    ASSERT_TRUE(sandbox.ok);
    // Two different texts under one name: 道德经.txt makes the book 道德经.
    const QString materials[] = { sandbox.root + QStringLiteral("/甲/道德经.txt"),
        sandbox.root + QStringLiteral("/乙/道德经.txt") };
    QDir().mkpath(QFileInfo(materials[0]).absolutePath());
    QDir().mkpath(QFileInfo(materials[1]).absolutePath());
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), materials[0]));
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), materials[1]));
    const QString book = sandbox.bookFolder() + QStringLiteral("道德经.pfq");

    // What each maker's book holds, each made alone.
    QList<QByteArray> reference[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sandbox.run({ materials[i], QStringLiteral("noshowapp") }), 0);
        reference[i] = PageRows(book);
        ASSERT_GT(reference[i].size(), 3);
        ASSERT_TRUE(QFile::remove(book));
    }
    ASSERT_NE(reference[0], reference[1]);

    const QString question = QStringLiteral("书籍 \"道德经\" 已经存在，要替换它吗？");
    for (const bool replace : { false, true }) {
        SCOPED_TRACE(replace ? "the one asked answers Yes" : "the one asked answers No");
        QFile::remove(sandbox.openLog);
        const QString release = sandbox.root + QStringLiteral("/release");
        QFile::remove(release);
        QProcess makers[2];
        QString held[2], logs[2];
        for (int i = 0; i < 2; ++i) {
            held[i] = sandbox.root + QStringLiteral("/held-%1").arg(i);
            logs[i] = sandbox.root + QStringLiteral("/messages-%1.log").arg(i);
            QFile::remove(held[i]);
            QFile::remove(logs[i]);
            sandbox.start(makers[i], { materials[i], QStringLiteral("noshowapp") },
                { { QStringLiteral("TAVIO_MAKER_HOLD"), QStringLiteral("synced") },
                    { QStringLiteral("TAVIO_MAKER_HOLD_FILE"), held[i] },
                    { QStringLiteral("TAVIO_MAKER_HOLD_RELEASE"), release },
                    { QStringLiteral("TAVIO_MESSAGE_LOG"), logs[i] },
                    { QStringLiteral("TAVIO_MESSAGE_ANSWERS"),
                        replace ? QStringLiteral("yes") : QStringLiteral("no") } });
            ASSERT_TRUE(makers[i].waitForStarted(60000));
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(WaitUntil(
                [&] { return QFileInfo::exists(held[i]) || makers[i].waitForFinished(0); }, 120000));
            ASSERT_TRUE(QFileInfo::exists(held[i])) << "maker " << i << " ended before it reached its hold";
        }
        ASSERT_FALSE(QFileInfo::exists(book)) << "both passed the test for a book of that name";
        WriteTestFile(release, "");
        for (QProcess& maker : makers) {
            ASSERT_TRUE(maker.waitForFinished(120000));
            ASSERT_EQ(maker.exitStatus(), QProcess::NormalExit);
        }

        const auto messagesOf = [](const QString& log) {
            return QString::fromUtf8(ReadTestFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        const QStringList said[2] = { messagesOf(logs[0]), messagesOf(logs[1]) };
        ASSERT_TRUE(said[0].isEmpty() != said[1].isEmpty())
            << "exactly one of them asks: " << said[0].join(u'|').toStdString() << " / "
            << said[1].join(u'|').toStdString();
        const int first = said[0].isEmpty() ? 0 : 1;
        const int second = 1 - first;
        EXPECT_EQ(makers[first].exitCode(), 0) << "the first book was made without a question";
        EXPECT_EQ(said[second], QStringList { question });
        EXPECT_EQ(makers[second].exitCode(), replace ? 0 : 1);

        EXPECT_EQ(BookTitleRow(book), Gbk("道德经"));
        const QList<QByteArray> rows = PageRows(book);
        EXPECT_TRUE(rows == reference[replace ? second : first])
            << (replace ? "Yes: the second book replaced the first" : "No: the first book, intact");
        EXPECT_EQ(sandbox.opened(), replace ? (QStringList { book, book }) : QStringList { book });
        EXPECT_EQ(QDir(sandbox.bookFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList { QStringLiteral("道德经.pfq") })
            << "no work copy is left beside the book";
        EXPECT_EQ(sandbox.tempEntries(), QStringList());
        QFile::remove(book);
    }
}

TEST(BindraBatch, AMakingThatFillsTheDiskLeavesNothingBehindInTheBookFolder)
{
    MakerSandbox sandbox(QStringLiteral("disk-full"));
    ASSERT_TRUE(sandbox.ok);
    sandbox.messageLog = sandbox.root + QStringLiteral("/messages.log");
    const QString full = sandbox.root + QStringLiteral("/full");
    QDir().mkpath(full);
    WriteTestFile(sandbox.home + QStringLiteral("/.config/Tavio/Tavio.ini"),
        "[inBindra]\r\nMakerSaveBookPath=" + full.toUtf8() + "/\r\n");
    // Characters drawn at random compress badly: the book outgrows the disk.
    QString text;
    quint32 seed = 41;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += QChar(char16_t(0x4E00 + (seed >> 8) % 20000));
        if (i % 60 == 59)
            text += u'\n';
    }
    const QString material = sandbox.root + QStringLiteral("/big.txt");
    WriteTestFile(material, text.toUtf8());

    // A disk of 256 KB on the book folder, in a mount namespace of the maker's own (a user
    // namespace too where the test is not root). What is left there is listed before the
    // namespace, and the disk with it, goes.
    QStringList unshare { QStringLiteral("--mount") };
    if (geteuid() != 0)
        unshare.prepend(QStringLiteral("--map-root-user"));
    unshare << QStringLiteral("/bin/sh") << QStringLiteral("-c")
            << QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$1\" || exit; echo mounted; "
                              "\"$0\" \"$2\" noshowapp; status=$?; ls -A \"$1\"; exit $status")
            << sandbox.app + QStringLiteral("/Bindra") << full << material;
    QProcess process;
    process.setProcessEnvironment(sandbox.environment());
    process.start(QStringLiteral("unshare"), unshare);
    ASSERT_TRUE(process.waitForFinished(120000));
    QString listed = QString::fromUtf8(process.readAllStandardOutput());
    if (!listed.startsWith(QStringLiteral("mounted\n")))
        GTEST_SKIP() << "no small disk can be mounted here";
    listed.remove(0, 8);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(sandbox.messages().contains(
        QStringLiteral("制作书籍出错：不能在文件夹“%1”中写入书籍，磁盘空间不足。").arg(full)))
        << sandbox.messages().join(u'\n').toStdString();
    EXPECT_EQ(listed.toStdString(), "") << "nothing left in the book folder";
    EXPECT_TRUE(sandbox.opened().isEmpty());
}
