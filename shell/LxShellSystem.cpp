/*
 * Two dialogs of the shell. One changes the password through the framework and closes only on
 * success. The other shows the client's name, its version and the open-source components with
 * their licences, using the rich text that aboutText builds.
 */
#include "LxShellSystem.h"

#include <LxFramework.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lxshell {

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgChangePassword"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Each field hides its input and takes at most 20 characters.
    auto edit = [this](const char* name) {
        auto* line = new QLineEdit(this);
        line->setObjectName(QString::fromLatin1(name));
        line->setEchoMode(QLineEdit::Password);
        line->setMaxLength(20);
        line->setMinimumWidth(200);
        return line;
    };
    old_ = edit("edtOldPassword");
    new_ = edit("edtNewPassword");
    repeat_ = edit("edtRepeatPassword");
    form->addRow(QStringLiteral("原 密 码:"), old_);
    form->addRow(QStringLiteral("新 密 码:"), new_);
    form->addRow(QStringLiteral("确认新密码:"), repeat_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // The accept button calls tryChange instead of accept, so the dialog stays open after a
    // refused change.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { tryChange(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool ChangePasswordDialog::tryChange() {
    QString text;
    QString detail;
    // A negative result means the change was refused; text and detail then hold the message that
    // is shown.
    const int result = lxfw::LxChangePassword(old_->text(), new_->text(), repeat_->text(), text, detail);
    // All three fields are cleared before the result is looked at, so after a failed attempt
    // everything must be typed again, starting from the old password, where the focus returns.
    for (QLineEdit* line : {old_, new_, repeat_})
        line->clear();
    if (result < 0) {
        LxMessageError(text, detail);
        old_->setFocus();
        return false;
    }
    // The dialog is accepted only on this path, after success.
    LxMessageInformation(QStringLiteral("密码修改成功，下次登录请使用新密码。"));
    accept();
    return true;
}

QString aboutText() {
    // %1 is the client's name, %2 the version compiled in through LX_CLIENT_VERSION, and %3 the Qt
    // version in use at run time as qVersion reports it.
    return QStringLiteral("<p><b>%1</b><br>版本 %2</p>"
                          "<p>使用的开源软件及其许可：</p><ul>"
                          "<li>Qt %3 — LGPL-3.0</li>"
                          "<li>libcurl — curl 许可（MIT 类）</li>"
                          "<li>OpenSSL — Apache-2.0</li>"
                          "<li>pugixml — MIT</li>"
                          "<li>libxlsxwriter — BSD-2-Clause</li>"
                          "<li>QtKeychain — BSD-3-Clause</li>"
                          "<li>SQLite（演示服务器）— 公有领域</li>"
                          "<li>cpp-httplib（演示服务器）— MIT</li>"
                          "<li>文泉驿微米黑字体 — Apache-2.0 / GPL-3.0</li></ul>")
        .arg(QStringLiteral("企业现金管理客户端"), QStringLiteral(LX_CLIENT_VERSION),
             QString::fromLatin1(qVersion()));
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    // The application's window icon is drawn at 64×64 pixels; without an icon the label stays
    // empty.
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* column = new QVBoxLayout;
    auto* text = new QLabel(aboutText(), this);
    text->setObjectName(QStringLiteral("lblAbout"));
    // Rich text is forced so that the HTML of aboutText is always rendered rather than detected.
    text->setTextFormat(Qt::RichText);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    layout->addLayout(column);
}

} // namespace lxshell
