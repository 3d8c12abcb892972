// End to end: an enterprise's maker opens a user (with a number confirmed by the code that
// reaches the phone, here the sandbox's outbox file) and an account to the mobile terminal; the
// checker and the approver pass the batch from their to-do lists; a new query shows both open.
#include "LxFormFinancialServiceNotice.h"

#include <LxEndToEnd.h>

#include <QFile>

using namespace lxtest;

namespace {

// Runs the package in the end-to-end sandbox with its SMS gateway writing to a file under the
// config directory, so the code a phone would receive is read back rather than known in advance.
class MobileAccessEndToEnd : public LxEndToEndEnvironment {
public:
    void SetUp() override {
        // The base environment is set up first; only then is LoadModule added to the host's
        // packages, which open() relies on to load this package's forms.
        LxEndToEndEnvironment::SetUp();
        host.packages.push_back(LoadModule);
    }
    QString outbox() const { return configDir.path() + QStringLiteral("/sms-outbox.txt"); }
    // The same path that lastCode reads; --sms-outbox tells the sandbox where to write the codes
    // it sends.
    QStringList sandboxArguments() const override { return {QStringLiteral("--sms-outbox"), outbox()}; }
    // The last code the "phone" received.
    QString lastCode() const {
        QFile file(outbox());
        // No file means no code has been sent yet; the empty result then fails the six-character
        // check in the test.
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Takes the last non-empty line and the text after its last space, so a line ending in "
        // 123456" gives "123456"; a line without a space gives the whole line.
        return lines.isEmpty() ? QString() : lines.last().section(QLatin1Char(' '), -1);
    }
    static int rowOf(const lxui::Grid* grid, const lxui::GridColumn* column, const QString& value) {
        // The first matching row wins, and -1 means the value is absent; every caller checks this
        // with ASSERT_GE before using the row.
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cell(column, row) == value) return row;
        return -1;
    }
};

} // namespace

TEST_F(MobileAccessEndToEnd, AUserAndAnAccountAreOpenedThroughTheWorkflow) {
    login("1001", "maker1");
    auto* maker = open<TfrmFinancialServiceNotice>(LoadModule, QStringLiteral("504054"));
    ASSERT_NE(maker, nullptr);
    // The sandbox enterprise is expected to have five users; on any other count the dialog log is
    // printed, since a failed opening query shows up there.
    ASSERT_EQ(maker->grdList_user->rowCount(), 5) << dialogs.log().join('\n').toStdString();

    const int user = rowOf(maker->grdList_user, maker->colUserNo, QStringLiteral("maker2"));
    ASSERT_GE(user, 0);
    maker->grdList_user->userSelectRow(user);
    maker->chkUserOpenFlag->click();
    maker->edtPhoneNo->setFocus();
    maker->edtPhoneNo->typeText(QStringLiteral("13800138000"));
    // lblHint asks the server for a code to the typed number, and exactly one information box must
    // follow.
    maker->lblHint->click();
    ASSERT_EQ(dialogs.log(), QStringList{"information: 验证码发送成功！"});
    const QString code = lastCode();
    ASSERT_EQ(code.size(), 6);
    maker->edtCode->setFocus();
    // Whatever code arrived, the typed one differs from it (000000, or 111111 if the code is
    // 000000), so the mismatch message is certain.
    maker->edtCode->typeText(code == QStringLiteral("000000") ? QStringLiteral("111111")
                                                              : QStringLiteral("000000"));
    maker->BtnAddUser->click();
    EXPECT_EQ(dialogs.log().last(), QStringLiteral("information: 输入的验证码不一致！"));
    maker->edtCode->userReplaceText(code);
    maker->BtnAddUser->click();
    // The tick reaches the grid only after BtnAddUser's checks pass; the log shows which check
    // refused.
    ASSERT_TRUE(maker->grdList_user->cellBool(maker->colUserOpenFlag, user))
        << dialogs.log().join('\n').toStdString();

    maker->pgcData->userSelectPage(1);
    const int account = rowOf(maker->grdList_acc, maker->colAccount_No, QStringLiteral("310100100000001"));
    ASSERT_GE(account, 0);
    maker->grdList_acc->userSelectRow(account);
    maker->chkAccOpenFlag->click();
    maker->edtLimitSingle->setFocus();
    maker->edtLimitSingle->userReplaceText(QStringLiteral("10000"));
    maker->edtLimitDay->setFocus();
    maker->edtLimitDay->userReplaceText(QStringLiteral("50000"));
    // A single limit of 10000 below a daily limit of 50000 passes the account checks.
    maker->BtnAddAcc->click();
    ASSERT_TRUE(maker->grdList_acc->cellBool(maker->colAccOpenFlag, account));
    dialogs.clear();
    // One Yes answers the submit confirmation, so exactly two boxes appear: the question and the
    // result.
    dialogs.answers = {lxfw::IdYes};
    maker->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("提交成功")))
        << dialogs.boxes[1].text.toStdString() << " " << dialogs.boxes[1].detail.toStdString();

    login("1001", "checker1");
    // The checker finds the batch in the to-do list under the check function 514054.
    TTradeSerialInfo trade = todoEntry("504054");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("514054"));
    EXPECT_FALSE(trade.SavedRequest.contains(code)) << "the code never reached the saved request";
    auto* checker = open<TfrmFinancialServiceNotice>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->edtCode->text(), QString());
    EXPECT_TRUE(checker->grdList_user->cellBool(
        checker->colUserOpenFlag,
        rowOf(checker->grdList_user, checker->colUserNo, QStringLiteral("maker2"))));
    // review() presses the given toolbar item and expects the named success message.
    review(checker, checker->tbnCheck, QStringLiteral("复核通过成功"));

    login("1001", "approver1");
    trade = todoEntry("504054");
    auto* approver = open<TfrmFinancialServiceNotice>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(approver, nullptr);
    review(approver, approver->tbnAuditing, QStringLiteral("审批通过成功"));

    login("1001", "maker1");
    // A fresh entry form queries again and must show the approved state.
    auto* after = open<TfrmFinancialServiceNotice>(LoadModule, QStringLiteral("504054"));
    const int opened = rowOf(after->grdList_user, after->colUserNo, QStringLiteral("maker2"));
    ASSERT_GE(opened, 0);
    EXPECT_TRUE(after->grdList_user->cellBool(after->colUserOpenFlag, opened));
    EXPECT_EQ(after->grdList_user->cell(after->colPhoneNo, opened), QStringLiteral("13800138000"));
    const int acc = rowOf(after->grdList_acc, after->colAccount_No, QStringLiteral("310100100000001"));
    EXPECT_TRUE(after->grdList_acc->cellBool(after->colAccOpenFlag, acc));
    EXPECT_EQ(after->grdList_acc->cellNumber(after->colLimit_day, acc), 50000.0);

    // The log names trades and outcomes, never a secret of the workflow it saw.
    QFile log(LxGetConfigPath() + QStringLiteral("LxClient.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("交易 504054 成功")));
    // The log must contain none of these: the code, the session id, a password element, or the
    // session_id and formdata field names.
    for (const QString& secret : {code, gLxSysConfig->SessionId, QStringLiteral("<password>"),
                                  QStringLiteral("session_id"), QStringLiteral("formdata")})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
}
