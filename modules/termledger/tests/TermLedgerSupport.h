/*
 * Test fixture for the term-ledger forms. SetUp builds on the testkit environment, registers
 * LoadModule as a host package, and seeds code tables and function names. It then loads the
 * corporation's accounts into gLxCorpAccount from a scripted login reply. Tests script trade
 * replies through channel with books and deposits, open forms with openList or openAppend, and
 * build records and trade serial data with record and trade.
 */
#pragma once

#include "LxFormLogAccTimeApartmentAccAppend.h"
#include "LxFormLogAccTimeApartmentAccList.h"

#include <LxTestkit.h>

using Fields = std::vector<std::pair<QString, QString>>;

// A corporate session (1001) with the package registered, its code tables, function names and
// the corporation's accounts: two with multi-level books (kinds position 2), one without.
class TermLedgerFixture : public lxtest::LxTestEnvironment {
public:
    void SetUp() override {
        LxTestEnvironment::SetUp();
        host.packages.push_back(LoadModule);
        // Each addCodes call seeds one code table as code-text pairs; table 12 holds the two
        // codes, 01 and 14, that the account and deposit rows below use as currencies.
        addCodes(QStringLiteral("12"), {{QStringLiteral("01"), QStringLiteral("人民币")},
                                        {QStringLiteral("14"), QStringLiteral("美元")}});
        addCodes(QStringLiteral("137"), {{QStringLiteral("3"), QStringLiteral("一年")},
                                         {QStringLiteral("7"), QStringLiteral("七天通知")}});
        addCodes(QStringLiteral("141"), {{QStringLiteral("1"), QStringLiteral("本金转存")}});
        addCodes(QStringLiteral("246"), {{QStringLiteral("001"), QStringLiteral("整存整取")},
                                         {QStringLiteral("002"), QStringLiteral("通知存款")}});
        addCodes(QStringLiteral("jnl_stat"), {{QStringLiteral("1"), QStringLiteral("待复核")}});
        // Function codes with the names the forms can look up; 504006 is the trade deposits()
        // scripts, and 504003 the trade code that trade() stamps on every serial record.
        addFunction(QStringLiteral("504006"), QStringLiteral("多级账簿定期信息查询"));
        addFunction(QStringLiteral("504003"), QStringLiteral("多级账簿定期信息维护"));
        addFunction(QStringLiteral("5040031"), QStringLiteral("多级账簿定期信息注销"));
        addFunction(QStringLiteral("5040032"), QStringLiteral("多级账簿定期信息调整"));
        addFunction(QStringLiteral("514003"), QStringLiteral("多级账簿定期信息复核"));
        addFunction(QStringLiteral("524003"), QStringLiteral("多级账簿定期信息审批"));
        // The login reply carries the account table as named rows, one Fields list per account,
        // each built by account().
        lxtest::ScriptedReply login;
        login.namedRows[QStringLiteral("corp_account")] = {
            account("310100100000001", "上海东方精密机械有限公司", "111000100"),
            account("310100100000002", "上海东方精密机械有限公司研发中心", "010000100"),
            account("310100100000003", "上海东方精密机械有限公司工资专户", "000000010")};
        TLxXMLDoc doc;
        QString error;
        // The scripted reply is rendered to XML and parsed back; on a parse failure ASSERT_TRUE
        // ends SetUp before gLxCorpAccount is assigned.
        ASSERT_TRUE(doc.loadXml(lxtest::FakeTradeChannel::replyXml(login), error));
        // Global state read by the forms; the whitelist list form, for one, scans its acno,
        // cur_code, acname and zpm_kindsflag fields.
        gLxCorpAccount.assign(doc, QStringLiteral("corp_account"));
    }

    // Every account has currency 01 and the same limit_type; only the number, name and kinds flag
    // vary. Example: "111000100" has a 1 at position 2 and "000000010" a 0, which gives two
    // accounts with books and one without.
    static Fields account(const char* acno, const char* name, const char* kinds) {
        return {{"acno", acno},
                {"acname", name},
                {"cur_code", "01"},
                {"limit_type", "11000000"},
                {"zpm_kindsflag", kinds}};
    }
    // The books "200102" returns for an account.
    void books(const QString& account) {
        // Each book number is the account number plus a suffix, e.g. 310100100000001-01-01 for the
        // first book.
        channel.succeed(QStringLiteral("200102")).rows = {
            {{"as_acno", account + "-01-01"}, {"as_acname", "一般资金账簿"}},
            {{"as_acno", account + "-01-02"}, {"as_acname", "专项资金账簿"}}};
    }
    // Two deposits of 310100100000001 as "504006" returns them (the notice deposit has no due date).
    void deposits() {
        // Fields shared by both deposit rows; each row copies them and appends its own, so in
        // every row the common fields come first.
        const Fields common = {{"acno", "310100100000001"},
                               {"cur_code", "01"},
                               {"acname", "上海东方精密机械有限公司"},
                               {"flag", "1"},
                               {"customid", "C310100100"}};
        Fields first = common;
        first.insert(first.end(), {{"as_acno", "310100100000001-01-01"},
                                   {"as_acname", "一般资金账簿"},
                                   {"acctno", "3101001000000019001"},
                                   {"subacct", "0001"},
                                   {"ccy", "01"},
                                   {"prdcode1", "001"},
                                   {"termtype", "3"},
                                   {"strdate", "20140801"},
                                   {"duedate", "20150801"},
                                   {"opendate", "20140801"},
                                   {"amt", "5000000.00"},
                                   {"balance", "0.00"},
                                   {"strbal", "5000000.00"},
                                   {"totpayint", "0.00"},
                                   {"rollflg", "1"}});
        // In both rows strbal equals amt plus totpayint: 5000000.00 + 0.00 for the first, and
        // 1500000.50 + 500000.00 = 2000000.50 for the second.
        Fields second = common;
        second.insert(second.end(), {{"as_acno", "310100100000001-01-02"},
                                     {"as_acname", "专项资金账簿"},
                                     {"acctno", "3101001000000019002"},
                                     {"subacct", "0002"},
                                     {"ccy", "14"},
                                     {"prdcode1", "002"},
                                     {"termtype", "7"},
                                     {"strdate", "20150201"},
                                     {"duedate", ""},
                                     {"opendate", "20150201"},
                                     {"amt", "1500000.50"},
                                     {"balance", "500000.00"},
                                     {"strbal", "2000000.50"},
                                     {"totpayint", "500000.00"},
                                     {"rollflg", "0"}});
        // Both rows come back in one 504006 reply, in the order first, second.
        channel.succeed(QStringLiteral("504006")).rows = {first, second};
    }

    // Opens the list form for the given function code through the same LoadModule that SetUp
    // registered.
    TfrmLogAccTimeApartmentAccList* openList(const char* code) {
        return open<TfrmLogAccTimeApartmentAccList>(LoadModule, QString::fromLatin1(code));
    }
    // callerData is passed on to the append form; the fixture does not touch it.
    TfrmLogAccTimeApartmentAccAppend* openAppend(const char* code, void* callerData) {
        return open<TfrmLogAccTimeApartmentAccAppend>(LoadModule, QString::fromLatin1(code), callerData);
    }
    // Values are listed in the struct's member order. The account, sub-account number, sub-account
    // and book number and name match the first deposit row of deposits().
    static TLogAccTimeApartmentSubAccInfo record() {
        return {QStringLiteral("310100100000001"),
                QStringLiteral("01"),
                QStringLiteral("3101001000000019001"),
                QStringLiteral("14"),
                QStringLiteral("0001"),
                QStringLiteral("310100100000001-01-01"),
                QStringLiteral("一般资金账簿")};
    }
    // Every serial record shares one serial number, date and flow number and carries 504003 as its
    // trade code; only the function code and the saved request come from the caller.
    TTradeSerialInfo trade(const QString& funcCode, const QString& savedRequest) {
        TTradeSerialInfo info;
        info.SerialNo = QStringLiteral("20150316000007");
        info.TradeDate = QStringLiteral("20150316");
        info.FlowNo = QStringLiteral("0000000007");
        info.FuncCode = funcCode;
        info.TradeCode = QStringLiteral("504003");
        info.SavedRequest = savedRequest;
        return info;
    }
};
