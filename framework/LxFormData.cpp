// The form-data snapshot of a trade and filling grids from reply rows.

#include "LxBaseForms.h"
#include "LxFramework.h"

#include <pugixml.hpp>

#include <QHash>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unordered_map>

using namespace lxui;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}
QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

void setAttribute(pugi::xml_node node, const char* name, const QString& value) {
    node.append_attribute(name).set_value(utf8(value).c_str());
}

} // namespace

void lxfw::writeFormData(TLxXMLDoc& doc, Form& form) {
    pugi::xml_node root = doc.document()->child("root");
    root.remove_child("formdata");
    pugi::xml_node data = root.append_child("formdata");
    // The kind the entry was made in: a review rebuilds the request the way this kind built it.
    if (auto* module = dynamic_cast<TfrmModuleBase*>(&form))
        data.append_attribute("kind").set_value(static_cast<int>(module->ActionKind()));
    for (const auto& component : form.components()) {
        Component* c = component.get();
        // Secrets stay out: what a masked edit holds, and controls marked as secret.
        if (auto* control = dynamic_cast<Control*>(c); control && control->excludedFromFormData) continue;
        if (auto* edit = dynamic_cast<Edit*>(c); edit && edit->passwordMask()) continue;
        pugi::xml_node node;
        auto begin = [&](const char* kind) {
            node = data.append_child("c");
            setAttribute(node, "n", c->name());
            node.append_attribute("k").set_value(kind);
            return node;
        };
        if (auto* select = dynamic_cast<CodeSelect*>(c)) {
            begin("select");
            setAttribute(node, "t", select->text());
            setAttribute(node, "d", select->data());
            for (const auto& entry : select->entries()) {
                pugi::xml_node item = node.append_child("i");
                setAttribute(item, "c", entry.code);
                setAttribute(item, "t", entry.text);
            }
        } else if (auto* edit = dynamic_cast<Edit*>(c)) {
            begin("edit");
            setAttribute(node, "t", edit->text());
            if (!edit->data().isEmpty()) setAttribute(node, "d", edit->data());
        } else if (auto* date = dynamic_cast<DateEdit*>(c)) {
            begin("date");
            setAttribute(node, "v",
                         date->date().isNull() ? QString()
                                               : date->date().toString(QStringLiteral("yyyyMMdd")));
        } else if (auto* check = dynamic_cast<CheckBox*>(c)) {
            begin("check");
            node.append_attribute("v").set_value(check->checked() ? "1" : "0");
        } else if (auto* combo = dynamic_cast<ComboBox*>(c)) {
            begin("combo");
            node.append_attribute("i").set_value(combo->itemIndex());
            for (const auto& item : combo->items()) {
                pugi::xml_node i = node.append_child("i");
                setAttribute(i, "t", item.text);
                setAttribute(i, "v", item.value);
            }
        } else if (auto* list = dynamic_cast<ListBox*>(c)) {
            begin("list");
            node.append_attribute("i").set_value(list->itemIndex());
            for (int index = 0; index < list->count(); ++index) {
                pugi::xml_node i = node.append_child("i");
                setAttribute(i, "t", list->itemText(index));
                i.append_attribute("c").set_value(list->itemChecked(index) ? "1" : "0");
            }
        } else if (auto* grid = dynamic_cast<Grid*>(c)) {
            begin("grid");
            std::vector<std::string> names;
            for (int col = 0; col < grid->columnCount(); ++col)
                names.push_back(utf8(grid->column(col)->name()));
            for (int row = 0; row < grid->rowCount(); ++row) {
                pugi::xml_node r = node.append_child("r");
                for (int col = 0; col < grid->columnCount(); ++col) {
                    auto value = grid->cellUtf8(grid->column(col), row);
                    r.append_attribute(names[col].c_str()).set_value(std::string(value).c_str());
                }
            }
        }
    }
}

int LxLoadFormDataFromXML(Form* form, const QString& savedRequest, QString& detail, const QString&, bool,
                          bool) {
    detail.clear();
    if (!form) {
        detail = QStringLiteral("没有要填充的窗体");
        return -1;
    }
    pugi::xml_document doc;
    const std::string text = utf8(savedRequest);
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) ||
        !doc.child("root")) {
        detail = QStringLiteral("交易的保存报文无法识别，无法恢复交易数据。");
        return -1;
    }
    pugi::xml_node data = doc.child("root").child("formdata");
    for (pugi::xml_node node = data.child("c"); node; node = node.next_sibling("c")) {
        Component* c = form->findControl(fromUtf8(node.attribute("n").value()));
        if (!c) continue;
        const std::string kind = node.attribute("k").value();
        if (auto* select = dynamic_cast<CodeSelect*>(c); select && kind == "select") {
            select->clearEntries();
            for (pugi::xml_node i = node.child("i"); i; i = i.next_sibling("i"))
                select->addEntry(fromUtf8(i.attribute("c").value()), fromUtf8(i.attribute("t").value()));
            select->setData(fromUtf8(node.attribute("d").value()));
            select->setText(fromUtf8(node.attribute("t").value()));
        } else if (auto* edit = dynamic_cast<Edit*>(c); edit && kind == "edit") {
            edit->setData(fromUtf8(node.attribute("d").value()));
            edit->setText(fromUtf8(node.attribute("t").value()));
        } else if (auto* date = dynamic_cast<DateEdit*>(c); date && kind == "date") {
            date->setDate(
                QDate::fromString(fromUtf8(node.attribute("v").value()), QStringLiteral("yyyyMMdd")));
        } else if (auto* check = dynamic_cast<CheckBox*>(c); check && kind == "check") {
            check->setChecked(std::string(node.attribute("v").value()) == "1");
        } else if (auto* combo = dynamic_cast<ComboBox*>(c); combo && kind == "combo") {
            std::vector<ComboBox::Item> items;
            for (pugi::xml_node i = node.child("i"); i; i = i.next_sibling("i"))
                items.push_back({fromUtf8(i.attribute("t").value()), fromUtf8(i.attribute("v").value())});
            combo->setItems(items);
            combo->setItemIndex(node.attribute("i").as_int(-1));
        } else if (auto* list = dynamic_cast<ListBox*>(c); list && kind == "list") {
            list->clearItems();
            for (pugi::xml_node i = node.child("i"); i; i = i.next_sibling("i")) {
                int index = list->addItem(fromUtf8(i.attribute("t").value()));
                list->setItemChecked(index, std::string(i.attribute("c").value()) == "1");
            }
            list->setItemIndex(node.attribute("i").as_int(-1));
        } else if (auto* grid = dynamic_cast<Grid*>(c); grid && kind == "grid") {
            grid->beginUpdate();
            grid->clearRows();
            std::vector<std::string> names;
            for (int col = 0; col < grid->columnCount(); ++col)
                names.push_back(utf8(grid->column(col)->name()));
            std::vector<std::string_view> values(grid->columnCount());
            for (pugi::xml_node r = node.child("r"); r; r = r.next_sibling("r")) {
                for (int col = 0; col < grid->columnCount(); ++col)
                    values[col] = r.attribute(names[col].c_str()).value();
                grid->appendRowUtf8(values);
            }
            grid->endUpdate();
            grid->calculateFooter();
        }
    }
    return 0;
}

namespace {

// Reads the values each grid column shows out of reply rows: the column's field, or its default
// value when it names none, translated through its code table when it has one.
class RowReader {
public:
    RowReader(const Grid& grid, const TLxStrQuery& rows) : rows_(rows), bindings_(grid.columnCount()) {
        for (int col = 0; col < grid.columnCount(); ++col) {
            const GridColumn* column = grid.column(col);
            Binding& b = bindings_[col];
            b.field = TLxStrQuery::MatchedFieldName(utf8(column->fieldName()));
            b.defaultValue = utf8(column->defaultValue());
            if (!column->fieldKeyValue().isEmpty()) {
                b.translate = true;
                for (const auto& [code, text] : LxGetPubCodeList(column->fieldKeyValue()))
                    b.codes[utf8(code)] = utf8(text);
            }
        }
        position_.assign(bindings_.size(), -1);
    }
    size_t columns() const { return bindings_.size(); }

    // The values of `row` in column order, into `values` (one per column).
    void read(int row, std::string_view* values) {
        if (searched_ && rows_.rowValuesInLayout(row, layout_, texts_)) {
            for (int at : wanted_)
                cells_[at] = texts_[at];
        } else {
            locateFields(row);
        }
        for (size_t col = 0; col < bindings_.size(); ++col) {
            Binding& b = bindings_[col];
            if (b.field.empty()) {
                values[col] = b.defaultValue;
                continue;
            }
            std::string_view value = position_[col] >= 0 ? cells_[position_[col]] : std::string_view();
            if (b.translate) {
                if (!b.translated || value != b.lastCode) {
                    auto it = b.codes.find(std::string(value));
                    b.translated = true;
                    b.lastCode = value;
                    b.lastText = it != b.codes.end() ? std::string_view(it->second) : value;
                }
                value = b.lastText;
            }
            values[col] = value;
        }
    }

private:
    struct Binding {
        std::string field;
        std::string defaultValue;
        std::unordered_map<std::string, std::string> codes; // code -> text of the column's code table
        bool translate = false;
        // The last code translated and its text (rows of a reply repeat their codes in runs).
        bool translated = false;
        std::string_view lastCode;
        std::string_view lastText;
    };

    // Where each column's field sits in a row (-1: the reply has no such field). Rows of one
    // reply list their fields alike, so the positions found for one row serve every row that lists
    // the same names in the same order (checked by name, without building the row); a row listing
    // others is searched afresh. Only the values a column shows are measured.
    void locateFields(int row) {
        auto caseEqual = [](std::string_view a, std::string_view b) {
            return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
        };
        rows_.rowUtf8(row, names_, cells_);
        layout_.assign(names_.begin(), names_.end());
        wanted_.clear();
        for (size_t col = 0; col < bindings_.size(); ++col) {
            position_[col] = -1;
            for (size_t i = 0; i < names_.size() && !bindings_[col].field.empty(); ++i)
                if (caseEqual(names_[i], bindings_[col].field)) {
                    position_[col] = static_cast<int>(i);
                    if (std::find(wanted_.begin(), wanted_.end(), position_[col]) == wanted_.end())
                        wanted_.push_back(position_[col]);
                    break;
                }
        }
        searched_ = true;
    }

    const TLxStrQuery& rows_;
    std::vector<Binding> bindings_;
    std::vector<int> position_;
    std::vector<std::string> layout_;
    std::vector<int> wanted_; // the positions some column reads
    std::vector<std::string_view> names_;
    std::vector<std::string_view> cells_;
    std::vector<const char*> texts_;
    bool searched_ = false;
};

// Hands blocks of read rows from a reading thread to the thread storing them, a few blocks ahead.
class RowBlocks {
public:
    static constexpr int kRows = 256; // rows per block
    static constexpr int kAhead = 4;   // blocks read ahead of the one being stored

    RowBlocks(RowReader& reader, int rowCount) : reader_(reader), rowCount_(rowCount), slots_(kAhead) {
        for (auto& slot : slots_)
            slot.resize(static_cast<size_t>(kRows) * reader.columns());
        reading_ = std::thread([this] { readAll(); });
    }
    ~RowBlocks() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        reading_.join();
    }
    // The values of block `block` (rows block * kRows ...), waiting until they are read.
    const std::string_view* block(int block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return read_ > block; });
        return slots_[static_cast<size_t>(block % kAhead)].data();
    }
    // The storing thread is done with every block before `block`.
    void release(int block) {
        {
            std::lock_guard lock(mutex_);
            stored_ = block;
        }
        changed_.notify_all();
    }

private:
    void readAll() {
        const size_t columns = reader_.columns();
        for (int block = 0; block * kRows < rowCount_; ++block) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopped_ || block - stored_ < kAhead; });
                if (stopped_) return;
            }
            std::string_view* values = slots_[static_cast<size_t>(block % kAhead)].data();
            const int end = std::min(rowCount_, (block + 1) * kRows);
            for (int row = block * kRows; row < end; ++row, values += columns)
                reader_.read(row, values);
            {
                std::lock_guard lock(mutex_);
                read_ = block + 1;
            }
            changed_.notify_all();
        }
    }

    RowReader& reader_;
    const int rowCount_;
    std::vector<std::vector<std::string_view>> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int read_ = 0;   // blocks read
    int stored_ = 0; // blocks stored (their slots may be reused)
    bool stopped_ = false;
    std::thread reading_;
};

} // namespace

void lxfw::fillGrid(Grid& grid, const TLxStrQuery& rows) {
    RowReader reader(grid, rows);
    const int rowCount = rows.RowCount();
    grid.beginUpdate();
    grid.clearRows();
    grid.reserveRows(rowCount, 0);
    std::vector<std::string_view> values(reader.columns());
    auto store = [&](int row, const std::string_view* read) {
        grid.appendRowUtf8(read, reader.columns());
        // Sized from the first rows, once the columns of mostly distinct values left their
        // dictionaries.
        if (row == 1023 && rowCount > 2048)
            grid.reserveRows(rowCount, grid.arenaBytes() / 1024 * static_cast<size_t>(rowCount) * 105 / 100);
    };
    // A large reply is read on a second thread while this one stores the rows read so far: the
    // reading (field lookup, code translation) and the storing take about as long, so the fill
    // takes about half. Only the reading thread touches the reader; only this one the grid.
    std::optional<RowBlocks> blocks;
    if (rowCount >= 4 * RowBlocks::kRows) {
        try {
            blocks.emplace(reader, rowCount);
        } catch (const std::system_error&) {
            blocks.reset(); // no thread to be had: read here
        }
    }
    if (blocks) {
        for (int block = 0; block * RowBlocks::kRows < rowCount; ++block) {
            const std::string_view* read = blocks->block(block);
            const int end = std::min(rowCount, (block + 1) * RowBlocks::kRows);
            for (int row = block * RowBlocks::kRows; row < end; ++row, read += reader.columns())
                store(row, read);
            blocks->release(block + 1);
        }
        blocks.reset();
    } else {
        for (int row = 0; row < rowCount; ++row) {
            reader.read(row, values.data());
            store(row, values.data());
        }
    }
    grid.endUpdate();
    grid.calculateFooter();
}
