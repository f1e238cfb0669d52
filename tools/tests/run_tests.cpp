// kelvaro-run as a whole, in-process, with the real add-in: one test per output form, the demo's CSV
// against the same formulas called through the host, and the ways a run is refused.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "tests/support.h"
#include "tools/run.h"
#include "tools/sheet.h"

using namespace host;

namespace {

// Column C holds a blank and a text; column B is the data of a published stochastics example.
const char* const FIXTURE =
    "Date,Close,Note\n"
    "2026-01-01,10,\n"
    "2026-01-02,12,a\n"
    "2026-01-05,11,\n"
    "2026-01-06,13,\n"
    "2026-01-07,15,\n"
    "2026-01-08,14,\n"
    "2026-01-09,16,\n"
    "2026-01-12,18,\n";

std::string Output(const std::string& name) {
    return std::string(KELVARO_TEST_OUTPUT) + "/" + name;
}

// Counts matches that do not overlap, as each search resumes behind the last match. `what` must
// not be empty, or the search would stay in place forever.
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// A failed read is recorded but does not stop the test; the caller goes on with whatever text
// there is, so it must check sizes before it cuts the text up.
std::string ReadText(const std::string& path) {
    std::string text;
    EXPECT_TRUE(runner::ReadFile(path, &text)) << path;
    return text;
}

// Gives each test a freshly written fixture sheet and runs the tool in this process, with string
// streams in place of the terminal.
class ToolRun : public HostTest {
protected:
    struct Outcome {
        // Not one of RunTool's exit codes (0, 1, 2), so a status that was not set cannot pass for
        // a result.
        int status = -1;
        std::string out, err;
    };
    void SetUp() override {
        HostTest::SetUp();
        sheet = Output("fixture.csv");
        // A fatal failure in SetUp keeps the test body from running on a sheet that was not
        // written.
        ASSERT_TRUE(runner::WriteFile(sheet, FIXTURE));
    }
    // The tool closes and unloads the add-in; the tests carry on with it loaded again.
    static Outcome Run(const std::vector<std::string>& arguments) {
        std::ostringstream out, err;
        Outcome outcome;
        outcome.status = runner::RunTool(arguments, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        std::string why;
        // Needed after refused runs too, since the next Run or Call relies on a loaded add-in.
        // EXPECT, because a function that returns a value cannot hold an ASSERT.
        EXPECT_TRUE(Load(DefaultAddinPath(), &why)) << why;
        return outcome;
    }
    std::string sheet;
};

}  // namespace

// Covers results of different heights side by side. RegMovAvg(B:B,3) fills all eight data rows,
// its first number being (10 + 12 + 11) / 3 = 11 in the third. The array {1;2;4} gives three rows,
// the last 7 / 3, and an error for the whole call takes one cell. In LanesStochs the third row has
// 11 between a low of 10 and a high of 12, hence 50, and the 75 below it in the next column is the
// mean of 50 and 100.
TEST_F(ToolRun, TableOnTheTerminal) {
    Outcome run = Run({sheet, "=RegMovAvg(B:B,3)", "=regmovavg(C:C,2)", "=Nope(B:B)", "=RegMovAvg(B2:B70000,2)",
                       "=RegMovAvg({1;2;4},3)", "=RegMovAvg(B:B,)", "=LanesStochs(B:B,3,2,2)"});
    // Error values in cells are answers, not failures of the run: #NAME? for an unknown function
    // or #REF! for a range past row 65536 leaves the status at 0 and the error stream empty.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Blocks sized by their results, from the first data row down; text read from the left.
    EXPECT_EQ(run.out, R"(Date        Close  Note  =RegMovAvg(B:B,3)  =regmovavg(C:C,2)  =Nope(B:B)  =RegMovAvg(B2:B70000,2)  =RegMovAvg({1;2;4},3)  =RegMovAvg(B:B,)  =LanesStochs(B:B,3,2,2)  =LanesStochs(B:B,3,2,2) [2]  =LanesStochs(B:B,3,2,2) [3]  =LanesStochs(B:B,3,2,2) [4]
2026-01-01     10                     #N/A          #ERR65535      #NAME?                    #REF!                   #N/A         #ERR65535                     #N/A                         #N/A                         #N/A                         #N/A
2026-01-02     12  a                  #N/A                                                                           #N/A                                       #N/A                         #N/A                         #N/A                         #N/A
2026-01-05     11                       11                                                                    2.333333333                                         50                         #N/A                         #N/A                         #N/A
2026-01-06     13                       12                                                                                                                       100                           75                         #N/A                         #N/A
2026-01-07     15                       13                                                                                                                       100                          100                         #N/A                         #N/A
2026-01-08     14                       14                                                                                                                        50                           75                  83.33333333                         #N/A
2026-01-09     16                       15                                                                                                                       100                           75                  83.33333333                  83.33333333
2026-01-12     18                       16                                                                                                                       100                          100                  83.33333333                  83.33333333
)");
}

TEST_F(ToolRun, CsvFile) {
    std::string csv = Output("fixture_out.csv");
    // A file left by an earlier run must not pass for this run's output.
    std::remove(csv.c_str());
    Outcome run = Run({"--csv", csv, sheet, "=RegMovAvg(B:B,3)", "=regmovavg(C:C,2)", "=RegMovAvg({1;2;4},3)",
                       "=Nope(B:B)"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "") << "the table goes to the file only";
    // The file carries 17 significant digits, 2.3333333333333335 where the terminal shows
    // 2.333333333, so that a double can be read back unchanged. Short results are padded with
    // empty fields: each record has seven, the sheet's three and one for each formula.
    EXPECT_EQ(ReadText(csv),
              "Date,Close,Note,\"=RegMovAvg(B:B,3)\",\"=regmovavg(C:C,2)\",\"=RegMovAvg({1;2;4},3)\",=Nope(B:B)\n"
              "2026-01-01,10,,#N/A,#ERR65535,#N/A,#NAME?\n"
              "2026-01-02,12,a,#N/A,,#N/A,\n"
              "2026-01-05,11,,11,,2.3333333333333335,\n"
              "2026-01-06,13,,12,,,\n"
              "2026-01-07,15,,13,,,\n"
              "2026-01-08,14,,14,,,\n"
              "2026-01-09,16,,15,,,\n"
              "2026-01-12,18,,16,,,\n");
}

// Every column of the demo's CSV equals, bit for bit, what the same formula answers when the host
// calls the add-in with the arguments Excel would pass.
TEST_F(ToolRun, DemoCsvEqualsTheHostsAnswersBitForBit) {
    std::string prices = std::string(KELVARO_EXAMPLES) + "/prices.csv";
    std::vector<std::string> formulas;
    {
        std::istringstream lines(ReadText(std::string(KELVARO_EXAMPLES) + "/formulas.txt"));
        for (std::string line; std::getline(lines, line);) {
            // With CRLF line ends getline leaves the CR on the line, and the formula would then
            // match no entry of `calls`.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) formulas.push_back(line);
        }
    }
    runner::Sheet cells;
    std::string error;
    // The tool's own reader is used, so both sides of the comparison start from the same doubles.
    ASSERT_TRUE(runner::ReadSheet(prices, &cells, &error)) << error;
    const int rows = cells.dataRows;
    // A nearly empty sheet would let the comparison below pass with hardly anything compared.
    ASSERT_GT(rows, 100);
    // Rows and columns count from 0: row 1 is the first below the headers, column 1 is B and
    // column 2 is C. These are the ranges B:B and C:C must come to in the tool.
    const Value close = SRef(1, rows, 1, 1), volume = SRef(1, rows, 2, 2);
    // Pairs the text of each demo formula with the same call built by hand. The text is matched
    // exactly, so a change to formulas.txt, even of one period, needs the same change here.
    const struct {
        const char* formula;
        const char* procedure;
        std::vector<Value> arguments;
    } calls[] = {
        {"=RegMovAvg(B:B,20)", "RegMovAvg", {close, Num(20)}},
        {"=WeightMovAvg(B:B,20)", "WeightMovAvg", {close, Num(20)}},
        {"=ExpMovAvg(B:B,0.9)", "ExpMovAvg", {close, Num(0.9)}},
        {"=RelStrIndex(B:B,14)", "RelStrIndex", {close, Num(14)}},
        {"=PercRange(B:B,14)", "PercRange", {close, Num(14)}},
        {"=StandardDeviation(B:B,20)", "StandardDeviation", {close, Num(20)}},
        {"=Momentum(B:B,10)", "Momentum", {close, Num(10)}},
        {"=Oscillator(B:B,10)", "Oscillator", {close, Num(10)}},
        {"=Correlation(B:B,C:C)", "Correlation", {close, volume}},
        {"=Ratio(B:B,C:C)", "Ratio", {close, volume}},
        {"=OnBalVolume(B:B,C:C)", "OnBalVolume", {close, volume}},
        {"=LanesStochs(B:B,14,3,3)", "LanesStochs", {close, Num(14), Num(3), Num(3)}},
    };
    // A set, so that a function the demo uses twice counts once.
    std::set<std::string> procedures;
    for (const std::string& formula : formulas) {
        auto call = std::find_if(std::begin(calls), std::end(calls),
                                 [&](const auto& c) { return formula == c.formula; });
        // Must stop the test, as the next line reads through `call`. It also lets the second
        // lookup further down go unchecked.
        ASSERT_NE(call, std::end(calls)) << formula << " has no call to compare with";
        procedures.insert(call->procedure);
    }
    EXPECT_EQ(procedures.size(), 12u) << "the demo shows every worksheet function";

    std::string csv = Output("demo.csv");
    std::vector<std::string> arguments = {"--csv", csv, prices};
    arguments.insert(arguments.end(), formulas.begin(), formulas.end());
    // Comes before the direct calls below, because the tool unloads the add-in and Run loads it
    // anew.
    Outcome run = Run(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::string>> records = runner::SplitCsv(ReadText(csv));
    // One record for the headers and one for each data row, so that data row r is records[r + 1]
    // below.
    ASSERT_EQ(records.size(), static_cast<size_t>(rows) + 1);
    const std::vector<std::string>& headers = records[0];

    // Empties the host's sheet first, so that the direct calls see the cells of the price sheet
    // and no others.
    ClearSheet();
    runner::LoadSheetIntoHost(cells);
    // Starts with the date, price and volume columns of the sheet itself; each result then adds
    // its width.
    size_t columns = 3;
    for (const std::string& formula : formulas) {
        auto call = std::find_if(std::begin(calls), std::end(calls),
                                 [&](const auto& c) { return formula == c.formula; });
        Result result = Call(call->procedure, call->arguments);
        // A null result has no value to compare, and the lines below read it.
        ASSERT_FALSE(result.null) << formula;
        const bool array = result.value.type == xltypeMulti;
        // A single value is treated as a block of one row and one column, so one loop serves both
        // shapes.
        const size_t blockRows = array ? result.value.rows : 1, blockColumns = array ? result.value.columns : 1;
        columns += blockColumns;
        for (size_t j = 0; j < blockColumns; ++j) {
            // The first column of a block bears the formula alone, the second the formula and "
            // [2]", and so on.
            std::string header = j == 0 ? formula : formula + " [" + std::to_string(j + 1) + "]";
            // Looked up by header rather than by position, so a column out of place is still
            // compared with its own formula.
            auto found = std::find(headers.begin(), headers.end(), header);
            ASSERT_NE(found, headers.end()) << header;
            size_t column = static_cast<size_t>(found - headers.begin());
            for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
                const std::string& field = records[r + 1][column];
                // Below the end of a block the fields must be empty: a single value fills only the
                // first data row.
                if (r >= blockRows) {
                    EXPECT_EQ(field, "") << header << " row " << r;
                    continue;
                }
                // Elements lie row by row: in a block four columns wide, row 2 of column 1 is
                // element 2 * 4 + 1 = 9.
                const Value& cell = array ? result.value.elements[r * blockColumns + j] : result.value;
                // Has to come before the numeric case, as #NUM! cannot be read back as a number.
                if (cell.type == xltypeNum && !std::isfinite(cell.num)) {
                    ASSERT_EQ(field, "#NUM!") << header << " row " << r;  // what a cell shows for it
                } else if (cell.type == xltypeNum) {
                    double read = 0;
                    auto [end, status] = std::from_chars(field.data(), field.data() + field.size(), read);
                    // The whole field must be consumed, or "12abc" would pass as 12.
                    ASSERT_TRUE(status == std::errc() && end == field.data() + field.size())
                        << header << " row " << r << ": " << field;
                    // Comparing bits rather than values catches a last digit lost in printing and
                    // tells 0 from -0.
                    ASSERT_EQ(Bits(read), Bits(cell.num)) << header << " row " << r << ": " << field;
                } else {
                    // In a result, anything but a number must be an error value; a text or an
                    // empty element fails here.
                    ASSERT_EQ(cell.type, xltypeErr) << header << " row " << r;
                    ASSERT_EQ(field, runner::ErrorName(cell.err)) << header << " row " << r;
                }
            }
        }
        ClearArguments();
    }
    // Every expected header was found above; equal totals show that the tool wrote no further
    // columns.
    EXPECT_EQ(headers.size(), columns);
}

// Checks the SVG as text: how many lines and panels it has, which labels, and what its paths are
// made of. Date and Note hold no numbers and so draw nothing, and the formulas that answer with a
// single value are written out as text instead of drawn.
TEST_F(ToolRun, Chart) {
    std::string svg = Output("fixture_chart.svg");
    std::remove(svg.c_str());
    Outcome run = Run({"--plot", svg, sheet, "=RegMovAvg(B:B,3)", "=RelStrIndex(B:B,3)", "=Momentum(B:B,2)",
                       "=Correlation(B:B,B:B)", "=Nope(B:B)", "=LanesStochs(B:B,3,2,2)"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("=LanesStochs(B:B,3,2,2) [4]"), std::string::npos) << "the table is still shown";
    std::string chart = ReadText(svg);
    // rfind with position 0 tries only the start of the text, which makes it a test for a prefix.
    EXPECT_EQ(chart.rfind("<?xml", 0), 0u);
    // Guards the next line: on a shorter text size() - 7 would wrap around and substr would throw.
    ASSERT_GE(chart.size(), 7u);
    EXPECT_EQ(chart.substr(chart.size() - 7), "</svg>\n");
    EXPECT_EQ(Count(chart, "<path "), 8u) << "Close, the average, the index, the momentum, four stochastics";
    // One clip path for each panel: the average shares that of Close, and the index shares the 0
    // to 100 panel with the stochastics.
    EXPECT_EQ(Count(chart, "<clipPath "), 3u) << "prices, 0 to 100, momentum";
    EXPECT_EQ(Count(chart, "stroke-dasharray="), 4u) << "guides at 20, 80, 30 and 70";
    // The '>' and '<' tie a label to the full content of its element. The Correlation entry is
    // left open at the end, so its value is not fixed here.
    for (const char* text : {">Close<", ">=RegMovAvg(B:B,3)<", ">=LanesStochs(B:B,3,2,2) [3]<", ">2026-01-01<",
                             ">2026-01-12<", ">=Correlation(B:B,B:B) gives ", ">=Nope(B:B) gives #NAME?<"}) {
        EXPECT_NE(chart.find(text), std::string::npos) << text;
    }
    for (size_t at = chart.find(" d=\""); at != std::string::npos; at = chart.find(" d=\"", at + 1)) {
        std::string path = chart.substr(at + 4, chart.find('"', at + 4) - at - 4);
        // The allowed characters leave out the letters of "nan" and "inf" and the 'e' of an
        // exponent, so a gap that slipped into the coordinates shows up.
        EXPECT_EQ(path.find_first_not_of("MLh0123456789.-, "), std::string::npos) << path;
        // An empty path passes the check above but fails here.
        EXPECT_EQ(path.rfind("M", 0), 0u) << path;
    }
}

// Needs no sheet and no formula. The add-in's path is printed as it was given, and the Kelvaro
// menu has its place just before Help.
TEST_F(ToolRun, Info) {
    Outcome run = Run({"--xll", KELVARO_ADDIN_FILE, "--info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string("Add-in: ") + KELVARO_ADDIN_FILE +
                           "\n"
                           "Add-in Manager name: Kelvaro\n"
                           "\n"
                           "Functions, category Kelvaro:\n"
                           "  RegMovAvg(Data (Range),Period)\n"
                           "  WeightMovAvg(Data (Range),Period)\n"
                           "  ExpMovAvg(Data (Range),Weighting Factor)\n"
                           "  RelStrIndex(Data (Range),Period)\n"
                           "  PercRange(Data (Range),Period)\n"
                           "  StandardDeviation(Data (Range),Period)\n"
                           "  Momentum(Data (Range),Period)\n"
                           "  Oscillator(Data (Range),Period)\n"
                           "  Correlation(Data_x's (Range),Data_y's (Range))\n"
                           "  Ratio(Data1 (Range),Data2 (Range))\n"
                           "  OnBalVolume(Price (Range),Volume (Range))\n"
                           "  LanesStochs(Data (Range),%K Period,%D Period,%D-Slow Period)\n"
                           "\n"
                           "Commands:\n"
                           "  KelvaroAbout  Ctrl+o\n"
                           "\n"
                           "Menu bar: File  Edit  View  Insert  Format  Tools  Data  Window  Kelvaro  Help\n"
                           "\n"
                           "Menu Kelvaro:\n"
                           "  About  runs KelvaroAbout  (status bar: About Kelvaro)\n");
}

// Covers the refusals one by one: options, files, add-ins, and formulas that cannot be read or
// called. Each must end with status 2 (EXIT_USAGE) and a message naming the cause. --info is tried
// on both sides of the sheet, as the order must not matter.
TEST_F(ToolRun, RefusedRuns) {
    const std::string formula = "=RegMovAvg(B:B,3)";
    const struct {
        std::vector<std::string> arguments;
        int status;
        // For a formula that cannot be read, the message includes a caret line: two blanks of
        // indent and 15 more put the caret under column 16. With too many arguments the column is
        // that of the first one in excess, the 4 at column 18.
        std::string message;  // a part of what the tool says on its error stream
    } cases[] = {
        {{}, 2, "kelvaro-run: no sheet given\nusage: kelvaro-run"},
        {{"--bogus", sheet, formula}, 2, "unknown option --bogus"},
        {{"--csv"}, 2, "--csv needs a file name"},
        {{"--plot="}, 2, "--plot needs a file name"},
        {{sheet}, 2, "no formula given"},
        {{"--info", sheet}, 2, "--info takes no sheet, formulas, --csv or --plot"},
        {{sheet, "--info"}, 2, "--info takes no sheet, formulas, --csv or --plot"},
        {{Output("no_such_sheet.csv"), formula}, 2, "cannot read the sheet"},
        {{"--xll", Output("no_such.xll"), sheet, formula}, 2, "there is no add-in " + Output("no_such.xll")},
        {{"--xll", KELVARO_NOT_AN_ADDIN, sheet, formula}, 2, "exports no xlAutoOpen: it is not an add-in"},
        {{sheet, formula, "=RegMovAvg(B:B 3)"}, 2,
         "formula 2, column 16: expected ',' or ')'\n  =RegMovAvg(B:B 3)\n                 ^\n"},
        {{sheet, "=RegMovAvg(B:B,3,4)"}, 2, "formula 1, column 18: too many arguments: RegMovAvg takes 2"},
        {{"--csv", Output("no_such_folder/out.csv"), sheet, formula}, 2, "cannot write "},
    };
    for (const auto& c : cases) {
        Outcome run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refused run must leave behind nothing that the tool would warn about, whichever step
        // it stopped at.
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    }
    Outcome help = Run({"--help"});
    // Help that was asked for is a success and goes to the output stream, while the usage text
    // after a bare call goes to the error stream with status 2.
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kelvaro-run [--xll PATH]", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}
