#include "ciphervfs.h"

#include "bookdatabase.h"
#include "forwardvfs.h"
#include "gatheredvfs.h"
#include "longpathvfs.h"

#include <QThread>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kPage = kBookCipherPageSize;
constexpr int kReserve = 48; // IV and HMAC, rounded up to whole AES blocks
constexpr int kUsable = kPage - kReserve;
constexpr int kIv = 16;
constexpr int kMac = 20;
constexpr int kSalt = 16; // page 1 begins with the salt instead of SQLite's header
constexpr int kKey = 32;
// Pages gathered before a run is encrypted and written: enough for every core to have a share.
constexpr int kRunPages = 1024;
// Pages one core encrypts at a time.
constexpr int kShare = 32;
// The default layer is handed at most this much in one write.
constexpr int kWriteBytes = 64 * 1024;

const unsigned char kSqliteHeader[kSalt]
    = { 'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0 };

thread_local QByteArray t_nextKey;

// A store the compiler keeps, a word at a time: every run of plain pages is wiped once written.
void Wipe(void* bytes, size_t size)
{
    OPENSSL_cleanse(bytes, size);
}

// Threads that encrypt the shares of a run while the caller encrypts its own; they wait between
// runs.
class SharePool
{
public:
    explicit SharePool(int helpers)
    {
        for (int k = 0; k < helpers; ++k)
            m_threads.emplace_back([this] { help(); });
    }
    ~SharePool()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    SharePool(const SharePool&) = delete;
    SharePool& operator=(const SharePool&) = delete;

    // Runs work(share) for every share in [0, shares) and returns when all are done and no
    // helper is still at this run.
    void run(int shares, const std::function<void(int)>& work)
    {
        std::unique_lock lock(m_mutex);
        m_work = &work;
        m_shares = shares;
        m_next = 0;
        m_left = shares;
        ++m_generation;
        lock.unlock();
        m_wake.notify_all();
        takeShares(work, shares);
        lock.lock();
        m_done.wait(lock, [this] { return m_left == 0 && m_active == 0; });
        m_work = nullptr;
    }

private:
    void takeShares(const std::function<void(int)>& work, int shares)
    {
        for (;;) {
            const int share = m_next.fetch_add(1);
            if (share >= shares)
                return;
            work(share);
            if (m_left.fetch_sub(1) == 1) {
                const std::lock_guard lock(m_mutex);
                m_done.notify_all();
            }
        }
    }

    void help()
    {
        quint64 seen = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            if (!m_work)
                continue;
            // The run cannot end, nor the next one begin, while this helper is at it.
            const std::function<void(int)>& work = *m_work;
            const int shares = m_shares;
            ++m_active;
            lock.unlock();
            takeShares(work, shares);
            lock.lock();
            if (--m_active == 0)
                m_done.notify_all();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    // Under the mutex but for the two counters.
    const std::function<void(int)>* m_work = nullptr;
    int m_shares = 0;
    int m_active = 0; // helpers at the current run
    std::atomic<int> m_next { 0 };
    std::atomic<int> m_left { 0 };
    quint64 m_generation = 0;
    bool m_stop = false;
};

struct CipherState
{
    unsigned char key[kKey] {};
    unsigned char macKey[kKey] {};
    unsigned char salt[kSalt] {};
    std::vector<unsigned char> run; // plain pages from runStart
    std::vector<unsigned char> sealed; // the same pages encrypted
    sqlite3_int64 runStart = 0;
    int error = SQLITE_OK; // the first failed write
    // The same file, to start writing each run to the disk as soon as it is written: the sync
    // before the book takes its name then waits for the last runs only. -1: not to be had.
    int writeBack = -1;
    // SHA-1 fed with the HMAC key's inner and outer pads: every checksum starts from a copy, and
    // OpenSSL's one-call HMAC set up its key and looked its digest up for every page.
    EVP_MD_CTX* innerPad = nullptr;
    EVP_MD_CTX* outerPad = nullptr;
    SharePool pool { std::max(0, QThread::idealThreadCount() - 1) };

    bool preparePads()
    {
        unsigned char inner[64], outer[64];
        for (int k = 0; k < 64; ++k) {
            const unsigned char byte = k < kKey ? macKey[k] : 0;
            inner[k] = byte ^ 0x36;
            outer[k] = byte ^ 0x5c;
        }
        innerPad = EVP_MD_CTX_new();
        outerPad = EVP_MD_CTX_new();
        const bool ok = innerPad && outerPad && EVP_DigestInit_ex(innerPad, EVP_sha1(), nullptr) == 1
            && EVP_DigestUpdate(innerPad, inner, sizeof inner) == 1
            && EVP_DigestInit_ex(outerPad, EVP_sha1(), nullptr) == 1
            && EVP_DigestUpdate(outerPad, outer, sizeof outer) == 1;
        Wipe(inner, sizeof inner);
        Wipe(outer, sizeof outer);
        return ok;
    }

    ~CipherState()
    {
        if (writeBack >= 0)
            ::close(writeBack);
        EVP_MD_CTX_free(innerPad);
        EVP_MD_CTX_free(outerPad);
        Wipe(key, sizeof key);
        Wipe(macKey, sizeof macKey);
        if (!run.empty())
            Wipe(run.data(), run.size());
    }
};

struct CipherFile
{
    sqlite3_file base; // first: SQLite sees this struct as its sqlite3_file
    sqlite3_file* real; // the default layer's file, in the bytes after this struct
    CipherState* state;
};

CipherFile* Self(sqlite3_file* file)
{
    return reinterpret_cast<CipherFile*>(file);
}

sqlite3_vfs* RealVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// HMAC-SHA1 of the page's ciphertext and IV and its number, as SQLCipher checks a page; work is
// a digest context of the caller's.
bool Mac(const CipherState& s, EVP_MD_CTX* work, const unsigned char* page, int offset, quint32 pgno,
    unsigned char* out)
{
    unsigned char number[4];
    for (int k = 0; k < 4; ++k)
        number[k] = static_cast<unsigned char>(pgno >> (8 * k));
    unsigned char inner[EVP_MAX_MD_SIZE];
    unsigned int innerSize = 0, outerSize = 0;
    return EVP_MD_CTX_copy_ex(work, s.innerPad) == 1
        && EVP_DigestUpdate(work, page + offset, size_t(kUsable + kIv - offset)) == 1
        && EVP_DigestUpdate(work, number, sizeof number) == 1
        && EVP_DigestFinal_ex(work, inner, &innerSize) == 1 && EVP_MD_CTX_copy_ex(work, s.outerPad) == 1
        && EVP_DigestUpdate(work, inner, innerSize) == 1 && EVP_DigestFinal_ex(work, out, &outerSize) == 1
        && outerSize == kMac;
}

// plain -> sealed for page pgno, its reserved bytes already random; the cipher context holds the
// key, each page sets its IV.
bool Seal(const CipherState& s, EVP_CIPHER_CTX* ctx, EVP_MD_CTX* work, const unsigned char* plain,
    quint32 pgno, unsigned char* sealed)
{
    const int offset = pgno == 1 ? kSalt : 0;
    if (pgno == 1)
        std::memcpy(sealed, s.salt, kSalt);
    int written = 0;
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, sealed + kUsable) != 1
        || EVP_EncryptUpdate(ctx, sealed + offset, &written, plain + offset, kUsable - offset) != 1
        || written != kUsable - offset)
        return false;
    return Mac(s, work, sealed, offset, pgno, sealed + kUsable + kIv);
}

// sealed -> plain for page pgno, after its checksum.
bool Open(const CipherState& s, const unsigned char* sealed, quint32 pgno, unsigned char* plain)
{
    const int offset = pgno == 1 ? kSalt : 0;
    unsigned char mac[EVP_MAX_MD_SIZE];
    EVP_MD_CTX* work = EVP_MD_CTX_new();
    const bool checked = work && Mac(s, work, sealed, offset, pgno, mac)
        && CRYPTO_memcmp(mac, sealed + kUsable + kIv, kMac) == 0;
    EVP_MD_CTX_free(work);
    if (!checked)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, s.key, sealed + kUsable) == 1
        && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
        && EVP_DecryptUpdate(ctx, plain + offset, &written, sealed + offset, kUsable - offset) == 1
        && written == kUsable - offset;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    if (pgno == 1)
        std::memcpy(plain, kSqliteHeader, kSalt);
    std::memcpy(plain + kUsable, sealed + kUsable, kReserve);
    return true;
}

// Encrypts the gathered run on every core and writes it.
int Flush(CipherFile* f)
{
    CipherState& s = *f->state;
    if (s.run.empty())
        return s.error;
    const int pages = int(s.run.size() / kPage);
    const quint32 firstPgno = quint32(s.runStart / kPage) + 1;
    s.sealed.resize(s.run.size());
    std::atomic<bool> sealedAll { true };
    const std::function<void(int)> seal = [&](int share) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_MD_CTX* work = EVP_MD_CTX_new();
        bool ok = ctx && work && EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, s.key, nullptr) == 1
            && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
        const int first = share * kShare;
        const int end = std::min(pages, first + kShare);
        // The IVs (and the rest of the reserved bytes) of the share's pages in one call.
        unsigned char random[kShare * kReserve];
        ok = ok && RAND_bytes(random, (end - first) * kReserve) == 1;
        for (int p = first; ok && p < end; ++p) {
            unsigned char* sealed = s.sealed.data() + size_t(p) * kPage;
            std::memcpy(sealed + kUsable, random + (p - first) * kReserve, kReserve);
            ok = Seal(s, ctx, work, s.run.data() + size_t(p) * kPage, firstPgno + quint32(p), sealed);
        }
        EVP_MD_CTX_free(work);
        EVP_CIPHER_CTX_free(ctx);
        if (!ok)
            sealedAll = false;
    };
    s.pool.run((pages + kShare - 1) / kShare, seal);
    Wipe(s.run.data(), s.run.size());
    s.run.clear();
    int rc = sealedAll ? SQLITE_OK : SQLITE_IOERR_WRITE;
    for (size_t at = 0; rc == SQLITE_OK && at < s.sealed.size(); at += kWriteBytes) {
        const int amount = int(std::min<size_t>(kWriteBytes, s.sealed.size() - at));
        rc = f->real->pMethods->xWrite(f->real, s.sealed.data() + at, amount, s.runStart + sqlite3_int64(at));
    }
    if (rc == SQLITE_OK && s.writeBack >= 0)
        ::sync_file_range(s.writeBack, s.runStart, sqlite3_int64(s.sealed.size()), SYNC_FILE_RANGE_WRITE);
    if (rc != SQLITE_OK && s.error == SQLITE_OK)
        s.error = rc;
    return s.error;
}

bool Overlaps(const CipherState& s, sqlite3_int64 offset, int amount)
{
    return !s.run.empty() && offset < s.runStart + sqlite3_int64(s.run.size())
        && offset + amount > s.runStart;
}

int Close(sqlite3_file* file)
{
    CipherFile* f = Self(file);
    if (f->state)
        Flush(f);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    delete f->state;
    f->state = nullptr;
    return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    CipherFile* f = Self(file);
    CipherState& s = *f->state;
    if (Overlaps(s, offset, amount) && Flush(f) != SQLITE_OK)
        return SQLITE_IOERR_READ;
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned char sealed[kPage];
    unsigned char plain[kPage];
    for (sqlite3_int64 page = offset / kPage; page * kPage < offset + amount; ++page) {
        const int rc = f->real->pMethods->xRead(f->real, sealed, kPage, page * kPage);
        const sqlite3_int64 from = std::max(offset, page * kPage);
        const sqlite3_int64 to = std::min(offset + amount, (page + 1) * kPage);
        if (rc == SQLITE_IOERR_SHORT_READ) {
            // Past the end: zeros, as SQLite expects of a short read.
            std::memset(out + (from - offset), 0, size_t(offset + amount - from));
            return SQLITE_IOERR_SHORT_READ;
        }
        if (rc != SQLITE_OK)
            return rc;
        if (!Open(s, sealed, quint32(page + 1), plain))
            return SQLITE_IOERR_READ;
        std::memcpy(out + (from - offset), plain + (from - page * kPage), size_t(to - from));
    }
    Wipe(plain, sizeof plain);
    return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    CipherFile* f = Self(file);
    CipherState& s = *f->state;
    if (s.error != SQLITE_OK)
        return s.error;
    // Without a journal SQLite writes the main database in whole pages only.
    if (amount != kPage || offset % kPage != 0)
        return SQLITE_IOERR_WRITE;
    const sqlite3_int64 runEnd = s.runStart + sqlite3_int64(s.run.size());
    if (!s.run.empty() && offset >= s.runStart && offset < runEnd) {
        std::memcpy(s.run.data() + (offset - s.runStart), buffer, size_t(amount));
        return SQLITE_OK;
    }
    if (!s.run.empty() && (offset != runEnd || s.run.size() >= size_t(kRunPages) * kPage)
        && Flush(f) != SQLITE_OK)
        return s.error;
    if (s.run.empty()) {
        s.run.reserve(size_t(kRunPages) * kPage);
        s.runStart = offset;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    s.run.insert(s.run.end(), bytes, bytes + amount);
    return SQLITE_OK;
}

int FileControl(sqlite3_file* file, int op, void* arg)
{
    CipherFile* f = Self(file);
    if (op == kGatheredFlushControl) {
        *static_cast<int*>(arg) = Flush(f);
        return SQLITE_OK;
    }
    // Sent as a commit ends, also with syncs off: the last run reaches the file, and a write that
    // fails (a full disk) fails the commit with its own error.
    if (op == SQLITE_FCNTL_SYNC && Flush(f) != SQLITE_OK)
        return f->state->error;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

using Calls = GatheringFileCalls<CipherFile, Self, Flush>;

// Version 1: no shared memory (books never use WAL) and no memory-mapped reads, which would
// see the cipher text.
const sqlite3_io_methods kMethods = {
    1,
    Close,
    Read,
    Write,
    Calls::Truncate,
    Calls::Sync,
    Calls::FileSize,
    Calls::Lock,
    Calls::Unlock,
    Calls::CheckReservedLock,
    FileControl,
    Calls::SectorSize,
    Calls::DeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int OpenFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    CipherFile* f = Self(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->state = nullptr;
    // Journals, temporary files and the rest would hold pages in plain text.
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || t_nextKey.size() != kKey)
        return SQLITE_CANTOPEN;
    auto* state = new (std::nothrow) CipherState;
    if (!state)
        return SQLITE_NOMEM;
    std::memcpy(state->key, t_nextKey.constData(), kKey);
    SetCipherVfsKey(QByteArray());
    int rc = RealVfs(vfs)->xOpen(RealVfs(vfs), name, f->real, flags, outFlags);
    if (rc == SQLITE_OK) {
        // The salt of the book, as SQLCipher derives the checksum key from it.
        rc = f->real->pMethods->xRead(f->real, state->salt, kSalt, 0);
        unsigned char macSalt[kSalt];
        for (int k = 0; k < kSalt; ++k)
            macSalt[k] = state->salt[k] ^ 0x3a;
        if (rc == SQLITE_OK
            && (PKCS5_PBKDF2_HMAC_SHA1(
                    reinterpret_cast<const char*>(state->key), kKey, macSalt, kSalt, 2, kKey, state->macKey)
                    != 1
                || !state->preparePads()))
            rc = SQLITE_CANTOPEN;
        if (rc == SQLITE_IOERR_SHORT_READ)
            rc = SQLITE_CANTOPEN; // an empty file has no salt: this layer never creates a book
        if (rc == SQLITE_OK && name)
            state->writeBack = ::open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    f->state = state;
    // SQLite closes a file whose methods are set even when opening failed.
    if (f->real->pMethods)
        f->base.pMethods = &kMethods;
    else {
        delete state;
        f->state = nullptr;
    }
    return rc;
}

sqlite3_vfs g_vfs {};

} // namespace

const char* CipherVfsName()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_initialize();
        // Over the long-path layer, which is the unix one for every name but a long path's.
        sqlite3_vfs* real = LongPathVfs();
        ForwardToVfs(g_vfs, real);
        g_vfs.szOsFile = int(sizeof(CipherFile)) + real->szOsFile;
        g_vfs.zName = "tavio-ciphered";
        g_vfs.xOpen = OpenFile;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

void SetCipherVfsKey(const QByteArray& rawKey)
{
    if (!t_nextKey.isEmpty())
        Wipe(t_nextKey.data(), size_t(t_nextKey.size()));
    t_nextKey = rawKey;
    t_nextKey.detach();
}
