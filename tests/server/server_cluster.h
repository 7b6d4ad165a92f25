/*
 * Starts the parts of a test deployment as child processes and stops them again when their objects
 * go away. Data flows one way through the start calls: Postgres::start comes first, its address()
 * goes to each Instance::start, and the ports those report go to Proxy::start. Each start returns
 * an empty string on success and otherwise the reason as text, so a test can print it. The
 * destructors end the programs, so the objects must live as long as the test sends requests.
 */
#pragma once

// A throw-away deployment for the service with many users: a PostgreSQL
// cluster in a temporary folder (Debian's postgresql package), instances of
// the built glossivox-server sharing it, and nginx (Debian's nginx-light)
// in front of them with the repository's location configuration. Every
// part listens on 127.0.0.1 only. When run as root, PostgreSQL runs as
// "nobody" (it refuses root).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace glx::cluster {

// The full path is needed because Debian keeps initdb and pg_ctl in a folder per major version,
// outside PATH. Another major version needs another path here.
inline constexpr const char* kPgBin = "/usr/lib/postgresql/15/bin";
inline constexpr const char* kNginx = "/usr/sbin/nginx";

// The zeroed sin_port asks the kernel for any free port, and getsockname reads back which one it
// chose. The socket is closed before returning, so the caller gets a number and not a reservation,
// and hands it on at once.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Runs a program to its end; as "nobody" when we are root.
inline bool runAs(const QString& program, const QStringList& args, std::string* output,
                  int timeoutMs = 120000) {
    QProcess p;
    if (::geteuid() == 0) {
        // The "--" ends runuser's own options, so that arguments such as "-D" reach the program.
        p.setProgram(QStringLiteral("runuser"));
        p.setArguments(QStringList{"-u", "nobody", "--", program} + args);
    } else {
        p.setProgram(program);
        p.setArguments(args);
    }
    // Error text goes to the same buffer as normal output, because callers append the output to
    // their failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    // False on a timeout and also when the program could not be started; both count as failure
    // below.
    const bool done = p.waitForFinished(timeoutMs);
    if (output) *output = p.readAll().toStdString();
    if (!done) p.kill();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Postgres {
public:
    // Empty when the cluster runs; otherwise why not.
    std::string start() {
        const QString bin = QString::fromLatin1(kPgBin);
        if (!QFile::exists(bin + "/initdb"))
            return std::string(kPgBin) + "/initdb is missing (scripts/install-deps.sh installs postgresql)";
        if (!m_dir.isValid()) return "no temporary folder";
        // QTemporaryDir creates a folder only its owner can enter. Started as root, initdb runs as
        // nobody and could not create its data folder there without this change of owner.
        if (::geteuid() == 0 && ::chown(m_dir.path().toLocal8Bit().constData(), 65534, 65534) != 0)
            return "cannot hand the folder to nobody";
        std::string out;
        if (!runAs(bin + "/initdb",
                   {"-D", data(), "-U", "glx", "-A", "trust", "-E", "UTF8", "--locale=C.UTF-8"}, &out))
            return "initdb failed: " + out;
        // Chosen after initdb, which takes a while, so that little time passes before the server
        // binds the port.
        m_port = freePort();
        // The -k option puts the Unix socket into the temporary folder, as the default socket
        // folder may not be writable for this user. Turning fsync off costs nothing here, since
        // the data is thrown away.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c max_connections=100")
                                    .arg(m_port)
                                    .arg(m_dir.path());
        // With -w, pg_ctl returns only once the server accepts connections, so address() can be
        // used right after success. The -l option sends the server's own output to a file instead
        // of the pipe runAs reads.
        if (!runAs(bin + "/pg_ctl", {"-D", data(), "-l", m_dir.path() + "/log", "-w", "-o", options, "start"},
                   &out))
            return "pg_ctl start failed: " + out;
        m_running = true;
        return {};
    }
    // The stop runs before m_dir is destroyed and its files deleted. Immediate mode skips the
    // final checkpoint, which discarded data does not need.
    ~Postgres() {
        if (m_running)
            runAs(QString::fromLatin1(kPgBin) + "/pg_ctl", {"-D", data(), "-m", "immediate", "stop"},
                  nullptr);
    }
    std::string address() const {
        return "postgresql://glx@127.0.0.1:" + std::to_string(m_port) + "/postgres";
    }

private:
    QString data() const { return m_dir.path() + "/data"; }
    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_running = false;
};

// One glossivox-server program, on a port of its own choosing.
class Instance {
public:
    std::string start(const std::string& database, const QString& dataFolder) {
        m_process.setProgram(QStringLiteral(GLX_DIST_DIR "/glossivox-server"));
        m_process.setArguments({"--accounts", "--behind-proxy", "--port", "0", "--data", dataFolder,
                                "--database", QString::fromStdString(database)});
        // The log lies beside the data folder, not in it: "/tmp/a" gets "/tmp/a.log".
        m_process.setStandardErrorFile(dataFolder + ".log");
        m_process.start();
        if (!m_process.waitForReadyRead(30000))
            return "the server did not start (see " + dataFolder.toStdString() + ".log)";
        const std::string banner = m_process.readAllStandardOutput().toStdString();
        std::smatch m;
        if (!std::regex_search(banner, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
            return "no port in " + banner;
        m_port = std::stoi(m[1].str());
        return {};
    }
    // The server has five seconds to end by itself before it is killed; the last wait collects the
    // killed process.
    ~Instance() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// nginx in front of the instances, with deploy/nginx/glossivox-locations.conf.
class Proxy {
public:
    // Rate limits as the sample has them would slow the load a test makes
    // from one address; `requestsPerSecond` sets them.
    std::string start(const std::vector<int>& upstreamPorts, int requestsPerSecond) {
        if (!QFile::exists(QString::fromLatin1(kNginx)))
            return std::string(kNginx) + " is missing (scripts/install-deps.sh installs nginx-light)";
        if (!m_dir.isValid()) return "no temporary folder";
        // A root nginx gives its workers an unprivileged account, and they must be able to enter
        // this folder for their temporary files.
        if (::geteuid() == 0) ::chown(m_dir.path().toLocal8Bit().constData(), 65534, 65534);
        m_port = freePort();
        std::string servers;
        for (int p : upstreamPorts)
            servers += "    server 127.0.0.1:" + std::to_string(p) + ";\n";
        const std::string dir = m_dir.path().toStdString();
        const std::string rate = std::to_string(requestsPerSecond);
        // "daemon off" keeps nginx the direct child of m_process, so the destructor can stop it.
        // The zones and the upstream stand at http level because nginx does not accept them inside
        // a server block, where the locations are included.
        const std::string conf =
            "daemon off;\nworker_processes 2;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
            "/error.log warn;\nevents { worker_connections 1024; }\nhttp {\n"
            "  access_log off;\n"
            "  client_body_temp_path " +
            dir + "/body;\n  proxy_temp_path " + dir +
            "/proxy;\n"
            "  fastcgi_temp_path " +
            dir + "/fcgi;\n  uwsgi_temp_path " + dir +
            "/uwsgi;\n"
            "  scgi_temp_path " +
            dir +
            "/scgi;\n"
            "  limit_req_zone $binary_remote_addr zone=glx_accounts:1m rate=" +
            rate +
            "r/s;\n"
            "  limit_req_zone $binary_remote_addr zone=glx_speech:1m rate=" +
            rate +
            "r/s;\n"
            "  upstream glossivox {\n" +
            servers +
            "    keepalive 16;\n  }\n"
            "  server {\n    listen 127.0.0.1:" +
            std::to_string(m_port) +
            ";\n"
            "    large_client_header_buffers 4 32k;\n"
            "    include " GLX_SOURCE_DIR "/deploy/nginx/glossivox-locations.conf;\n  }\n}\n";
        QFile f(m_dir.path() + "/nginx.conf");
        if (!f.open(QIODevice::WriteOnly) || f.write(conf.data(), static_cast<qint64>(conf.size())) < 0)
            return "cannot write nginx.conf";
        // Closing flushes QFile's buffer, so nginx reads the complete configuration.
        f.close();
        m_process.setProgram(QString::fromLatin1(kNginx));
        m_process.setArguments({"-p", m_dir.path(), "-c", m_dir.path() + "/nginx.conf"});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        // Ready once it answers on its port.
        for (int i = 0; i < 200; ++i) {
            if (m_process.state() == QProcess::NotRunning)
                return "nginx ended: " + m_process.readAll().toStdString();
            // Each try takes a new socket, since the state of one after a failed connect is
            // unspecified.
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(m_port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            if (up) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "nginx did not listen";
    }
    ~Proxy() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }

private:
    // Declared before m_process and so destroyed after it: the folder outlives the program using
    // it.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace glx::cluster
