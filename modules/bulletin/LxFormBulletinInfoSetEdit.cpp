/*
 * Shows one bulletin in a modal dialog, checks it and hands it back. LoadBulletinInfoSetEdit
 * passes the record to lxfw::loadModalDialog along with BulletinInfo as the member that holds it
 * while the dialog is open. Init sets the caption, which controls can be edited and the first
 * values for each action kind. UnPackRecord copies BulletinInfo into the controls and PackRecord
 * copies them back; content line breaks become "^" on the way out and turn back into CR LF on the
 * way in. btnSaveClick runs CheckData, then StorePackageRecord, and closes with OK only when both
 * succeed.
 */
#include "LxFormBulletinInfoSetEdit.h"

using namespace lxui;

lxui::FormPointer<TfrmBulletinInfoSetEdit> frmBulletinInfoSetEdit;

int LoadBulletinInfoSetEdit(TActionKind kind, TBulletinManageInfo& record) {
    return lxfw::loadModalDialog(QStringLiteral("公告信息维护编辑"), kind, record,
                                 &TfrmBulletinInfoSetEdit::BulletinInfo, frmBulletinInfoSetEdit,
                                 QStringLiteral("加载公告信息维护编辑窗体出错！"));
}

namespace {

// Title and content refuse these characters. They also refuse "/", "-" and "&", which kLinkRefused
// lets through for links.
const QString kRefused = QStringLiteral("&\"<>[]|-/");
// A link must be typeable with its path and query ("/", "-", "&"); what stays refused would
// break the request or the data file.
const QString kLinkRefused = QStringLiteral("\"<>[]|");
// This one format is used both to read stored dates (recordDate) and to write them (PackRecord),
// so a stored date loads back as the same text.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// "^" is not among the refused characters, so a "^" typed into the content comes back as a line
// break when the record is loaded again.
const QString kLineBreak = QStringLiteral("^");

// The content travels on one line: every line break (CR LF, and a lone LF or CR, which would
// otherwise end a data-file line) becomes "^".
QString contentToRecord(QString text) {
    // CR LF has to be replaced first. Otherwise the CR and LF passes below would turn it into two
    // marks: "a\r\nb" would become "a^^b" instead of "a^b".
    text.replace(QStringLiteral("\r\n"), kLineBreak);
    text.replace(QLatin1Char('\r'), kLineBreak);
    text.replace(QLatin1Char('\n'), kLineBreak);
    return text;
}

// Every "^" becomes CR LF, so a lone CR or LF that was saved comes back as CR LF.
QString contentFromRecord(QString text) {
    return text.replace(kLineBreak, QStringLiteral("\r\n"));
}

// Empty text gives a null QDate and does not throw. Any other text must match yyyy-MM-dd exactly,
// or a runtime_error is thrown naming the field (`what`, read as UTF-8) and the text.
QDate recordDate(const QString& text, const char* what) {
    if (text.isEmpty()) return {};
    const QDate date = QDate::fromString(text, kDateFormat);
    if (!date.isValid())
        throw std::runtime_error(
            QStringLiteral("%1【%2】不是有效的日期").arg(QString::fromUtf8(what), text).toStdString());
    return date;
}

} // namespace

TfrmBulletinInfoSetEdit::TfrmBulletinInfoSetEdit(const TModuleInfo& info, TActionKind kind)
    : TfrmModalModuleBase(QStringLiteral("frmBulletinInfoSetEdit"), info, kind) {
    setCaption(QStringLiteral("公告信息编辑"));
    setBounds(0, 0, 560, 400);
    pnlEdit = add<Panel>(QStringLiteral("pnlEdit"));
    pnlEdit->setAlign(Align::Client);

    // Labels sit 4 pixels below the top of their control so they line up with the 22-pixel-high
    // edits beside them.
    auto label = [this](const QString& name, const QString& caption, int left, int top) {
        Label* l = pnlEdit->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(left, top + 4, 70, 16);
        return l;
    };
    auto textEdit = [this](const QString& name, const QString& refused, int top) {
        Edit* e = pnlEdit->add<Edit>(name);
        e->setBounds(96, top, 430, 22);
        // The 70-character limit applies to both the title and the link. The memo gets no limit
        // here.
        e->setMaxLength(70);
        e->setRefusedChars(refused);
        return e;
    };
    auto dateEdit = [this](const QString& name, int left, int top) {
        DateEdit* d = pnlEdit->add<DateEdit>(name);
        d->setBounds(left, top, 150, 22);
        return d;
    };

    lblBulletinTitle = label(QStringLiteral("lblBulletinTitle"), QStringLiteral("公告标题:"), 20, 20);
    edtBulletinTitle = textEdit(QStringLiteral("edtBulletinTitle"), kRefused, 20);
    lblBulletinLink = label(QStringLiteral("lblBulletinLink"), QStringLiteral("公告链接:"), 20, 54);
    edtBulletinLink = textEdit(QStringLiteral("edtBulletinLink"), kLinkRefused, 54);
    lblIssueDate = label(QStringLiteral("lblIssueDate"), QStringLiteral("发布日期:"), 20, 88);
    dteIssueDate = dateEdit(QStringLiteral("dteIssueDate"), 96, 88);
    lblEndDate = label(QStringLiteral("lblEndDate"), QStringLiteral("失效日期:"), 290, 88);
    dteEndDate = dateEdit(QStringLiteral("dteEndDate"), 376, 88);
    lblBulletinContent = label(QStringLiteral("lblBulletinContent"), QStringLiteral("公告内容:"), 20, 122);
    mmoBulletinContent = pnlEdit->add<Memo>(QStringLiteral("mmoBulletinContent"));
    mmoBulletinContent->setBounds(96, 122, 430, 200);
    mmoBulletinContent->setRefusedChars(kRefused);

    btnSave = AddOkButton(QStringLiteral("btnSave"), QStringLiteral("确定(&O)"));
    setTabOrder(
        {edtBulletinTitle, edtBulletinLink, dteIssueDate, dteEndDate, mmoBulletinContent, btnSave, btnClose});
    BindChange({edtBulletinTitle, edtBulletinLink, dteIssueDate, dteEndDate, mmoBulletinContent});
    btnSave->OnClick = [this](Component* sender) { btnSaveClick(sender); };
}

void TfrmBulletinInfoSetEdit::FormCreate(Component* sender) {
    TfrmModalModuleBase::FormCreate(sender);
    fixedBorder = true; // no help button: the window offers only its close box
}

// Only akNew and akInput call this. akView never makes the controls writable.
void TfrmBulletinInfoSetEdit::makeWritable() {
    for (Control* control : std::initializer_list<Control*>{edtBulletinTitle, edtBulletinLink,
                                                            mmoBulletinContent, dteIssueDate, dteEndDate})
        control->setReadOnly(false);
}

QString TfrmBulletinInfoSetEdit::Init() {
    // If the base Init fails, its error is returned before the caption, the help keyword or any
    // field is touched.
    const QString error = TfrmModalModuleBase::Init();
    if (!error.isEmpty()) return error;
    HelpKeyword = QStringLiteral("BulletinInfoSet");
    // Dates are based on the system accounting date, not the clock. CheckData compares against the
    // same value.
    const QDate today = gLxSysConfig->AccountingDate.date();
    switch (ActionKind()) {
    case akNew:
        setCaption(QStringLiteral("公告信息编辑 - 新增"));
        makeWritable();
        dteIssueDate->setDate(today);
        dteEndDate->setDate(today.addMonths(1)); // 31 Jan -> the last day of February
        edtBulletinTitle->setFocus();
        break;
    case akInput:
        setCaption(QStringLiteral("公告信息编辑 - 修改"));
        makeWritable();
        // The focus moves only when the record loaded with a result of 0.
        if (LoadPackageRecord() == 0) edtBulletinTitle->setFocus();
        break;
    case akView: {
        setCaption(QStringLiteral("公告信息查看"));
        // In view mode the button panel is hidden, and the window shrinks by the panel's height so
        // no empty strip is left.
        pnlControl->setVisible(false);
        const Rect& box = bounds();
        setBounds(box.left, box.top, box.width, box.height - pnlControl->bounds().height);
        if (LoadPackageRecord() == 0 && edtBulletinTitle->canFocus()) edtBulletinTitle->setFocus();
        break;
    }
    default:
        break;
    }
    return {};
}

// Returns 0 or throws. A malformed stored date stops the load at the first date field, after the
// title, content and link have already been set.
int TfrmBulletinInfoSetEdit::UnPackRecord() {
    edtBulletinTitle->setText(BulletinInfo.BulletinTitle);
    mmoBulletinContent->setText(contentFromRecord(BulletinInfo.BulletinContent));
    edtBulletinLink->setText(BulletinInfo.BulletinLink);
    dteIssueDate->setDate(recordDate(BulletinInfo.IssueDate, "发布日期"));
    dteEndDate->setDate(recordDate(BulletinInfo.EndDate, "失效日期"));
    return 0;
}

// The title, content and link are trimmed before storing. An empty date control gives a null
// QDate, which formats as an empty string; recordDate reads that back as empty again.
int TfrmBulletinInfoSetEdit::PackRecord() {
    BulletinInfo.BulletinTitle = trimmed(edtBulletinTitle->text());
    BulletinInfo.BulletinContent = contentToRecord(trimmed(mmoBulletinContent->text()));
    BulletinInfo.BulletinLink = trimmed(edtBulletinLink->text());
    BulletinInfo.IssueDate = dteIssueDate->date().toString(kDateFormat);
    BulletinInfo.EndDate = dteEndDate->date().toString(kDateFormat);
    return 0;
}

// Only new and changed bulletins are checked; every other action kind passes. The checks run in
// order, and the first failure reports its message against the control named with it.
bool TfrmBulletinInfoSetEdit::CheckData() {
    if (ActionKind() != akNew && ActionKind() != akInput) return true;
    if (trimmed(edtBulletinTitle->text()).isEmpty())
        return FailCheck(QStringLiteral("公告标题不能为空！"), edtBulletinTitle);
    if (dteIssueDate->isEmpty()) return FailCheck(QStringLiteral("请先选择发布日期！"), dteIssueDate);
    if (dteIssueDate->date() > gLxSysConfig->AccountingDate.date())
        return FailCheck(QStringLiteral("发布日期不能大于当前会计日期！"), dteIssueDate);
    // Either a link or content is enough; a bulletin with neither is refused.
    if (trimmed(edtBulletinLink->text()).isEmpty() && trimmed(mmoBulletinContent->text()).isEmpty())
        return FailCheck(QStringLiteral("公告链接和公告内容不能同时为空！"), edtBulletinLink);
    // The end date must be strictly later than the issue date, so equal dates fail. The akNew
    // defaults (today and one month on) pass.
    if (dteEndDate->isEmpty() || dteEndDate->date() <= dteIssueDate->date())
        return FailCheck(QStringLiteral("失效日期必须大于发布日期！"), dteEndDate);
    return true;
}

// If the check or the store fails, the dialog stays open with Modified unchanged. Modified is
// cleared only once the store has succeeded.
void TfrmBulletinInfoSetEdit::btnSaveClick(Component*) {
    if (!CheckData()) return;
    if (StorePackageRecord() < 0) return;
    Modified = false;
    CloseWithOk();
}
