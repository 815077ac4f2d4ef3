/*
 * Keeps responses under a text key in two tiers, an in-memory list with an index and a SQLite
 * table, and evicts from both by recency and total bytes. A lookup tries memory first, then the
 * disk, and offers a disk hit to memory; a store goes to both, each tier with its own size test.
 * The public methods hold one mutex while they use the private helpers and Database, which take no
 * lock themselves. Database runs its SQL through Statement and rebuilds a damaged file on the
 * spot. When no file can be opened, the Database object stays but does nothing.
 */
#include "Platform/Net/URLCache.h"

#include "Support/Log.h"

#include <cstdlib>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qz {

namespace {

constexpr std::size_t LARGEST_SHARE_OF_CAPACITY = 20;

std::filesystem::path homeDirectory() {
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    // Reached when HOME is unset or empty: the home directory then comes from the user database,
    // and the temporary directory is the last resort.
    if (const passwd *entry = getpwuid(getuid()))
        return entry->pw_dir;
    return std::filesystem::temp_directory_path();
}

// The integer division rounds the limit down: a capacity of 524288 bytes gives 26214, so a cost of
// 26214 fits and 26215 does not. Below a capacity of 20 the limit is 0.
bool fits(std::size_t cost, std::size_t capacity) {
    return cost <= capacity / LARGEST_SHARE_OF_CAPACITY;
}

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) {
        // If preparing fails, statement_ stays null and result_ keeps the error. The bind and step
        // calls then skip their work, so a whole chain can be written without tests and judged
        // once at its end by result().
        result_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    // Finalising a null statement does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::int64_t value) {
        if (ok())
            result_ = sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Statement &bind(int index, const std::string &value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the value need not
        // outlive the bind.
        if (ok())
            result_ = sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                                        SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int index, const std::vector<std::uint8_t> &value) {
        if (ok())
            result_ = sqlite3_bind_blob64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT);
        return *this;
    }

    // True while there is a row to read.
    bool step() {
        // An earlier failure is kept rather than overwritten. A false return therefore means
        // either no more rows or an error, and result() tells the two apart.
        if (!ok())
            return false;
        result_ = sqlite3_step(statement_);
        return result_ == SQLITE_ROW;
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        // The pointer is fetched before the byte count because the text call may convert the
        // column, which changes its length. A null column reads as an empty string.
        auto *bytes = sqlite3_column_text(statement_, column);
        return bytes ? std::string(reinterpret_cast<const char *>(bytes),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    std::vector<std::uint8_t> blob(int column) const {
        // SQLite gives a null pointer for a zero-length blob as well as for NULL; both become an
        // empty vector.
        auto *bytes = static_cast<const std::uint8_t *>(sqlite3_column_blob(statement_, column));
        return bytes ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(statement_, column))
                     : std::vector<std::uint8_t>();
    }

    // Whether every call so far went well (a finished step counts as well).
    bool ok() const { return result_ == SQLITE_OK || result_ == SQLITE_ROW || result_ == SQLITE_DONE; }
    int result() const { return result_; }

private:
    sqlite3_stmt *statement_ = nullptr;
    int result_;
};

} // namespace

// The disk tier: one SQLite connection, used only under the cache's mutex.
class URLCache::Database {
public:
    explicit Database(std::filesystem::path file) : file_(std::move(file)) {
        const int result = open();
        if (result == SQLITE_OK)
            return;
        // Only damage moves the file aside: a full disk or a read-only folder leaves it for later runs.
        std::error_code error;
        const auto status = std::filesystem::status(file_, error);
        if (isDamage(result) ||
            (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)))
            recover("cannot be read");
        else
            qzLog("URLCache: cannot use a disk cache at " + file_.string() + " (" + sqlite3_errstr(result) +
                  "); keeping responses in memory only");
    }
    ~Database() { close(); }

    bool usable() const { return db_ != nullptr; }
    std::size_t usage() const { return usage_; }

    std::optional<CachedURLResponse> lookup(const std::string &key) {
        if (!db_)
            return std::nullopt;
        Statement select(
            db_, "SELECT response_url, status, headers, body, stored_at FROM responses WHERE url = ?");
        // A plain miss ends with SQLITE_DONE, which check() counts as success, so just real errors
        // are reported or lead to a rebuild.
        if (!select.bind(1, key).step()) {
            check(select.result());
            return std::nullopt;
        }
        auto url = URL::fromString(select.text(0));
        if (!url)
            return std::nullopt;
        auto response = CachedURLResponse::fromStored(std::move(*url), static_cast<int>(select.integer(1)),
                                                      select.text(2), select.blob(3), select.integer(4));
        // The response has been copied out of the row by now, so it can still be returned if this
        // update fails or finds the file damaged.
        touch(key);
        return response;
    }

    // Marks the entry as just used, so that it is the last to go.
    void touch(const std::string &key) {
        if (!db_)
            return;
        Statement update(db_, "UPDATE responses SET accessed = ? WHERE url = ?");
        // The clock is a counter, not a time of day: a higher number means used more recently.
        // Updating a key that has no row changes nothing.
        update.bind(1, ++clock_).bind(2, key).step();
        check(update.result());
    }

    void store(const std::string &key, const CachedURLResponse &response, std::size_t cost,
               std::size_t capacity) {
        if (!db_)
            return;
        // Read before the insert, because INSERT OR REPLACE deletes the old row and its size with
        // it. With 1000 bytes in use, a 300-byte entry replaced by one of 500 gives 1000 - 300 +
        // 500 = 1200.
        std::size_t replaced = sizeOf(key);
        Statement insert(db_, "INSERT OR REPLACE INTO responses (url, response_url, status, headers, body, "
                              "stored_at, size, accessed) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, key)
            .bind(2, response.response.url().absoluteString())
            .bind(3, response.response.statusCode())
            .bind(4, response.storedHeaderFields())
            .bind(5, response.data)
            .bind(6, response.receivedMilliseconds())
            .bind(7, static_cast<std::int64_t>(cost))
            .bind(8, ++clock_)
            .step();
        // On damage check() has already rebuilt the file and reset the count, so adding this cost
        // would count an entry that is not there.
        if (!check(insert.result()))
            return;
        usage_ = usage_ - replaced + cost;
        trim(capacity);
    }

    void remove(const std::string &key) {
        if (!db_)
            return;
        // The size has to be read while the row exists. A missing key gives 0, so deleting it
        // leaves the count as it was.
        std::size_t size = sizeOf(key);
        Statement erase(db_, "DELETE FROM responses WHERE url = ?");
        erase.bind(1, key).step();
        if (check(erase.result()))
            usage_ -= size;
    }

    void removeAll() {
        if (!db_)
            return;
        Statement erase(db_, "DELETE FROM responses");
        erase.step();
        if (check(erase.result()))
            usage_ = 0;
    }

    // Drops the least recently used entries until the stored bytes fit the capacity.
    void trim(std::size_t capacity) {
        while (db_ && usage_ > capacity) {
            // The lowest access number belongs to the entry unused for longest; the index on that
            // column spares a sort of the whole table.
            Statement oldest(db_, "SELECT url, size FROM responses ORDER BY accessed LIMIT 1");
            if (!oldest.step()) {
                check(oldest.result());
                // No row is left although bytes are still counted. The count can drift from the
                // table when another cache uses the same file, so it is set to match the empty
                // table.
                usage_ = 0;
                return;
            }
            std::string key = oldest.text(0);
            std::size_t size = static_cast<std::size_t>(oldest.integer(1));
            Statement erase(db_, "DELETE FROM responses WHERE url = ?");
            erase.bind(1, key).step();
            // Leaving on failure keeps the loop from retrying the same row forever.
            if (!check(erase.result()))
                return;
            // Limited to the current count because the type is unsigned: taking 500 from 300 would
            // wrap round to a huge usage.
            usage_ -= std::min(size, usage_);
        }
    }

private:
    // SQLITE_OK, or why the file cannot serve as the disk tier.
    int open() {
        std::error_code error;
        // A failure here is not examined, since opening the file just below then fails and gives
        // the reason.
        std::filesystem::create_directories(file_.parent_path(), error);
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
        if (int result = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr); result != SQLITE_OK) {
            // SQLite can hand back a connection even when opening fails. Closing it frees that and
            // sets db_ to null, which the other methods take as having no disk tier.
            close();
            return result;
        }
        // Waits up to 2000 milliseconds for a lock held by another connection before a statement
        // fails as busy.
        sqlite3_busy_timeout(db_, 2000);
        // Garbage in the file shows here: the first statements read its header.
        const char *schema =
            "PRAGMA journal_mode = WAL;"
            "PRAGMA synchronous = NORMAL;"
            "CREATE TABLE IF NOT EXISTS responses (url TEXT PRIMARY KEY, response_url TEXT NOT NULL,"
            " status INTEGER NOT NULL, headers TEXT NOT NULL, body BLOB NOT NULL,"
            " stored_at INTEGER NOT NULL, size INTEGER NOT NULL, accessed INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS responses_by_access ON responses (accessed);";
        if (int result = sqlite3_exec(db_, schema, nullptr, nullptr, nullptr); result != SQLITE_OK) {
            close();
            return result;
        }
        Statement totals(db_, "SELECT COALESCE(SUM(size), 0), COALESCE(MAX(accessed), 0) FROM responses");
        if (!totals.step()) {
            close();
            // The code is held in the Statement object, so it can still be read after the
            // connection has been closed.
            return totals.result();
        }
        // Size and clock carry on from what earlier runs stored. If the highest access number is
        // 41, the next use gets 42 and sorts after the older entries; an empty table starts both
        // at 0.
        usage_ = static_cast<std::size_t>(totals.integer(0));
        clock_ = totals.integer(1);
        return SQLITE_OK;
    }

    static bool isDamage(int result) { return result == SQLITE_CORRUPT || result == SQLITE_NOTADB; }

    void close() {
        // The v2 call is needed because a Statement may still be alive, as when check() starts a
        // rebuild in the middle of a method. SQLite then frees the connection once the last
        // statement is finalised. A null connection is accepted.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    // Keeps the unreadable file for a look later and starts an empty one in its place.
    void recover(const std::string &reason) {
        close();
        // The write-ahead log and shared-memory files move along with the database, so the new
        // file does not start beside the old one's log. For example, Cache.db-wal becomes
        // Cache.db-wal.corrupt.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            std::filesystem::path file = file_;
            file += suffix;
            std::filesystem::path aside = file;
            aside += ".corrupt";
            std::error_code error;
            if (std::filesystem::exists(file, error))
                std::filesystem::rename(file, aside, error);
        }
        usage_ = 0;
        clock_ = 0;
        // open() does not call recover() itself, so a second failure ends here with db_ null
        // instead of looping.
        bool reopened = open() == SQLITE_OK;
        qzLog("URLCache: disk cache " + file_.string() + " " + reason + "; moved aside as .corrupt and " +
              (reopened ? "started anew" : "keeping responses in memory only"));
    }

    // True when the result is a success. A damaged database is rebuilt; other failures (a full
    // disk, a lock held too long) only cost this one entry and are reported once.
    bool check(int result) {
        if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE)
            return true;
        if (isDamage(result)) {
            // Returns false even after a successful rebuild, because the statement that failed is
            // not run again and its entry is lost.
            recover("is damaged");
        } else if (!reportedFailure_) {
            reportedFailure_ = true;
            qzLog("URLCache: disk cache " + file_.string() + ": " + sqlite3_errstr(result));
        }
        return false;
    }

    std::size_t sizeOf(const std::string &key) {
        Statement select(db_, "SELECT size FROM responses WHERE url = ?");
        // A failed query counts as size 0 and is not reported here.
        return select.bind(1, key).step() ? static_cast<std::size_t>(select.integer(0)) : 0;
    }

    std::filesystem::path file_;
    sqlite3 *db_ = nullptr;
    std::size_t usage_ = 0;
    std::int64_t clock_ = 0;
    bool reportedFailure_ = false;
};

std::shared_ptr<URLCache> URLCache::shared() {
    // Built on first use and then shared by all callers; C++ makes the initialisation of a local
    // static thread-safe.
    static auto cache = std::make_shared<URLCache>(512 * 1024, 0);
    return cache;
}

std::filesystem::path URLCache::userCacheDirectory() {
    // Per the XDG base directory rules a relative path in the variable is ignored.
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return cache;
    return homeDirectory() / ".cache";
}

URLCache::URLCache(std::size_t memoryCapacity, std::size_t diskCapacity,
                   std::optional<std::filesystem::path> diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity) {
    if (!diskPath)
        return;
    // A relative path such as Tiles ends up as .cache/Tiles/Cache.db under the home directory when
    // XDG_CACHE_HOME is unset.
    diskDirectory_ = diskPath->is_absolute() ? *diskPath : userCacheDirectory() / *diskPath;
    database_ = std::make_unique<Database>(*diskDirectory_ / "Cache.db");
    // The file may have been filled under a larger capacity, so it is cut down before first use.
    database_->trim(diskCapacity_);
}

// Defined here because the unique_ptr needs the full Database class to delete it, and the header
// just declares that class.
URLCache::~URLCache() = default;

std::optional<CachedURLResponse> URLCache::cachedResponse(const URLRequest &request) {
    const std::string &key = request.cacheKeyOrURL();
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto found = memoryIndex_.find(key); found != memoryIndex_.end()) {
        // Splicing moves the list node to the front without copying it, so the iterator in the
        // index stays valid.
        memory_.splice(memory_.begin(), memory_, found->second);
        if (database_)
            database_->touch(key);
        return found->second->response;
    }
    if (!database_)
        return std::nullopt;
    auto response = database_->lookup(key);
    // Answers are returned whatever their age, and an entry too big for memory is still returned
    // from disk.
    if (response)
        storeInMemory(key, *response, response->cost());
    return response;
}

void URLCache::storeCachedResponse(const CachedURLResponse &cachedResponse, const URLRequest &request) {
    using StoragePolicy = CachedURLResponse::StoragePolicy;
    if (cachedResponse.storagePolicy == StoragePolicy::notAllowed)
        return;
    const std::string &key = request.cacheKeyOrURL();
    std::size_t cost = cachedResponse.cost();
    std::lock_guard<std::mutex> lock(mutex_);
    storeInMemory(key, cachedResponse, cost);
    if (!database_)
        return;
    // A response that one tier cannot take must not leave an older one there either.
    if (cachedResponse.storagePolicy == StoragePolicy::allowed && fits(cost, diskCapacity_))
        database_->store(key, cachedResponse, cost, diskCapacity_);
    else
        database_->remove(key);
}

void URLCache::removeCachedResponse(const URLRequest &request) {
    std::lock_guard<std::mutex> lock(mutex_);
    removeFromMemory(request.cacheKeyOrURL());
    if (database_)
        database_->remove(request.cacheKeyOrURL());
}

void URLCache::removeAllCachedResponses() {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.clear();
    memoryIndex_.clear();
    memoryUsage_ = 0;
    if (database_)
        database_->removeAll();
}

std::size_t URLCache::memoryCapacity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memoryCapacity_;
}

void URLCache::setMemoryCapacity(std::size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Trimming looks at the total alone. An entry above a twentieth of the new capacity stays as
    // long as the sum fits.
    memoryCapacity_ = capacity;
    trimMemory();
}

std::size_t URLCache::diskCapacity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return diskCapacity_;
}

void URLCache::setDiskCapacity(std::size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    diskCapacity_ = capacity;
    if (database_)
        database_->trim(diskCapacity_);
}

std::size_t URLCache::currentMemoryUsage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memoryUsage_;
}

std::size_t URLCache::currentDiskUsage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return database_ ? database_->usage() : 0;
}

void URLCache::storeInMemory(const std::string &key, const CachedURLResponse &response, std::size_t cost) {
    // The old entry goes first, even when the new one turns out too large, so that no outdated
    // response stays under the key. The caller must hold mutex_.
    removeFromMemory(key);
    if (!fits(cost, memoryCapacity_))
        return;
    memory_.push_front(MemoryEntry{key, response, cost});
    memoryIndex_[key] = memory_.begin();
    memoryUsage_ += cost;
    // The new entry survives this: it is at the front, costs at most a twentieth of the capacity,
    // and eviction starts at the back.
    trimMemory();
}

void URLCache::removeFromMemory(const std::string &key) {
    auto found = memoryIndex_.find(key);
    if (found == memoryIndex_.end())
        return;
    // The cost and the list node are reached through the index entry, which is therefore erased
    // last.
    memoryUsage_ -= found->second->cost;
    memory_.erase(found->second);
    memoryIndex_.erase(found);
}

void URLCache::trimMemory() {
    while (memoryUsage_ > memoryCapacity_ && !memory_.empty()) {
        memoryUsage_ -= memory_.back().cost;
        // The key lives in the list node, so the index entry has to go before the node does.
        memoryIndex_.erase(memory_.back().key);
        memory_.pop_back();
    }
}

} // namespace qz
