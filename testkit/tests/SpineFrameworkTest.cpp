/*
 * Exercises the framework layer beneath the forms: XML requests and replies, row queries and grid
 * filling, code selects, limit flags, the settings file with its sealed or keyring-held passwords,
 * the log, private data files and folders, trade submission, account lists, the Excel export and
 * opening links. Every test runs on the LxTestEnvironment fixture. Its fake trade channel answers
 * by transaction code, its dialogs record boxes and opened links, and its configuration folder
 * (LxGetConfigPath) receives settings, keys and logs. Tests that change the log file from outside
 * call lxfw::lookAtLogFileAgain before the next write. One test forks a child and kills it
 * mid-save, so this file needs POSIX fork, kill and waitpid.
 */
#include "SpineTestSupport.h"

#include <LxDataFile.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace lxtest;

using FrameworkTest = LxTestEnvironment;

TEST_F(FrameworkTest, XmlDocumentBuildsRequestsAndReadsReplies) {
    TLxXMLDoc doc;
    QString detail;
    // LxInitXMLHead fills the head, including a file_flag of 0, and returns 0 on success; detail
    // would carry the reason otherwise.
    ASSERT_EQ(LxInitXMLHead(doc, detail), 0);
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585006"));
    // Text with blanks at both ends and with XML special characters must come back unchanged:
    // escaped on the way out and decoded on the way in.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("Cause"),
                        QStringLiteral(" 有 <差异> & \"原因\" "));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), QString());
    EXPECT_TRUE(doc.ChildNodeIsExists(QStringLiteral("body"), QStringLiteral("acno")));
    // Element names are matched with regard to case.
    EXPECT_FALSE(doc.ChildNodeIsExists(QStringLiteral("body"), QStringLiteral("ACNO")));
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("Cause")),
              QStringLiteral(" 有 <差异> & \"原因\" "));
    EXPECT_EQ(doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag")), QStringLiteral("0"));

    // The bytes sent: the head in its fixed order, every element with a text (empty ones too).
    config.SessionId = QStringLiteral("s<1>");
    // The session id carries angle brackets to show they are escaped in the head; the corp and
    // user codes come from the configuration when the document is written.
    TLxXMLDoc request;
    ASSERT_EQ(LxInitXMLHead(request, detail), 0);
    request.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("req_no"), QStringLiteral("R"));
    request.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585006"));
    request.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), QString());
    // A slash in the parent path makes the rows element inside body on demand, as the expected
    // bytes show.
    request.AppendChildNode(QStringLiteral("body/rows"), QStringLiteral("x"), QStringLiteral("中&1"));
    EXPECT_EQ(
        QString::fromUtf8(request.toXml()),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><head><req_no>R</req_no>"
                       "<tr_code>585006</tr_code><file_flag>0</file_flag><session_id>s&lt;1&gt;</session_id>"
                       "<corp_code>%1</corp_code><user_code>%2</user_code></head><body><acno></acno>"
                       "<rows><x>中&amp;1</x></rows></body></root>")
            .arg(config.GetCorpCode(), config.GetUserCode()));

    TLxXMLDoc reply;
    QString error;
    // A document's own output parses back, so requests and replies share one format.
    ASSERT_TRUE(reply.loadXml(doc.toXml(), error)) << error.toStdString();
    EXPECT_EQ(reply.GetChildNodeText(QStringLiteral("body"), QStringLiteral("Cause")),
              QStringLiteral(" 有 <差异> & \"原因\" "));
    // Truncated XML fails to load and leaves a non-empty reason in error.
    EXPECT_FALSE(reply.loadXml("<root><head>", error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FrameworkTest, RequestNumbersAreFreshAndSafeAsFileNames) {
    TLxXMLDoc doc;
    QString detail;
    QSet<QString> seen;
    // Two hundred heads built one after another must get 200 distinct request numbers, each
    // exactly 26 digits. A quick burst never reuses a number, and the number can be used in a file
    // name.
    for (int i = 0; i < 200; ++i) {
        LxInitXMLHead(doc, detail);
        const QString reqNo = doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("req_no"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{26}$")).match(reqNo).hasMatch())
            << reqNo.toStdString();
        seen.insert(reqNo);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST_F(FrameworkTest, ReplyRowsAreReadByFieldNameWithoutRegardToCase) {
    ScriptedReply reply;
    // The second row lists its fields in the other order; ACNO is upper case in the reply and
    // asked for in lower or mixed case below.
    reply.rows = {{{"ACNO", "1"}, {"acname", "甲"}}, {{"acname", "乙"}, {"ACNO", "2"}}};
    reply.namedRows[QStringLiteral("codes")] = {{{"table", "12"}}};
    TLxXMLDoc doc;
    QString error;
    ASSERT_TRUE(doc.loadXml(FakeTradeChannel::replyXml(reply), error));
    TLxStrQuery rows;
    rows.assign(doc);
    ASSERT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("acno"), 1), QStringLiteral("1"));
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("AcNo"), 2), QStringLiteral("2"))
        << "fields in another order";
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("acname"), 2), QStringLiteral("乙"));
    // Rows count from 1. With two rows, index 0, index 3 and an unknown field all give an empty
    // string rather than failing.
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("acno"), 0), QString()) << "rows count from 1";
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("acno"), 3), QString());
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("missing"), 1), QString());
    TLxStrQuery codes;
    // Passing a name reads that named row set instead of the default rows.
    codes.assign(doc, QStringLiteral("codes"));
    EXPECT_EQ(codes.RowCount(), 1);
}

TEST_F(FrameworkTest, TrailingBlanksOfAFieldNameAreNotPartOfTheMatch) {
    ScriptedReply reply;
    reply.rows = {{{"acno", "1"}, {"strbal", "100.5"}, {"strbal2", "7"}}};
    TLxXMLDoc doc;
    QString error;
    ASSERT_TRUE(doc.loadXml(FakeTradeChannel::replyXml(reply), error));
    TLxStrQuery rows;
    rows.assign(doc);
    // Trailing blanks of the requested name are dropped before the case-blind match, so "strbal "
    // finds strbal and not strbal2. A leading blank stays part of the name and finds nothing.
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("strbal "), 1), QStringLiteral("100.5"));
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("STRBAL  "), 1), QStringLiteral("100.5"));
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral(" strbal"), 1), QString()) << "leading blanks still count";
    EXPECT_TRUE(rows.HasField(QStringLiteral("strbal ")));

    lxui::Form form(QStringLiteral("frm"));
    auto* grid = form.add<lxui::Grid>(QStringLiteral("grdList"));
    lxui::GridColumn* padded = grid->addColumn(QStringLiteral("colStrbal"), lxui::ColumnKind::Number, {});
    // A padded field name on a summed number column must still bind, fill and sum.
    padded->setFieldName(QStringLiteral("strbal ")).setFooter(lxui::FooterKind::Sum, {});
    lxui::GridColumn* other = grid->addColumn(QStringLiteral("colOther"), lxui::ColumnKind::Text, {});
    other->setFieldName(QStringLiteral("strbal2"));
    // fillGrid binds each column by its field name; strbal2 fills only its own column, and the
    // padded name still finds strbal.
    lxfw::fillGrid(*grid, rows);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellNumber(padded, 0), 100.5);
    EXPECT_EQ(grid->cell(other, 0), QStringLiteral("7"));
}

// Each row is read by its own field names: a row that lists them in another order, or lacks one,
// fills the same columns as the rows around it; code-table texts follow the codes row by row.
// A long reply (read on a second thread while the rows are stored) fills exactly the same.
TEST_F(FrameworkTest, GridFillFollowsEachRowsOwnFields) {
    // Code table 12 maps codes to texts. A column naming this table shows the text for a known
    // code, the code itself for an unknown one such as 99, and nothing where the row has no code.
    addCodes(QStringLiteral("12"), {{QStringLiteral("01"), QStringLiteral("人民币")},
                                    {QStringLiteral("14"), QStringLiteral("美元")}});
    const std::vector<std::vector<std::pair<QString, QString>>> pattern = {
        {{"ACNO", "1"}, {"cur", "01"}, {"amt", "1.50"}},
        {{"ACNO", "2"}, {"cur", "01"}, {"amt", "2.00"}},
        {{"amt", "3.25"}, {"acno", "3"}, {"cur", "14"}},
        {{"ACNO", "4"}, {"amt", "4.00"}},
        {{"ACNO", "5"}, {"cur", "99"}, {"amt", "5.00"}},
        {{"ACNO", "6"}, {"cur", "14"}, {"amt", "6.00"}, {"extra", "x"}},
        {{"ACNO", "7"}, {"cur", "01"}, {"amt", "7.00"}}};
    // Expected cells for each pattern row, in the order amount, account, currency.
    const char* expected[][3] = {{"1.50", "1", "人民币"}, {"2.00", "2", "人民币"}, {"3.25", "3", "美元"},
                                 {"4.00", "4", ""},       {"5.00", "5", "99"},     {"6.00", "6", "美元"},
                                 {"7.00", "7", "人民币"}};
    // One copy gives 7 rows; 1500 copies give 10500 rows, a reply long enough for the path the
    // comment above describes. Both must fill identically.
    for (int copies : {1, 1500}) {
        ScriptedReply reply;
        for (int copy = 0; copy < copies; ++copy)
            for (const auto& row : pattern)
                reply.rows.push_back(row);
        TLxXMLDoc doc;
        QString error;
        ASSERT_TRUE(doc.loadXml(FakeTradeChannel::replyXml(reply), error));
        TLxStrQuery rows;
        rows.assign(doc);
        lxui::Form form(QStringLiteral("frm"));
        auto* grid = form.add<lxui::Grid>(QStringLiteral("grdList"));
        auto* amount = grid->addColumn(QStringLiteral("colAmt"), lxui::ColumnKind::Number, {});
        // The field names differ in case from the reply's; the footer sums the column using format
        // 0.00.
        amount->setFieldName(QStringLiteral("AMT"))
            .setFooter(lxui::FooterKind::Sum, {}, QStringLiteral("0.00"));
        auto* account = grid->addColumn(QStringLiteral("colAcNo"), lxui::ColumnKind::Text, {});
        account->setFieldName(QStringLiteral("acno"));
        auto* currency = grid->addColumn(QStringLiteral("colCur"), lxui::ColumnKind::Text, {});
        currency->setFieldName(QStringLiteral("cur")).setFieldKeyValue(QStringLiteral("12"));
        // No row has remark, so this column stays empty. The checkbox column has no field at all
        // and takes its default value in every row.
        auto* absent = grid->addColumn(QStringLiteral("colNone"), lxui::ColumnKind::Text, {});
        absent->setFieldName(QStringLiteral("remark"));
        auto* fixed = grid->addColumn(QStringLiteral("colSelect"), lxui::ColumnKind::CheckBox, {});
        fixed->setDefaultValue(QStringLiteral("True"));
        lxfw::fillGrid(*grid, rows);
        ASSERT_EQ(grid->rowCount(), 7 * copies);
        for (int row = 0; row < grid->rowCount(); ++row) {
            const auto& want = expected[row % 7];
            ASSERT_EQ(grid->cellUtf8(amount, row), want[0]) << copies << " row " << row;
            ASSERT_EQ(grid->cellUtf8(account, row), want[1]) << copies << " row " << row;
            ASSERT_EQ(grid->cellUtf8(currency, row), want[2]) << copies << " row " << row;
            ASSERT_EQ(grid->cellUtf8(absent, row), "") << copies << " row " << row;
            ASSERT_EQ(grid->cellUtf8(fixed, row), "True") << copies << " row " << row;
        }
        // One pattern's amounts sum to 1.50 + 2.00 + 3.25 + 4.00 + 5.00 + 6.00 + 7.00 = 28.75, so
        // 1500 copies give 43125.00.
        EXPECT_EQ(grid->footerText(amount), QString::number(28.75 * copies, 'f', 2));
    }
}

TEST_F(FrameworkTest, CleaningACodeSelectTouchesTheTextsOnly) {
    lxui::Form form(QStringLiteral("frm"));
    auto* select = form.add<TLxCodeSelect>(QStringLiteral("edtAccBookCode"));
    // The refused characters include '-' and the blank. DeleteInValidChar strips them from entry
    // texts only, so the code keeps its dashes and GetCode returns it whole after selection.
    select->setRefusedChars(QStringLiteral("&\"<>[]-/ "));
    select->AddItem(QStringLiteral("310100100000001-01-01"), QStringLiteral("一般-资金 账簿"));
    select->DeleteInValidChar();
    EXPECT_EQ(select->entries()[0].code, QStringLiteral("310100100000001-01-01"));
    EXPECT_EQ(select->entries()[0].text, QStringLiteral("一般资金账簿"));
    select->SetItemIndex(0);
    EXPECT_EQ(select->GetCode(), QStringLiteral("310100100000001-01-01"));
    EXPECT_EQ(select->GetItemIndex(), 0);
}

TEST_F(FrameworkTest, AFailedBookLookUpLeavesTheListEmpty) {
    lxui::Form form(QStringLiteral("frm"));
    auto* select = form.add<TLxCodeSelect>(QStringLiteral("edtNewAsAccNo"));
    select->AddItem(QStringLiteral("310100100000001"), QStringLiteral("上海东方精密机械有限公司"));
    select->SetItemIndex(0);
    // The fake channel answers transaction 200102 with an error code and message instead of rows.
    channel.refuse(QStringLiteral("200102"), QStringLiteral("4001"), QStringLiteral("账户不存在"));
    // On refusal the loader returns -1, empties the list and its text so the stale account cannot
    // be chosen, and shows exactly one error box.
    EXPECT_EQ(LxLoadUserAccountBook(select, QStringLiteral("310100100000001"), QStringLiteral("01")), -1);
    EXPECT_EQ(select->Count(), 0) << "no account is left to be taken for a book";
    EXPECT_EQ(select->text(), QString());
    EXPECT_EQ(dialogs.texts(Box::Error).size(), 1);

    channel.succeed(QStringLiteral("200102")).rows = {
        {{"as_acno", "310100100000001-01-02"}, {"as_acname", "专项资金账簿"}}};
    EXPECT_EQ(LxLoadUserAccountBook(select, QStringLiteral("310100100000001"), QStringLiteral("01")), 0);
    ASSERT_EQ(select->Count(), 1);
    EXPECT_EQ(select->entries()[0].code, QStringLiteral("310100100000001-01-02"));
    // The request body carries acno and cur_code from the arguments, plus an empty as_acno, in
    // that order.
    EXPECT_EQ(channel.last(QStringLiteral("200102"))->body,
              (std::vector<std::pair<QString, QString>>{
                  {"acno", "310100100000001"}, {"cur_code", "01"}, {"as_acno", ""}}));
}

TEST_F(FrameworkTest, LimitFlagsTestTheMarkedPositions) {
    struct Case {
        const char* mask;
        const char* flags;
        int mode;
        bool expected;
    };
    // Mode 0 needs every position marked 1 in the mask to be 1 in flags; mode 1 needs any one of
    // them. For example, mask 01100000 with flags 01000000 fails in mode 0 because position 3 is
    // 0, and passes in mode 1 because position 2 is 1. A flags string too short to reach a marked
    // position counts as unset there (00 against 00100000). With nothing marked, the check passes
    // in either mode.
    const Case cases[] = {
        {"0000001", "000000100", 1, true},
        {"0000001", "111111011", 1, false},
        {"01000000", "01000000", 0, true},
        {"01000000", "10111111", 0, false},
        {"01100000", "01000000", 0, false},
        {"01100000", "01000000", 1, true},
        {"00100000", "001", 0, true},
        {"00100000", "00", 0, false},
        {"", "0", 0, true},
        {"0000", "", 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxCheckLimitFlag(QString::fromLatin1(c.mask), QString::fromLatin1(c.flags), c.mode),
                  c.expected)
            << c.mask << " " << c.flags << " " << c.mode;
}

TEST_F(FrameworkTest, ConfigurationRoundTripsWithTheProxyPasswordSealed) {
    TLxSysConfig saved;
    saved.SetFileName(LxGetConfigPath() + QStringLiteral("round.ini"));
    // Two servers, a timeout of 0, a password holding '=', a newline and '#', and non-ASCII names
    // and paths: each must survive the file format unchanged.
    saved.SetServerList({{QStringLiteral("主机"), QStringLiteral("10.1.1.1"), 8001, 8002},
                         {QStringLiteral("备机"), QStringLiteral("b"), 1, 2}});
    saved.SetTimeout(0);
    saved.SetCorpCode(QStringLiteral("1001"));
    saved.SetSecuEnabled(true);
    saved.SetSecuProxyType(2);
    saved.SetSecuProxyPassword(QStringLiteral("p@ss=word\n#1"));
    saved.SetSecuCertServerList({{QStringLiteral("证书"), QStringLiteral("c"), 9}});
    saved.SetUpgradeServerList(
        {{QStringLiteral("升级"), QStringLiteral("u"), 10, true, QStringLiteral("/up/路径")}});
    QString text;
    ASSERT_EQ(saved.SaveToFile(text), 0) << text.toStdString();

    QFile file(saved.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("p@ss")) << "the password never reaches the file in the clear";
    // The saved file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(saved.FileName()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              0);

    TLxSysConfig loaded;
    loaded.SetFileName(saved.FileName());
    // A separate object loading the same file must read back every list and value, with the
    // password unsealed.
    ASSERT_EQ(loaded.LoadFromFile(text), 0) << text.toStdString();
    EXPECT_EQ(loaded.GetServerList(), saved.GetServerList());
    EXPECT_EQ(loaded.GetTimeout(), 0);
    EXPECT_EQ(loaded.GetSecuProxyPassword(), QStringLiteral("p@ss=word\n#1"));
    EXPECT_EQ(loaded.GetSecuCertServerList(), saved.GetSecuCertServerList());
    EXPECT_EQ(loaded.GetUpgradeServerList(), saved.GetUpgradeServerList());
    EXPECT_TRUE(loaded.GetSecuEnabled());
}

TEST_F(FrameworkTest, AFailedSaveLeavesThePreviousFileAsItWas) {
    TLxSysConfig first;
    first.SetFileName(LxGetConfigPath() + QStringLiteral("keep/LxClient.ini"));
    first.SetCorpCode(QStringLiteral("1001"));
    QString text;
    ASSERT_EQ(first.SaveToFile(text), 0);
    QFile file(first.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The key that seals the proxy password cannot be read: the save stops before writing.
    ASSERT_TRUE(QDir(LxGetConfigPath()).mkpath(QStringLiteral("secret.key")));
    // These changes exist only in memory. The save returns a negative value with a message, and
    // the file still holds the first save's bytes.
    first.SetCorpCode(QStringLiteral("2002"));
    first.SetSecuProxyPassword(QStringLiteral("pw"));
    EXPECT_LT(first.SaveToFile(text), 0);
    EXPECT_FALSE(text.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(FrameworkTest, ASealedSecretFromAnotherInstallationIsAnError) {
    QString error;
    // Sealed text carries the enc:v1: prefix; openSecret returns true and the original text while
    // the key file is present.
    const QString sealed = lxfw::sealSecret(QStringLiteral("secret"), error);
    ASSERT_TRUE(sealed.startsWith(QStringLiteral("enc:v1:")));
    QString plain;
    EXPECT_TRUE(lxfw::openSecret(sealed, plain, error));
    EXPECT_EQ(plain, QStringLiteral("secret"));
    // With the key removed the sealed text cannot be opened, plain is emptied, and the failed read
    // creates no new key.
    QFile::remove(LxGetConfigPath() + QStringLiteral("secret.key"));
    EXPECT_FALSE(lxfw::openSecret(sealed, plain, error));
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_FALSE(QFile::exists(LxGetConfigPath() + QStringLiteral("secret.key"))) << "reading makes no key";
    // Sealing makes the key once, owner-only, and keeps using it.
    const QString again = lxfw::sealSecret(QStringLiteral("secret"), error);
    const QFileInfo key(LxGetConfigPath() + QStringLiteral("secret.key"));
    // The new key is 32 bytes, and its mode has no group or other bits (mask 0077).
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions() & 0x0077, 0);
    EXPECT_TRUE(lxfw::openSecret(again, plain, error));
    EXPECT_EQ(plain, QStringLiteral("secret"));
}

// A keyring kept in memory; `failWrites` makes it refuse what it is given.
class MemoryKeyring final : public lxfw::SecretKeyring {
public:
    std::map<QString, QString> entries;
    bool failWrites = false;
    QString name() const override { return QStringLiteral("测试"); }
    // A missing key returns false, with an empty value and an error text.
    bool read(const QString& key, QString& value, QString& error) override {
        const auto found = entries.find(key);
        if (found == entries.end()) error = QStringLiteral("not found");
        value = found == entries.end() ? QString() : found->second;
        return found != entries.end();
    }
    // While failWrites is set nothing is stored, and the call returns false with the text
    // "locked".
    bool write(const QString& key, const QString& value, QString& error) override {
        if (failWrites)
            error = QStringLiteral("locked");
        else
            entries[key] = value;
        return !failWrites;
    }
    // Removing a key that is not there still returns true.
    bool remove(const QString& key, QString&) override {
        entries.erase(key);
        return true;
    }
};

TEST_F(FrameworkTest, PasswordsGoToTheKeyringWhenOneAnswersAndToTheSealedFileOtherwise) {
    MemoryKeyring keyring;
    // Installs the keyring for the whole process; Reset puts nullptr back when the test ends, even
    // through an early return from a failed assertion.
    lxfw::setSecretKeyring(&keyring);
    struct Reset {
        ~Reset() { lxfw::setSecretKeyring(nullptr); }
    } reset;
    // SecretStoreText names the store using the keyring's name().
    EXPECT_EQ(TLxSysConfig::SecretStoreText(), QStringLiteral("系统密钥环（测试）"));
    const QString keyFile = LxGetConfigPath() + QStringLiteral("secret.key");
    // Removed first, so the check below proves that saving with a keyring makes no key file.
    QFile::remove(keyFile);

    TLxSysConfig saved;
    saved.SetFileName(LxGetConfigPath() + QStringLiteral("keyring.ini"));
    saved.SetSecuProxyPassword(QStringLiteral("proxy-pw"));
    saved.SetSecuUserCertPassword(QStringLiteral("cert-pw"));
    QString text;
    ASSERT_EQ(saved.SaveToFile(text), 0) << text.toStdString();
    auto fileText = [&] {
        QFile file(saved.FileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The file holds only a keyring:v1 marker for the proxy password, and neither password's text;
    // both contain "pw".
    EXPECT_TRUE(fileText().contains(QStringLiteral("ProxyPassword=keyring:v1")));
    EXPECT_FALSE(fileText().contains(QStringLiteral("pw")));
    // One keyring entry per password.
    EXPECT_EQ(keyring.entries.size(), 2u);
    EXPECT_FALSE(QFile::exists(keyFile)) << "no key file is needed beside a keyring";

    // Each call builds a fresh configuration from the same file, so it sees the keyring as it is
    // at that moment.
    auto load = [&] {
        TLxSysConfig loaded;
        loaded.SetFileName(saved.FileName());
        EXPECT_EQ(loaded.LoadFromFile(text), 0);
        return loaded;
    };
    EXPECT_EQ(load().GetSecuProxyPassword(), QStringLiteral("proxy-pw"));
    EXPECT_EQ(load().GetSecuUserCertPassword(), QStringLiteral("cert-pw"));

    // An entry gone from the keyring is cleared and reported, the rest still loads.
    keyring.entries.erase(keyring.entries.begin());
    // With one of the two entries gone, exactly one secret is listed as cleared, and LoadFromFile
    // still returns 0.
    EXPECT_EQ(load().ClearedSecrets().size(), 1);

    // A cleared password leaves the keyring; a keyring that refuses falls back to sealing.
    saved.SetSecuUserCertPassword(QString());
    // With writes refused the save still returns 0. The emptied cert password's entry is removed,
    // leaving the keyring empty, and the proxy password is sealed into the file with enc:v1:.
    keyring.failWrites = true;
    ASSERT_EQ(saved.SaveToFile(text), 0) << text.toStdString();
    EXPECT_TRUE(keyring.entries.empty());
    EXPECT_TRUE(fileText().contains(QStringLiteral("ProxyPassword=enc:v1:")));
    EXPECT_EQ(load().GetSecuProxyPassword(), QStringLiteral("proxy-pw"));

    // Without a keyring a marker cannot be opened: cleared, never a start-up failure.
    keyring.failWrites = false;
    // With writes allowed again, the proxy password goes back to the keyring. Once the keyring is
    // taken away its marker cannot be opened, and loading lists that password as cleared instead
    // of failing.
    ASSERT_EQ(saved.SaveToFile(text), 0);
    lxfw::setSecretKeyring(nullptr);
    EXPECT_EQ(load().ClearedSecrets(), QStringList{QStringLiteral("代理服务器密码")});
    // Without a keyring, the store is the key file in the configuration folder.
    EXPECT_EQ(TLxSysConfig::SecretStoreText(), QStringLiteral("密钥文件 %1").arg(keyFile));
}

TEST_F(FrameworkTest, TheLogNeverHoldsPasswordsOrVerificationCodes) {
    // A password element, a verify_code element and a mobile_pwd attribute must all be masked,
    // while user_code is logged as it is.
    LxWriteLog(ltTrade, QStringLiteral("登录"),
               QStringLiteral("<body><user_code>u1</user_code><password>s3cret</"
                              "password><verify_code>123456</verify_code></body>"
                              "<row mobile_pwd=\"x9\" name=\"a\"/>"));
    QFile log(LxGetConfigPath() + QStringLiteral("LxClient.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<user_code>u1</user_code>")));
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(text.contains(QStringLiteral("123456")));
    EXPECT_FALSE(text.contains(QStringLiteral("x9")));
}

TEST_F(FrameworkTest, TheLogIsCappedAndKeepsOneOlderLog) {
    const QString name = LxGetConfigPath() + QStringLiteral("LxClient.log");
    {
        // A log filled to exactly kLogFileLimit bytes by someone other than the logger.
        QFile full(name);
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        full.write(QByteArray(lxfw::kLogFileLimit, 'x'));
    }
    // Makes the logger look at the file on disk again before its next write.
    lxfw::lookAtLogFileAgain();
    LxWriteLog(ltInfo, QStringLiteral("新的一行"), QString());
    // The next write rotates first: the full file becomes .1 at the same size, and the new log
    // holds only the one new line.
    EXPECT_EQ(QFileInfo(name + QStringLiteral(".1")).size(), lxfw::kLogFileLimit);
    EXPECT_LT(QFileInfo(name).size(), 200);
    // Filled by this client's own lines in quick succession: room is made as soon as it is full.
    const QString long1k(1000, QLatin1Char('y'));
    // Writes 1000-character lines until a little past the limit, so the log rotates once more
    // inside the loop. Afterwards .1 starts with the line written above and is at most the limit
    // plus about one line, and the current file is small.
    for (qint64 written = 0; written <= lxfw::kLogFileLimit + 1000; written += 1000)
        LxWriteLog(ltInfo, long1k, QString());
    QFile older(name + QStringLiteral(".1"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_TRUE(older.read(64).contains("新的一行")) << "the full log became the older one";
    EXPECT_LE(older.size(), lxfw::kLogFileLimit + 1100);
    EXPECT_LT(QFileInfo(name).size(), lxfw::kLogFileLimit / 4);
}

TEST_F(FrameworkTest, TradesLogTwoLinesInTheirFormatWithTheReplysValuesRedacted) {
    struct Case {
        const char* serialInReply; // as the reply's XML carries it
        QString logged;
    };
    // A plain serial is logged as it is. An escaped pin element is decoded and its content masked
    // with six asterisks. A CR LF pair becomes two blanks, so the entry stays on one line. Bytes
    // that are not UTF-8 are logged as whatever text they decode to.
    const Case cases[] = {
        {"20150101000001", QStringLiteral("20150101000001")},
        {"&lt;pin&gt;1234&lt;/pin&gt;", QStringLiteral("<pin>******</pin>")},
        {"A&#13;&#10;B", QStringLiteral("A  B")},
        {"A\xE6\x97", QString::fromUtf8("A\xE6\x97")}, // not UTF-8: as the value reads as text
    };
    const QString name = LxGetConfigPath() + QStringLiteral("LxClient.log");
    // Date, time with milliseconds and the TRADE level: the start of every trade line.
    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} TRADE ");
    for (const Case& c : cases) {
        QFile::remove(name);
        lxfw::lookAtLogFileAgain(); // removed from outside
        channel.on(QStringLiteral("585006")).rawXml =
            QByteArray("<root><head><ret_code>0000</ret_code><serial_no>") + c.serialInReply +
            "</serial_no></head><body/></root>";
        TLxXMLDoc doc;
        TLxStrQuery rows;
        QString text;
        QString detail;
        LxInitXMLHead(doc, detail);
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585006"));
        // A reply whose ret_code is 0000 counts as success, so the submission returns 0 and logs a
        // send line and a success line.
        ASSERT_EQ(LxSubmitTrade(doc, rows, text, detail, nullptr, true, nullptr, true), 0) << c.serialInReply;
        QFile log(name);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // Splitting on LF gives three parts: the two lines and the empty text after the final LF.
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << c.serialInReply; // two lines, each ended by LF
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + stamp +
                                       QStringLiteral("发送交易 585006 \\| 请求号：\\d{26}$"))
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^") + stamp + QStringLiteral("交易 585006 成功 \\| 流水号："))
                .match(lines[1])
                .hasMatch())
            << lines[1].toStdString();
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral("流水号：") + c.logged)) << lines[1].toStdString();
    }
}

// The log stays open between lines; whatever another client sharing the folder (or the person)
// does to it in between, the next line goes to the file the path names, owner-only.
TEST_F(FrameworkTest, TheLogFollowsItsPathBetweenLines) {
    const QString name = LxGetConfigPath() + QStringLiteral("LxClient.log");
    const QString older = name + QStringLiteral(".1");
    struct Case {
        const char* what;
        std::function<bool()> between;
        bool firstLineInOlder;
    };
    // Between the two writes the file is renamed to .1 (as a rotation by another client would do),
    // removed, or replaced by a file holding one old line and readable by others.
    const Case cases[] = {
        {"another client made room", [&] { return QFile::rename(name, older); }, true},
        {"removed", [&] { return QFile::remove(name); }, false},
        {"replaced by a file open to others",
         [&] {
             QFile replacement(name + QStringLiteral(".new"));
             // write returns 4: three UTF-8 bytes for the character plus the line break.
             return replacement.open(QIODevice::WriteOnly) && replacement.write("旧\n") == 4 &&
                    replacement.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadOther) &&
                    QFile::remove(name) && QFile::rename(replacement.fileName(), name);
         },
         false},
    };
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    for (const Case& c : cases) {
        QFile::remove(name);
        QFile::remove(older);
        lxfw::lookAtLogFileAgain();
        LxWriteLog(ltInfo, QStringLiteral("第一行"), QString());
        ASSERT_TRUE(c.between()) << c.what;
        // After the outside change the logger checks its path again, so the second line lands at
        // the path. The first line is found in .1 only in the rename case.
        lxfw::lookAtLogFileAgain();
        LxWriteLog(ltInfo, QStringLiteral("第二行"), QString());
        EXPECT_TRUE(read(name).contains(QStringLiteral("第二行"))) << c.what;
        EXPECT_FALSE(read(name).contains(QStringLiteral("第一行"))) << c.what;
        EXPECT_EQ(read(older).contains(QStringLiteral("第一行")), c.firstLineInOlder) << c.what;
        EXPECT_FALSE(read(older).contains(QStringLiteral("第二行"))) << c.what;
        // In every case, the replaced one included, the file at the path ends up with no group or
        // other permission bits.
        EXPECT_EQ(QFileInfo(name).permissions() & 0x0077, 0) << c.what << ": no access for group or others";
    }
}

TEST_F(FrameworkTest, TheConfigurationFolderFollowsTheEnvironment) {
    // Saved and put back at the end, because the path is worked out from these variables on every
    // call.
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    const QString base = configDir.path();
    qunsetenv("LX_CONFIG_DIR");
    // Without LX_CONFIG_DIR the path is XDG_CONFIG_HOME followed by lxclient/, and it follows a
    // change of that variable at once.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/a")));
    EXPECT_EQ(LxGetConfigPath(), base + QStringLiteral("/a/lxclient/"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/b")));
    EXPECT_EQ(LxGetConfigPath(), base + QStringLiteral("/b/lxclient/"));
    // LX_CONFIG_DIR takes precedence and is used as given, with only a trailing slash added.
    qputenv("LX_CONFIG_DIR", QFile::encodeName(base + QStringLiteral("/c")));
    EXPECT_EQ(LxGetConfigPath(), base + QStringLiteral("/c/"));
    qputenv("LX_CONFIG_DIR", QFile::encodeName(base));
    EXPECT_EQ(LxGetConfigPath(), base + QStringLiteral("/"));
    if (savedConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

TEST_F(FrameworkTest, DataFilesAreWrittenOnlyInAFolderOfOurOwn) {
    QString error;
    ASSERT_TRUE(lxfw::ensurePrivateTempFolder(error)) << error.toStdString();
    // LxGetTempPath ends with a slash, which chopped(1) drops; the folder must be
    // XDG_RUNTIME_DIR/lxclient and owner-only.
    const QString folder = LxGetTempPath().chopped(1);
    EXPECT_EQ(folder, qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/lxclient"));
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "no access for group or others";
    TLxTradeDataFile file({QStringLiteral("ACNO")});
    ASSERT_TRUE(file.AddRow({QStringLiteral("6222")}, error));
    struct Case {
        const char* what;
        std::function<bool()> spoil;
        const char* reason;
    };
    const QString elsewhere = configDir.path() + QStringLiteral("/elsewhere");
    // Each case spoils the freshly made folder: permissions opened to others, a symbolic link to
    // another folder, or ownership by another user. The save must then refuse with the matching
    // reason and leave no file.
    const Case cases[] = {
        {"open to others",
         [&] {
             return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther);
         },
         "其他用户可以访问它"},
        {"a link",
         [&] {
             return QDir(folder).removeRecursively() && QDir().mkpath(elsewhere) &&
                    QFile::link(elsewhere, folder);
         },
         "它是一个符号链接"},
        {"another user's",
         [&] {
             const uid_t other = ::geteuid() == 0 ? 65534 : 0; // only root can give a folder away
             return QDir().mkpath(folder) &&
                    ::chown(QFile::encodeName(folder).constData(), other, other) == 0;
         },
         "它属于其他用户"},
    };
    for (const Case& c : cases) {
        // The previous case may have left a link or a folder, so both a file removal and a
        // recursive removal run before it is made again.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(lxfw::ensurePrivateTempFolder(error)) << error.toStdString();
        // Handing the folder to another user fails unless the process runs as root, so for an
        // ordinary user that case is skipped.
        if (!c.spoil()) {
            EXPECT_NE(::geteuid(), 0u) << c.what; // only an unprivileged user cannot give a folder away
            continue;
        }
        EXPECT_FALSE(file.SaveToFile(LxGetTempPath() + QStringLiteral("x.dat"), error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        EXPECT_FALSE(QFile::exists(LxGetTempPath() + QStringLiteral("x.dat"))) << c.what;
    }
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    // Without a runtime folder the client makes one of its own with mkdtemp.
    qunsetenv("XDG_RUNTIME_DIR");
    // With no XDG_RUNTIME_DIR, the first call makes a folder named lxclient- plus a unique suffix
    // under the system temp path, and later calls return the same one.
    const QString made = LxGetTempPath();
    EXPECT_TRUE(made.startsWith(QDir::tempPath() + QStringLiteral("/lxclient-"))) << made.toStdString();
    EXPECT_EQ(LxGetTempPath(), made) << "one folder for the process";
    EXPECT_TRUE(lxfw::ensurePrivateTempFolder(error)) << error.toStdString();
    EXPECT_TRUE(file.SaveToFile(made + QStringLiteral("x.dat"), error)) << error.toStdString();
    // removeTempFiles deletes that whole folder.
    lxfw::removeTempFiles();
    EXPECT_FALSE(QFileInfo::exists(made));
}

// A data file replaces an earlier one whole, owner-only, and leaves no temporary file behind,
// also when it cannot be put in place.
TEST_F(FrameworkTest, ADataFileReplacesTheEarlierOneWhole) {
    QString error;
    const QString path = LxGetTempPath() + QStringLiteral("r.dat");
    // Saving an empty file over one that has a row must replace it whole: the bytes read back
    // equal newer's, with no tail left from the longer older file.
    TLxTradeDataFile older({QStringLiteral("A")});
    ASSERT_TRUE(older.AddRow({QStringLiteral("一二三四五六七八九十")}, error));
    ASSERT_TRUE(older.SaveToFile(path, error)) << error.toStdString();
    TLxTradeDataFile newer({QStringLiteral("A")});
    ASSERT_TRUE(newer.SaveToFile(path, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), newer.bytes());
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << "no access for group or others";
    // A folder at the target path makes the save fail. The error starts with the path, and no
    // temporary file matching *.dat.* is left behind.
    const QString blocked = LxGetTempPath() + QStringLiteral("blocked.dat");
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(newer.SaveToFile(blocked, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入文件 ") + blocked + QStringLiteral("：")))
        << error.toStdString();
    QDir(blocked).removeRecursively();
    EXPECT_TRUE(QDir(LxGetTempPath()).entryList({QStringLiteral("*.dat.*")}, QDir::Files).isEmpty())
        << "no temporary file left";
}

// Grid cells go to the data file as UTF-8, eight ASCII bytes at a time where they can: a
// separator or line break anywhere in such a run is still refused, and every row gives the
// same bytes (or the same refusal) as the text path.
TEST_F(FrameworkTest, DataFileRowsFromUtf8MatchTheTextPath) {
    struct Case {
        const char* first;
        const char* second;
        bool accepted;
    };
    // Each pair is added through both AddRow and AddRowUtf8; bytes, error text and row count must
    // match. A separator or line break refuses the row wherever it falls, as does a character that
    // GBK cannot hold.
    const Case cases[] = {
        {"6222020200001234567", "上海东方精密机械有限公司", true},
        {"1234.50", "àé¤ mixed 中文 and ASCII words", true},
        {"1234|5678901", "x", false},           // a separator inside an eight-byte run
        {"1234567\r9", "x", false},             // a line break at the end of one
        {"x", "中文abcdefgh\nijklmnop", false}, // after Chinese text
        {"abcdefghijklmnop|", "x", false},      // after two whole runs
        {"x", "😀", false},                      // beyond what GBK holds
        {"", "", true},
    };
    for (const Case& c : cases) {
        TLxTradeDataFile text({QStringLiteral("A"), QStringLiteral("B")});
        TLxTradeDataFile utf8({QStringLiteral("A"), QStringLiteral("B")});
        QString textError;
        QString utf8Error;
        EXPECT_EQ(text.AddRow({QString::fromUtf8(c.first), QString::fromUtf8(c.second)}, textError),
                  c.accepted)
            << c.first << " " << c.second;
        EXPECT_EQ(utf8.AddRowUtf8({c.first, c.second}, utf8Error), c.accepted) << c.first << " " << c.second;
        EXPECT_EQ(utf8.bytes(), text.bytes()) << c.first << " " << c.second;
        EXPECT_EQ(utf8Error, textError) << c.first << " " << c.second;
        EXPECT_EQ(utf8.RowCount(), c.accepted ? 1 : 0);
    }
}

TEST_F(FrameworkTest, AnUnencryptedConnectionToAnotherMachineIsWarnedAbout) {
    struct Case {
        const char* host;
        bool secure;
        bool warns;
    };
    // Loopback hosts (127.x.x.x, localhost, and ::1 with or without brackets) never warn. Any
    // other host warns unless security is enabled. 1270.0.0.1 is not a loopback address, so it
    // warns.
    for (const Case& c :
         {Case{"127.0.0.1", false, false}, Case{"127.8.0.2", false, false}, Case{"localhost", false, false},
          Case{"::1", false, false}, Case{"[::1]", false, false}, Case{"10.1.2.3", false, true},
          Case{"trade.bank.example", false, true}, Case{"10.1.2.3", true, false},
          Case{"1270.0.0.1", false, true}}) {
        TLxSysConfig settings;
        settings.SetSecuEnabled(c.secure);
        settings.SetServerList({{QStringLiteral("主机"), QString::fromLatin1(c.host), 1, 2}});
        const QString warning = lxfw::insecureConnectionWarning(settings);
        EXPECT_EQ(!warning.isEmpty(), c.warns) << c.host;
        if (c.warns) {
            EXPECT_EQ(
                warning,
                QStringLiteral("安全认证未启用：与服务器 %1 的通讯未加密").arg(QString::fromLatin1(c.host)));
        }
    }
}

TEST_F(FrameworkTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewSettings) {
    // A child saves two versions of the settings in turn and is killed at random moments; after
    // each kill the file loads as one version or the other, and its password opens.
    auto version = [](int which, TLxSysConfig& settings) {
        // The versions differ in server name and address, timeout and password, so the timeout
        // minus 30 tells which version was loaded.
        settings.SetServerList(
            {{QStringLiteral("主机%1").arg(which), QStringLiteral("10.0.0.%1").arg(which), 8001, 8002}});
        settings.SetTimeout(30 + which);
        settings.SetSecuProxyPassword(QStringLiteral("password-%1").arg(which));
    };
    // A fixed seed gives the same kill delays, up to 3 ms, on every run.
    std::srand(12345);
    for (int round = 0; round < 200; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves the two versions in turn, without end, until it is killed.
        if (child == 0) {
            for (int i = 0;; ++i) {
                TLxSysConfig settings;
                settings.SetFileName(config.FileName());
                version(i % 2, settings);
                QString error;
                settings.SaveToFile(error);
            }
        }
        ::usleep(static_cast<useconds_t>(std::rand() % 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!QFile::exists(config.FileName())) continue; // killed before the first save
        TLxSysConfig loaded;
        loaded.SetFileName(config.FileName());
        QString error;
        ASSERT_EQ(loaded.LoadFromFile(error), 0) << "round " << round << ": " << error.toStdString();
        ASSERT_TRUE(loaded.ClearedSecrets().isEmpty()) << "round " << round << ": the key no longer opens";
        // Any value other than 0 or 1 would mean a partly written file was read.
        const int which = loaded.GetTimeout() - 30;
        ASSERT_TRUE(which == 0 || which == 1) << "round " << round;
        TLxSysConfig expected;
        version(which, expected);
        // The server list and the password must come from the same version as the timeout, never a
        // mix.
        ASSERT_EQ(loaded.GetServerList(), expected.GetServerList()) << "round " << round << ": a mix";
        ASSERT_EQ(loaded.GetSecuProxyPassword(), expected.GetSecuProxyPassword()) << "round " << round;
    }
}

TEST_F(FrameworkTest, AFileFlagWithoutANameSendsNoFileAndABadNameNothing) {
    struct Case {
        const char* name;
        int result;
    };
    // file_flag 1 with no file_name sends the trade with no data file and returns 0. A name with a
    // path part returns -1 with an error text and sends nothing.
    for (const Case& c : {Case{"", 0}, Case{"../x.dat", -1}, Case{"a/b.dat", -1}}) {
        // A fresh channel per case, so requests holds only this case's traffic.
        channel = FakeTradeChannel{};
        channel.succeed(QStringLiteral("900009"));
        TLxXMLDoc doc;
        QString text;
        QString detail;
        ASSERT_EQ(LxInitXMLHead(doc, detail), 0);
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("900009"));
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag"), QStringLiteral("1"));
        if (*c.name)
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("file_name"),
                                QString::fromLatin1(c.name));
        TLxStrQuery rows;
        EXPECT_EQ(LxSubmitTrade(doc, rows, text, detail, nullptr), c.result) << c.name;
        if (c.result == 0) {
            ASSERT_EQ(channel.requests.size(), 1u);
            EXPECT_TRUE(channel.requests[0].dataFile.isEmpty());
        } else {
            EXPECT_EQ(text, QStringLiteral("交易数据文件名不正确！")) << c.name;
            EXPECT_TRUE(channel.requests.empty()) << c.name;
        }
    }
}

TEST_F(FrameworkTest, CorporateAccountsAreFilteredByCurrencyAndMasks) {
    ScriptedReply login;
    TLxXMLDoc doc;
    QString error;
    ScriptedReply reply;
    // A1's name holds '|', one of the characters the select below refuses, so its text becomes 甲户.
    reply.namedRows[QStringLiteral("corp_account")] = {{{"acno", "A1"},
                                                        {"acname", "甲|户"},
                                                        {"cur_code", "01"},
                                                        {"limit_type", "01000000"},
                                                        {"zpm_kindsflag", "000000100"}},
                                                       {{"acno", "A2"},
                                                        {"acname", "乙"},
                                                        {"cur_code", "14"},
                                                        {"limit_type", "01000000"},
                                                        {"zpm_kindsflag", "000000100"}},
                                                       {{"acno", "A3"},
                                                        {"acname", "丙"},
                                                        {"cur_code", "01"},
                                                        {"limit_type", "00000000"},
                                                        {"zpm_kindsflag", "000000100"}}};
    reply.namedRows[QStringLiteral("auth_account")] = {{{"acno", "A2"},
                                                        {"acname", "乙"},
                                                        {"cur_code", "14"},
                                                        {"limit_type", "01000000"},
                                                        {"zpm_kindsflag", "000000100"}}};
    ASSERT_TRUE(doc.loadXml(FakeTradeChannel::replyXml(reply), error));
    gLxCorpAccount.assign(doc, QStringLiteral("corp_account"));
    gLxUserAuthAccount.assign(doc, QStringLiteral("auth_account"));

    lxui::Form form(QStringLiteral("frm"));
    auto* select = form.add<TLxCodeSelect>(QStringLiteral("edtAccNo2"));
    select->setRefusedChars(QStringLiteral("&\"<>[]|-/ "));
    // Currency 01 and limit mask 01000000 keep only A1: A2 has currency 14, and A3's limit type
    // lacks the marked position. A1's kinds flag 000000100 passes mask 0000001 at position 7.
    ASSERT_EQ(LxLoadCorpAccount(select, QString(), QStringLiteral("01"), QStringLiteral("01000000"),
                                QStringLiteral("0000001"), {}, {}),
              0);
    ASSERT_EQ(select->Count(), 1);
    EXPECT_EQ(select->entries()[0].text, QStringLiteral("甲户")) << "invalid characters dropped";

    loginAs(false, QStringLiteral("0")); // an ordinary corporate user sees the authorised accounts
    // With no currency filter, only A2 comes from the authorised list; GetValue returns the
    // selected entry's name.
    ASSERT_EQ(LxLoadCorpAccount(select, QString(), QString(), QStringLiteral("01000000"), QString(), {}, {}),
              0);
    ASSERT_EQ(select->Count(), 1);
    EXPECT_EQ(select->entries()[0].code, QStringLiteral("A2"));
    select->SetItemIndex(0);
    EXPECT_EQ(select->GetItemIndex(), 0);
    EXPECT_EQ(select->GetValue(), QStringLiteral("乙"));
}

// The Excel export read back by an independent reader: numbers are numeric cells in the grid's
// format, dates are dates, the header is bold and frozen.
TEST_F(FrameworkTest, TheExcelExportHoldsNumbersAndDatesAnotherReaderCanSum) {
    // Runs only where python3 can import openpyxl, which reads the file independently of the
    // exporter.
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    lxui::Form form(QStringLiteral("frm"));
    auto* grid = form.add<lxui::Grid>(QStringLiteral("grdList"));
    grid->addColumn(QStringLiteral("colAccNo"), lxui::ColumnKind::Text, QStringLiteral("账号"));
    grid->addColumn(QStringLiteral("colDate"), lxui::ColumnKind::Date, QStringLiteral("交易日期"));
    grid->addColumn(QStringLiteral("colAmount"), lxui::ColumnKind::Number, QStringLiteral("金额"))
        ->setFormatMask(QStringLiteral(",0.00"))
        .setFooter(lxui::FooterKind::Sum, QStringLiteral("合计: "), QStringLiteral(",0.00"));
    // Dates in two written forms, a negative amount, a text that starts with '=', and a row whose
    // date and amount are empty.
    grid->appendRowUtf8({"6222000011", "20261201", "1234567.5"});
    grid->appendRowUtf8({"=cmd", "2026-12-13", "-0.25"});
    grid->appendRowUtf8({"6222000033", "", ""});
    const QString path = LxGetConfigPath() + QStringLiteral("export.xlsx");
    QString text;
    QString detail;
    ASSERT_EQ(LxExportGridToNamedFile(grid, path, text, detail), 0) << detail.toStdString();

    // The footer is 1234567.5 + (-0.25) = 1234567.25, shown with thousands separators after the
    // caption. Empty cells must read as None, not as 0 or an empty string.
    const QString script = QStringLiteral(R"(
import sys, datetime, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
rows = [[c.value for c in row] for row in sheet.iter_rows()]
assert rows[0] == ['账号', '交易日期', '金额'], rows[0]
assert all(c.font.b for c in sheet[1]), 'bold header'
assert sheet.freeze_panes == 'A2', sheet.freeze_panes
assert rows[1] == ['6222000011', datetime.datetime(2026, 12, 1), 1234567.5], rows[1]
assert rows[2] == ['=cmd', datetime.datetime(2026, 12, 13), -0.25], rows[2]
assert sheet['A3'].data_type == 's', 'text that looks like a formula stays text'
assert rows[3] == ['6222000033', None, None], rows[3]
assert sheet['C2'].number_format == '#,##0.00' and sheet['B2'].number_format == 'yyyy-mm-dd'
assert rows[4][2] == '合计: 1,234,567.25', rows[4]
assert sheet.column_dimensions['A'].width >= 10
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST_F(FrameworkTest, OnlyWebAndMailLinksReachTheDesktop) {
    struct Case {
        QString link;
        QString opened; // empty: refused with the box
    };
    const Case cases[] = {
        {QStringLiteral(" https://www.bank.example/notice?id=1&x=2 "),
         QStringLiteral("https://www.bank.example/notice?id=1&x=2")},
        {QStringLiteral("http://bank.example/公告"),
         QStringLiteral("http://bank.example/%E5%85%AC%E5%91%8A")},
        {QStringLiteral("www.bank.example/bill"), QStringLiteral("http://www.bank.example/bill")},
        {QStringLiteral("mailto:service@bank.example"), QStringLiteral("mailto:service@bank.example")},
        {QStringLiteral("/usr/share/doc/annual-check.pdf"), {}},
        {QStringLiteral("file:///usr/bin/xterm"), {}},
        {QStringLiteral("javascript:alert(1)"), {}},
        {QStringLiteral("C:\\Windows\\notepad.exe"), {}},
        {QStringLiteral("\\\\server\\share\\run.bat"), {}},
        {QStringLiteral("ftp://bank.example/a"), {}},
        {QStringLiteral("http://"), {}},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        dialogs.openedLinks.clear();
        const int result = LxOpenLink(c.link);
        if (c.opened.isEmpty()) {
            EXPECT_EQ(result, -1) << c.link.toStdString();
            EXPECT_TRUE(dialogs.openedLinks.isEmpty()) << c.link.toStdString();
            EXPECT_EQ(
                dialogs.log(),
                QStringList{QStringLiteral("information: 无法打开链接【%1】，请确保路径或Internet地址正确！")
                                .arg(c.link)})
                << c.link.toStdString();
        } else {
            EXPECT_EQ(result, 0) << c.link.toStdString();
            EXPECT_EQ(dialogs.openedLinks, QStringList{c.opened});
            EXPECT_TRUE(dialogs.boxes.empty()) << c.link.toStdString();
        }
    }

    // Nothing to open shows nothing; a desktop that cannot open the link says so.
    dialogs.clear();
    dialogs.openedLinks.clear();
    // A blank link returns -1 with no box and nothing opened.
    EXPECT_EQ(LxOpenLink(QStringLiteral("  ")), -1);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(dialogs.openedLinks.isEmpty());
    // When the desktop refuses, the link was still handed over once; the result is -1 and the same
    // information box is shown.
    dialogs.failOpenLink = true;
    EXPECT_EQ(LxOpenLink(QStringLiteral("https://bank.example")), -1);
    EXPECT_EQ(dialogs.openedLinks.size(), 1);
    EXPECT_EQ(
        dialogs.texts(Box::Information),
        QStringList{QStringLiteral("无法打开链接【https://bank.example】，请确保路径或Internet地址正确！")});
}
