// The sheet of kelvaro-run: CSV fields into cells, and cells back into text that reads back exactly.
#include <charconv>
#include <cmath>
#include <limits>

#include "tests/support.h"
#include "tools/sheet.h"

using namespace runner;

// These tests follow cell data both ways. Field text goes in through CellFromField, whole text is
// split into records by SplitCsv, and ReadSheet does the same for a file the test has just
// written. On the way out, CellText, CsvField and FormatNumber are compared with literal strings.
// The last loop closes the circle by parsing formatted numbers again and comparing bits.
TEST(SheetCells, NumbersEmptyFieldsAndText) {
    const struct {
        const char* field;
        double number;     // the cell's number, bit for bit, when it is a number
        const char* cell;  // host::Describe of any other cell
    } cases[] = {
        {"100.56", 100.56, nullptr},
        {"0.1", 0.1, nullptr},
        {"123456.789e-3", 123.456789, nullptr},
        {" 12 ", 12, nullptr},
        {"+5", 5, nullptr},
        {"-.5", -0.5, nullptr},
        {"7.", 7, nullptr},
        {"2.5E-1", 0.25, nullptr},
        {"", 0, "(empty)"},
        {"n/a", 0, "\"n/a\""},
        {"1,5", 0, "\"1,5\""},
        {"0x10", 0, "\"0x10\""},
        {"inf", 0, "\"inf\""},
        {"nan", 0, "\"nan\""},
        {"1e999", 0, "\"1e999\""},
        {"12abc", 0, "\"12abc\""},
        {".", 0, "\".\""},
        {"1e", 0, "\"1e\""},
        {" ", 0, "\" \""},
        {"2026-01-02", 0, "\"2026-01-02\""},
    };
    for (const auto& c : cases) {
        host::Value cell = CellFromField(c.field);
        // A non-null cell selects the comparison by description; the 0 in the number column of
        // those rows is then never looked at.
        if (c.cell) {
            EXPECT_EQ(host::Describe(cell), c.cell) << c.field;
        } else {
            ASSERT_EQ(cell.type, xltypeNum) << c.field;
            // Comparing bits leaves no tolerance: 123456.789e-3 must give the very double that the
            // literal 123.456789 gives.
            EXPECT_EQ(Bits(cell.num), Bits(c.number)) << c.field;
        }
    }
}

TEST(SheetCells, CsvRecords) {
    using Records = std::vector<std::vector<std::string>>;
    EXPECT_EQ(SplitCsv("a,b\n1,2\n"), (Records{{"a", "b"}, {"1", "2"}}));
    EXPECT_EQ(SplitCsv("a,b\r\n1,2"), (Records{{"a", "b"}, {"1", "2"}}));
    EXPECT_EQ(SplitCsv("\"x, y\",\"say \"\"hi\"\"\",\"two\nlines\"\n"),
              (Records{{"x, y", "say \"hi\"", "two\nlines"}}));
    // An empty line is still a record, holding one empty field, whereas the empty text below
    // yields no records at all.
    EXPECT_EQ(SplitCsv(",,\n\n3\n"), (Records{{"", "", ""}, {""}, {"3"}}));
    EXPECT_EQ(SplitCsv(""), Records{});
}

TEST(SheetCells, ReadsASheetFile) {
    std::string path = std::string(KELVARO_TEST_OUTPUT) + "/sheet_cells.csv";
    // Five records: a header, a row of two fields, a row with an empty middle field, then two with
    // nothing in them. Taking off the header and the two empty ones leaves the 2 data rows
    // expected below.
    ASSERT_TRUE(WriteFile(path, "Date,Close,\"Note, long\"\r\nd1,1.5\nd2,,x\n,,\n\n"));
    Sheet sheet;
    std::string error;
    ASSERT_TRUE(ReadSheet(path, &sheet, &error)) << error;
    EXPECT_EQ(sheet.columns, 3);
    EXPECT_EQ(sheet.dataRows, 2) << "empty rows at the end are no data";
    // Row 0 is the header, so the first data row is rows[1].
    EXPECT_EQ(host::Describe(sheet.rows[0][2]), "\"Note, long\"");
    EXPECT_EQ(host::Describe(sheet.rows[1][1]), "1.5");
    EXPECT_EQ(host::Describe(sheet.rows[2][1]), "(empty)");
    EXPECT_EQ(sheet.rows[1].size(), 2u) << "a short row is not padded; its missing cells are empty";

    EXPECT_FALSE(ReadSheet(std::string(KELVARO_TEST_OUTPUT) + "/no_such_sheet.csv", &sheet, &error));
    EXPECT_NE(error.find("cannot read the sheet"), std::string::npos) << error;
    ASSERT_TRUE(WriteFile(path, ""));
    EXPECT_FALSE(ReadSheet(path, &sheet, &error));
    EXPECT_NE(error.find("is empty"), std::string::npos) << error;
    // 257 commas separate 258 empty fields, past IV, the 256th column. The width is refused even
    // though a row of empty fields at the end would not count as data.
    ASSERT_TRUE(WriteFile(path, std::string(257, ',') + "\n"));
    EXPECT_FALSE(ReadSheet(path, &sheet, &error));
    EXPECT_NE(error.find("more columns than a worksheet"), std::string::npos) << error;
}

TEST(SheetCells, TextOfACell) {
    EXPECT_EQ(ColumnName(0), "A");
    EXPECT_EQ(ColumnName(25), "Z");
    EXPECT_EQ(ColumnName(26), "AA");
    EXPECT_EQ(ColumnName(255), "IV");

    const std::pair<uint16_t, const char*> errors[] = {
        {xlerrNull, "#NULL!"}, {xlerrDiv0, "#DIV/0!"}, {xlerrValue, "#VALUE!"}, {xlerrRef, "#REF!"},
        {xlerrName, "#NAME?"}, {xlerrNum, "#NUM!"},    {xlerrNA, "#N/A"},      {0xFFFF, "#ERR65535"},
        {1, "#ERR1"},
    };
    // A code without a name is written as #ERR and its unsigned decimal value, so 0xFFFF gives
    // 65535 and not -1.
    for (auto [code, name] : errors) EXPECT_EQ(CellText(host::Err(code), 17), name);

    EXPECT_EQ(CellText(host::Num(0.1), 17), "0.10000000000000001");
    EXPECT_EQ(CellText(host::Num(0.1), 10), "0.1");
    EXPECT_EQ(CellText(host::Num(2.0 / 3.0), 10), "0.6666666667");
    EXPECT_EQ(CellText(host::Num(1e21), 17), "1e+21");
    EXPECT_EQ(CellText(host::Num(-0.0), 17), "-0");
    EXPECT_EQ(CellText(host::Num(5e-324), 17), "4.9406564584124654e-324");
    EXPECT_EQ(CellText(host::Num(std::numeric_limits<double>::infinity()), 17), "#NUM!");
    EXPECT_EQ(CellText(host::Num(std::nan("")), 17), "#NUM!");
    EXPECT_EQ(CellText(host::Bool(true), 17), "TRUE");
    // CellText leaves the comma bare; quoting is left to CsvField.
    EXPECT_EQ(CellText(host::Str("a,b"), 17), "a,b");
    EXPECT_EQ(CellText(host::Nil(), 17), "");

    EXPECT_EQ(CsvField("plain"), "plain");
    EXPECT_EQ(CsvField("=RegMovAvg(B:B,10)"), "\"=RegMovAvg(B:B,10)\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");

    // Seventeen digits read back to the same bits, for doubles of every size.
    uint64_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps, so the fixed start gives the same sequence on every run.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        double value;
        uint64_t bits = state;
        // Copying the bits, rather than converting the integer, reaches tiny, huge and negative
        // doubles alike.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        std::string text = FormatNumber(value, 17);
        double back = 0;
        // If nothing parses, back stays 0 and the comparison fails for any value with other bits.
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(Bits(back), Bits(value)) << text;
    }
}
