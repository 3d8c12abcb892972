// Security authentication: HTTPS to a local server that demands a client certificate, with
// certificates this test makes itself (a root, another root, server and user certificates).
#include "ChannelTestSupport.h"

#include <httplib.h>

using namespace lxchtest;

namespace {

class ChannelHttps : public ChannelTest {
protected:
    // Runs the openssl command line; fails the test when it does not succeed.
    static void openssl(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"openssl"};
        all.insert(all.end(), args.begin(), args.end());
        // ASSERT_EQ inside this static helper leaves only the helper, not the test, so later
        // openssl steps can still run after a failure. args.front() names the failing subcommand,
        // such as req, x509 or pkcs12.
        ASSERT_EQ(runProgram(all), 0) << "openssl " << args.front();
    }
    static void writeText(const QString& file, const QByteArray& text) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    static QByteArray readAll(const QString& file) {
        QFile in(file);
        // A file that cannot be opened gives an empty array instead of failing the test, so a
        // missing key or certificate only shows up later as a broken user.pem.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Turns a bare name into a full path inside this test's temporary folder, as the std::string
    // that the openssl arguments need.
    std::string p(const char* name) const { return path(QString::fromLatin1(name)).toStdString(); }

    // A root certificate and its key.
    void makeRoot(const char* name, const char* cn) {
        const std::string base = p(name);
        // -nodes leaves the key unencrypted, so the server and later openssl calls read it without
        // a password. CA:TRUE and keyCertSign make the certificate usable as an issuer, and -days
        // 2 keeps it valid for the whole run.
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 std::string("/CN=") + cn, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign", "-keyout", base + ".key", "-out", base + ".pem"});
    }
    // A certificate signed by the root "ca" with the given extensions.
    void makeLeaf(const char* name, const char* cn, const char* extensions) {
        const std::string base = p(name);
        // The extensions go into a side file because x509 -req takes them only through -extfile.
        writeText(path(QString::fromLatin1(name)) + QStringLiteral(".ext"), extensions);
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", std::string("/CN=") + cn, "-keyout",
                 base + ".key", "-out", base + ".csr"});
        // Signs with ca.pem and ca.key, so makeRoot("ca") must already have run. ++serial_ gives 2
        // to the first leaf and 3 to the second, so leaves of the same root never share a serial.
        openssl({"x509", "-req", "-in", base + ".csr", "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                 "-set_serial", std::to_string(++serial_), "-days", "2", "-extfile", base + ".ext", "-out",
                 base + ".pem"});
    }

    // Starts at 1 and is pre-incremented before use, so no leaf is ever given serial 1.
    int serial_ = 1;
};

TEST_F(ChannelHttps, ServerVerifiedAgainstTheRootAndUserCertificatePresented) {
    makeRoot("ca", "Lx Test Root");
    makeRoot("other", "Lx Other Root");
    makeLeaf("server", "127.0.0.1",
             "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    makeLeaf("client", "maker1", "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n");

    // Each case below sets bare file names such as root.pem or user.p12. These two folders are
    // where files of those names are placed.
    const QString rootDir = LxGetConfigPath() + QStringLiteral("Cert/RootCert/");
    const QString userDir = LxGetConfigPath() + QStringLiteral("Cert/UserCert/");
    ASSERT_TRUE(QDir().mkpath(rootDir));
    ASSERT_TRUE(QDir().mkpath(userDir));
    QFile::copy(path(QStringLiteral("ca.pem")), rootDir + QStringLiteral("root.pem"));
    // other.pem is a self-signed root that did not issue the server certificate; it drives the
    // wrong-root case.
    QFile::copy(path(QStringLiteral("other.pem")), rootDir + QStringLiteral("other.pem"));
    // A DER copy of the same root, so the second case checks that a binary root.cer is accepted as
    // well.
    openssl({"x509", "-in", p("ca.pem"), "-outform", "DER", "-out",
             (rootDir + QStringLiteral("root.cer")).toStdString()});
    openssl({"pkcs12", "-export", "-inkey", p("client.key"), "-in", p("client.pem"), "-passout",
             "pass:p12-secret", "-out", (userDir + QStringLiteral("user.p12")).toStdString()});
    // Certificate followed by its key in one PEM file. The PEM case gives an empty password, which
    // works because -nodes left the key unencrypted.
    writeText(userDir + QStringLiteral("user.pem"),
              readAll(path(QStringLiteral("client.pem"))) + readAll(path(QStringLiteral("client.key"))));

    // The server demands a client certificate issued by the root.
    httplib::SSLServer server(p("server.pem").c_str(), p("server.key").c_str(), p("ca.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    // Atomic because the handler runs on the server's thread while the test thread reads the
    // count.
    std::atomic<int> trades{0};
    server.Post("/lx/trade", [&](const httplib::Request& req, httplib::Response& res) {
        ++trades;
        // The echo says "request" only when the body carries trade code 000010. A successful case
        // therefore proves that the trade itself reached the server.
        const bool isRequest = req.body.find("<tr_code>000010</tr_code>") != std::string::npos;
        res.set_content(
            std::string("<root><head><ret_code>0000</ret_code><ret_msg>交易成功</ret_msg></head><body>"
                        "<echo>") +
                (isRequest ? "request" : "?") + "</echo><rows/></body></root>",
            "application/xml; charset=utf-8");
    });
    // Binds to a port the system picks, then listens on a separate thread.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&] { server.listen_after_bind(); });
    // Waits until listening has begun, so the first submission cannot reach the port before the
    // server accepts.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    useServers({local(port)});
    gLxSysConfig->SetSecuEnabled(true);

    struct Case {
        const char* name;
        const char* root;
        const char* user;
        const char* password;
        const char* headline; // nullptr: success
        // A substring the detail must contain. For the missing-certificate case, only the server's
        // address is required.
        const char* detailPart;
    };
    const Case cases[] = {
        {"PKCS#12 user certificate", "root.pem", "user.p12", "p12-secret", nullptr, nullptr},
        {"PEM user certificate, DER root", "root.cer", "user.pem", "", nullptr, nullptr},
        {"wrong root", "other.pem", "user.p12", "p12-secret", "安全连接失败！", "未通过根证书验证"},
        {"wrong certificate password", "root.pem", "user.p12", "wrong", "安全连接失败！", "用户证书无法使用"},
        {"no user certificate", "root.pem", "", "", "安全连接失败！", "127.0.0.1"},
    };
    // The cases share one server and channel. Each case sets all three certificate settings, so
    // nothing carries over from the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLxSysConfig->SetSecuRootCertFileName(QString::fromLatin1(c.root));
        gLxSysConfig->SetSecuUserCertFileName(QString::fromLatin1(c.user));
        gLxSysConfig->SetSecuUserCertPassword(QString::fromLatin1(c.password));
        // Snapshot of the handler count, so a failing case can show that no request reached the
        // handler.
        const int before = trades;
        TLxXMLDoc doc;
        TLxStrQuery rows;
        const Outcome out = submit(QStringLiteral("000010"), doc, rows);
        if (!c.headline) {
            EXPECT_EQ(out.result, 0) << out.text.toStdString() << " " << out.detail.toStdString();
            EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("echo")),
                      QStringLiteral("request"));
            continue;
        }
        EXPECT_EQ(out.result, -1);
        EXPECT_EQ(out.text, QString::fromUtf8(c.headline)) << out.detail.toStdString();
        EXPECT_TRUE(out.detail.contains(QString::fromUtf8(c.detailPart))) << out.detail.toStdString();
        EXPECT_EQ(trades, before) << "no request may reach the handler";
        // The detail must never reveal the PKCS#12 export password, even when that password was
        // correct.
        EXPECT_FALSE(out.detail.contains(QStringLiteral("p12-secret")));
    }
    // stop() makes listen_after_bind return, so the join below does not wait forever.
    server.stop();
    serverThread.join();
}

} // namespace
