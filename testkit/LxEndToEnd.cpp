/*
 * Test environment that runs the framework against a separate lxsandbox process. SetUp starts the
 * sandbox on a database under the config directory, points config at it and installs the HTTP
 * trade channel. TearDown undoes this in reverse order. The helpers log in, read to-do entries
 * with their details and click a review command, clearing recorded dialogs so later checks only
 * see new boxes.
 */
#include "LxEndToEnd.h"

#include <LxBulkReview.h>
#include <LxHttpChannel.h>

namespace lxtest {

void LxEndToEndEnvironment::SetUp() {
    // The base SetUp runs first because configDir and config are used just below.
    LxTestEnvironment::SetUp();
    sandbox_ = std::make_unique<LxSandboxProcess>(configDir.path() + QStringLiteral("/sandbox.db"),
                                                  LxSandboxProcess::defaultProgram(), sandboxArguments());
    // ASSERT_TRUE returns from SetUp on failure, so configuring and installing the channel are
    // skipped when the sandbox is not running.
    ASSERT_TRUE(sandbox_->running()) << "lxsandbox did not start";
    sandbox_->configure(config);
    config.SetTimeout(10);
    lxfw::installHttpTradeChannel();
}

void LxEndToEndEnvironment::TearDown() {
    LxTestEnvironment::TearDown(); // forms first, while the channel is still there
    lxfw::uninstallHttpTradeChannel();
    // The sandbox is released last, after the channel that talks to it is gone.
    sandbox_.reset();
}

void LxEndToEndEnvironment::login(const char* corp, const char* user) {
    QString text;
    QString detail;
    ASSERT_EQ(lxfw::LxLogin(QString::fromLatin1(corp), QString::fromLatin1(user), QStringLiteral("123456"),
                            text, detail),
              0)
        << text.toStdString() << " " << detail.toStdString();
    // Login boxes are dropped so they do not count in later box assertions; a failed ASSERT_EQ
    // returns before this.
    dialogs.clear();
}

std::vector<TTradeSerialInfo> LxEndToEndEnvironment::todoEntries(const char* trCode) {
    TLxStrQuery todo;
    QString text;
    QString detail;
    EXPECT_EQ(lxfw::LxLoadTodoList(todo, text, detail), 0) << detail.toStdString();
    std::vector<TTradeSerialInfo> trades;
    // To-do rows are 1-based, so the loop runs up to RowCount inclusive; a failed load is only
    // EXPECTed, so the loop still runs on whatever was read.
    for (int row = 1; row <= todo.RowCount(); ++row)
        if (todo.GetFieldValue(QStringLiteral("tr_code"), row) == QLatin1String(trCode))
            trades.push_back(lxfw::todoTrade(todo, row));
    return trades;
}

TTradeSerialInfo LxEndToEndEnvironment::todoEntry(const char* trCode) {
    const std::vector<TTradeSerialInfo> trades = todoEntries(trCode);
    EXPECT_EQ(trades.size(), 1u) << "to-do entries of " << trCode;
    // When several entries match, the last one is used; with none, a default trade is still passed
    // to LxLoadTradeDetail.
    TTradeSerialInfo trade = trades.empty() ? TTradeSerialInfo() : trades.back();
    QString text;
    QString detail;
    EXPECT_EQ(lxfw::LxLoadTradeDetail(trade, text, detail), 0) << detail.toStdString();
    return trade;
}

void LxEndToEndEnvironment::review(TfrmDockModuleBase* form, lxui::ToolbarItem* command,
                                   const QString& expectedBox) {
    ASSERT_TRUE(command->visible());
    dialogs.answers = {lxfw::IdYes};
    command->click();
    // The click must produce exactly two boxes, the second an information box containing
    // expectedBox.
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(dialogs.boxes[1].kind, Box::Information) << dialogs.log().join('\n').toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(expectedBox)) << dialogs.boxes[1].text.toStdString();
    // Pending messages are processed before isAlive is checked so the form's close can take
    // effect.
    processMessages();
    EXPECT_FALSE(isAlive(form)) << "a successful review closes the form";
    dialogs.clear();
}

} // namespace lxtest
