// End to end through the real channel: the lxsandbox program on free loopback ports, driven
// through the framework's login, trade submission, to-do list, trade details and workflow.
#include "ChannelTestSupport.h"

#include <QCryptographicHash>
#include <QDate>

using namespace lxchtest;

namespace {

// Each test gets a fresh lxsandbox process with its own database file in the test folder. The
// channel is pointed at that process's trade and file ports.
class ChannelSandbox : public ChannelTest {
protected:
    void SetUp() override {
        // The base SetUp must come first: it creates gLxSysConfig, which useServers writes to.
        ChannelTest::SetUp();
        sandbox_ = std::make_unique<SandboxProcess>(path(QStringLiteral("sandbox.db")));
        ASSERT_TRUE(sandbox_->running()) << "lxsandbox did not start";
        useServers({local(sandbox_->tradePort(), sandbox_->filePort())});
    }
    void TearDown() override {
        sandbox_.reset(); // SIGTERM to its pid
        // The sandbox is stopped before the base class uninstalls the channel and deletes the
        // configuration.
        ChannelTest::TearDown();
    }

    void login(const char* corp, const char* user) {
        QString text;
        QString detail;
        // All users in these tests share the password 123456. ASSERT_EQ leaves only this helper,
        // so the calling test continues after a failed login.
        ASSERT_EQ(lxfw::LxLogin(QString::fromLatin1(corp), QString::fromLatin1(user),
                                QStringLiteral("123456"), text, detail),
                  0)
            << text.toStdString() << " " << detail.toStdString();
    }

    // The to-do entry of a trade for the logged-in user: its function code, or "" when absent.
    static QString todoFuncCode(const QString& serialNo) {
        TLxStrQuery todo;
        QString text;
        QString detail;
        EXPECT_EQ(lxfw::LxLoadTodoList(todo, text, detail), 0) << detail.toStdString();
        // Rows are numbered from 1. The first row whose serial_no matches gives the answer. An
        // empty QString means the user has no entry for that trade, which the workflow test
        // compares against QString().
        for (int row = 1; row <= todo.RowCount(); ++row)
            if (todo.GetFieldValue(QStringLiteral("serial_no"), row) == serialNo)
                return todo.GetFieldValue(QStringLiteral("func_code"), row);
        return {};
    }

    // Enters (or, with `rework`, re-enters) the test batch trade with a data file of `rows` rows.
    struct Entry {
        int result = 0;
        QString text;
        QString detail;
        // Hex SHA-256 of the data file's bytes, compared later with the file_sha256 element the
        // server stored.
        QByteArray fileDigest;
    };
    static Entry enterBatch(int rows, const TTradeSerialInfo* rework, TLxXMLDoc& doc) {
        Entry out;
        // Must come first, because the data file's name is read from the req_no of the head filled
        // here. Each entry therefore gets its own file name.
        LxInitXMLHead(doc, out.detail);
        const QString fileName =
            doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("req_no")) + QStringLiteral(".dat");
        TLxTradeDataFile file({QStringLiteral("ACNO"), QStringLiteral("CUR_CODE"), QStringLiteral("AMOUNT")});
        QString error;
        // Amounts start at 100.00 and rise by one per row. With rows = 3 they are 100.00, 101.00
        // and 102.00, which is how a later check tells the first entry from a one-row rework.
        for (int row = 0; row < rows; ++row)
            EXPECT_TRUE(file.AddRow({QStringLiteral("310100100000001"), QStringLiteral("01"),
                                     QStringLiteral("%1.00").arg(100 + row)},
                                    error))
                << error.toStdString();
        // Saved under LxGetTempPath, which lies inside the test folder because SetUp pointed
        // TMPDIR there.
        EXPECT_TRUE(file.SaveToFile(LxGetTempPath() + fileName, error)) << error.toStdString();
        out.fileDigest = QCryptographicHash::hash(file.bytes(), QCryptographicHash::Sha256).toHex();

        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("999001"));
        // A rework carries the original serial, trade date and flow number. The workflow test then
        // expects the same serial back instead of a new trade.
        if (rework) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("org_serial_no"), rework->SerialNo);
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("org_tr_acdt"), rework->TradeDate);
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("flowno"), rework->FlowNo);
        }
        // The characters <, & and > must come back as entities in the saved request.
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("remark"),
                            QStringLiteral("季度批量 <A&B>"));
        // The leading and trailing spaces must survive unchanged into the saved request.
        doc.AppendChildNode(QStringLiteral("formdata"), QStringLiteral("edtRemark"),
                            QStringLiteral("  两端空格  "));
        // file_flag 1 and the file_name element announce that a data file accompanies the trade.
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag"), QStringLiteral("1"));
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("file_name"), fileName);
        TLxStrQuery query;
        out.result = LxSubmitTrade(doc, query, out.text, out.detail, nullptr, true, nullptr, true);
        // Removed whatever the result, so no data file is left in the temporary folder.
        QFile::remove(LxGetTempPath() + fileName);
        return out;
    }

    // The trade as the logged-in user opens it from the to-do list: its details, its revision.
    static TTradeSerialInfo opened(const TTradeSerialInfo& trade) {
        // Works on a copy, so the caller's trade keeps its identity fields. The load's result is
        // ignored: if the load fails, the copy comes back as it was.
        TTradeSerialInfo copy = trade;
        QString text;
        QString detail;
        lxfw::LxLoadTradeDetail(copy, text, detail);
        return copy;
    }

    // A workflow action by the logged-in user through the framework, on the trade as just opened.
    static int act(const TTradeSerialInfo& trade, const char* action, QString& text, QString& detail,
                   QString* newStat = nullptr) {
        TLxXMLDoc doc;
        TLxStrQuery rows;
        // The trade is reopened before every action, so the action carries its current details.
        // The opinion text is built from the action's name.
        const int result =
            lxfw::LxWorkflowAction(doc, rows, opened(trade), QString::fromLatin1(action),
                                   QStringLiteral("意见：%1").arg(QString::fromLatin1(action)), text, detail);
        // The trade's new status is read from the response head, and only when the caller asks for
        // it.
        if (newStat) *newStat = doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat"));
        return result;
    }
    static void actOk(const TTradeSerialInfo& trade, const char* action, const char* expectedStat) {
        QString text;
        QString detail;
        QString stat;
        // ASSERT_EQ leaves only actOk, so the calling test goes on after a failed action.
        ASSERT_EQ(act(trade, action, text, detail, &stat), 0)
            << action << ": " << text.toStdString() << " " << detail.toStdString();
        EXPECT_EQ(stat, QString::fromLatin1(expectedStat)) << action;
    }

    std::unique_ptr<SandboxProcess> sandbox_;
};

TEST_F(ChannelSandbox, LoginFillsTheSessionForBankAndEnterpriseUsers) {
    struct Case {
        const char* corp;
        const char* user;
        const char* corpName;
        const char* userLevel;
        int corpAccounts;
        int authAccounts;
        // Expected gLxSysParam.ReviewerAbort after this user's login; it differs between the
        // corporations.
        int reviewerAbort;
    };
    // A value of -1 in corpAccounts means the count is not fixed; the test only requires at least
    // one account.
    const Case cases[] = {
        {"0000", "manager", "示范银行股份有限公司", "1", 8, 8, 1},
        {"1001", "maker1", "上海东方精密机械有限公司", "0", 5, 4, 1},
        {"1002", "approver1", "江苏华新纺织集团有限公司", "1", -1, -1, 0},
    };
    // Each case logs in over the previous case's session. Every check compares against the current
    // case only.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.corp) + "/" + c.user);
        login(c.corp, c.user);
        EXPECT_FALSE(gLxSysConfig->SessionId.isEmpty());
        EXPECT_EQ(gLxSysConfig->GetCorpCode(), QString::fromLatin1(c.corp));
        EXPECT_EQ(gLxSysConfig->GetUserCode(), QString::fromLatin1(c.user));
        EXPECT_EQ(gLxSysConfig->CorpName, QString::fromUtf8(c.corpName));
        EXPECT_EQ(gLxSysConfig->UserLevel, QString::fromLatin1(c.userLevel));
        EXPECT_EQ(gLxSysConfig->AccountingDate.date(), QDate::currentDate());
        EXPECT_EQ(gLxSysParam.BankCorpCode, QStringLiteral("0000"));
        EXPECT_EQ(gLxSysParam.CurrCode, QStringLiteral("01"));
        EXPECT_EQ(gLxSysParam.ReviewerAbort, c.reviewerAbort);
        if (c.corpAccounts >= 0) {
            EXPECT_EQ(gLxCorpAccount.RowCount(), c.corpAccounts);
            EXPECT_EQ(gLxUserAuthAccount.RowCount(), c.authAccounts);
        } else {
            EXPECT_GT(gLxCorpAccount.RowCount(), 0);
        }
        for (int row = 1; row <= gLxCorpAccount.RowCount(); ++row) {
            EXPECT_FALSE(gLxCorpAccount.GetFieldValue(QStringLiteral("ACNO"), row).isEmpty());
            // Every account row must carry flag fields exactly 9 and 8 characters long.
            EXPECT_EQ(gLxCorpAccount.GetFieldValue(QStringLiteral("zpm_kindsflag"), row).size(), 9);
            EXPECT_EQ(gLxCorpAccount.GetFieldValue(QStringLiteral("limit_type"), row).size(), 8);
        }
        const lxfw::Session& session = lxfw::Session::instance();
        EXPECT_TRUE(session.loggedIn);
        EXPECT_FALSE(session.functions.empty());
        EXPECT_EQ(LxGetPubCodeText(QStringLiteral("12"), QStringLiteral("01")), QStringLiteral("人民币"));
        EXPECT_EQ(LxGetTradeStatName(QStringLiteral("2")), QStringLiteral("待审批"));
        EXPECT_EQ(LxGetModuleName(QStringLiteral("585006")), QStringLiteral("余额对账发起"));
        EXPECT_FALSE(LxGetPubCodeList(QStringLiteral("78")).empty());
        // The bank's code the server named is kept in the settings file for the configuration tool.
        TLxSysConfig stored;
        // A fresh object reads the settings file from disk. This proves that login wrote the
        // bank's code to the file and not only to memory.
        stored.SetFileName(gLxSysConfig->FileName());
        QString error;
        ASSERT_EQ(stored.LoadFromFile(error), 0) << error.toStdString();
        EXPECT_EQ(stored.GetBankCorpCode(), QStringLiteral("0000"));
        // The names of a family read once: the forms append the step to the maker's name.
        EXPECT_EQ(LxGetModuleName(QStringLiteral("585007E")), QStringLiteral("余额对账确认"));
        EXPECT_EQ(LxGetModuleName(QStringLiteral("585107")), QStringLiteral("余额对账确认复核"));
    }
    // The enterprise user sees the accounts of their corporation only.
    for (int row = 1; row <= gLxCorpAccount.RowCount(); ++row)
        EXPECT_EQ(gLxCorpAccount.GetFieldValue(QStringLiteral("zpm_corp_no"), row), QStringLiteral("1002"));

    // A refused login is the server's refusal, not a transport failure.
    QString text;
    QString detail;
    // A wrong password returns -1 with the login headline and the server's code 2002 in the
    // detail.
    EXPECT_EQ(lxfw::LxLogin(QStringLiteral("1001"), QStringLiteral("maker1"), QStringLiteral("wrong"), text,
                            detail),
              -1);
    EXPECT_EQ(text, QStringLiteral("登录失败！"));
    EXPECT_TRUE(detail.contains(QStringLiteral("2002"))) << detail.toStdString();
}

// One batch trade through the whole workflow: entry with its data file, the maker refused as
// checker, return, rework, withdrawal, submission, check, approval; the to-do lists follow.
TEST_F(ChannelSandbox, BatchTradeRunsThroughTheWorkflow) {
    login("1001", "manager"); // maker, checker and approver at once: only the four-eyes rule stops them
    TLxXMLDoc doc;
    // Three rows: amounts 100.00, 101.00 and 102.00.
    Entry entry = enterBatch(3, nullptr, doc);
    ASSERT_EQ(entry.result, 0) << entry.text.toStdString() << " " << entry.detail.toStdString();
    TTradeSerialInfo trade;
    trade.SerialNo = doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no"));
    trade.TradeDate = doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("tr_acdt"));
    trade.FlowNo = doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("flowno"));
    ASSERT_FALSE(trade.SerialNo.isEmpty());
    // Status 1 after entry. The maker's own to-do list shows the trade under the U-suffixed code.
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat")), QStringLiteral("1"));
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QStringLiteral("999001U"));

    // The saved request is what was sent: the digest of the data file the channel added, the
    // body and form data unchanged, the file's rows.
    ASSERT_EQ(lxfw::LxLoadTradeDetail(trade, entry.text, entry.detail), 0) << entry.detail.toStdString();
    // file_sha256 is added by the channel, not by enterBatch. Its value must equal the digest of
    // the file the test wrote.
    EXPECT_TRUE(trade.SavedRequest.contains(
        QStringLiteral("<file_sha256>%1</file_sha256>").arg(QString::fromLatin1(entry.fileDigest))))
        << trade.SavedRequest.toStdString();
    EXPECT_TRUE(trade.SavedRequest.contains(QStringLiteral("季度批量 &lt;A&amp;B&gt;")));
    EXPECT_TRUE(trade.SavedRequest.contains(QStringLiteral("<edtRemark>  两端空格  </edtRemark>")));
    // The file's third row in its pipe-separated form; 102.00 comes from 100 + 2.
    EXPECT_TRUE(trade.SavedRequest.contains(QStringLiteral("310100100000001|01|102.00|")));

    QString text;
    QString detail;
    // The maker, acting as checker on their own trade, is refused with server code 3003.
    EXPECT_EQ(act(trade, "check", text, detail), -1);
    EXPECT_TRUE(detail.contains(QStringLiteral("3003"))) << detail.toStdString();

    login("1001", "checker1");
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QStringLiteral("919001"));
    // The checker returns the trade, which sets status 3 and removes it from the checker's list.
    actOk(trade, "uncheck", "3");
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QString());

    login("1001", "manager");
    // Back with the maker, the trade appears under the E-suffixed rework code.
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QStringLiteral("999001E"));
    ASSERT_EQ(lxfw::LxLoadTradeDetail(trade, text, detail), 0) << detail.toStdString();
    EXPECT_EQ(trade.FuncCode, QStringLiteral("999001E"));
    TLxXMLDoc rework;
    // The rework has one row with amount 100.00 only. If 102.00 is absent afterwards, the new file
    // replaced the old one.
    entry = enterBatch(1, &trade, rework);
    ASSERT_EQ(entry.result, 0) << entry.text.toStdString() << " " << entry.detail.toStdString();
    EXPECT_EQ(rework.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no")), trade.SerialNo);
    EXPECT_EQ(rework.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat")),
              QStringLiteral("1"));
    ASSERT_EQ(lxfw::LxLoadTradeDetail(trade, text, detail), 0);
    EXPECT_FALSE(trade.SavedRequest.contains(QStringLiteral("102.00|")))
        << "the rework's file replaces the first";

    // Withdraw and submit again through the framework's workflow overload.
    TLxXMLDoc wf;
    // The overload that takes action kinds. Withdraw gives status 0 and an S entry; submitting
    // again gives status 1 and the U entry once more.
    ASSERT_EQ(LxSubmitTrade(wf, opened(trade), akWithdraw, QString(), text, detail), 0)
        << detail.toStdString();
    EXPECT_EQ(wf.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat")), QStringLiteral("0"));
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QStringLiteral("999001S"));
    ASSERT_EQ(LxSubmitTrade(wf, opened(trade), akSubmit, QString(), text, detail), 0) << detail.toStdString();
    EXPECT_EQ(wf.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat")), QStringLiteral("1"));
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QStringLiteral("999001U"));

    login("1001", "checker1");
    // The checker's approval moves the trade out of the checker's list and into approver1's list
    // as 929001.
    ASSERT_EQ(LxSubmitTrade(wf, opened(trade), akCheck, QStringLiteral("同意"), text, detail), 0)
        << detail.toStdString();
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QString());

    login("1001", "approver1");
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QStringLiteral("929001"));
    ASSERT_EQ(LxSubmitTrade(wf, opened(trade), akApprove, QStringLiteral("同意"), text, detail), 0)
        << detail.toStdString();
    // Status 9 after final approval. No user has a to-do entry for the trade any more.
    EXPECT_EQ(wf.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat")), QStringLiteral("9"));
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QString());
    // Never acted on twice.
    EXPECT_EQ(act(trade, "approve", text, detail), -1);
    EXPECT_EQ(text, QStringLiteral("交易处理失败！"));
    EXPECT_TRUE(detail.contains(QStringLiteral("3002"))) << detail.toStdString();

    TLxStrQuery history;
    // The history action returns one row per step, and the action column holds the step's name in
    // order.
    ASSERT_EQ(lxfw::LxWorkflowAction(wf, history, trade, QStringLiteral("history"), QString(), text, detail),
              0);
    QStringList steps;
    for (int row = 1; row <= history.RowCount(); ++row)
        steps << history.GetFieldValue(QStringLiteral("action"), row);
    EXPECT_EQ(steps.join(QLatin1Char(',')),
              QStringLiteral("entry,uncheck,rework,withdraw,submit,check,approve"));

    login("1001", "manager");
    // The maker's list no longer shows the trade either.
    EXPECT_EQ(todoFuncCode(trade.SerialNo), QString());
}

// Unreachable servers are skipped in order; the one that answered is asked first afterwards;
// when none answers the failure names every server tried.
TEST_F(ChannelSandbox, FailsOverToTheNextServerAndKeepsUsingIt) {
    // Nothing listens on this port, so connections to it are refused at once.
    const int downPort = RawServer::closedPort();
    // The dead server comes first in the list, so login can only succeed by moving on to the
    // sandbox.
    useServers({local(downPort, downPort), local(sandbox_->tradePort(), sandbox_->filePort())});
    login("1001", "maker1");
    // The current server is named by host and trade port.
    EXPECT_EQ(channel_->currentServer(), QStringLiteral("127.0.0.1:%1").arg(sandbox_->tradePort()));

    // A batch trade (upload and trade) goes to the server that answered; the first one, now
    // listening, is not asked.
    RawServer watcher("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", false, downPort);
    // Makes sure the watcher really took over the released port; otherwise a count of zero would
    // prove nothing.
    ASSERT_EQ(watcher.port(), downPort);
    TLxXMLDoc doc;
    const Entry entry = enterBatch(1, nullptr, doc);
    EXPECT_EQ(entry.result, 0) << entry.text.toStdString() << " " << entry.detail.toStdString();
    // Zero connections shows the channel stayed with the server that answered instead of starting
    // again from the top of the list.
    EXPECT_EQ(watcher.connections(), 0);

    const int otherDown = RawServer::closedPort();
    // Both servers are unreachable: one refuses connections, and a name under .invalid never
    // resolves.
    useServers(
        {local(otherDown, otherDown), {QStringLiteral("dns"), QStringLiteral("lx-nowhere.invalid"), 80, 81}});
    TLxStrQuery rows;
    const Outcome out = submit(QStringLiteral("000010"), doc, rows);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.text, QStringLiteral("无法连接交易服务器！"));
    // The detail opens with the number of servers tried, here 2.
    EXPECT_TRUE(out.detail.startsWith(QStringLiteral("已尝试 2 个服务器："))) << out.detail.toStdString();
    EXPECT_TRUE(out.detail.contains(QStringLiteral("127.0.0.1:%1（拒绝连接）").arg(otherDown)))
        << out.detail.toStdString();
    // For the unresolvable host, only the opening bracket is checked, since the reason text that
    // follows can vary.
    EXPECT_TRUE(out.detail.contains(QStringLiteral("lx-nowhere.invalid:80（"))) << out.detail.toStdString();
}

// Trades and uploads through each proxy type with its credentials; refused credentials fail
// without the password showing anywhere.
TEST_F(ChannelSandbox, TradesGoThroughTheConfiguredProxy) {
    struct Case {
        int type;
        // The proxy types 1, 2 and 3 are offered as SOCKS4, SOCKS5 and HTTP CONNECT, as the seen
        // strings show.
        const char* password; // the password configured (the proxy expects "proxy-pass")
        const char* seen;     // what the proxy was offered
        bool works;
    };
    // SOCKS4 carries only a user id, so the case works with an empty password.
    const Case cases[] = {
        {1, "", "socks4 lxproxy", true},
        {2, "proxy-pass", "socks5 lxproxy:proxy-pass", true},
        {3, "proxy-pass", "connect lxproxy:proxy-pass", true},
        {2, "wrong-pass", "socks5 lxproxy:wrong-pass", false},
        {3, "wrong-pass", "connect lxproxy:wrong-pass", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("proxy type ") + std::to_string(c.type) + " " + c.seen);
        // A new proxy for each case, so seen() reports only what this case's login offered.
        ProxyServer proxy("lxproxy", "proxy-pass");
        gLxSysConfig->SetSecuProxyType(c.type);
        gLxSysConfig->SetSecuProxyHostName(QStringLiteral("127.0.0.1"));
        gLxSysConfig->SetSecuProxyPort(proxy.port());
        gLxSysConfig->SetSecuProxyUserName(QStringLiteral("lxproxy"));
        gLxSysConfig->SetSecuProxyPassword(QString::fromLatin1(c.password));
        QString text;
        QString detail;
        const int result = lxfw::LxLogin(QStringLiteral("1001"), QStringLiteral("maker1"),
                                         QStringLiteral("123456"), text, detail);
        // Checked before the result, so that failed cases also show what the proxy was offered.
        EXPECT_EQ(proxy.seen(), c.seen);
        if (c.works) {
            ASSERT_EQ(result, 0) << text.toStdString() << " " << detail.toStdString();
            TLxXMLDoc doc;
            const Entry entry = enterBatch(1, nullptr, doc);
            EXPECT_EQ(entry.result, 0) << entry.text.toStdString() << " " << entry.detail.toStdString();
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(text, QStringLiteral("无法连接交易服务器！"));
        // The failure detail names the proxy's address and port.
        EXPECT_TRUE(detail.contains(QStringLiteral("经代理 127.0.0.1:%1").arg(proxy.port())))
            << detail.toStdString();
        // The configured password must not appear in the failure detail.
        EXPECT_FALSE(detail.contains(QString::fromLatin1(c.password))) << detail.toStdString();
    }
}

// With security on, a plain HTTP server is a failure, never a plain-HTTP fall-back.
TEST_F(ChannelSandbox, SecureChannelNeverFallsBackToPlainHttp) {
    const QString certDir = LxGetConfigPath() + QStringLiteral("Cert/RootCert/");
    ASSERT_TRUE(QDir().mkpath(certDir));
    // The root certificate is written straight into the RootCert folder; its key stays in the test
    // folder.
    ASSERT_EQ(runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                          "/CN=Lx Test Root", "-keyout", path(QStringLiteral("root.key")).toStdString(),
                          "-out", (certDir + QStringLiteral("root.pem")).toStdString()}),
              0);
    gLxSysConfig->SetSecuEnabled(true);
    gLxSysConfig->SetSecuRootCertFileName(QStringLiteral("root.pem"));
    QString text;
    QString detail;
    // The sandbox speaks plain HTTP, so a secure login must fail with the secure-connection
    // headline and name the trade port.
    EXPECT_EQ(lxfw::LxLogin(QStringLiteral("1001"), QStringLiteral("maker1"), QStringLiteral("123456"), text,
                            detail),
              -1);
    EXPECT_EQ(text, QStringLiteral("安全连接失败！")) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("127.0.0.1:%1").arg(sandbox_->tradePort())))
        << detail.toStdString();
}

} // namespace
