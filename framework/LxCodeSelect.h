#pragma once
// The code-select edit of the forms: a selector with a code list and a text list.

#include "LxFramework_export.h"

#include <LxControls.h>

class LXFRAMEWORK_EXPORT TLxCodeSelect : public lxui::CodeSelect {
public:
    using lxui::CodeSelect::CodeSelect;
    void Clear() { clearEntries(); }
    // One entry per code: an account held in several currencies is offered once.
    void AddItem(const QString& code, const QString& text) {
        for (const Entry& entry : entries())
            if (entry.code == code) return;
        addEntry(code, text);
    }
    int Count() const { return entryCount(); }
    // The index of the entry the edit shows; -1 when it shows none.
    int GetItemIndex() const { return entryIndex(); }
    void SetItemIndex(int index) { setEntryIndex(index); }
    // The text (value) of the entry the edit shows; empty when none.
    QString GetValue() const;
    QString GetCode() const;
    // Cleans the display texts of the list of the refused characters; codes are never changed.
    void DeleteInValidChar() { removeRefusedCharsFromTexts(); }
};
