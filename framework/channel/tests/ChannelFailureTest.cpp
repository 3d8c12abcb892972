// Failures of the transport against small local servers that misbehave on purpose: no
// answer within the time-out, replies cut off or not reply documents, uploads the server
// did not receive intact, settings that cannot work.
#include "ChannelTestSupport.h"

#include <QCryptographicHash>
#include <functional>
#include <httplib.h>

using namespace lxchtest;

namespace {

// A minimal reply document: return code 0000, empty head fields and no rows. The final checks of
// two tests expect it to give result 0.
const char* const kGoodReply =
    "<?xml version=\"1.0\"?><root><head><ret_code>0000</ret_code><ret_msg>交易成功</ret_msg>"
    "<serial_no/><jnl_stat/><tr_acdt/></head><body><rows/></body></root>";

// Builds a raw HTTP/1.1 response. Content-Length is the byte count of the UTF-8 body, so Chinese
// text in a body is counted correctly. Connection: close asks the client not to reuse the
// connection.
std::string httpReply(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

using ChannelFailure = ChannelTest;

TEST_F(ChannelFailure, ServerThatDoesNotAnswerTimesOut) {
    RawServer silent("", /*hold=*/true);
    useServers({local(silent.port())});
    // The one-second time-out keeps the test short, and the expected detail quotes this same
    // number of seconds.
    gLxSysConfig->SetTimeout(1);
    TLxXMLDoc doc;
    TLxStrQuery rows;
    const Outcome out = submit(QStringLiteral("000010"), doc, rows);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.text, QStringLiteral("交易超时！"));
    EXPECT_EQ(out.detail, QStringLiteral("等待服务器 127.0.0.1:%1 应答超过 1 秒").arg(silent.port()));
    // After a time-out the channel must not reconnect or retry this server.
    EXPECT_EQ(silent.connections(), 1) << "a server that was reached is not asked again";
}

TEST_F(ChannelFailure, RepliesThatAreNotReplyDocumentsFail) {
    struct Case {
        const char* name;
        std::string raw;
        const char* headline;
        const char* detailPart;
        // Zero means the case uses the shared channel. A positive value makes the case build its
        // own channel with maxReplyBytes set to this value.
        qint64 limit = 0;
    };
    // Each case gives the exact bytes the server sends. Both "cut off" and "closed at once" skip
    // httpReply: the first promises 500 bytes and sends far fewer, and the second sends nothing.
    const Case cases[] = {
        {"cut off", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<root><head><ret_code>00",
         "交易返回报文无法识别！", "应答不完整"},
        {"not XML", httpReply("200 OK", "Service Unavailable"), "交易返回报文无法识别！", "不是有效的 XML"},
        {"truncated XML", httpReply("200 OK", "<root><head><ret_code>0000</ret_code>"),
         "交易返回报文无法识别！", "不是有效的 XML"},
        {"no ret_code", httpReply("200 OK", "<root><head><ret_msg>ok</ret_msg></head><body/></root>"),
         "交易返回报文无法识别！", "缺少返回码"},
        {"empty", httpReply("200 OK", ""), "交易返回报文无法识别！", "应答为空"},
        {"closed at once", "", "交易返回报文无法识别！", "没有应答就关闭了连接"},
        {"HTTP 500", httpReply("500 Internal Server Error", kGoodReply), "交易服务器返回错误！", "HTTP 500"},
        {"too large", httpReply("200 OK", std::string(kGoodReply) + std::string(4096, ' ')),
         "交易返回报文无法识别！", "超过", 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.raw);
        useServers({local(server.port())});
        // The private channel lives only for one iteration of the loop, so the service slot has to
        // be restored before this pointer is destroyed.
        std::unique_ptr<lxfw::HttpTradeChannel> limited;
        if (c.limit > 0) {
            // The settings are read after useServers, so the fixed-settings channel targets this
            // iteration's server. That channel then ignores any later configuration changes.
            lxfw::ChannelSettings settings = lxfw::ChannelSettings::fromConfig(*gLxSysConfig);
            settings.maxReplyBytes = c.limit;
            limited = std::make_unique<lxfw::HttpTradeChannel>(settings);
            lxfw::Services::channel = limited.get();
        }
        TLxXMLDoc doc;
        TLxStrQuery rows;
        const Outcome out = submit(QStringLiteral("000010"), doc, rows);
        // Restoring channel_ right after the request means the service slot never points at the
        // private channel once it has been freed.
        lxfw::Services::channel = channel_;
        EXPECT_EQ(out.result, -1);
        EXPECT_EQ(out.text, QString::fromUtf8(c.headline));
        EXPECT_TRUE(out.detail.contains(QString::fromUtf8(c.detailPart))) << out.detail.toStdString();
        EXPECT_TRUE(out.detail.contains(QStringLiteral("127.0.0.1:%1").arg(server.port())))
            << out.detail.toStdString();
    }

    // The same servers with a proper reply: the channel hands it over.
    RawServer good(httpReply("200 OK", kGoodReply));
    // A good reply after all these failures shows that no earlier failure leaves the channel
    // unable to deliver a proper reply.
    useServers({local(good.port())});
    TLxXMLDoc doc;
    TLxStrQuery rows;
    const Outcome out = submit(QStringLiteral("000010"), doc, rows);
    EXPECT_EQ(out.result, 0) << out.text.toStdString() << " " << out.detail.toStdString();
}

// A file server that answers uploads as told and a trade server that counts requests: the
// trade is sent only when the server received the file intact.
TEST_F(ChannelFailure, UploadIsCheckedBeforeTheTradeIsSent) {
    struct Case {
        const char* name;
        int status;
        // Only the first occurrence of each placeholder is replaced, and every body uses each one
        // at most once.
        const char* body; // %SIZE% and %SHA% are replaced by the true values
        const char* detailPart;
    };
    const Case cases[] = {
        {"digest differs", 200,
         "<root><head><ret_code>0000</ret_code><ret_msg>上传成功</ret_msg></head><body><size>%SIZE%</size>"
         "<sha256>00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff</sha256></body></root>",
         "SHA-256 摘要不一致"},
        {"size differs", 200,
         "<root><head><ret_code>0000</ret_code><ret_msg>上传成功</ret_msg></head><body><size>1</size>"
         "<sha256>%SHA%</sha256></body></root>",
         "共 1 字节"},
        {"name refused", 400,
         "<root><head><ret_code>1004</ret_code><ret_msg>数据文件名不正确！</ret_msg></head><body/></root>",
         "数据文件名不正确！（1004）"},
        {"too large", 413, "", "HTTP 413"},
        {"not XML", 200, "uploaded", "不是有效的 XML"},
        {"intact", 200,
         "<root><head><ret_code>0000</ret_code><ret_msg>上传成功</ret_msg></head><body><size>%SIZE%</size>"
         "<sha256>%SHA%</sha256></body></root>",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Server files;
        std::string received;
        // The handler records the name captured from the upload path. It then hashes the body it
        // actually received, so %SHA% and %SIZE% report the server's real view of the upload.
        files.Put("/lx/files/(.*)", [&](const httplib::Request& req, httplib::Response& res) {
            received = req.matches[1];
            std::string body = c.body;
            const QByteArray sha =
                QCryptographicHash::hash(QByteArray::fromStdString(req.body), QCryptographicHash::Sha256)
                    .toHex();
            for (auto [key, value] :
                 {std::pair<std::string, std::string>{"%SIZE%", std::to_string(req.body.size())},
                  std::pair<std::string, std::string>{"%SHA%", sha.toStdString()}})
                if (const size_t at = body.find(key); at != std::string::npos)
                    body.replace(at, key.size(), value);
            res.status = c.status;
            res.set_content(body, "application/xml");
        });
        // Binding to any port avoids collisions between cases. The listen loop runs on its own
        // thread.
        const int filePort = files.bind_to_any_port("127.0.0.1");
        std::thread filesThread([&] { files.listen_after_bind(); });
        // Polling until the server runs keeps the channel from connecting before anything is
        // listening.
        while (!files.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RawServer trades(httpReply("200 OK", kGoodReply));
        // The trade server's port is paired with the file server's port, so uploads and trades
        // reach different listeners.
        useServers({local(trades.port(), filePort)});

        TLxXMLDoc doc;
        QString detail;
        // The file name comes from the request number that LxInitXMLHead puts in the head. The
        // upload is then expected to arrive under exactly that name.
        LxInitXMLHead(doc, detail);
        const QString fileName =
            doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("req_no")) + QStringLiteral(".dat");
        TLxTradeDataFile file({QStringLiteral("ACNO")});
        QString error;
        ASSERT_TRUE(file.AddRow({QStringLiteral("6222000011")}, error));
        // The data file is written under LxGetTempPath() with the name that file_name in the body
        // refers to.
        ASSERT_TRUE(file.SaveToFile(LxGetTempPath() + fileName, error)) << error.toStdString();
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("999001"));
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag"), QStringLiteral("1"));
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("file_name"), fileName);
        TLxStrQuery rows;
        QString text;
        const int result = LxSubmitTrade(doc, rows, text, detail, nullptr, true, nullptr, false);
        // The server is stopped and its thread joined before any checks run. The thread's lambda
        // captures locals of this iteration, and a joinable std::thread would terminate the
        // program when it is destroyed.
        QFile::remove(LxGetTempPath() + fileName);
        files.stop();
        filesThread.join();

        EXPECT_EQ(received, fileName.toStdString());
        // A null detailPart marks the intact upload, the only case in which the trade is sent, and
        // it is sent once.
        if (!c.detailPart) {
            EXPECT_EQ(result, 0) << text.toStdString() << " " << detail.toStdString();
            EXPECT_EQ(trades.connections(), 1);
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(text, QStringLiteral("上传交易数据文件出错！"));
        EXPECT_TRUE(detail.contains(QString::fromUtf8(c.detailPart))) << detail.toStdString();
        // For every rejected or mismatched upload, the trade server must see no connection at all.
        EXPECT_EQ(trades.connections(), 0) << "the trade must not be sent";
    }
}

TEST_F(ChannelFailure, SettingsThatCannotWorkAreReportedBeforeSending) {
    // One server is shared by all cases. The final check requires that none of them reached it.
    RawServer server(httpReply("200 OK", kGoodReply));
    struct Case {
        const char* name;
        std::function<void()> configure;
        const char* headline;
        const char* detailPart;
    };
    // The "no server" case runs first with secure mode off. Its detail is expected to mention the
    // trade port.
    const Case cases[] = {
        {"no server", [] { useServers({}); }, "未配置交易服务器！", "交易端口"},
        {"secure without root certificate",
         [&] {
             useServers({local(server.port())});
             gLxSysConfig->SetSecuEnabled(true);
         },
         "安全认证配置错误！", "未配置根证书"},
        {"root certificate missing",
         [&] {
             useServers({local(server.port())});
             gLxSysConfig->SetSecuEnabled(true);
             gLxSysConfig->SetSecuRootCertFileName(QStringLiteral("absent.pem"));
         },
         "安全认证配置错误！", "Cert/RootCert/absent.pem"},
        {"root certificate not a certificate",
         [&] {
             useServers({local(server.port())});
             gLxSysConfig->SetSecuEnabled(true);
             // The certificate folder may not exist yet, so it is created before the junk file is
             // written into it.
             QDir().mkpath(LxGetConfigPath() + QStringLiteral("Cert/RootCert"));
             QFile junk(LxGetConfigPath() + QStringLiteral("Cert/RootCert/junk.cer"));
             ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
             junk.write("not a certificate");
             junk.close();
             gLxSysConfig->SetSecuRootCertFileName(QStringLiteral("junk.cer"));
         },
         "安全认证配置错误！", "不是有效的证书"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gLxSysConfig keeps its values between cases, so secure mode is switched off again before
        // each case turns on only what it needs.
        gLxSysConfig->SetSecuEnabled(false);
        c.configure();
        TLxXMLDoc doc;
        TLxStrQuery rows;
        const Outcome out = submit(QStringLiteral("000010"), doc, rows);
        EXPECT_EQ(out.result, -1);
        EXPECT_EQ(out.text, QString::fromUtf8(c.headline));
        EXPECT_TRUE(out.detail.contains(QString::fromUtf8(c.detailPart))) << out.detail.toStdString();
    }
    // Every case must be stopped while checking the settings, before any connection is opened.
    EXPECT_EQ(server.connections(), 0);
}

} // namespace
