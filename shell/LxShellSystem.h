#pragma once
// The system menu's dialogs: changing the password and the 关于 box.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lxshell {

// Old password, the new one twice; OK sends the change ("000003") and a refusal keeps the dialog
// open with the fields cleared. No password is ever logged or kept after the dialog closes.
class ChangePasswordDialog : public QDialog {
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);

    QLineEdit* oldEdit() const { return old_; }
    QLineEdit* newEdit() const { return new_; }
    QLineEdit* repeatEdit() const { return repeat_; }
    QPushButton* okButton() const { return ok_; }

    // Sends the change; shows the outcome in a message box. Returns whether it succeeded (the
    // dialog is then accepted).
    bool tryChange();

private:
    QLineEdit* old_;
    QLineEdit* new_;
    QLineEdit* repeat_;
    QPushButton* ok_;
};

// The version of the client and the libraries it uses with their licences.
QString aboutText();

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace lxshell
