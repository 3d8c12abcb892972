// Account and corporation look-ups and choosers.

#include "LxFramework.h"

namespace {

// True only when a config exists, the user's corporation differs from the bank's code and
// UserLevel is "0".
bool isOrdinaryCorporateUser() {
    return gLxSysConfig && gLxSysConfig->GetCorpCode() != gLxSysParam.BankCorpCode &&
           gLxSysConfig->UserLevel == "0";
}

// Runs one look-up trade; the reply rows land in `rows`.
int lookup(const QString& trCode, const std::vector<std::pair<QString, QString>>& fields, TLxStrQuery& rows,
           QString& text, QString& detail) {
    // Header failure returns -1 with a fixed text. Otherwise the trade code is set, each field is
    // appended to the body in the given order, and LxSubmitTrade's result is passed through.
    TLxXMLDoc doc;
    if (LxInitXMLHead(doc, detail) < 0) {
        text = QStringLiteral("初始化报文头出错！");
        return -1;
    }
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), trCode);
    for (const auto& [name, value] : fields)
        doc.AppendChildNode(QStringLiteral("body"), name, value);
    return LxSubmitTrade(doc, rows, text, detail, nullptr, true, nullptr, false);
}

} // namespace

int LxLoadCorpAccount(TLxCodeSelect* select, const QString& corpCode, const QString& currency,
                      const QString& limitMask, const QString& kindsMask, const QString&, const QString&) {
    if (!select) return -1;
    TLxStrQuery accounts;
    // An empty code or the config's own code uses the cached lists: authorised accounts for
    // ordinary corporate users, otherwise all of the corporation's. Any other corporation costs a
    // trade.
    const bool ownCorporation =
        corpCode.isEmpty() || (gLxSysConfig && corpCode == gLxSysConfig->GetCorpCode());
    if (ownCorporation) {
        accounts = isOrdinaryCorporateUser() ? gLxUserAuthAccount : gLxCorpAccount;
    } else {
        QString text;
        QString detail;
        if (lookup(QStringLiteral("000031"), {{QStringLiteral("zpm_corp_no"), corpCode}}, accounts, text,
                   detail) < 0) {
            LxMessageError(text, detail);
            return -1;
        }
    }
    // Cleared only after a look-up has succeeded, so a failed look-up for another corporation
    // leaves the previous list in place.
    select->Clear();
    // Query rows are 1-based. Currency filters only when given, then the limit mask is checked
    // with mode 0 and the kinds mask with mode 1; the last two string parameters are unused.
    for (int row = 1; row <= accounts.RowCount(); ++row) {
        auto field = [&](const char* name) { return accounts.GetFieldValue(QString::fromLatin1(name), row); };
        if (!currency.isEmpty() && field("cur_code") != currency) continue;
        if (!LxCheckLimitFlag(limitMask, field("limit_type"), 0)) continue;
        if (!LxCheckLimitFlag(kindsMask, field("zpm_kindsflag"), 1)) continue;
        select->AddItem(field("acno"), field("acname"));
    }
    select->DeleteInValidChar();
    return 0;
}

int LxLoadUserAccountBook(TLxCodeSelect* select, const QString& account, const QString& currency) {
    if (!select) return -1;
    // Emptied first: whatever the list held before (accounts, another account's books) must not
    // be offered as a book when the look-up fails.
    select->Clear();
    TLxStrQuery books;
    QString text;
    QString detail;
    if (lookup(QStringLiteral("200102"),
               {{QStringLiteral("acno"), account},
                {QStringLiteral("cur_code"), currency},
                {QStringLiteral("as_acno"), QString()}},
               books, text, detail) < 0) {
        LxMessageError(text, detail);
        return -1;
    }
    // Each book's code and name become one item.
    for (int row = 1; row <= books.RowCount(); ++row)
        select->AddItem(books.GetFieldValue(QStringLiteral("as_acno"), row),
                        books.GetFieldValue(QStringLiteral("as_acname"), row));
    select->DeleteInValidChar();
    return 0;
}

int LxLoadAccountSelect(lxui::Edit* edit, TAccountInfo& account, bool) {
    // Without a dialog service, nothing can be chosen.
    if (!lxfw::Services::dialogs) return -1;
    TLxStrQuery accounts;
    QString text;
    QString detail;
    if (lookup(QStringLiteral("000031"),
               {{QStringLiteral("zpm_corp_no"), QString()}, {QStringLiteral("cur_code"), account.CurrCode}},
               accounts, text, detail) < 0) {
        LxMessageError(text, detail);
        return -1;
    }
    std::vector<QStringList> rows;
    // Maps each shown row back to its query row, since filtered rows leave gaps. E.g. keeping rows
    // 1 and 3 gives source {1,3}, so choice 1 reads row 3.
    std::vector<int> source;
    for (int row = 1; row <= accounts.RowCount(); ++row) {
        auto field = [&](const char* name) { return accounts.GetFieldValue(QString::fromLatin1(name), row); };
        if (!account.CurrCode.isEmpty() && field("cur_code") != account.CurrCode) continue;
        if (!LxCheckLimitFlag(account.Mask, field("zpm_kindsflag"), 1)) continue;
        rows.push_back({field("acno"), field("acname"),
                        LxGetPubCodeText(QStringLiteral("12"), field("cur_code")), field("corp_name")});
        source.push_back(row);
    }
    const int chosen = lxfw::Services::dialogs->chooseRow(
        QStringLiteral("选择账户"),
        {QStringLiteral("账号"), QStringLiteral("户名"), QStringLiteral("币种"), QStringLiteral("企业")},
        rows);
    // A cancelled or out-of-range choice returns -1 and leaves `account` as it was.
    if (chosen < 0 || chosen >= static_cast<int>(rows.size())) return -1;
    const int row = source[chosen];
    account.AccNo = accounts.GetFieldValue(QStringLiteral("acno"), row);
    account.CurrCode = accounts.GetFieldValue(QStringLiteral("cur_code"), row);
    account.AccName = accounts.GetFieldValue(QStringLiteral("acname"), row);
    if (edit) edit->setText(account.AccNo);
    return 0;
}

int LxLoadCorprationSelect(QString& code, QString& name, QString& organCode, QString& extra1, QString& extra2,
                           bool) {
    if (!lxfw::Services::dialogs) return -1;
    TLxStrQuery corps;
    QString text;
    QString detail;
    if (lookup(QStringLiteral("000030"), {}, corps, text, detail) < 0) {
        LxMessageError(text, detail);
        return -1;
    }
    std::vector<QStringList> rows;
    for (int row = 1; row <= corps.RowCount(); ++row)
        rows.push_back({corps.GetFieldValue(QStringLiteral("corp_code"), row),
                        corps.GetFieldValue(QStringLiteral("corp_name"), row),
                        corps.GetFieldValue(QStringLiteral("organ_code"), row)});
    const int chosen = lxfw::Services::dialogs->chooseRow(
        QStringLiteral("选择企业"),
        {QStringLiteral("企业代码"), QStringLiteral("企业名称"), QStringLiteral("机构代码")}, rows);
    // Nothing is filtered, so choice n is query row n+1.
    if (chosen < 0 || chosen >= corps.RowCount()) return -1;
    code = corps.GetFieldValue(QStringLiteral("corp_code"), chosen + 1);
    name = corps.GetFieldValue(QStringLiteral("corp_name"), chosen + 1);
    organCode = corps.GetFieldValue(QStringLiteral("organ_code"), chosen + 1);
    extra1 = corps.GetFieldValue(QStringLiteral("corp_type"), chosen + 1);
    extra2 = corps.GetFieldValue(QStringLiteral("link_info"), chosen + 1);
    return 0;
}

int lxfw::lookupAccountByNumber(const QString& account, const QString& currency, const QString& kindsMask,
                                TAccountInfoList& accounts, int& found, QString& text, QString& detail) {
    text.clear();
    detail.clear();
    accounts.clear();
    // Outputs are reset first, so a failed look-up leaves them empty.
    found = 0;
    TLxStrQuery rows;
    if (lookup(QStringLiteral("200014"),
               {{QStringLiteral("corp_list"), QString()},
                {QStringLiteral("acno"), account},
                {QStringLiteral("acname"), QString()},
                {QStringLiteral("cur_code"), currency}},
               rows, text, detail) < 0)
        return -1;
    // `found` counts rows before the kinds filter, so it can exceed accounts.size().
    found = rows.RowCount();
    for (int row = 1; row <= rows.RowCount(); ++row) {
        if (!LxCheckLimitFlag(kindsMask, rows.GetFieldValue(QStringLiteral("zpm_kindsflag"), row), 0))
            continue;
        accounts.push_back({rows.GetFieldValue(QStringLiteral("acno"), row),
                            rows.GetFieldValue(QStringLiteral("cur_code"), row),
                            rows.GetFieldValue(QStringLiteral("acname"), row), QString()});
    }
    return 0;
}

void lxfw::fillCurrencyList(lxui::ComboBox& list, const TAccountInfoList& accounts) {
    // The previous selection is remembered by value, and it is selected again if it is still
    // present; otherwise index 0 is selected.
    const QString previous = list.itemIndex() >= 0 ? list.value() : QString();
    list.clearItems();
    for (const TAccountInfo& account : accounts)
        list.addItem(LxGetPubCodeText(QStringLiteral("12"), account.CurrCode), account.CurrCode);
    const int index = list.indexOfValue(previous);
    list.setItemIndex(index >= 0 ? index : 0);
}
