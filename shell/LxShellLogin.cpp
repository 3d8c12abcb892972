/*
 * Builds the login dialog and performs the login. The constructor lays out an optional demo-user
 * list, the corporation, user and password fields and the buttons, pre-fills the two codes from
 * the global configuration and focuses the first empty field. Choosing a demo user goes through
 * chooseDemoUser; the login button goes through tryLogin, which checks the fields, calls
 * lxfw::LxLogin and accepts the dialog only when it succeeds.
 */
#include "LxShellLogin.h"

#include <LxFramework.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lxshell {

LoginDialog::LoginDialog(const std::vector<DemoUser>& demo, QWidget* parent) : QDialog(parent), demo_(demo) {
    setWindowTitle(QStringLiteral("用户登录 - %1").arg(QApplication::applicationDisplayName()));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("企业网上银行 现金管理客户端"), this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The list exists only when demo users are given; otherwise demoBox_ stays null, which
    // chooseDemoUser checks.
    if (!demo_.empty()) {
        demoBox_ = new QComboBox(this);
        demoBox_->setObjectName(QStringLiteral("cbbDemoUser"));
        // Item 0 is a placeholder, so list item i+1 is demo_[i]; choosing the placeholder passes
        // -1, which chooseDemoUser ignores.
        demoBox_->addItem(QStringLiteral("（请选择演示用户）"));
        for (const DemoUser& user : demo_)
            demoBox_->addItem(user.label());
        // activated fires only on a person's choice, not on the setCurrentIndex call in
        // chooseDemoUser, so the two do not call each other in a loop.
        connect(demoBox_, &QComboBox::activated, this, [this](int index) { chooseDemoUser(index - 1); });
        form->addRow(QStringLiteral("演示用户:"), demoBox_);
    }
    corp_ = new QLineEdit(this);
    corp_->setObjectName(QStringLiteral("edtCorpCode"));
    corp_->setMaxLength(20);
    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("edtUserCode"));
    user_->setMaxLength(20);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("edtPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(32);
    form->addRow(QStringLiteral("企 业 号:"), corp_);
    form->addRow(QStringLiteral("用 户 号:"), user_);
    form->addRow(QStringLiteral("密    码:"), password_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    login_ = buttons->addButton(QStringLiteral("登录"), QDialogButtonBox::AcceptRole);
    login_->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Accept is routed to tryLogin instead of accept, so the dialog closes only after a successful
    // login.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { tryLogin(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Without a global configuration both code fields stay empty.
    if (gLxSysConfig) {
        corp_->setText(gLxSysConfig->GetCorpCode());
        user_->setText(gLxSysConfig->GetUserCode());
    }
    (corp_->text().isEmpty() ? corp_ : user_->text().isEmpty() ? user_ : password_)->setFocus();
    setMinimumWidth(420);
}

void LoginDialog::chooseDemoUser(int index) {
    if (index < 0 || index >= static_cast<int>(demo_.size())) return;
    const DemoUser& user = demo_[index];
    corp_->setText(user.corpCode);
    user_->setText(user.userCode);
    password_->setText(demoPassword());
    // Keeps the list in step when called directly: index 2 selects list item 3.
    if (demoBox_ && demoBox_->currentIndex() != index + 1) demoBox_->setCurrentIndex(index + 1);
    login_->setFocus();
}

bool LoginDialog::tryLogin() {
    // The codes are trimmed before use; the password is passed exactly as typed.
    const QString corp = corp_->text().trimmed();
    const QString user = user_->text().trimmed();
    if (corp.isEmpty()) {
        LxMessageInformation(QStringLiteral("请输入企业号！"));
        corp_->setFocus();
        return false;
    }
    if (user.isEmpty()) {
        LxMessageInformation(QStringLiteral("请输入用户号！"));
        user_->setFocus();
        return false;
    }
    if (password_->text().isEmpty()) {
        LxMessageInformation(QStringLiteral("请输入密码！"));
        password_->setFocus();
        return false;
    }
    QString text;
    QString detail;
    // LxLogin blocks, so the wait cursor is shown around it and restored before any message box
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = lxfw::LxLogin(corp, user, password_->text(), text, detail);
    QApplication::restoreOverrideCursor();
    // A negative result is a refusal; the framework fills text and detail for the error box.
    if (result < 0) {
        LxMessageError(text, detail);
        password_->clear();
        password_->setFocus();
        return false;
    }
    password_->clear(); // the password is not kept once the session exists
    accept();
    return true;
}

} // namespace lxshell
