#pragma once
// The login dialog: corporation code (from the configuration), user code and password; in the
// demo a list of demo users that fills the three fields.

#include "LxShellDemo.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;

namespace lxshell {

class LoginDialog : public QDialog {
public:
    // `demo` offers the given demo users.
    explicit LoginDialog(const std::vector<DemoUser>& demo = {}, QWidget* parent = nullptr);

    QLineEdit* corpEdit() const { return corp_; }
    QLineEdit* userEdit() const { return user_; }
    QLineEdit* passwordEdit() const { return password_; }
    QComboBox* demoBox() const { return demoBox_; }
    QPushButton* loginButton() const { return login_; }

    // Fills the fields with demo user `index` (an index into the list given).
    void chooseDemoUser(int index);
    // Checks the fields and logs in through the framework; a refusal is shown as an error box
    // and the dialog stays open with the password cleared. Returns whether the login succeeded
    // (the dialog is then accepted).
    bool tryLogin();

private:
    std::vector<DemoUser> demo_;
    QComboBox* demoBox_ = nullptr;
    QLineEdit* corp_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* login_;
};

} // namespace lxshell
