/*
 * Runs the book service's network work on the event loop. TOnlineRequest wraps one capped Qt
 * network reply. The search, chapter-list and chapter-text workers each create a request, start it
 * and turn its single done signal into their own signals. A worker that ends by itself emits
 * terminated, whether done or failed; Terminate() drops the request and emits nothing. Requests
 * are dropped with DropRequest rather than deleted, because the drop often happens inside the
 * request's own done signal. Each worker's m_running flag blocks a second Start and any report
 * after the worker has ended.
 */
#include "onlinejobs.h"

#include "searchmodel.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Drops a request that may be inside its own done signal: aborted now, freed from the event loop.
void DropRequest(std::unique_ptr<TOnlineRequest>& request)
{
    if (!request)
        return;
    // Abort detaches the reply first, so the dropped request emits no done. release() nulls the
    // owner's pointer at once, so later checks of the owner see no request, while the object
    // itself lives on until control returns to the event loop.
    request->Abort();
    request.release()->deleteLater();
}

// What went wrong, in the user's words.
QString ReplyErrorText(const QNetworkReply& reply, int timeoutMs)
{
    switch (reply.error()) {
    // Our own aborts never get here: a cancelled reply ran out of time.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // Rounds the time-out up to whole seconds, so 1500 ms reads as 2 seconds and 1000 ms as 1.
        return QStringLiteral("网上书库在%1秒内没有回应").arg((timeoutMs + 999) / 1000);
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("网上书库拒绝连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到网上书库");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("网上书库断开了连接");
    default:
        break;
    }
    // Reached only for network errors not named above; an HTTP status of 400 or more is reported
    // by its number, anything else by Qt's own error text.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("网上书库回答错误 %1").arg(status);
    return QStringLiteral("联网出错：") + reply.errorString();
}

} // namespace

QString NoServiceText()
{
    return QStringLiteral("没有设置网上书库的地址，无法联网。");
}

TOnlineRequest::TOnlineRequest(const TOnlineBookSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_client(new QNetworkAccessManager(this))
    , m_deadline(new QTimer(this))
{
    // The timer ends a reply that keeps trickling data. It sets m_overTime before aborting, so
    // finish() can report the total time-out instead of the cancel error that the abort produces.
    m_deadline->setSingleShot(true);
    // The inactivity time-out never fires while a host drips a byte now and then.
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_overTime = true;
        m_reply->abort();
    });
}

TOnlineRequest::~TOnlineRequest()
{
    Abort();
}

void TOnlineRequest::prepare(QNetworkRequest& request) const
{
    // The transfer time-out restarts with every byte received, so it only catches a host that goes
    // silent; the total limit is the separate m_deadline timer.
    request.setTransferTimeout(m_settings.TimeoutMs);
    request.setMaximumRedirectsAllowed(m_settings.MaxRedirects);
    // Every hop is checked against the service's address in watch().
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

void TOnlineRequest::watch(QNetworkReply* reply)
{
    // All per-reply flags and the visited list are reset here, because one TOnlineRequest is
    // reused by Get and PostForm for successive replies.
    m_reply = reply;
    m_body.clear();
    m_tooLarge = false;
    Q_EMIT status(QStringLiteral("正在连接 %1...").arg(reply->url().host()));
    const QUrl base = OnlineBaseUrl(m_settings.BaseAddress);
    m_redirectRefused = false;
    m_redirectLoop = false;
    m_overTime = false;
    // The first visited address is the request itself, so a redirect that leads straight back to
    // it counts as a loop.
    m_visited = { reply->url().adjusted(QUrl::NormalizePathSegments) };
    connect(reply, &QNetworkReply::redirected, this, [this, base](const QUrl& target) {
        if (!m_reply)
            return;
        const QUrl hop = target.adjusted(QUrl::NormalizePathSegments);
        // Base is captured once per reply from the settings. The hop must match its scheme, host
        // and port, so a redirect from http to https on the same host is refused as well.
        if (!IsServiceUrl(base, target)) {
            m_redirectRefused = true;
            m_reply->abort();
        } else if (m_visited.contains(hop)) {
            // Going round would only end at the redirect cap, with an empty answer.
            m_redirectLoop = true;
            m_reply->abort();
        } else {
            m_visited.append(hop);
            Q_EMIT m_reply->redirectAllowed();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        if (!m_reply)
            return;
        // Reads at most one byte past the cap, which is enough to detect an answer that is too
        // large without buffering it. For example, with a cap of 100 and 90 bytes held, at most 11
        // more are read.
        m_body += m_reply->read(m_settings.MaxResponseBytes + 1 - m_body.size());
        if (m_body.size() > m_settings.MaxResponseBytes) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    // Qt reports the received count as the total once a body without Content-Length ends; the
    // size shown is only the one the server announced.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (!m_reply)
            return;
        bool announced = false;
        const qint64 total = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
        Q_EMIT progress(received, announced ? total : -1);
    });
    connect(reply, &QNetworkReply::finished, this, &TOnlineRequest::finish);
    // A total time-out of zero or less means the reply has only the inactivity limit.
    if (m_settings.TotalTimeoutMs > 0)
        m_deadline->start(m_settings.TotalTimeoutMs);
}

void TOnlineRequest::finish()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // m_reply is cleared first, so the lambdas and any later signal of this reply return early.
    // The reply is freed with deleteLater because finish runs inside its finished signal.
    m_reply = nullptr;
    m_deadline->stop();
    reply->deleteLater();
    // After an overflow or an error, nothing more is read; the leftover bytes are dropped with the
    // reply.
    if (!m_tooLarge && reply->error() == QNetworkReply::NoError)
        m_body += reply->read(m_settings.MaxResponseBytes + 1 - m_body.size());
    if (m_body.size() > m_settings.MaxResponseBytes)
        m_tooLarge = true;
    // A redirect that was not followed (no Location, a 304) brought no page either.
    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status, such as one that is not HTTP, counts as a page; only a
    // status from 200 to 299 counts otherwise.
    const bool pageStatus = !httpStatus.isValid() || (httpStatus.toInt() >= 200 && httpStatus.toInt() <= 299);
    const bool ok = !m_tooLarge && reply->error() == QNetworkReply::NoError && pageStatus;
    QString error;
    // The cause is picked in a fixed order. The own aborts (too large, over time, refused or
    // looping redirect) all come back as a cancel error, so their flags are checked before the
    // reply's error code.
    if (m_tooLarge)
        error = QStringLiteral("回应太大（超过 %1 字节）").arg(m_settings.MaxResponseBytes);
    else if (m_overTime)
        error = QStringLiteral("网上书库在%1秒内没有传完回应").arg((m_settings.TotalTimeoutMs + 999) / 1000);
    else if (m_redirectRefused)
        error = QStringLiteral("网上书库把请求转到了书库以外的地址");
    else if (m_redirectLoop || reply->error() == QNetworkReply::TooManyRedirectsError)
        error = QStringLiteral("网上书库把请求转来转去，没有转到网页");
    else if (reply->error() == QNetworkReply::NoError && !pageStatus)
        error = QStringLiteral("网上书库回答 %1，没有网页").arg(httpStatus.toInt());
    else if (!ok)
        error = ReplyErrorText(*reply, m_settings.TimeoutMs);
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Only a successful reply hands over its body; exchange leaves m_body empty for the next
    // reply.
    const QByteArray body = ok ? std::exchange(m_body, QByteArray()) : QByteArray();
    Q_EMIT status(QStringLiteral("已断开"));
    // done is emitted last, because its handler may drop or replace this request.
    Q_EMIT done(ok, body, type, error);
}

void TOnlineRequest::Get(const QUrl& url)
{
    // Any reply still in flight is aborted without a done, so each request has at most one reply
    // at a time.
    Abort();
    QNetworkRequest request(url);
    prepare(request);
    watch(m_client->get(request));
}

void TOnlineRequest::PostForm(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& fields)
{
    Abort();
    QNetworkRequest request(url);
    prepare(request);
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& field : fields) {
        QHttpPart part;
        // The field name is put between quotes exactly as given, and the value goes in as raw
        // bytes with no content type.
        const QByteArray disposition = QByteArray("form-data; name=\"") + field.first + QByteArray("\"");
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        part.setBody(field.second);
        form->append(part);
    }
    QNetworkReply* reply = m_client->post(request, form);
    // The form must live until the reply has sent it, so it is parented to the reply and freed
    // with it.
    form->setParent(reply);
    watch(reply);
}

void TOnlineRequest::Abort()
{
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    m_deadline->stop();
    if (!reply)
        return;
    // Disconnecting before the abort keeps the abort's finished signal from reaching finish(), so
    // an aborted reply never emits done.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// Search.

TSearchBookthread::TSearchBookthread(const AnsiString& query, const TSearchEngines* engines,
    const TOnlineBookSettings& settings, QObject* parent)
    : QObject(parent)
    , m_query(query)
    , m_engines(engines)
    , m_settings(settings)
    , m_base(OnlineBaseUrl(settings.BaseAddress))
{
}

TSearchBookthread::~TSearchBookthread()
{
    // The request is deleted directly here, its destructor aborting any reply, so Terminate then
    // finds no request to drop and only sets the flags.
    m_request.reset();
    Terminate();
}

void TSearchBookthread::Start()
{
    if (m_running)
        return;
    m_running = true;
    m_finished = false;
    m_engine = 0;
    // A missing or invalid service address is a failure with an error text; an empty engine list
    // ends the search without one.
    if (m_base.isEmpty()) {
        m_error = NoServiceText();
        Q_EMIT status(m_error);
        end();
        return;
    }
    if (!m_engines || m_engines->Count() == 0) {
        end();
        return;
    }
    nextEngine();
}

void TSearchBookthread::nextEngine()
{
    // Each engine starts from page 1 with a fresh request and an empty list of links seen.
    if (m_engines && m_engine < m_engines->Count()) {
        m_page = 1;
        m_seenLinks.clear();
        m_request = std::make_unique<TOnlineRequest>(m_settings);
        connect(m_request.get(), &TOnlineRequest::status, this, &TSearchBookthread::status);
        connect(m_request.get(), &TOnlineRequest::done, this, &TSearchBookthread::pageDone);
        requestPage();
        return;
    }
    Q_EMIT status(QStringLiteral("搜索完毕"));
    end();
}

void TSearchBookthread::requestPage()
{
    QUrl url = m_base;
    url.setPath(QStringLiteral("/s.php"));
    // The counter only grows, over all engines; it is never reset by Start.
    ++m_pagesRequested;
    m_request->PostForm(url, { { "k", m_query }, { "cp", QByteArray::number(m_page) }, { "s_type", "1" } });
}

void TSearchBookthread::pageDone(
    bool ok, const QByteArray& body, const QByteArray& contentType, const QString& errorText)
{
    // A page that is not HTML ends the whole search as an error; later engines are not tried.
    if (!ok || !IsWebPage(body, contentType)) {
        m_error = ok ? QStringLiteral("网上书库的回应不是网页") : errorText;
        Q_EMIT status(m_error);
        end();
        return;
    }
    const TSearchPage page = ParseSearchPage(PageToAnsi(body, contentType), OnlineBaseText(m_base));
    // A result page with no book link means this engine has no more results.
    if (page.Links.isEmpty()) {
        DropRequest(m_request);
        ++m_engine;
        nextEngine();
        return;
    }
    for (const TFoundBook& book : page.Books) {
        // Only the result links from earlier pages of the same engine are compared; m_seenLinks is
        // extended after the loop, so two entries with the same address on one page are both
        // reported.
        if (m_seenLinks.contains(book.Url))
            continue;
        Q_EMIT AddFoundBook(book.Title, book.Url);
        // A handler that called Terminate has already dropped the request, so returning here keeps
        // requestPage from using a null request.
        if (!m_running)
            return; // a handler stopped the search
    }
    m_seenLinks += page.Links;
    ++m_page;
    // For example, with MaxResultPages 3, pages 1 to 3 are read; after page 3 m_page becomes 4 and
    // the search moves to the next engine.
    if (m_page > m_settings.MaxResultPages) {
        DropRequest(m_request);
        ++m_engine;
        nextEngine();
        return;
    }
    requestPage();
}

void TSearchBookthread::Terminate()
{
    if (!m_running)
        return;
    // Unlike end(), Terminate emits no terminated, so a caller that stops the search gets no
    // report back.
    DropRequest(m_request);
    m_running = false;
    m_finished = true;
}

void TSearchBookthread::end()
{
    DropRequest(m_request);
    m_running = false;
    m_finished = true;
    Q_EMIT terminated();
}

// Chapter list.

TSearchChapterThread::TSearchChapterThread(
    TSearchObj* book, const TOnlineBookSettings& settings, QObject* parent)
    : QObject(parent)
    , m_book(book)
    , m_settings(settings)
{
}

TSearchChapterThread::~TSearchChapterThread()
{
    m_request.reset();
    Terminate();
}

void TSearchChapterThread::Start()
{
    if (m_running)
        return;
    m_running = true;
    m_finished = false;
    const QUrl base = OnlineBaseUrl(m_settings.BaseAddress);
    // The failure is emitted synchronously from Start, before any request exists, so the caller's
    // handlers must already be connected.
    if (base.isEmpty()) {
        Q_EMIT status(NoServiceText());
        Q_EMIT failed(m_book, NoServiceText());
        end();
        return;
    }
    const QUrl url(FromAnsi(m_book->Url), QUrl::StrictMode);
    // Only a book address on the configured service is requested.
    if (!IsServiceUrl(base, url)) {
        const QString error = QStringLiteral("书的地址不在网上书库：%1").arg(FromAnsi(m_book->Url));
        Q_EMIT status(error);
        Q_EMIT failed(m_book, error);
        end();
        return;
    }
    m_request = std::make_unique<TOnlineRequest>(m_settings);
    connect(m_request.get(), &TOnlineRequest::status, this, &TSearchChapterThread::status);
    connect(m_request.get(), &TOnlineRequest::done, this, &TSearchChapterThread::pageDone);
    m_request->Get(url);
}

void TSearchChapterThread::pageDone(
    bool ok, const QByteArray& body, const QByteArray& contentType, const QString& errorText)
{
    if (!ok) {
        Q_EMIT status(errorText);
        Q_EMIT failed(m_book, errorText);
        end();
        return;
    }
    const QUrl base = OnlineBaseUrl(m_settings.BaseAddress);
    const QList<TChapterEntry> chapters
        = ParseChapterIndex(PageToAnsi(body, contentType), OnlineBaseText(base));
    // An index page with no chapters is a failure, and the book is not marked listed.
    if (chapters.isEmpty()) {
        Q_EMIT failed(m_book, QStringLiteral("目录页上没有章节"));
        end();
        return;
    }
    for (const TChapterEntry& chapter : chapters) {
        Q_EMIT AddChapter(m_book, chapter.Title, chapter.Url);
        // A handler of AddChapter may have terminated the worker; the book is then left unlisted
        // and no terminated is emitted.
        if (!m_running)
            return;
    }
    // The book pointer is read before end(), so nothing of the worker is touched after terminated
    // has been emitted. The book is marked listed only after the worker reports that it ended.
    TSearchObj* book = m_book;
    end();
    book->SetChaptersListed(1);
}

void TSearchChapterThread::Terminate()
{
    if (!m_running)
        return;
    DropRequest(m_request);
    m_running = false;
    m_finished = true;
}

void TSearchChapterThread::end()
{
    DropRequest(m_request); // we may be inside its done signal
    m_running = false;
    m_finished = true;
    Q_EMIT terminated();
}

// Chapter text.

TDownloadContentThread::TDownloadContentThread(
    TSearchChapter* chapter, const TOnlineBookSettings& settings, QObject* parent)
    : QObject(parent)
    , m_chapter(chapter)
    , m_settings(settings)
{
}

TDownloadContentThread::~TDownloadContentThread()
{
    m_request.reset();
    Terminate();
}

void TDownloadContentThread::Start()
{
    if (m_running)
        return;
    m_running = true;
    m_finished = false;
    const QUrl base = OnlineBaseUrl(m_settings.BaseAddress);
    const QUrl url(FromAnsi(m_chapter->Url), QUrl::StrictMode);
    // An empty base or a chapter address on another host both fail without sending anything.
    if (base.isEmpty() || !IsServiceUrl(base, url)) {
        // Reported from the event loop, as a network error would be: the caller is still
        // setting the worker up.
        const QString error = base.isEmpty() ? NoServiceText() : QStringLiteral("章节地址不在网上书库");
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    m_request = std::make_unique<TOnlineRequest>(m_settings);
    connect(m_request.get(), &TOnlineRequest::progress, this, [this](qint64 received, qint64 total) {
        // Sizes are clamped into the chapter's 32-bit range, and an unannounced total (-1) is
        // stored as 0.
        const auto clamp = [](qint64 v) { return qint32(std::clamp<qint64>(v, 0, INT32_MAX)); };
        if (received == 0)
            m_chapter->SetPosition(0);
        if (m_chapter->Size() != clamp(total < 0 ? 0 : total))
            m_chapter->SetSize(clamp(total < 0 ? 0 : total));
        m_chapter->SetPosition(clamp(received));
    });
    connect(m_request.get(), &TOnlineRequest::done, this, &TDownloadContentThread::pageDone);
    m_chapter->SetPosition(0);
    m_chapter->SetSize(0);
    m_request->Get(url);
}

void TDownloadContentThread::pageDone(
    bool ok, const QByteArray& body, const QByteArray& contentType, const QString& errorText)
{
    // Dropped before anything else, so the chapter state change and terminated below come from a
    // worker that holds no request.
    DropRequest(m_request); // we are inside its done signal
    if (!ok) {
        fail(errorText);
        return;
    }
    m_running = false;
    m_finished = true;
    m_chapter->Content = ExtractChapterText(PageToAnsi(body, contentType));
    // The chapter's content is set before its state, so a handler of the state change already
    // finds the text.
    m_chapter->SetState(csDone);
    Q_EMIT terminated(this);
}

void TDownloadContentThread::fail(const QString& errorText)
{
    // Guards against a second failure report, and against a queued failure arriving after
    // Terminate.
    if (!m_running)
        return;
    m_running = false;
    m_finished = true;
    m_chapter->ErrorText = ToAnsi(errorText);
    m_chapter->SetState(csError);
    Q_EMIT terminated(this);
}

void TDownloadContentThread::Terminate()
{
    if (!m_running)
        return;
    // The chapter keeps its state and progress; only the request is dropped, and nothing is
    // emitted.
    DropRequest(m_request);
    m_running = false;
    m_finished = true;
}
