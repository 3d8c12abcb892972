// The edit dialog of a whitelist row: what it shows, its host look-ups and its checks.
#include "WhitelistSupport.h"

using namespace lxtest;
using namespace lxui;

namespace {

// Adds to WhitelistFixture a known-good row and a helper that runs the edit dialog modally on a
// record.
class WhitelistEdit : public WhitelistFixture {
protected:
    // Builds a row that passes every check of the dialog: the deposit and loan numbers differ from
    // the account and from each other, and both names are filled in. Each case makes a copy and
    // breaks exactly one rule.
    static TEntrustLoanAccountInfo pairedRow() {
        TEntrustLoanAccountInfo row;
        row.AccNo = QStringLiteral("310100100000001");
        row.CurrTypeCode = QStringLiteral("01");
        row.CurrTypeName = QStringLiteral("人民币");
        row.AccName = QStringLiteral("上海东方精密机械有限公司");
        row.CrAccNo = QStringLiteral("9010000000000001");
        row.CrAccName = QStringLiteral("委托存款-上海东方精密机械有限公司");
        row.DrAccNo = QStringLiteral("9010000000000002");
        row.DrAccName = QStringLiteral("委托贷款-上海东方精密机械有限公司");
        row.SalesRate = 5;
        row.SalesExRate = 7;
        row.StampRate = 0.05;
        row.Reserved4 = QStringLiteral("备注");
        return row;
    }
    // Runs the dialog on `record`; `act` works it, then OK; returns the load result.
    int edit(TEntrustLoanAccountInfo& record, std::function<void(TfrmEntrustLoanAccountSetEdit&)> act,
             bool pressOk = true) {
        // The action has to be registered before the load, because the dialog is worked while
        // LoadEntrustLoanAccountSetEdit is running it. With pressOk false the dialog is cancelled
        // after the action instead of accepted.
        onDialog(std::move(act), pressOk);
        return LoadEntrustLoanAccountSetEdit(akInput, record);
    }
};

// Compares only the account, currency code, name, the four internal fields, SalesRate and
// Reserved4. The currency name, the other rates and the balances are ignored.
bool sameRow(const TEntrustLoanAccountInfo& a, const TEntrustLoanAccountInfo& b) {
    return a.AccNo == b.AccNo && a.CurrTypeCode == b.CurrTypeCode && a.AccName == b.AccName &&
           a.CrAccNo == b.CrAccNo && a.CrAccName == b.CrAccName && a.DrAccNo == b.DrAccNo &&
           a.DrAccName == b.DrAccName && a.SalesRate == b.SalesRate && a.Reserved4 == b.Reserved4;
}

} // namespace

TEST_F(WhitelistEdit, TheDialogShowsTheRowWithOnlyTheInternalNumbersEditable) {
    TEntrustLoanAccountInfo record = pairedRow();
    const int result = edit(record, [](TfrmEntrustLoanAccountSetEdit& d) {
        EXPECT_EQ(d.caption(), QStringLiteral("内部委存委贷账户 - 维护"));
        EXPECT_EQ(d.FuncName(), QStringLiteral("内部委存委贷账户 - 维护"));
        EXPECT_EQ(d.edtAccNo->text(), QStringLiteral("310100100000001"));
        // Rates are shown as percent with two decimals, so the stored 5 displays as "5.00%" and
        // 0.05 as "0.05%".
        EXPECT_EQ(d.edtSalesRate->displayText(), QStringLiteral("5.00%"));
        EXPECT_EQ(d.edtStampRate->displayText(), QStringLiteral("0.05%"));
        // Both internal currency combos take the row's own currency, here "01".
        EXPECT_EQ(d.cbbCrCurrType->value(), QStringLiteral("01"));
        EXPECT_EQ(d.cbbDrCurrType->value(), QStringLiteral("01"));
        for (Control* fixed : std::initializer_list<Control*>{d.edtAccNo, d.edtAccName, d.edtSalesRate,
                                                              d.edtCrAccName, d.edtDrAccName})
            EXPECT_TRUE(fixed->readOnly()) << fixed->name().toStdString();
        EXPECT_FALSE(d.edtCrAccNo->readOnly());
        EXPECT_FALSE(d.edtDrAccNo->readOnly());
        EXPECT_TRUE(d.btnCrHostQuery->visible()) << "offered in the entry";
        EXPECT_TRUE(d.btnDrHostQuery->visible());
        EXPECT_EQ(d.btnSave->caption(), QStringLiteral("确定(&O)"));
        EXPECT_EQ(d.btnClose->caption(), QStringLiteral("取消(&C)"));
        // Focus starts on the deposit number, the first field the user can edit.
        EXPECT_EQ(d.activeControl(), d.edtCrAccNo);
        EXPECT_FALSE(d.CrAccChanged);
        EXPECT_FALSE(d.DrAccChanged);
    });
    EXPECT_EQ(result, 0) << log().toStdString();
    // Accepting straight away writes back a row equal to pairedRow under sameRow.
    EXPECT_TRUE(sameRow(record, pairedRow())) << "OK at once returns the row unchanged";
}

// Each case breaks one rule of pairedRow and then presses save. The dialog must stay open, show
// exactly one information message and move focus to the control the rule names.
TEST_F(WhitelistEdit, TheChecksRefuseInOrderWithTheirFocus) {
    struct Case {
        const char* what;
        std::function<void(TEntrustLoanAccountInfo&)> row;
        std::function<void(TfrmEntrustLoanAccountSetEdit&)> act;
        const char* message;
        const char* focus;
    };
    auto none = [](TEntrustLoanAccountInfo&) {};
    auto nothing = [](TfrmEntrustLoanAccountSetEdit&) {};
    const Case cases[] = {
        {"deposit number changed", none,
         [](TfrmEntrustLoanAccountSetEdit& d) {
             // Typing a new deposit number marks it as changed. Save then refuses until a host
             // look-up confirms the number, and focus goes to the look-up button.
             d.edtCrAccNo->userReplaceText(QStringLiteral("9010000000000007"));
         },
         "由于内部委存账号改变，请主机查询内部委存户名！", "btnCrHostQuery"},
        {"loan number changed", none,
         [](TfrmEntrustLoanAccountSetEdit& d) {
             d.edtDrAccNo->userReplaceText(QStringLiteral("9010000000000008"));
         },
         "由于内部委贷账号改变，请主机查询内部委贷户名！", "btnDrHostQuery"},
        {"deposit empty, loan not", [](TEntrustLoanAccountInfo& r) { r.CrAccNo.clear(); }, nothing,
         "由于内部委存账号为空，所以内部委贷账号必须为空！", "edtDrAccNo"},
        {"deposit equals the account", [](TEntrustLoanAccountInfo& r) { r.CrAccNo = r.AccNo; }, nothing,
         "内部委存账号不能与账号相同，请重新输入！", "edtCrAccNo"},
        {"deposit name blank", [](TEntrustLoanAccountInfo& r) { r.CrAccName = QStringLiteral("  "); },
         nothing, "内部委存户名不能为空！，请重新输入", "edtCrAccName"},
        {"loan empty", [](TEntrustLoanAccountInfo& r) { r.DrAccNo.clear(); }, nothing,
         "内部委贷账号不能为空！，请重新输入", "edtDrAccNo"},
        {"loan equals the account", [](TEntrustLoanAccountInfo& r) { r.DrAccNo = r.AccNo; }, nothing,
         "内部委贷账号不能与账号相同，请重新输入！", "edtDrAccNo"},
        {"loan equals deposit", [](TEntrustLoanAccountInfo& r) { r.DrAccNo = r.CrAccNo; }, nothing,
         "内部委贷账号不能与内部委存账号相同，请重新输入！", "edtDrAccNo"},
        {"loan name blank", [](TEntrustLoanAccountInfo& r) { r.DrAccName = QStringLiteral(" "); }, nothing,
         "内部委贷户名不能为空！，请重新输入", "edtDrAccName"},
    };
    for (const Case& c : cases) {
        TEntrustLoanAccountInfo record = pairedRow();
        c.row(record);
        const TEntrustLoanAccountInfo before = record;
        // Clearing the log means it holds only this case's message.
        dialogs.clear();
        const int result = edit(
            record,
            [&c](TfrmEntrustLoanAccountSetEdit& d) {
                c.act(d);
                d.btnSave->click();
                // mrNone means the refused save did not close the dialog.
                EXPECT_EQ(d.modalResult(), mrNone) << c.what << ": the dialog stays";
                EXPECT_EQ(d.activeControl()->name(), QString::fromLatin1(c.focus)) << c.what;
            },
            false);
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)})
            << c.what;
        // A refused save followed by cancel leaves the record as it was before the dialog.
        EXPECT_TRUE(sameRow(record, before)) << c.what;
    }
}

TEST_F(WhitelistEdit, AChangedNumberPassesOnceLookedUpTypedBackOrEmptied) {
    // Both empty passes.
    TEntrustLoanAccountInfo empty = pairedRow();
    empty.CrAccNo.clear();
    empty.CrAccName.clear();
    empty.DrAccNo.clear();
    empty.DrAccName.clear();
    TEntrustLoanAccountInfo record = empty;
    // All four internal fields empty is an accepted row.
    EXPECT_EQ(edit(record, [](TfrmEntrustLoanAccountSetEdit&) {}), 0);
    EXPECT_TRUE(sameRow(record, empty));

    // Typed back: the number is the confirmed one again.
    record = pairedRow();
    EXPECT_EQ(edit(record,
                   [](TfrmEntrustLoanAccountSetEdit& d) {
                       d.edtCrAccNo->userReplaceText(QStringLiteral("9010000000000007"));
                       EXPECT_TRUE(d.CrAccChanged);
                       // With its leading blank trimmed, the retyped number equals the confirmed
                       // "9010000000000001", so the changed flag clears and the number is saved
                       // trimmed.
                       d.edtCrAccNo->userReplaceText(QStringLiteral(" 9010000000000001"));
                       EXPECT_FALSE(d.CrAccChanged);
                   }),
              0);
    EXPECT_EQ(record.CrAccNo, QStringLiteral("9010000000000001")) << "saved trimmed";

    // Emptied and left: the names go and both numbers must be empty.
    record = pairedRow();
    EXPECT_EQ(edit(record,
                   [](TfrmEntrustLoanAccountSetEdit& d) {
                       d.edtCrAccNo->userReplaceText(QString());
                       // Leaving the emptied deposit number clears its name and resets its changed
                       // flag. The loan number must then be emptied as well, or the deposit-empty
                       // rule refuses the save.
                       d.edtDrAccNo->setFocus();
                       EXPECT_TRUE(d.edtCrAccName->text().isEmpty());
                       EXPECT_FALSE(d.CrAccChanged);
                       d.edtDrAccNo->userReplaceText(QString());
                   }),
              0)
        << log().toStdString();
    EXPECT_TRUE(record.CrAccNo.isEmpty() && record.CrAccName.isEmpty() && record.DrAccNo.isEmpty() &&
                record.DrAccName.isEmpty());

    // Looked up: the host's names come back with the numbers.
    record = pairedRow();
    dialogs.clear();
    EXPECT_EQ(edit(record,
                   [this](TfrmEntrustLoanAccountSetEdit& d) {
                       // Looks up both new numbers through the fixture. Its host answers with a
                       // name built from each number, as the expectations below show.
                       pairByLookups(d, QStringLiteral("9010000000000007"),
                                     QStringLiteral("9010000000000008"));
                       EXPECT_EQ(d.activeControl(), d.edtCrAccNo) << "after the loan side's look-up";
                   }),
              0)
        << log().toStdString();
    EXPECT_EQ(record.CrAccNo, QStringLiteral("9010000000000007"));
    EXPECT_EQ(record.CrAccName, QStringLiteral("委存-9010000000000007"));
    EXPECT_EQ(record.DrAccName, QStringLiteral("委贷-9010000000000008"));
    EXPECT_EQ(record.Reserved4, QStringLiteral("备注")) << "the other fields are carried";
    const auto lookups = channel.sent(QStringLiteral("808020"));
    ASSERT_EQ(lookups.size(), 2u);
    // Each look-up sends the typed number as acno together with the row's currency as cur_code.
    EXPECT_EQ(lookups[0]->body,
              (std::vector<std::pair<QString, QString>>{{"acno", "9010000000000007"}, {"cur_code", "01"}}));
    // Each of the two look-ups opens and closes one wait dialog.
    EXPECT_EQ(dialogs.waitOpen, 2);
    EXPECT_EQ(dialogs.waitClose, 2);
}

TEST_F(WhitelistEdit, AFailedLookUpChangesNothing) {
    TEntrustLoanAccountInfo record = pairedRow();
    // Makes the host answer every 808020 look-up with error code 2003 and this message.
    channel.refuse(QStringLiteral("808020"), QStringLiteral("2003"),
                   QStringLiteral("无权查询其他企业的账户！"));
    EXPECT_EQ(edit(
                  record,
                  [this](TfrmEntrustLoanAccountSetEdit& d) {
                      d.edtCrAccNo->userReplaceText(QStringLiteral("320100200000001"));
                      d.btnCrHostQuery->click();
                      // A refused trade is reported as one error box that holds the code and the
                      // host's message.
                      EXPECT_EQ(log(), QStringLiteral("error: 交易处理失败！ | 错误代码：2003\r\n"
                                                      "错误信息：无权查询其他企业的账户！"));
                      // After the failure the number still counts as changed, the confirmed number
                      // stays the old one and the old name is kept.
                      EXPECT_TRUE(d.CrAccChanged);
                      EXPECT_EQ(d.CrAccConfirmed, QStringLiteral("9010000000000001"));
                      EXPECT_EQ(d.edtCrAccName->text(), QStringLiteral("委托存款-上海东方精密机械有限公司"));
                      d.edtCrAccNo->userReplaceText(QString());
                      // Looking up an empty number asks for a number first and puts focus on the
                      // number field; no trade is sent.
                      d.btnCrHostQuery->click();
                      EXPECT_EQ(dialogs.texts(Box::Information),
                                QStringList{QStringLiteral("请先输入内部委存账号！")});
                      EXPECT_EQ(d.activeControl(), d.edtCrAccNo);
                  },
                  false),
              -1);
    EXPECT_TRUE(sameRow(record, pairedRow())) << "cancel leaves the record untouched";
}

TEST_F(WhitelistEdit, ABlankPaddedNumberDoesNotCountAsChanged) {
    TEntrustLoanAccountInfo record = pairedRow();
    // The stored number has blanks on both sides but trims to the confirmed value, so it is not
    // marked as changed and comes back saved trimmed.
    record.CrAccNo = QStringLiteral(" 9010000000000001 ");
    EXPECT_EQ(edit(record, [](TfrmEntrustLoanAccountSetEdit& d) { EXPECT_FALSE(d.CrAccChanged); }), 0)
        << log().toStdString();
    EXPECT_EQ(record.CrAccNo, QStringLiteral("9010000000000001"));
}
