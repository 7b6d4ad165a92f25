// What the server does when its port, its database or its disk fails it:
// it says so and stops, or answers a server error, and never reports as
// done what it did not keep.
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/mail_outbox.h"
#include "server/speech_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <httplib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace glx::server;
using ::testing::HasSubstr;

// A small tmpfs of its own, for a disk that fills up or turns read-only.
// Mounting needs root; elsewhere the test is skipped and says why.
class SmallDisk {
public:
    // The mount covers the folder QTemporaryDir made, so path() is the same before and after it. A
    // caller asks mounted() first, because why() means something only when that is false: it keeps
    // its initial text if the folder could not be made, or holds the mount error.
    explicit SmallDisk(const char* size) {
        if (!m_dir.isValid()) return;
        const std::string opts = std::string("size=") + size + ",mode=0700";
        if (::mount("tmpfs", path().c_str(), "tmpfs", 0, opts.c_str()) == 0)
            m_mounted = true;
        else
            m_why = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "; needs root)";
    }
    ~SmallDisk() {
        // This body runs before m_dir is destroyed, so the tmpfs is off the folder by the time
        // QTemporaryDir removes it. MNT_DETACH lets the unmount succeed even while a file on it is
        // still open.
        if (m_mounted) ::umount2(path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    std::string path() const { return m_dir.path().toStdString(); }
    bool makeReadOnly() {
        // MS_REMOUNT changes the mount already there instead of stacking an empty one on top, so
        // files written earlier stay readable. Whatever the test needs on the disk has to be
        // written before this call.
        return ::mount("tmpfs", path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the disk up to its last byte, then gives back `keepBytes`.
    bool fill(off_t keepBytes) {
        const std::string filler = path() + "/filler";
        // O_TRUNC empties the filler of an earlier call, so fill() can be repeated with a
        // different remainder, as from 0 bytes to 48 KiB.
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return false;
        std::vector<char> chunk(64 * 1024, 'f');
        off_t size = 0;
        // Each chunk size is written until the disk takes no more, then halved: 65536, 32768 and
        // so on down to 1 byte. The small sizes use up the remainder a 64 KiB write could not fit.
        // A short write still counts, since its real length is added to size.
        for (std::size_t n = chunk.size(); n > 0; n /= 2)
            for (ssize_t w; (w = ::write(fd, chunk.data(), n)) > 0;)
                size += w;
        // Shortening the file is what frees the space: with keepBytes at 49152 the filler ends
        // 49152 bytes before its full size. A filler smaller than keepBytes is cut to 0, never to
        // a negative length.
        const bool ok = ::ftruncate(fd, size > keepBytes ? size - keepBytes : 0) == 0;
        ::close(fd);
        return ok;
    }
    // The filler's descriptor was closed in fill(), so unlinking the file gives its space back at
    // once.
    void release() { ::unlink((path() + "/filler").c_str()); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_why = "no temporary folder";
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

struct ProgramRun {
    // Stays -1 unless the program exits normally, so a test that expects 1 also fails on a crash
    // or a timeout.
    int status = -1;
    std::string err;
};

// Runs the built server program until it ends by itself (at most 10 s).
ProgramRun runServer(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(GLX_DIST_DIR "/glossivox-server"), args);
    ProgramRun r;
    if (!p.waitForFinished(10000)) {
        p.kill();
        // Waiting again after the kill reaps the process before QProcess is destroyed.
        p.waitForFinished();
        r.err = "still running after 10 s";
        return r;
    }
    // exitCode() has a meaning only after a normal exit, so a crash is mapped to -1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError().toStdString();
    return r;
}

TEST(ServerProgram, SecondServerOnABusyPortEndsAtOnce) {
    SpeechServer first;
    // Port 0 lets the system pick a free port. first.port() then gives the real number, which the
    // second program is told to use.
    ASSERT_TRUE(first.start("127.0.0.1", 0));
    QTemporaryDir data;
    const ProgramRun second = runServer({"--port", QString::number(first.port()), "--data", data.path()});
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_THAT(second.err, HasSubstr("127.0.0.1:" + std::to_string(first.port())));
    EXPECT_THAT(second.err, HasSubstr("already in use"));
    // The first server keeps every connection.
    httplib::Client client("127.0.0.1", first.port());
    for (int i = 0; i < 4; ++i) {
        // The request has a voice but no text, so the first server can be recognised by a fixed
        // message without producing any speech.
        auto res = client.Get((std::string(kSpeechPath) + "?voice=zahar").c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, kMsgNoText);
    }
}

// A database with one account, closed (its log folded into the file).
std::string makeDatabase(const std::string& folder) {
    const std::string path = folder + "/accounts.sqlite";
    AccountStore store;
    std::string error;
    // Google Test's ASSERT macros return without a value and cannot be used in a function that
    // returns a string, hence EXPECT here.
    EXPECT_TRUE(store.open(path, &error)) << error;
    EXPECT_TRUE(store.signUp("vera", "vera@example.org", "long enough", "").ok);
    return path;
}

// Overwrites the first bytes of the login index's root page.
void damageLoginIndex(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // SQLite keeps an index in its own b-tree, and rootpage is the number of that tree's top page.
    // The page size is read from the same file because the byte offset depends on it.
    sqlite3_prepare_v2(db,
                       "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                       "WHERE type = 'index' AND tbl_name = 'accounts' LIMIT 1",
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const long long page = sqlite3_column_int64(st, 0);
    const long long pageSize = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    // The connection is closed before the file is changed underneath it, so SQLite holds no lock
    // or cached page during the raw write.
    sqlite3_close(db);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1: with 4096-byte pages, page 4 starts at byte 12288. Page 1 holds
    // the file header and the schema, so an index root lies beyond it and the file is still
    // recognised as a database.
    ASSERT_TRUE(f.seek((page - 1) * pageSize));
    ASSERT_EQ(f.write(QByteArray(16, '\xee')), 16);
}

TEST(ServerProgram, RefusesADatabaseItCannotUse) {
    struct Case {
        const char* name;
        std::string expected; // in the message, beside the file's path
    };
    const Case cases[] = {{"one damaged index page", "integrity check failed"},
                          {"not a database", "not a database"},
                          {"read-only", "read-only"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        // Declared inside the loop, so the tmpfs is unmounted at the end of its own case.
        std::unique_ptr<SmallDisk> disk;
        std::string folder = data.path().toStdString();
        const std::string name = c.name;
        if (name == "read-only" && ::geteuid() == 0) {
            // Root writes through file modes: a read-only mount it is.
            disk = std::make_unique<SmallDisk>("4m");
            if (!disk->mounted()) {
                std::printf("skipped the read-only case: %s\n", disk->why().c_str());
                // Only this case is left out. GTEST_SKIP would end the whole test, along with the
                // cases still to run.
                continue;
            }
            folder = disk->path();
        }
        std::string path = folder + "/accounts.sqlite";
        if (name == "not a database") {
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The bytes lack the header string every SQLite file begins with. The file is flushed
            // and closed at the end of this block, before the program reads it.
            f.write(QByteArray(8192, 'x'));
        } else {
            path = makeDatabase(folder);
        }
        if (name == "one damaged index page") damageLoginIndex(path);
        // Write access is taken away only now, because makeDatabase() has to create the file and
        // add an account first.
        if (name == "read-only") {
            if (disk)
                ASSERT_TRUE(disk->makeReadOnly()) << std::strerror(errno);
            else
                ::chmod(path.c_str(), 0400);
        }
        const std::string before = readAll(path);
        // --data stays on the temporary folder even when the database lies on the small disk. A
        // fresh accounts.sqlite appearing there would show that the program had started over with
        // an empty database.
        const ProgramRun r =
            runServer({"--port", "0", "--data", data.path(), "--database", QString::fromStdString(path)});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_THAT(r.err, HasSubstr(path));
        EXPECT_THAT(r.err, HasSubstr(c.expected));
        // A refused database must be left byte for byte as it was, with no repair or rewrite
        // attempted.
        EXPECT_EQ(readAll(path), before);
        // Nothing took the database's place.
        EXPECT_FALSE(QFile::exists(data.path() + "/accounts.sqlite") && folder != data.path().toStdString());
    }
}

std::string enc(const std::string& v) {
    return httplib::detail::encode_query_param(v);
}

TEST(FullDisk, NothingIsAnsweredAsDoneThatWasNotKept) {
    // Declared first and so destroyed last: the client, server, service and store are gone before
    // the disk is unmounted.
    SmallDisk disk("2m");
    if (!disk.mounted()) GTEST_SKIP() << "disk-full cases skipped: " << disk.why();
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.open(disk.path() + "/accounts.sqlite", &error)) << error;
    const std::string outbox = disk.path() + "/outbox";
    AccountService service(store, MailOutbox(outbox), "http://127.0.0.1:1/server/");
    SpeechServer server;
    server.serveAccounts(service);
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(30, 0);
    const auto get = [&](const std::string& target) {
        auto res = client.Get(("/server/" + target).c_str());
        return res ? res->body : std::string("<no answer>");
    };
    // This account is made while there is room. The mail requests below use it, and it is the
    // extra one in the later account count.
    ASSERT_THAT(get("signup2.php?login=mailer&email=m%40example.org&password=" + enc("long enough")),
                HasSubstr("Token=["));

    // Not one byte left: the mail is refused, and no file of it stays behind.
    ASSERT_TRUE(disk.fill(0));
    EXPECT_EQ(get("v3_mail_signup.php?login=mailer&email=m%40example.org&password=" + enc("long enough")),
              kMsgServerError);
    // Hidden files are listed too, so a half-written mail under a dot name would also be found.
    EXPECT_EQ(QDir(QString::fromStdString(outbox)).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Room for a few sign-ups: each either got a token and is kept, or was
    // told of the server error and is not.
    ASSERT_TRUE(disk.fill(48 * 1024));
    std::vector<std::string> kept, refused;
    std::map<std::string, std::string> tokens;
    // Forty sign-ups are meant to outrun the 48 KiB left, so that one run shows both outcomes. The
    // checks after the loop fail if either list is empty.
    for (int i = 0; i < 40; ++i) {
        const std::string login = "user" + std::to_string(i);
        const std::string answer = get("signup2.php?login=" + login + "&email=" + login +
                                       "%40example.org&password=" + enc("long enough"));
        std::smatch m;
        if (std::regex_search(answer, m, std::regex(R"(Token=\[([0-9a-f]{64})\])"))) {
            kept.push_back(login);
            tokens[login] = m[1].str();
        } else {
            EXPECT_EQ(answer, kMsgServerError) << login;
            refused.push_back(login);
        }
    }
    EXPECT_FALSE(kept.empty());
    EXPECT_FALSE(refused.empty()) << "the disk never filled up";

    disk.release();
    // The 1 is the mailer account: 9 kept logins must give a count of 10. A refused sign-up that
    // left a row behind would make the count too high.
    EXPECT_EQ(store.accountCount(), static_cast<long long>(kept.size()) + 1);
    for (const std::string& login : kept) {
        // The token and the password are checked separately, since an account could be kept while
        // its token was lost.
        EXPECT_TRUE(store.isTokenValid(tokens[login])) << login;
        EXPECT_THAT(get("prod_login.php?login=" + login + "&password=" + enc("long enough")),
                    HasSubstr("Token=["))
            << login;
    }
    // (Asked of the store: from one address, the many refusals would lock it.)
    for (const std::string& login : refused)
        EXPECT_EQ(store.signIn(login, "long enough").message, kMsgWrongCredentials) << login;
    // With room again, the mail goes out whole.
    EXPECT_EQ(get("v3_mail_signup.php?login=mailer&email=m%40example.org&password=" + enc("long enough")),
              "otvet=[ok]");
    const QStringList mails = QDir(QString::fromStdString(outbox)).entryList(QDir::Files | QDir::Hidden);
    // Exactly one file: the earlier refused attempt left nothing, and this one left no temporary
    // file beside the mail.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails.first().endsWith(".eml"));
    EXPECT_THAT(readAll(outbox + "/" + mails.first().toStdString()), HasSubstr("confirm.php?code="));
}

} // namespace

namespace {

// A database of the first layout (logins compared with SQLite's NOCASE,
// token times in seconds) keeps its accounts and tokens once opened.
TEST(ServerDatabase, AnEarlierLayoutIsUpgradedInPlace) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/accounts.sqlite";
    char hash[crypto_pwhash_STRBYTES];
    // sodium_init() returns 1 when the library is already initialised, as it may be after other
    // tests, so only a negative result is a failure.
    ASSERT_EQ(sodium_init() < 0, false);
    // 12 is the length of the password in bytes. The resulting string is plain ASCII without
    // quotes, so it can be placed directly in the SQL text below.
    ASSERT_EQ(crypto_pwhash_str(hash, "old password", 12, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    const long long now = static_cast<long long>(std::time(nullptr));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The token row names account 1, the id SQLite gives the first row of an empty table. The
    // token is an hour old and stored in seconds, so the upgrade has to carry its age over
    // correctly for it to stay valid.
    const std::string sql =
        "CREATE TABLE accounts(id INTEGER PRIMARY KEY, login TEXT NOT NULL UNIQUE COLLATE NOCASE, email TEXT "
        "NOT "
        "NULL UNIQUE COLLATE NOCASE, pass_hash TEXT NOT NULL, referrer TEXT NOT NULL DEFAULT '', confirmed "
        "INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL);"
        "CREATE TABLE tokens(token_hash TEXT PRIMARY KEY, account INTEGER NOT NULL REFERENCES accounts(id) "
        "ON "
        "DELETE CASCADE, created INTEGER NOT NULL);"
        "CREATE TABLE confirmations(code_hash TEXT PRIMARY KEY, account INTEGER NOT NULL REFERENCES "
        "accounts(id) ON DELETE CASCADE, kind INTEGER NOT NULL, new_hash TEXT, expires INTEGER NOT NULL);"
        "INSERT INTO accounts(login, email, pass_hash, created) VALUES('Ольга', 'Olga@Example.org', '" +
        std::string(hash) + "', " + std::to_string(now) +
        ");"
        "INSERT INTO tokens VALUES('" +
        secretHash("old-token") + "', 1, " + std::to_string(now - 3600) + ");";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed first, so the store opens a finished file that no other connection holds.
    sqlite3_close(db);

    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.open(path, &error)) << error;
    EXPECT_TRUE(store.isTokenValid("old-token"));
    // NOCASE folds only ASCII letters, so in the old layout this spelling would not match the
    // stored login. Success shows that the upgrade also changed how existing logins are compared.
    EXPECT_TRUE(store.signIn("ОЛЬГА", "old password").ok);
    EXPECT_EQ(store.signUp("ольга", "other@example.org", "long enough", "").message, kMsgLoginTaken);
    // The login is new here and the address was new in the line before, so each refusal can come
    // only from the field it names.
    EXPECT_EQ(store.signUp("olga2", "OLGA@EXAMPLE.ORG", "long enough", "").message, kMsgEmailTaken);
    EXPECT_EQ(store.accountCount(), 1);
}

} // namespace
