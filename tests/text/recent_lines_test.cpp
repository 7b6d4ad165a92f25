/*
 * Exercises TOldStr, a store with a fixed number of slots that is filled as a ring and searched
 * for lines equal or similar to a new one. The tests add lines, then read slots by index and field
 * name, close the lines that are no longer present and ask for the closest match. Slots not yet
 * written take part in searches as entries with empty text.
 */
#include "text/recent_lines.h"

#include <gtest/gtest.h>

namespace glx::text {
namespace {

// The stop position is the start with "+0.5" attached as text, not a sum: "1" gives "1+0.5". Tests
// can thus tell an untouched stop from one set later.
void addText(TOldStr& store, const QString& text, const QString& posStart = {}) {
    store.Add({}, text, {}, {}, posStart, posStart + "+0.5");
}

TEST(TOldStr, RingWrapsToTheOldestEntry) {
    TOldStr store(3);
    // Count is the number of slots, not of lines added, so it is 3 before the first Add.
    EXPECT_EQ(store.Count(), 3);
    for (const char* t : {"one", "two", "three", "four"})
        addText(store, t);
    // Get counts slots, not age: the fourth line has overwritten slot 0, while the oldest one left
    // is in slot 1.
    EXPECT_EQ(store.Get(0, "Text"), "four");
    EXPECT_EQ(store.Get(1, "Text"), "two");
    EXPECT_EQ(store.Get(2, "Text"), "three");
    EXPECT_EQ(store.nextIndex(), 1);
    EXPECT_EQ(store.Count(), 3);
    for (int i = 0; i < 5; ++i)
        addText(store, "x");
    // Five more lines from slot 1 end at (1 + 5) mod 3 = 0.
    EXPECT_EQ(store.nextIndex(), 0);
}

TEST(TOldStr, FieldsByName) {
    TOldStr store(2);
    store.Add("name", "text", "nm", "tm", "00:01", "00:02");
    const struct {
        const char* field;
        const char* value;
    } fields[] = {{"Name", "name"},      {"Text", "text"},     {"NameMini", "nm"}, {"TextMini", "tm"},
                  {"PosStart", "00:01"}, {"PosStop", "00:02"}, {"text", ""},       {"Other", ""}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        EXPECT_EQ(store.Get(0, f.field), f.value);
    }
    // App changes the text and the name, but a write to the stop position has no effect. Field
    // names are case-sensitive, as "text" shows above.
    store.App(0, "Text", "new text");
    store.App(0, "Name", "new name");
    store.App(0, "PosStop", "99:99");
    EXPECT_EQ(store.Get(0, "Text"), "new text");
    EXPECT_EQ(store.Get(0, "Name"), "new name");
    EXPECT_EQ(store.Get(0, "PosStop"), "00:02");
    // Indices outside the store are ignored, not trusted.
    EXPECT_EQ(store.Get(2, "Text"), "");
    EXPECT_EQ(store.Get(-1, "Text"), "");
    store.App(5, "Text", "x");
}

TEST(TOldStr, FindAndEndStr) {
    TOldStr store(4);
    addText(store, "a", "1");
    addText(store, "b", "2");
    addText(store, "a", "3");
    // The first argument plays no part in the match, and of two equal texts the lower slot wins.
    EXPECT_EQ(store.Find("ignored", "a"), 0);
    EXPECT_EQ(store.Find("", "b"), 1);
    EXPECT_EQ(store.Find("", "A"), -1);
    EXPECT_EQ(store.Find("", ""), 3); // the untouched entry has an empty text

    // The list names the lines still present; every other slot gets the new stop position, even
    // the one never written.
    store.EndStr({"a"}, "end");
    EXPECT_EQ(store.Get(0, "PosStop"), "1+0.5");
    EXPECT_EQ(store.Get(1, "PosStop"), "end");
    EXPECT_EQ(store.Get(2, "PosStop"), "3+0.5");
    EXPECT_EQ(store.Get(3, "PosStop"), "end");
}

// The result is the smallest edit difference to a stored line: "abcd" and "abce" differ in one of
// four letters, so 25. An empty text gives 100 although eight slots are still empty.
TEST(TOldStr, CompareWithClosestStoredLine) {
    TOldStr store(10);
    EXPECT_DOUBLE_EQ(store.Compare("abce"), 100.0);
    addText(store, "abcd");
    EXPECT_DOUBLE_EQ(store.Compare("abce"), 25.0);
    addText(store, "abce");
    EXPECT_DOUBLE_EQ(store.Compare("abce"), 0.0);
    EXPECT_DOUBLE_EQ(store.Compare(""), 100.0);
    // The collection tool treats 20 as a repeat: not greater than 20.
    TOldStr cats(10);
    addText(cats, QString::fromUtf8("кошка"));
    EXPECT_DOUBLE_EQ(cats.Compare(QString::fromUtf8("мошка")), 20.0);
}

// With no slots, Add must leave the index at 0, and Compare answers 100, as for a text unlike any
// other.
TEST(TOldStr, EmptyStore) {
    for (int size : {0, -3}) {
        TOldStr store(size);
        addText(store, "a");
        EXPECT_EQ(store.Count(), 0);
        EXPECT_EQ(store.nextIndex(), 0);
        EXPECT_EQ(store.Find("", "a"), -1);
        EXPECT_DOUBLE_EQ(store.Compare("a"), 100.0);
    }
}

} // namespace
} // namespace glx::text
