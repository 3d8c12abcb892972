// The start-up anchor: a bare Qt Widgets program showing a dialog with the login window's widgets
// (a title, three line edits in a form, two buttons). Like lxclient under LX_STARTUP_PROBE=1 it
// prints one line once the dialog has been drawn and ends.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

class DrawnProbe : public QObject {
public:
    explicit DrawnProbe(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            QTimer::singleShot(0, dialog_, [this] {
                std::fputs("anchor: dialog drawn\n", stdout);
                std::fflush(stdout);
                dialog_->reject();
            });
        }
        return false;
    }

private:
    QDialog* dialog_;
    bool reported_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("用户登录"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("企业网上银行 现金管理客户端"), &dialog);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* form = new QFormLayout;
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("企 业 号:"), new QLineEdit(&dialog));
    form->addRow(QStringLiteral("用 户 号:"), new QLineEdit(&dialog));
    form->addRow(QStringLiteral("密    码:"), password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("登录"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    new DrawnProbe(&dialog);
    dialog.exec();
    return 0;
}
