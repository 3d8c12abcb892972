/*
 * Unit tests for TfrmCheckAccountSign, run against the fixture's scripted channel in place of a
 * server. Each test opens the form under a function code, sets the server's answer with
 * channel.succeed or channel.refuse before the click that sends, and then checks dialogs.log, the
 * grid and the requests the channel recorded. The base code chooses the signing or release layout;
 * the check and approval codes, and some suffixed variants, refill the grid from a trade's saved
 * XML passed as callerData and do not allow adding.
 */
#include "LxFormCheckAccountSign.h"
#include "ReconcileSupport.h"

using namespace lxtest;

namespace {
class ReconcileSign : public ReconcileFixture {
public:
    // callerData is the trade the form is opened for; check and approval codes refill from it.
    TfrmCheckAccountSign* openSign(const char* code, void* callerData = nullptr) {
        return open<TfrmCheckAccountSign>(LoadModule, QString::fromLatin1(code), callerData);
    }
    // The 585011 answer must be scripted before Add is clicked, because Add sends that trade and
    // takes the row's currency from its cur_code.
    void addAccount(TfrmCheckAccountSign* form, const char* account, const char* currency = "01") {
        channel.succeed(QStringLiteral("585011")).body = {{"cur_code", currency}};
        form->edtAccNo->setText(QString::fromUtf8(account));
        form->btnAdd->click();
    }
};
// Returns only the account column, in grid order, without sorting.
QStringList accounts(TfrmCheckAccountSign* form) {
    QStringList list;
    for (int row = 0; row < form->grdList->rowCount(); ++row)
        list << form->grdList->cell(form->colAccNo, row);
    return list;
}
} // namespace

TEST_F(ReconcileSign, TheCodeChoosesTheLayout) {
    struct Case {
        const char* code;
        bool signing;
        const char* title;
    };
    for (const Case& c :
         {Case{"585004", true, "企业账户电子对账签约表"}, Case{"585104", true, "企业账户电子对账签约表"},
          Case{"585204", true, "企业账户电子对账签约表"}, Case{"585004V", true, "企业账户电子对账签约表"},
          Case{"585005", false, "企业账户电子对账解约表"}, Case{"585105", false, "企业账户电子对账解约表"},
          Case{"585005E", false, "企业账户电子对账解约表"}}) {
        // Each form is given a trade whose XML is a bare root, so the codes that refill have input
        // to read.
        TTradeSerialInfo info = trade(QString::fromLatin1(c.code), QStringLiteral("<root/>"));
        TfrmCheckAccountSign* form = openSign(c.code, &info);
        ASSERT_NE(form, nullptr) << c.code;
        EXPECT_EQ(form->IsSigningLayout(), c.signing) << c.code;
        EXPECT_EQ(form->edtAccNo->visible(), c.signing) << c.code;
        EXPECT_EQ(form->FormKey, c.signing ? QStringLiteral("LxFormCheckAccountSign")
                                           : QStringLiteral("LxFormCheckAccountUnSign"));
        form->grdList->addRow();
        form->tbnPrint->click();
        EXPECT_EQ(printer.reports.back().title, QString::fromUtf8(c.title)) << c.code;
    }
    // The last report is the release layout, and its first variable is the corporation label.
    EXPECT_EQ(printer.reports.back().variables.front().Name, QStringLiteral("企    业:"));
}

TEST_F(ReconcileSign, AddingChecksTheCorporationTheTextAndDuplicates) {
    // A bank-side login at level "0": Add is refused until a corporation is chosen, and no account
    // check is sent.
    loginAs(true, QStringLiteral("0"));
    TfrmCheckAccountSign* form = openSign("585004");
    EXPECT_TRUE(form->edtCorpName->findButton.enabled) << "the bank picks the corporation";
    form->edtAccNo->typeText(QStringLiteral("6222"));
    form->btnAdd->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请先选择企业"});

    channel.succeed(QStringLiteral("000030")).rows = {
        {{"corp_code", "1002"}, {"corp_name", "南方贸易"}, {"organ_code", "O1002"}}};
    dialogs.chosenRows = {0};
    form->edtCorpName->clickFindButton();
    EXPECT_EQ(form->edtCorpName->text(), QStringLiteral("南方贸易"));
    EXPECT_EQ(form->edtOrganCode->text(), QStringLiteral("O1002"));

    dialogs.clear();
    // A field of blanks counts as empty. A padded entry that trims to an account already in the
    // grid is refused as a duplicate before 585011 is sent, so the last 585011 body is still the
    // first add.
    form->edtAccNo->setText(QStringLiteral("   "));
    form->btnAdd->click();
    addAccount(form, "6222000011");
    EXPECT_EQ(form->edtAccNo->text(), QString()) << "an added account clears the field";
    form->edtAccNo->setText(QStringLiteral(" 6222000011 "));
    form->btnAdd->click();
    EXPECT_EQ(dialogs.log(),
              (QStringList{"information: 请先输入账号", "information: 账号 6222000011 已经在列表中存在！"}));
    EXPECT_EQ(channel.last(QStringLiteral("585011"))->body,
              (std::vector<std::pair<QString, QString>>{{"zpm_corp_no", "1002"}, {"acno", "6222000011"}}));
    EXPECT_EQ(form->grdList->cell(form->colCurrCode, 0), QStringLiteral("01"));
    // An added row comes in ticked, and Busy is cleared once the request has ended.
    EXPECT_TRUE(form->grdList->cellBool(form->colSelect, 0));
    EXPECT_FALSE(form->Busy);
}

TEST_F(ReconcileSign, AnAddedAccountIsAnUnsentChange) {
    TfrmCheckAccountSign* form = openSign("585004");
    EXPECT_FALSE(form->Modified);
    addAccount(form, "A1");
    EXPECT_TRUE(form->Modified);
    // Cancel on the close question keeps the form and its unsent batch open.
    dialogs.answers = {lxfw::IdCancel};
    form->tbnClose->click();
    processMessages();
    EXPECT_EQ(dialogs.log(), QStringList{"questionEx: 数据已经改变，是否提交？"});
    EXPECT_TRUE(isAlive(form)) << "closing does not throw the batch away unasked";
}

TEST_F(ReconcileSign, AccountsAreAddedOnlyWhereTheSigningBatchIsEntered) {
    struct Case {
        const char* code;
        bool adds;
    };
    for (const Case& c :
         {Case{"585004", true}, Case{"585004E", true}, Case{"585004V", false}, Case{"585004S", false},
          Case{"585004U", false}, Case{"585104", false}, Case{"585204", false}}) {
        // Every form gets a 585004 trade; only the entry codes 585004 and 585004E enable Add, and
        // with the others a click adds no row even though a success is scripted.
        TTradeSerialInfo info = trade(QStringLiteral("585004"), QStringLiteral("<root/>"));
        TfrmCheckAccountSign* form = openSign(c.code, &info);
        ASSERT_NE(form, nullptr) << c.code;
        EXPECT_EQ(form->btnAdd->enabled(), c.adds) << c.code;
        form->edtCorpName->setData(QStringLiteral("1001"));
        form->edtAccNo->setText(QStringLiteral("A9"));
        channel.succeed(QStringLiteral("585011"));
        form->btnAdd->click();
        EXPECT_EQ(form->grdList->rowCount(), c.adds ? 1 : 0) << c.code;
    }
}

TEST_F(ReconcileSign, ARefusedAccountIsNotAddedAndTheTextStays) {
    TfrmCheckAccountSign* form = openSign("585004");
    EXPECT_EQ(form->edtCorpName->text(), QStringLiteral("华北机械制造有限公司"))
        << "a corporate login signs its own accounts";
    EXPECT_FALSE(form->edtCorpName->findButton.enabled);
    // Under a corporate login the corporation is fixed. A 3002 refusal shows its code and message,
    // adds no row and leaves the typed account for correction.
    channel.refuse(QStringLiteral("585011"), QStringLiteral("3002"), QStringLiteral("账号已签约"));
    form->edtAccNo->setText(QStringLiteral("6222000011"));
    form->btnAdd->click();
    EXPECT_EQ(dialogs.log(), QStringList{"error: 交易处理失败！ | 错误代码：3002\r\n错误信息：账号已签约"});
    EXPECT_EQ(form->grdList->rowCount(), 0);
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("6222000011"));
}

TEST_F(ReconcileSign, OnlyTickedRowsAreSentAndStayWhateverTheOutcome) {
    for (bool succeeds : {false, true}) {
        // Each pass starts with a fresh fixture, so the scripted answers and recorded requests of
        // the other pass cannot leak in.
        TearDown();
        SetUp();
        TTradeSerialInfo info = trade(QStringLiteral("585004"), QStringLiteral("<root/>"));
        TfrmCheckAccountSign* form = openSign("585004E", &info);
        form->edtCorpName->setData(QStringLiteral("1001"));
        form->edtLinkInfo->setText(QStringLiteral(" link "));
        form->edtOrganCode->setText(QStringLiteral("O1001 "));
        form->grdList->appendRowUtf8({"True", "A1", "01", ""});
        form->grdList->appendRowUtf8({"False", "A2", "14", ""});
        form->grdList->appendRowUtf8({"True", "A3", "13", ""});
        if (succeeds)
            channel.succeed(QStringLiteral("585004"));
        else
            channel.refuse(QStringLiteral("585004"), QStringLiteral("9"), QStringLiteral("失败"));
        dialogs.answers = {lxfw::IdYes};
        form->tbnSubmit->click();
        const SentRequest* sent = channel.last(QStringLiteral("585004"));
        ASSERT_NE(sent, nullptr);
        // The data file holds a header and only the ticked rows, A1 and A3, each line ending with
        // "|" and CRLF; the organ code and link text are sent trimmed.
        EXPECT_EQ(sent->dataFile, QByteArray("ACNO|CUR_CODE|\r\nA1|01|\r\nA3|13|\r\n"));
        EXPECT_EQ(sent->fieldNames(), (QStringList{"org_serial_no", "org_tr_acdt", "flowno", "org_code",
                                                   "zpm_corp_no", "reserved4", "file_name"}));
        EXPECT_EQ(sent->field(QStringLiteral("reserved4")), QStringLiteral("link"));
        EXPECT_EQ(sent->field(QStringLiteral("org_code")), QStringLiteral("O1001"));
        EXPECT_EQ(sent->head.at(QStringLiteral("tr_code")), QStringLiteral("585004"));
        processMessages();
        if (!succeeds) {
            EXPECT_EQ(accounts(form), (QStringList{"A1", "A3"}));
        }
        // A successful 585004E rework closes its form; a failed one stays open with the ticked
        // rows still listed.
        EXPECT_EQ(isAlive(form), !succeeds) << "a successful rework closes";
    }
}

TEST_F(ReconcileSign, AnAccountThatWouldBreakTheDataFileStopsTheBatch) {
    TfrmCheckAccountSign* form = openSign("585004");
    // A "|" inside an account would split the row in the data file, so the batch stops before
    // anything is sent.
    form->grdList->appendRowUtf8({"True", "A1|2", "01", ""});
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log().last(),
              QStringLiteral("error: 生成交易数据文件出错！ | 生成交易数据文件出错！\r\n"
                             "错误原因：第1行字段ACNO的值含有分隔符“|”"));
    EXPECT_TRUE(channel.sent(QStringLiteral("585004")).empty());
    EXPECT_EQ(accounts(form), QStringList{"A1|2"}) << "the entry stays for correction";
}

TEST_F(ReconcileSign, ASuccessfulBatchEmptiesTheListForTheNext) {
    TfrmCheckAccountSign* form = openSign("585004");
    addAccount(form, "A1");
    addAccount(form, "A2");
    // On the entry code, a success empties the grid, clears Modified and keeps the form open for
    // the next batch.
    channel.succeed(QStringLiteral("585004"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(form->grdList->rowCount(), 0);
    EXPECT_TRUE(isAlive(form));
    EXPECT_FALSE(form->Modified);
}

TEST_F(ReconcileSign, SelectAllAndInvertTickEveryRowAndMarkTheFormModified) {
    TfrmCheckAccountSign* form = openSign("585005");
    form->grdList->setFocus();
    EXPECT_TRUE(form->pressShortcut(QStringLiteral("Ctrl+A")));
    form->tbnUnSel->click();
    EXPECT_FALSE(form->Modified) << "an empty list stays unmodified";
    form->grdList->appendRowUtf8({"True", "A1", "01", ""});
    form->grdList->appendRowUtf8({"False", "A2", "01", ""});
    // Invert flips each row: A1 True becomes False and A2 False becomes True.
    form->tbnUnSel->click();
    EXPECT_FALSE(form->grdList->cellBool(form->colSelect, 0));
    EXPECT_TRUE(form->grdList->cellBool(form->colSelect, 1));
    EXPECT_TRUE(form->Modified);
    form->tbnSel->click();
    EXPECT_TRUE(form->grdList->cellBool(form->colSelect, 0));
    form->Busy = true;
    form->tbnUnSel->click();
    EXPECT_TRUE(form->grdList->cellBool(form->colSelect, 0)) << "nothing happens while busy";
    form->Busy = false;

    dialogs.answers = {lxfw::IdYes};
    // Trace: select-all ticks A1 to A3, then invert unticks all three, so submit finds nothing
    // selected and asks for a choice.
    form->grdList->appendRowUtf8({"False", "A3", "01", ""});
    form->tbnSel->click();
    form->tbnUnSel->click();
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请先选择需要解约的账号！"});
}

TEST_F(ReconcileSign, QueryingSignedAccountsNeedsTheRights) {
    struct Case {
        bool bankSide;
        const char* level;
        const char* message;
    };
    // Three refusals before any request: a bank login at level "1", an enterprise login at level
    // "0", and a bank login at level "0" with no corporation chosen.
    for (const Case& c :
         {Case{true, "1", "银行特权柜员无此操作权限！"}, Case{false, "0", "企业普通用户无此操作权限！"},
          Case{true, "0", "请先选择企业！"}}) {
        TearDown();
        SetUp();
        loginAs(c.bankSide, QString::fromLatin1(c.level));
        TfrmCheckAccountSign* form = openSign("585005");
        form->tbnQuery->click();
        EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)});
        EXPECT_TRUE(channel.requests.empty());
    }
    // An enterprise login at level "1" runs the 585010 query; the currency name is filled in from
    // code 14.
    loginAs(false, QStringLiteral("1"));
    TfrmCheckAccountSign* form = openSign("585005");
    channel.succeed(QStringLiteral("585010")).rows = {{{"acno", "A1"}, {"cur_code", "14"}}};
    form->tbnQuery->click();
    EXPECT_EQ(accounts(form), QStringList{"A1"});
    EXPECT_EQ(form->grdList->cell(form->colCurrName, 0), QStringLiteral("美元"));
}

TEST_F(ReconcileSign, ReviewKindsShowTheRefilledListReadOnly) {
    TfrmCheckAccountSign* maker = openSign("585004");
    addAccount(maker, "A1");
    channel.succeed(QStringLiteral("585004"));
    dialogs.answers = {lxfw::IdYes};
    maker->tbnSubmit->click();
    // The checker's trade is built from the XML the maker actually sent, so the refilled list
    // reflects that submission.
    TTradeSerialInfo info =
        trade(QStringLiteral("585004"), QString::fromUtf8(channel.last(QStringLiteral("585004"))->xml));
    TfrmCheckAccountSign* checker = openSign("585104", &info);
    EXPECT_EQ(accounts(checker), QStringList{"A1"});
    EXPECT_EQ(checker->edtCorpName->text(), QStringLiteral("华北机械制造有限公司"));
    EXPECT_FALSE(checker->btnAdd->enabled());
    EXPECT_EQ(checker->grdList->popupMenu(), nullptr);
    EXPECT_TRUE(checker->grdList->readOnly());
    EXPECT_FALSE(checker->edtCorpName->findButton.enabled);
    EXPECT_FALSE(checker->tbnQuery->visible());
}
