/*
 * Qt dialogs behind the framework's dialog calls. MessageDialog builds information, question and
 * error boxes whose buttons and Escape map onto answer codes. ColumnChooserDialog and
 * RowChooserDialog work on copies of their input and report back after exec, and HelpViewer shows
 * HTML without loading any resource. QtDialogs runs these over dialogParent() and keeps one wait
 * window and one help viewer between calls. Its file dialogs convert pipe-separated filters with
 * qtFileFilter and start in a folder remembered in a file under the configuration path.
 */
#include "LxQtDialogs.h"

#include "LxQtApplication.h"

#include <LxFramework.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace lxqt {

// ---- MessageDialog ----

MessageDialog::MessageDialog(Kind kind, const QString& text, const QString& detail, bool defaultNo,
                             QWidget* parent)
    : QDialog(parent), kind_(kind) {
    setWindowTitle(caption(kind));
    setObjectName(QStringLiteral("messageDialog"));
    // Question kinds get the question icon and Error gets the critical icon; Information keeps the
    // information icon.
    QStyle::StandardPixmap iconKind = QStyle::SP_MessageBoxInformation;
    if (kind == Kind::Question || kind == Kind::QuestionCancel) iconKind = QStyle::SP_MessageBoxQuestion;
    if (kind == Kind::Error) iconKind = QStyle::SP_MessageBoxCritical;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(iconKind).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("messageText"));
    // With plain-text format, markup in a message is shown literally.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setText(displayText(text));
    text_->setMinimumWidth(260);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(text_, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* details = nullptr;
    // The details button exists only for Error with a non-empty detail; other kinds ignore detail.
    if (kind == Kind::Error && !detail.isEmpty()) {
        details = new QPushButton(QStringLiteral("详细信息 >>"), this);
        details->setObjectName(QStringLiteral("btnDetails"));
        // Auto-default is switched off so that Enter answers the preferred button instead of
        // toggling the details.
        details->setAutoDefault(false);
        buttons->addWidget(details);
    }
    buttons->addStretch(1);
    // Each button reports its own code through answer. The layout is captured by reference, which
    // is fine because addButton is only used inside this constructor.
    auto addButton = [&](const QString& caption, const QString& name, int answerCode) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [this, answerCode] { answer(answerCode); });
        buttons->addWidget(button);
        return button;
    };
    QPushButton* preferred = nullptr;
    switch (kind) {
    case Kind::Information:
    case Kind::Error:
        // Information and Error answer 1 whether OK or Escape is used.
        preferred = addButton(QStringLiteral("确定"), QStringLiteral("btnOk"), 1);
        escapeAnswer_ = 1;
        break;
    case Kind::Question:
    case Kind::QuestionCancel: {
        QPushButton* yes = addButton(QStringLiteral("是(&Y)"), QStringLiteral("btnYes"), lxfw::IdYes);
        QPushButton* no = addButton(QStringLiteral("否(&N)"), QStringLiteral("btnNo"), lxfw::IdNo);
        // Escape answers IdNo for Question; once the cancel button is added it answers IdCancel
        // instead.
        escapeAnswer_ = lxfw::IdNo;
        if (kind == Kind::QuestionCancel) {
            addButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), lxfw::IdCancel);
            escapeAnswer_ = lxfw::IdCancel;
        }
        // With defaultNo, Enter answers IdNo.
        preferred = defaultNo ? no : yes;
        break;
    }
    }
    // Every Kind sets preferred in the switch, so it is never null here.
    preferred->setDefault(true);
    preferred->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    if (details) {
        detail_ = new QPlainTextEdit(this);
        detail_->setObjectName(QStringLiteral("detailText"));
        detail_->setReadOnly(true);
        detail_->setPlainText(displayText(detail));
        detail_->setMinimumHeight(120);
        // The detail starts hidden, and the button toggles it while switching its caption between
        // ">>" and "<<".
        detail_->hide();
        layout->addWidget(detail_);
        connect(details, &QPushButton::clicked, this, [this, details] {
            toggleDetail();
            details->setText(detailShown() ? QStringLiteral("详细信息 <<") : QStringLiteral("详细信息 >>"));
        });
    }
    layout->addLayout(buttons);
    // With a fixed-size constraint, the dialog resizes itself to fit whenever the detail is shown
    // or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString MessageDialog::caption(Kind kind) {
    switch (kind) {
    case Kind::Question:
    case Kind::QuestionCancel:
        return QStringLiteral("询问");
    case Kind::Error:
        return QStringLiteral("错误");
    case Kind::Information:
        break;
    }
    // Information falls through to this default caption.
    return QStringLiteral("提示");
}

QString MessageDialog::displayText(const QString& text) {
    QString shown = text;
    // "\r\n" must be replaced before a lone "\r"; the other order would turn each CRLF into two
    // line breaks. For example, "a\r\nb\rc" becomes "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString MessageDialog::shownText() const {
    return text_->text();
}

QString MessageDialog::shownDetail() const {
    return detail_ ? detail_->toPlainText() : QString();
}

bool MessageDialog::detailShown() const {
    // isVisibleTo(this) is measured against the dialog, so the answer is right even before the
    // dialog is shown.
    return detail_ && detail_->isVisibleTo(this);
}

void MessageDialog::toggleDetail() {
    if (detail_) detail_->setVisible(!detail_->isVisibleTo(this));
}

void MessageDialog::answer(int answerCode) {
    // An answer code of 0 stands for the Escape answer.
    done(answerCode == 0 ? escapeAnswer_ : answerCode);
}

void MessageDialog::reject() {
    // Escape and the window's close button finish with escapeAnswer_ instead of QDialog's
    // Rejected, so exec returns codes such as IdNo or IdCancel.
    done(escapeAnswer_);
}

// ---- ColumnChooserDialog ----

ColumnChooserDialog::ColumnChooserDialog(const QString& title, const std::vector<lxfw::ColumnChoice>& columns,
                                         QWidget* parent)
    : QDialog(parent), columns_(columns) {
    // An empty title falls back to the default caption.
    setWindowTitle(title.isEmpty() ? QStringLiteral("列设置") : title);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("columnList"));
    for (const auto& column : columns_) {
        auto* item = new QListWidgetItem(column.header.isEmpty() ? column.name : column.header, list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(column.visible ? Qt::Checked : Qt::Unchecked);
        // UserRole holds the column's index in columns_, so an item still finds its column after
        // reordering; for example, the third column keeps 2.
        item->setData(Qt::UserRole, static_cast<int>(&column - columns_.data()));
    }
    auto* up = new QPushButton(QStringLiteral("上移"), this);
    auto* down = new QPushButton(QStringLiteral("下移"), this);
    auto* all = new QPushButton(QStringLiteral("全部显示"), this);
    width_ = new QSpinBox(this);
    // The spinner clamps any width outside 10 to 2000 pixels.
    width_->setRange(10, 2000);
    width_->setSuffix(QStringLiteral(" 像素"));
    auto* side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addWidget(all);
    side->addSpacing(12);
    side->addWidget(new QLabel(QStringLiteral("列宽:"), this));
    side->addWidget(width_);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(side);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("勾选要显示的列，用上移、下移调整顺序:"), this));
    layout->addLayout(middle);
    layout->addLayout(buttons);
    resize(360, 420);

    connect(up, &QPushButton::clicked, this, [this] { move(list_->currentRow(), -1); });
    connect(down, &QPushButton::clicked, this, [this] { move(list_->currentRow(), +1); });
    connect(all, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setCheckState(Qt::Checked);
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { showWidth(); });
    // Width edits go into the dialog's copy of the current column; the caller's vector changes
    // only through choices.
    connect(width_, &QSpinBox::valueChanged, this, [this](int value) {
        if (QListWidgetItem* item = list_->currentItem())
            columns_[item->data(Qt::UserRole).toInt()].width = value;
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first row is made current; with no columns, showWidth disables the spinner.
    if (list_->count() > 0) list_->setCurrentRow(0);
    showWidth();
}

void ColumnChooserDialog::showWidth() {
    QListWidgetItem* item = list_->currentItem();
    width_->setEnabled(item != nullptr);
    if (item) {
        // Signals are blocked so that showing a column's width, after the spinner clamps it, is
        // not written back into the column.
        QSignalBlocker block(width_);
        width_->setValue(columns_[item->data(Qt::UserRole).toInt()].width);
    }
}

void ColumnChooserDialog::move(int row, int by) {
    const int target = row + by;
    // Out-of-range moves are ignored; for example, Up on row 0 gives target -1, and with nothing
    // current the row is -1.
    if (row < 0 || row >= list_->count() || target < 0 || target >= list_->count()) return;
    QListWidgetItem* item = list_->takeItem(row);
    // takeItem and insertItem move the same item, which keeps its check state and stored index.
    list_->insertItem(target, item);
    list_->setCurrentRow(target);
}

std::vector<lxfw::ColumnChoice> ColumnChooserDialog::choices() const {
    std::vector<lxfw::ColumnChoice> result;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        // Every column is returned in list order, hidden ones too, with visible taken from its
        // check box and the width from the copy.
        lxfw::ColumnChoice choice = columns_[item->data(Qt::UserRole).toInt()];
        choice.visible = item->checkState() == Qt::Checked;
        result.push_back(choice);
    }
    return result;
}

// ---- RowChooserDialog ----

RowChooserDialog::RowChooserDialog(const QString& title, const QStringList& headers,
                                   const std::vector<QStringList>& rows, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(QStringLiteral("输入关键字筛选"));
    filter_->setClearButtonEnabled(true);
    table_ = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headers.size()), this);
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(headers.size()); ++c) {
            // A short row leaves empty cells, and values beyond the header count are dropped.
            auto* item = new QTableWidgetItem(c < rows[r].size() ? rows[r][c] : QString());
            // Each cell stores its source row index, which is the value chosenRow reports back.
            item->setData(Qt::UserRole, r);
            table_->setItem(r, c, item);
        }
    table_->resizeColumnsToContents();
    if (!rows.empty()) table_->selectRow(0);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(560, 400);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { setFilter(text); });
    // A double click accepts at once, without the check that OK makes.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // OK only accepts while a visible row is selected; otherwise the dialog stays open.
        if (chosenRow() >= 0) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void RowChooserDialog::setFilter(const QString& text) {
    const QString needle = text.trimmed();
    int firstShown = -1;
    for (int r = 0; r < table_->rowCount(); ++r) {
        // A filter that is empty after trimming matches every row; otherwise a row matches when
        // any cell contains the text, ignoring case.
        bool match = needle.isEmpty();
        for (int c = 0; c < table_->columnCount() && !match; ++c)
            match = table_->item(r, c)->text().contains(needle, Qt::CaseInsensitive);
        table_->setRowHidden(r, !match);
        if (match && firstShown < 0) firstShown = r;
    }
    // The selection moves only when no row is current or the current row is hidden. It goes to the
    // first visible row, or is cleared when nothing matches.
    if (table_->currentRow() < 0 || table_->isRowHidden(table_->currentRow())) {
        if (firstShown >= 0)
            table_->selectRow(firstShown);
        else
            table_->clearSelection();
    }
}

int RowChooserDialog::chosenRow() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    // The first selected item on a visible row gives its stored index; the result is -1 when
    // nothing is selected or the selection is hidden.
    for (QTableWidgetItem* item : selected)
        if (!table_->isRowHidden(item->row())) return item->data(Qt::UserRole).toInt();
    return -1;
}

// ---- HelpViewer ----

namespace {

// A text browser that loads no resource: a page shows its own text and nothing else. Every
// answer is a value rather than none, as the document and its image handler would otherwise read
// the named file themselves; an image is an empty pixel.
class ClosedTextBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl&) override {
        if (type == QTextDocument::ImageResource) {
            QImage blank(1, 1, QImage::Format_ARGB32);
            blank.fill(Qt::transparent);
            return blank;
        }
        return QVariant(QByteArray(""));
    }
};

} // namespace

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent), browser_(new ClosedTextBrowser(this)) {
    setObjectName(QStringLiteral("helpViewer"));
    browser_->setObjectName(QStringLiteral("helpPage"));
    // Link opening is switched off, so every click goes through anchorClicked.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A bare fragment link scrolls within the page; every other link goes to LxOpenLink.
        if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
            browser_->scrollToAnchor(url.fragment());
        else
            LxOpenLink(url.toString());
    });
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("helpClose"));
    // When showHelp has set WA_DeleteOnClose, closing also deletes the viewer.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addLayout(buttons);
    resize(640, 520);
}

void HelpViewer::showPage(const QString& title, const QString& html) {
    setWindowTitle(title);
    // Any resource the page names is answered by ClosedTextBrowser, never read from disk.
    browser_->setHtml(html);
}

// ---- file filters ----

QString qtFileFilter(const QString& filter) {
    // Text without a pipe is taken to be in Qt form already and is returned unchanged.
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts are read in description|patterns pairs, and an unpaired last part is dropped. For
    // example, "Text (*.txt)|*.txt;*.csv" becomes "Text (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already names its patterns keeps them once.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        result << QStringLiteral("%1 (%2)").arg(description, patterns.simplified());
    }
    // The pairs are joined with ";;", the separator Qt's file dialogs expect.
    return result.join(QStringLiteral(";;"));
}

// ---- QtDialogs ----

QtDialogs::QtDialogs() = default;

QtDialogs::~QtDialogs() {
    // A wait window that is still open when the dialogs object goes is deleted at once rather than
    // later.
    delete wait_.data();
}

void QtDialogs::information(const QString& text, bool emphasis) {
    MessageDialog box(MessageDialog::Kind::Information, text, QString(), false, dialogParent());
    if (emphasis) {
        // Outcomes (a submission went through) stand out from validation messages.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("messageText"))) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
    }
    box.exec();
}

int QtDialogs::question(const QString& text, bool defaultNo) {
    MessageDialog box(MessageDialog::Kind::Question, text, QString(), defaultNo, dialogParent());
    // The result is the answer code, IdYes or IdNo, with Escape giving IdNo.
    return box.exec();
}

int QtDialogs::questionEx(const QString& text, bool defaultNo) {
    // Escape, the close button and Cancel all give IdCancel.
    MessageDialog box(MessageDialog::Kind::QuestionCancel, text, QString(), defaultNo, dialogParent());
    return box.exec();
}

void QtDialogs::error(const QString& text, const QString& detail) {
    MessageDialog box(MessageDialog::Kind::Error, text, detail, false, dialogParent());
    box.exec();
}

int QtDialogs::openWaitWindow(lxui::Form*, const QString& text, QString& detail) {
    // Without a QApplication nothing is shown: -1 is returned and the reason is put in detail.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        detail = QStringLiteral("没有图形界面，无法显示等待窗口");
        return -1;
    }
    if (!wait_) {
        // The window is built once and reused by later calls until closeWaitWindow; it is
        // frameless and application-modal.
        auto* window = new QWidget(dialogParent(), Qt::Dialog | Qt::FramelessWindowHint);
        window->setObjectName(QStringLiteral("waitWindow"));
        window->setWindowModality(Qt::ApplicationModal);
        auto* frame = new QFrame(window);
        frame->setFrameShape(QFrame::StyledPanel);
        waitText_ = new QLabel(frame);
        waitText_->setTextFormat(Qt::PlainText);
        waitText_->setAlignment(Qt::AlignCenter);
        auto* bar = new QProgressBar(frame);
        // A range of 0 to 0 makes the bar a busy indicator with no progress value.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(24, 16, 24, 16);
        inner->addWidget(waitText_);
        inner->addWidget(bar);
        auto* outer = new QVBoxLayout(window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(frame);
        window->setMinimumWidth(300);
        wait_ = window;
    }
    waitText_->setText(
        MessageDialog::displayText(text.isEmpty() ? QStringLiteral("正在处理，请稍候...") : text));
    wait_->adjustSize();
    // The window is centred over its parent when it has one.
    if (QWidget* parent = wait_->parentWidget()) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        wait_->move(centre - QPoint(wait_->width() / 2, wait_->height() / 2));
    }
    wait_->show();
    wait_->raise();
    QCoreApplication::processEvents(); // paint it before the work starts
    return 0;
}

int QtDialogs::closeWaitWindow(QString&) {
    if (wait_) {
        wait_->hide();
        // The pointers are cleared so the next openWaitWindow builds a new window; calling this
        // with no window open still returns 0.
        wait_->deleteLater();
        wait_ = nullptr;
        waitText_ = nullptr;
    }
    return 0;
}

namespace {

// The folder file dialogs start in: the last one chosen (kept beside the configuration), else
// the person's documents folder.
QString fileDialogsFile() {
    return LxGetConfigPath() + QStringLiteral("LastFolder.txt");
}

QString startFolder() {
    QFile file(fileDialogsFile());
    // A missing or unreadable file gives an empty folder. The remembered folder must still exist;
    // otherwise the documents folder is used, else the home folder.
    const QString last =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void rememberFolder(const QString& chosenFile) {
    // A cancelled file dialog returns an empty name, and the folder is not remembered.
    if (chosenFile.isEmpty()) return;
    LxCreateDirectory(LxGetConfigPath());
    QSaveFile file(fileDialogsFile());
    const QByteArray folder = QFileInfo(chosenFile).absolutePath().toUtf8();
    // The file is committed only when the whole folder path was written; otherwise the previous
    // file stays.
    if (file.open(QIODevice::WriteOnly) && file.write(folder) == folder.size()) file.commit();
}

} // namespace

QString QtDialogs::saveFileName(const QString& title, const QString& suggestedName, const QString& filter) {
    const QString chosen = QFileDialog::getSaveFileName(
        dialogParent(), title, QDir(startFolder()).filePath(suggestedName), qtFileFilter(filter));
    rememberFolder(chosen);
    return chosen;
}

QString QtDialogs::openFileName(const QString& title, const QString& filter) {
    const QString chosen =
        QFileDialog::getOpenFileName(dialogParent(), title, startFolder(), qtFileFilter(filter));
    rememberFolder(chosen);
    return chosen;
}

void QtDialogs::showHelp(const QString& title, const QString& html) {
    // The viewer is created once and reused while it exists, and it is shown without being modal.
    if (!help_) {
        help_ = new HelpViewer(dialogParent());
        help_->setAttribute(Qt::WA_DeleteOnClose);
    }
    help_->showPage(title, html);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

int QtDialogs::chooseRow(const QString& title, const QStringList& headers,
                         const std::vector<QStringList>& rows) {
    RowChooserDialog dialog(title, headers, rows, dialogParent());
    // Cancel gives -1; otherwise the result is the caller's row index from chosenRow.
    if (dialog.exec() != QDialog::Accepted) return -1;
    return dialog.chosenRow();
}

bool QtDialogs::openLink(const QString& url) {
    return lxqt::openLink(url);
}

bool QtDialogs::chooseColumns(const QString& title, std::vector<lxfw::ColumnChoice>& columns) {
    // The caller's columns are replaced only when the dialog is accepted.
    ColumnChooserDialog dialog(title, columns, dialogParent());
    if (dialog.exec() != QDialog::Accepted) return false;
    columns = dialog.choices();
    return true;
}

} // namespace lxqt
