// Maintaining whitelist rows in the list, the changed check, the batch submission with its data
// file, rework, closing with changes, and vouchers.
#include "WhitelistSupport.h"

using namespace lxtest;
using namespace lxui;

namespace {

// Adds one helper, which decodes the data file attached to a sent request.
class WhitelistMaintenance : public WhitelistFixture {
protected:
    // The data file is sent as GBK bytes. Decoding it lets the expectations compare against
    // Unicode literals.
    QString dataFileText(const SentRequest* sent) { return lxfw::fromGbk(sent->dataFile); }
};

// The data file's header line: seven field names, each followed by '|', ending in CRLF. The field
// count matches the field_num of 7 sent with it.
const char* const kHeaderLine = "OPER_FLAG|ACNO|ACNAME|IN_C_ACNO|IN_C_ACNAME|IN_D_ACNO|IN_D_ACNAME|\r\n";

} // namespace

// Covers the edit rules. A row must be selected. A maintained row is marked 32. The same pair
// under the same account on another row is refused. A row already marked 31 keeps its mark.
TEST_F(WhitelistMaintenance, AMaintainedRowIsMarkedAndADuplicateIsRefused) {
    auto* list = queriedList();
    dialogs.clear();
    // A selected row of -1 means no selection, so tbnEdit stops with a message.
    list->grdList->setSelectedRow(-1);
    list->tbnEdit->click();
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: 请先选择需要维护的记录！")});

    maintain(list, 1, QStringLiteral("9010000000000007"), QStringLiteral("9010000000000008"));
    const Grid* grid = list->grdList;
    // Maintaining a row that had -1 sets its control flag to 32.
    EXPECT_EQ(grid->cellInt(list->colControlFlag, 1), 32);
    EXPECT_EQ(grid->cell(list->colCrAccNo, 1), QStringLiteral("9010000000000007"));
    // The fixture's look-ups build the debit name from a prefix and the account number.
    EXPECT_EQ(grid->cell(list->colDrAccName, 1), QStringLiteral("委贷-9010000000000008"));
    EXPECT_TRUE(list->Modified);

    // The same account with the same pair on another row: refused, the row keeps its values.
    list->grdList->setCell(list->colAccNo, 2, QStringLiteral("310100100000002"));
    dialogs.clear();
    // Row 2 now carries row 1's account, so this pair duplicates row 1 and is refused.
    maintain(list, 2, QStringLiteral("9010000000000007"), QStringLiteral("9010000000000008"));
    EXPECT_EQ(dialogs.texts(Box::Information),
              QStringList{QStringLiteral("账号310100100000002下已存在内部委存账号为【9010000000000007】，"
                                         "内部委贷账号为【9010000000000008】的记录！")});
    // The refused row keeps -1 and an empty credit account.
    EXPECT_EQ(grid->cellInt(list->colControlFlag, 2), -1);
    EXPECT_TRUE(grid->cell(list->colCrAccNo, 2).isEmpty());

    // A row marked as added keeps its mark; a double click maintains too.
    list->grdList->setCell(list->colControlFlag, 0, QStringLiteral("31"));
    list->grdList->setSelectedRow(0);
    // Only the credit account is looked up here; the debit argument is left empty.
    onDialog([this](TfrmEntrustLoanAccountSetEdit& d) {
        pairByLookups(d, QStringLiteral("9010000000000005"), {});
    });
    // A double click on row 0 opens the same edit dialog that tbnEdit would.
    list->grdList->userDblClickCell(1, 0);
    EXPECT_EQ(grid->cellInt(list->colControlFlag, 0), 31);
    EXPECT_EQ(grid->cell(list->colCrAccNo, 0), QStringLiteral("9010000000000005"));
}

// With nothing changed since the query, submit shows a message and sends no 504051 request.
TEST_F(WhitelistMaintenance, AnUnchangedEntryIsNotSubmitted) {
    auto* list = queriedList();
    dialogs.clear();
    list->tbnSubmit->click();
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: 数据未发生变化，无需提交！")});
    EXPECT_TRUE(channel.sent(QStringLiteral("504051")).empty());
}

// Picking another currency counts as a change. The request still carries the queried account and
// the query's currency "01", not "14", with record_num 0 and a data file holding only the header.
TEST_F(WhitelistMaintenance, ACurrencyChangeAloneSendsTheQueriedAccountWithoutDataLines) {
    auto* list = queriedList();
    list->cbbCurrType->userSelect(list->cbbCurrType->indexOfValue(QStringLiteral("14")));
    channel.succeed(QStringLiteral("504051"));
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("504051"));
    ASSERT_NE(sent, nullptr) << log().toStdString();
    // The body fields are compared in order, so their order is part of what this test checks.
    EXPECT_EQ(sent->fieldNames(), (QStringList{"acno", "cur_code", "record_num", "field_num", "file_name"}));
    EXPECT_EQ(sent->field(QStringLiteral("acno")), QStringLiteral("310100100000001"));
    EXPECT_EQ(sent->field(QStringLiteral("cur_code")), QStringLiteral("01")) << "the currency of the query";
    EXPECT_EQ(sent->field(QStringLiteral("record_num")), QStringLiteral("0"));
    EXPECT_EQ(sent->field(QStringLiteral("field_num")), QStringLiteral("7"));
    // file_flag "1" in the head goes with the data file attached to the body.
    EXPECT_EQ(sent->head.at(QStringLiteral("file_flag")), QStringLiteral("1"));
    EXPECT_EQ(dataFileText(sent), QString::fromUtf8(kHeaderLine));
}

// Covers two maintained rows. They travel as the header plus two lines, each starting with
// operation flag 1. After success the list is queried again, clears Modified and stays open.
TEST_F(WhitelistMaintenance, TwoMaintainedRowsTravelAsThreeLinesAndTheListIsQueriedAgain) {
    auto* list = queriedList();
    maintain(list, 1, QStringLiteral("9010000000000007"), QStringLiteral("9010000000000008"));
    maintain(list, 2, QStringLiteral("9010000000000005"), QStringLiteral("9010000000000006"));
    // Scripts the serial number and a status of "1", which the success message below shows as
    // pending check.
    channel.succeed(QStringLiteral("504051"), QStringLiteral("20150316000123"), QStringLiteral("1"));
    groupReply();
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("504051"));
    ASSERT_NE(sent, nullptr) << log().toStdString();
    EXPECT_EQ(sent->field(QStringLiteral("record_num")), QStringLiteral("2"));
    EXPECT_EQ(sent->field(QStringLiteral("field_num")), QStringLiteral("7"));
    EXPECT_EQ(sent->field(QStringLiteral("file_name")), sent->dataFileName);
    EXPECT_TRUE(sent->dataFileName.endsWith(QStringLiteral(".dat")));
    EXPECT_EQ(dataFileText(sent),
              QString::fromUtf8(kHeaderLine) +
                  QStringLiteral("1|310100100000002|上海东方精密机械有限公司研发中心|9010000000000007|"
                                 "委存-9010000000000007|9010000000000008|委贷-9010000000000008|\r\n"
                                 "1|310100100000003|上海东方精密机械有限公司工资专户|9010000000000005|"
                                 "委存-9010000000000005|9010000000000006|委贷-9010000000000006|\r\n"));
    EXPECT_EQ(
        dialogs.log(),
        (QStringList{QStringLiteral("question: 您确定要提交该交易吗？"),
                     QStringLiteral("information: 内部委存委贷维护提交成功！\r\n\r\n流水号：20150316000123，"
                                    "交易状态：待复核")}));
    // An entry submission triggers no to-do refresh.
    EXPECT_TRUE(host.todoRefreshes.empty()) << "the entry adds to nobody's own to-do list";
    // Two queries: the one queriedList made and the one after the submission.
    EXPECT_EQ(channel.sent(QStringLiteral("504050")).size(), 2u) << "queried again";
    EXPECT_EQ(list->grdList->rowCount(), 3);
    EXPECT_FALSE(list->Modified);
    EXPECT_TRUE(isAlive(list));
}

// After a refused submission the grid keeps only the maintained row, with its footer count
// updated, and the form stays modified.
TEST_F(WhitelistMaintenance, UntouchedRowsLeaveTheListEvenWhenTheSubmissionIsRefused) {
    auto* list = queriedList();
    maintain(list, 1, QStringLiteral("9010000000000007"), QStringLiteral("9010000000000008"));
    channel.refuse(QStringLiteral("504051"), QStringLiteral("1005"), QStringLiteral("已有处理中的交易"));
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    EXPECT_EQ(dialogs.texts(Box::Error), QStringList{QStringLiteral("交易处理失败！")});
    ASSERT_EQ(list->grdList->rowCount(), 1);
    EXPECT_EQ(list->grdList->cell(list->colAccNo, 0), QStringLiteral("310100100000002"));
    EXPECT_EQ(list->grdList->footerText(list->colAccNo), QStringLiteral("记录数: 1"));
    EXPECT_TRUE(list->Modified);
}

TEST_F(WhitelistMaintenance, AReworkSendsTheAccountOfTheSavedTradeWithoutAQuery) {
    auto* list = queriedList();
    maintain(list, 1, QStringLiteral("9010000000000007"), QStringLiteral("9010000000000008"));
    channel.succeed(QStringLiteral("504051"));
    groupReply();
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    // The entry's sent XML is kept and replayed below as the saved trade of the rework.
    const QString saved = QString::fromUtf8(channel.last(QStringLiteral("504051"))->xml);
    // Fresh channel, so the later checks see only requests sent by the rework.
    channel = FakeTradeChannel{};

    // The rework loads its account and its one row from the saved XML. It sends no query, so
    // QueriedAccNo comes from the trade.
    TTradeSerialInfo returned = trade(QStringLiteral("504051E"), saved);
    auto* rework = openList(QStringLiteral("504051E"), &returned);
    ASSERT_NE(rework, nullptr) << log().toStdString();
    ASSERT_EQ(rework->grdList->rowCount(), 1);
    EXPECT_EQ(rework->edtAccNo2->text(), QStringLiteral("310100100000001"));
    EXPECT_EQ(rework->QueriedAccNo, QStringLiteral("310100100000001"));
    maintain(rework, 0, QStringLiteral("9010000000000005"), QStringLiteral("9010000000000006"));
    channel.succeed(QStringLiteral("504051"));
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    rework->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("504051"));
    ASSERT_NE(sent, nullptr) << log().toStdString();
    // A rework adds org_serial_no, org_tr_acdt and flowno ahead of the entry's fields.
    // org_serial_no takes the saved trade's serial, S9.
    EXPECT_EQ(sent->fieldNames(), (QStringList{"org_serial_no", "org_tr_acdt", "flowno", "acno", "cur_code",
                                               "record_num", "field_num", "file_name"}));
    EXPECT_EQ(sent->field(QStringLiteral("org_serial_no")), QStringLiteral("S9"));
    EXPECT_EQ(sent->field(QStringLiteral("acno")), QStringLiteral("310100100000001"));
    EXPECT_EQ(sent->field(QStringLiteral("cur_code")), QStringLiteral("01"));
    EXPECT_EQ(sent->field(QStringLiteral("record_num")), QStringLiteral("1"));
    // After submitting, the rework refreshes the to-do item for S9 instead of querying again.
    EXPECT_TRUE(channel.sent(QStringLiteral("504050")).empty());
    ASSERT_EQ(host.todoRefreshes.size(), 1u);
    EXPECT_EQ(host.todoRefreshes[0].SerialNo, QStringLiteral("S9"));
    // The rework's close only takes effect once pending messages are processed.
    processMessages();
    EXPECT_FALSE(isAlive(rework)) << "a rework closes after its submission";
}

// Runs for both login kinds. Choosing an account marks the form modified, so closing asks whether
// to submit. Cancel keeps the form open; No closes it once messages are processed.
TEST_F(WhitelistMaintenance, ClosingAfterChoosingAnAccountAsksWhetherToSubmit) {
    for (bool bankSide : {false, true}) {
        loginAs(bankSide);
        auto* list = openList(QStringLiteral("504051"));
        if (bankSide) {
            channel.succeed(QStringLiteral("200014")).rows = {
                account("310100100000001", "01", "上海东方精密机械有限公司", "111000100")};
            list->edtAccNo->userReplaceText(QStringLiteral("310100100000001"));
            list->edtAccNo->clickAcceptButton();
        } else {
            list->edtAccNo2->userChoose(0);
        }
        ASSERT_TRUE(list->Modified);
        dialogs.clear();
        dialogs.answers = {lxfw::IdCancel};
        list->tbnClose->click();
        EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("questionEx: 数据已经改变，是否提交？")})
            << bankSide;
        EXPECT_TRUE(isAlive(list));
        dialogs.answers = {lxfw::IdNo};
        list->tbnClose->click();
        processMessages();
        EXPECT_FALSE(isAlive(list));
    }
}

// A status of "9" makes the success box ask whether to print. A Yes prints a trade voucher built
// from the submission and holding only the maintained row.
TEST_F(WhitelistMaintenance, ACompletedTradeOffersTheVoucherOfTheMaintainedRows) {
    auto* list = queriedList();
    maintain(list, 1, QStringLiteral("9010000000000007"), QStringLiteral("9010000000000008"));
    ScriptedReply& done =
        channel.succeed(QStringLiteral("504051"), QStringLiteral("20150316000124"), QStringLiteral("9"));
    // The reply's tr_acdt becomes the voucher's tradeDate.
    done.head[QStringLiteral("tr_acdt")] = QStringLiteral("20150316");
    dialogs.clear();
    // The first Yes confirms the submission; the second accepts printing.
    dialogs.answers = {lxfw::IdYes, lxfw::IdYes};
    list->tbnSubmit->click();
    EXPECT_EQ(dialogs.log(),
              (QStringList{QStringLiteral("question: 您确定要提交该交易吗？"),
                           QStringLiteral("question: 内部委存委贷维护提交成功，是否打印凭证？\r\n\r\n"
                                          "流水号：20150316000124，交易状态：交易成功")}));
    ASSERT_EQ(printer.reports.size(), 1u);
    const lxfw::ReportModel& voucher = printer.reports[0];
    EXPECT_EQ(voucher.kind, lxfw::ReportModel::Kind::TradeVoucher);
    EXPECT_EQ(voucher.title, QStringLiteral("内部委存委贷维护凭证"));
    EXPECT_EQ(voucher.funcCode, QStringLiteral("504051"));
    EXPECT_EQ(voucher.serialNo, QStringLiteral("20150316000124"));
    EXPECT_EQ(voucher.tradeDate, QStringLiteral("20150316"));
    // A voucher printed right after submission has an empty marker. The view kind's reprint is
    // marked "1".
    EXPECT_TRUE(voucher.voucherMarker.isEmpty());
    ASSERT_EQ(voucher.variables.size(), 3u);
    EXPECT_EQ(voucher.variables[0].Name, QStringLiteral("AccNo"));
    EXPECT_EQ(voucher.variables[0].Value, QStringLiteral("310100100000001"));
    EXPECT_EQ(voucher.variables[1].Name, QStringLiteral("CurrName"));
    EXPECT_EQ(voucher.variables[1].Value, QStringLiteral("人民币"));
    EXPECT_EQ(voucher.variables[2].Name, QStringLiteral("AccName"));
    ASSERT_EQ(voucher.rows.size(), 1u) << "the maintained row only";
    EXPECT_TRUE(voucher.rows[0].contains(QStringLiteral("9010000000000007")));
    // The row text includes the maintained mark 32.
    EXPECT_TRUE(voucher.rows[0].contains(QStringLiteral("32")));
}

// The view kind reprints the saved trade's voucher. A print failure through ExecVoucherClick goes
// into InitError with no box and leaves tmrClose off. The same failure through the toolbar shows
// one error box and leaves InitError empty.
TEST_F(WhitelistMaintenance, AViewReprintsTheVoucherAndKeepsAFailureInInitError) {
    auto* list = queriedList();
    maintain(list, 1, QStringLiteral("9010000000000007"), QStringLiteral("9010000000000008"));
    channel.succeed(QStringLiteral("504051"));
    groupReply();
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    TTradeSerialInfo saved =
        trade(QStringLiteral("504051V"), QString::fromUtf8(channel.last(QStringLiteral("504051"))->xml));

    auto* view = openList(QStringLiteral("504051V"), &saved);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->tbnVoucher->visible());
    dialogs.clear();
    view->tbnVoucher->click();
    ASSERT_EQ(printer.reports.size(), 1u) << log().toStdString();
    EXPECT_EQ(printer.reports[0].voucherMarker, QStringLiteral("1")) << "a reprint";
    EXPECT_EQ(printer.reports[0].serialNo, QStringLiteral("S9"));
    EXPECT_EQ(printer.reports[0].rows.size(), 1u);

    // A printer result of -1 makes the print fail.
    printer.result = -1;
    // Called directly rather than through the toolbar, so the failure is stored instead of shown.
    view->ExecVoucherClick();
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
    EXPECT_FALSE(view->InitError.isEmpty());
    EXPECT_FALSE(view->tmrClose->enabled());
    // Cleared so that the next check proves the toolbar click itself shows the new failure and
    // leaves InitError empty again.
    view->InitError.clear();
    view->tbnVoucher->click();
    EXPECT_EQ(dialogs.texts(Box::Error).size(), 1u) << "the toolbar click shows it once";
    EXPECT_TRUE(view->InitError.isEmpty());
    EXPECT_TRUE(isAlive(view));
}
