/*
 * Test fixture for the whitelist package. SetUp registers LoadModule with the host, fills five
 * code tables and two functions, and loads three corporate accounts into gLxCorpAccount and
 * gLxUserAuthAccount from a scripted reply; TearDown clears both. The helpers build reply rows,
 * script "504050" to answer with a three-row group, open the list form through openFunction and
 * query it, and drive the edit dialog. onDialog only queues a script in modalScripts for the next
 * modal edit dialog, so it must come before the click that opens that dialog, as maintain does.
 * pairByLookups scripts one "808020" reply right before each host-query click.
 */
#pragma once

#include "LxFormEntrustLoanAccountSetEdit.h"
#include "LxFormEntrustLoanAccountSetList.h"
#include "LxWhitelistInterface.h"

#include <LxDataFile.h>
#include <LxTestkit.h>

using Row = std::vector<std::pair<QString, QString>>;

// The whitelist package registered with the host, its code tables and functions, and an
// enterprise login of corporation 1001 with its accounts.
class WhitelistFixture : public lxtest::LxTestEnvironment {
public:
    void SetUp() override {
        // The base environment is set up before anything is registered on its host or tables.
        LxTestEnvironment::SetUp();
        host.packages.push_back(LoadModule);
        addCodes(QStringLiteral("12"), {{QStringLiteral("01"), QStringLiteral("人民币")},
                                        {QStringLiteral("14"), QStringLiteral("美元")}});
        addCodes(QStringLiteral("81"), {{QStringLiteral("0"), QStringLiteral("不归集")},
                                        {QStringLiteral("1"), QStringLiteral("全额归集")},
                                        {QStringLiteral("V"), QStringLiteral("归集主账户")}});
        addCodes(QStringLiteral("93"), {{QStringLiteral("0"), QStringLiteral("非委托贷款")},
                                        {QStringLiteral("1"), QStringLiteral("委托贷款")}});
        addCodes(QStringLiteral("78"), {{QStringLiteral("03"), QStringLiteral("委托贷款")}});
        addCodes(QStringLiteral("jnl_stat"), {{QStringLiteral("1"), QStringLiteral("待复核")},
                                              {QStringLiteral("9"), QStringLiteral("交易成功")}});
        addFunction(QStringLiteral("504051"), QStringLiteral("内部委存委贷维护"), true);
        addFunction(QStringLiteral("504050"), QStringLiteral("内部委存委贷查询"));
        lxtest::ScriptedReply accounts;
        accounts.namedRows[QStringLiteral("corp")] = {
            account("310100100000001", "01", "上海东方精密机械有限公司", "111000100"),
            account("310100100000001", "14", "上海东方精密机械有限公司", "001000100"),
            account("310100100000002", "01", "上海东方精密机械有限公司研发中心", "010000100")};
        TLxXMLDoc doc;
        QString error;
        // The rows are turned into reply XML and parsed back, so both account globals are filled
        // by their own assign from the "corp" rowset; the parse error text is not checked.
        doc.loadXml(lxtest::FakeTradeChannel::replyXml(accounts), error);
        gLxCorpAccount.assign(doc, QStringLiteral("corp"));
        gLxUserAuthAccount.assign(doc, QStringLiteral("corp"));
    }
    void TearDown() override {
        // The base environment is torn down first, and the globals are cleared afterwards.
        LxTestEnvironment::TearDown();
        gLxCorpAccount.Clear();
        gLxUserAuthAccount.Clear();
    }

    // Every account gets the same limit_type, while the zpm_kindsflag string is given per account.
    static Row account(const char* acno, const char* cur, const char* name, const char* kinds) {
        return {{"acno", acno},
                {"cur_code", cur},
                {"acname", name},
                {"zpm_kindsflag", kinds},
                {"limit_type", "11000000"}};
    }
    static Row whitelistRow(const char* acno, const char* name, const char* gather, const char* credit = "",
                            const char* creditName = "", const char* debit = "", const char* debitName = "") {
        // consign_flag follows from gather: "V" gives "1" and any other value gives "0". For
        // example, whitelistRow("310100100000002", name, "1") yields "0" with empty credit and
        // debit numbers. Currency and the three rates are fixed.
        return {{"acno", acno},
                {"cur_code", "01"},
                {"acname", name},
                {"gather_type", gather},
                {"consign_flag", QString::fromLatin1(gather) == QStringLiteral("V") ? "1" : "0"},
                {"in_c_acno", credit},
                {"in_c_acname", creditName},
                {"in_d_acno", debit},
                {"in_d_acname", debitName},
                {"sales_rat", "0.05"},
                {"rest_rat", "0.07"},
                {"stamp_rat", "0.0005"}};
    }
    // The group of 310100100000001 in "01", as "504050" answers it.
    lxtest::ScriptedReply& groupReply() {
        // succeed hands back the reply for "504050" by reference; it is filled in place and
        // returned so a test can still change its rows before querying.
        lxtest::ScriptedReply& reply = channel.succeed(QStringLiteral("504050"));
        reply.body = {{"acname", "上海东方精密机械有限公司"}};
        // Only the first row is a "V" row that carries both inner numbers; the other two rows
        // gather "1" and have no pair.
        reply.rows = {whitelistRow("310100100000001", "上海东方精密机械有限公司", "V", "9010000000000001",
                                   "委托存款-上海东方精密机械有限公司", "9010000000000002",
                                   "委托贷款-上海东方精密机械有限公司"),
                      whitelistRow("310100100000002", "上海东方精密机械有限公司研发中心", "1"),
                      whitelistRow("310100100000003", "上海东方精密机械有限公司工资专户", "1")};
        return reply;
    }

    TfrmEntrustLoanAccountSetList* openList(const QString& code, void* callerData = nullptr) {
        // The module name is taken from the first six characters of the code, so a longer code
        // still names its module; the cast yields null when the opened form is not a list.
        return dynamic_cast<TfrmEntrustLoanAccountSetList*>(
            openFunction(LoadModule, code, callerData, nullptr, LxGetModuleName(code.left(6))));
    }
    // An enterprise maker's list with 310100100000001 / 人民币 queried.
    TfrmEntrustLoanAccountSetList* queriedList(const QString& code = QStringLiteral("504051")) {
        TfrmEntrustLoanAccountSetList* list = openList(code);
        EXPECT_NE(list, nullptr);
        // The first choice of the account edit is picked before the query.
        EXPECT_TRUE(list->edtAccNo2->userChoose(0));
        // The reply is scripted before the click so the query's "504050" trade is answered; on a
        // row-count mismatch the dialog log is printed.
        groupReply();
        list->tbnQuery->click();
        EXPECT_EQ(list->grdList->rowCount(), 3) << dialogs.log().join('\n').toStdString();
        return list;
    }

    // Confirms numbers in the dialog through its host look-ups.
    void pairByLookups(TfrmEntrustLoanAccountSetEdit& dialog, const QString& credit, const QString& debit) {
        // A null string skips that side entirely, while an empty but non-null string clears the
        // field and still runs the lookup.
        if (!credit.isNull()) {
            dialog.edtCrAccNo->userReplaceText(credit);
            // Each lookup gets its own scripted reply just before its click, and the returned
            // acname is a prefix plus the number.
            channel.succeed(QStringLiteral("808020")).body = {{"acname", "委存-" + credit}};
            dialog.btnCrHostQuery->click();
        }
        if (!debit.isNull()) {
            dialog.edtDrAccNo->userReplaceText(debit);
            channel.succeed(QStringLiteral("808020")).body = {{"acname", "委贷-" + debit}};
            dialog.btnDrHostQuery->click();
        }
    }
    // The next edit dialog: `act` works it, then OK is pressed.
    void onDialog(std::function<void(TfrmEntrustLoanAccountSetEdit&)> act, bool pressOk = true) {
        // act and pressOk are captured by value because the script runs later, when the dialog is
        // shown. The form's modal result after the Save or Close click becomes the dialog's
        // answer.
        modalScripts.push_back([act, pressOk](lxui::Form& form) {
            auto& dialog = dynamic_cast<TfrmEntrustLoanAccountSetEdit&>(form);
            act(dialog);
            (pressOk ? dialog.btnSave : dialog.btnClose)->click();
            return form.modalResult();
        });
    }
    // Maintains a row of the list: pairs it with the two numbers in the dialog.
    void maintain(TfrmEntrustLoanAccountSetList* list, int row, const QString& credit, const QString& debit) {
        // The row is selected and the dialog script is queued before tbnEdit is clicked, so the
        // dialog opens on that row and finds its script waiting.
        list->grdList->setSelectedRow(row);
        onDialog(
            [this, credit, debit](TfrmEntrustLoanAccountSetEdit& d) { pairByLookups(d, credit, debit); });
        list->tbnEdit->click();
    }
    TTradeSerialInfo trade(const QString& funcCode, const QString& savedRequest) {
        // The serial, date and flow number are fixed; only the function code and the saved request
        // vary.
        TTradeSerialInfo info;
        info.SerialNo = QStringLiteral("S9");
        info.TradeDate = QStringLiteral("20150316");
        info.FlowNo = QStringLiteral("F9");
        info.FuncCode = funcCode;
        info.SavedRequest = savedRequest;
        return info;
    }
    // The dialog log is joined with newlines, as in queriedList's failure message.
    QString log() const { return dialogs.log().join('\n'); }
};
