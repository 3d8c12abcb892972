// The reply document: rows written from a statement read back as the values the statement gave.
#include "Db.h"
#include "Wire.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace lxsb {

TEST(SandboxWire, StatementRowsReadBackExactly) {
    // The values hold XML special characters, control bytes, CRLF, edge blanks, a CDATA end marker
    // and text already shaped like an entity, so any change made in escaping shows up.
    const std::string values[] = {"plain", "账户&<>\"'", "tab\there", "line\r\nend", "\x01\x1f",
                                  "",      "  blanks  ", "]]>",       "&amp;"};
    Db db;
    db.open(":memory:");
    db.execScript("CREATE TABLE t(seq INTEGER, value TEXT)");
    int seq = 0;
    // seq sets the read order; each value is bound as a statement parameter.
    for (const std::string& value : values)
        db.run("INSERT INTO t VALUES (?, ?)", ++seq, value);

    Reply reply;
    reply.setBody("count", "9");
    Reply::setField(Reply::addRow(reply.rows()), "value", "first");
    Stmt own = db.query("SELECT value, seq FROM t ORDER BY seq");
    reply.addRows(own);
    Stmt named = db.query("SELECT value FROM t WHERE seq = 2");
    // The second statement fills a set named "other", and rows("empty") creates a named set that
    // stays without rows.
    reply.addRows(named, "other");
    reply.rows("empty");

    pugi::xml_document doc;
    const std::string text = reply.serialize();
    ASSERT_TRUE(doc.load_buffer(text.data(), text.size())) << text;
    const pugi::xml_node body = doc.child("root").child("body");
    EXPECT_STREQ(doc.child("root").child("head").child("ret_code").text().get(), "0000");
    EXPECT_STREQ(body.first_child().name(), "count"); // single values before the row sets

    std::vector<std::string> read;
    for (pugi::xml_node row : body.child("rows").children("row"))
        read.push_back(row.attribute("value").value());
    // One row added by hand plus nine from the statement. Its seq column is written too, but only
    // value is compared.
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read[0], "first"); // a row added as an element comes before the statement's
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(read[i + 1], values[i]) << i;
    EXPECT_STREQ(
        body.find_child_by_attribute("rows", "name", "other").child("row").attribute("value").value(),
        "账户&<>\"'");
    EXPECT_TRUE(body.find_child_by_attribute("rows", "name", "empty"));
    EXPECT_FALSE(body.find_child_by_attribute("rows", "name", "empty").first_child());
}

} // namespace lxsb
