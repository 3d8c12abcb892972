/*
 * Test double for lxfw::Dialogs that keeps every box, row display and opened link in public
 * members for tests to inspect after acting. A test preloads answers, triggers shell code, then
 * checks boxes directly, through errors(), or as text through log(). Both question kinds go
 * through answer(), which records the box first and then takes the next queued reply.
 */
#pragma once
// What the shell's tests share: a Dialogs that records every box, and QString printing.

#include <LxFramework.h>

#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <ostream>

// gtest uses this overload to print QString values in failed assertions, showing them as quoted
// text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace lxshelltest {

// Records every box; questions are answered from a queue (Yes when it is empty); the wait
// window, file dialogs and choosers do nothing.
class RecordingDialogs : public lxfw::Dialogs {
public:
    struct Box {
        QString kind; // "information", "question", "error"
        QString text;
        QString detail;
    };
    std::vector<Box> boxes;
    // One reply is used per question or questionEx call, in call order, so a test fills this
    // before the action that asks.
    std::deque<int> answers;
    QStringList openedLinks;
    struct Rows {
        QString title;
        QStringList headers;
        std::vector<QStringList> rows;
    };
    std::vector<Rows> shownRows; // what showRows was asked to show (a flow history)

    void information(const QString& text, bool) override {
        boxes.push_back({QStringLiteral("information"), text, {}});
    }
    int question(const QString& text, bool) override { return answer(text); }
    int questionEx(const QString& text, bool) override { return answer(text); }
    void error(const QString& text, const QString& detail) override {
        boxes.push_back({QStringLiteral("error"), text, detail});
    }
    // Wait window calls report 0, the file dialogs return empty names, chooseRow returns -1 and
    // chooseColumns returns false without touching the columns.
    int openWaitWindow(lxui::Form*, const QString&, QString&) override { return 0; }
    int closeWaitWindow(QString&) override { return 0; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(const QString&, const QString&) override { return {}; }
    int chooseRow(const QString&, const QStringList&, const std::vector<QStringList>&) override { return -1; }
    bool chooseColumns(const QString&, std::vector<lxfw::ColumnChoice>&) override { return false; }
    void showRows(const QString& title, const QStringList& headers,
                  const std::vector<QStringList>& rows) override {
        shownRows.push_back({title, headers, rows});
    }
    bool openLink(const QString& url) override {
        openedLinks << url;
        return true;
    }

    // Keeps only error boxes, in the order they were shown.
    std::vector<Box> errors() const {
        std::vector<Box> result;
        for (const Box& box : boxes)
            if (box.kind == QStringLiteral("error")) result.push_back(box);
        return result;
    }
    // Gives one line per box as "kind: text", adding " | detail" only when detail is non-empty, so
    // {"error", "Save failed", "disk"} becomes "error: Save failed | disk".
    QString log() const {
        QStringList lines;
        for (const Box& box : boxes)
            lines << QStringLiteral("%1: %2%3")
                         .arg(box.kind, box.text,
                              box.detail.isEmpty() ? QString() : QStringLiteral(" | ") + box.detail);
        return lines.join(QLatin1Char('\n'));
    }

private:
    // The box is recorded before the queue is checked, so boxes shows the question even when the
    // default Yes answers it.
    int answer(const QString& text) {
        boxes.push_back({QStringLiteral("question"), text, {}});
        if (answers.empty()) return lxfw::IdYes;
        const int result = answers.front();
        answers.pop_front();
        return result;
    }
};

} // namespace lxshelltest
