#pragma once
// End-to-end tests: the forms against a fresh lxsandbox program (its own database on free
// loopback ports) through the real HTTP channel, logged in as the demo users in turn; trades
// are opened from the to-do list as the shell opens them.

#include "LxSandboxProcess.h"
#include "LxTestkit.h"

#include <LxBaseForms.h>

#include <memory>

namespace lxtest {

class LxEndToEndEnvironment : public LxTestEnvironment {
public:
    void SetUp() override;
    void TearDown() override;

    // Logs a demo user in (password "123456") and forgets the boxes shown so far.
    void login(const char* corp, const char* user);
    // The logged-in user's to-do entry of the one trade with that trade code, with its details
    // and saved request.
    TTradeSerialInfo todoEntry(const char* trCode);
    // The logged-in user's to-do entries of a trade code as the list gives them (no details).
    std::vector<TTradeSerialInfo> todoEntries(const char* trCode);
    // Clicks a review command, answers its question with Yes and expects the success box
    // containing `expectedBox`; the form closes.
    void review(TfrmDockModuleBase* form, lxui::ToolbarItem* command, const QString& expectedBox);

protected:
    // Further arguments of the sandbox program.
    virtual QStringList sandboxArguments() const { return {}; }
    std::unique_ptr<LxSandboxProcess> sandbox_;
};

} // namespace lxtest
