// The formula reader of kelvaro-run: what each kind of argument becomes, and where reading stops.
#include <string>
#include <vector>

#include "tests/support.h"
#include "tools/formula.h"

using namespace runner;

namespace {

// Flattens an argument into one string, so that a table row can state the whole expected reading.
// Only the fields that count for its kind are shown.
std::string Describe(const Argument& argument) {
    const Reference& r = argument.reference;
    switch (argument.kind) {
        case ArgumentKind::MISSING: return "missing";
        case ArgumentKind::NAME: return "name " + argument.name;
        case ArgumentKind::CONSTANT: return host::Describe(argument.constant);
        case ArgumentKind::REFERENCE:
            // Tested first: for a reference off the grid the rows and columns are left out of the
            // comparison.
            if (r.outsideSheet) return "outside";
            // Whole columns have no rows of their own until ResolveReference supplies them, so
            // none are printed.
            if (r.wholeColumns) return "cols " + std::to_string(r.colFirst) + "-" + std::to_string(r.colLast);
            return "rows " + std::to_string(r.rowFirst) + "-" + std::to_string(r.rowLast) + " cols " +
                   std::to_string(r.colFirst) + "-" + std::to_string(r.colLast);
    }
    return "?";
}

// Joins with "; " so that the commas inside array constants stay distinct from the breaks between
// arguments.
std::string Describe(const Formula& formula) {
    std::string text = formula.name + "(";
    for (size_t i = 0; i < formula.arguments.size(); ++i) text += (i ? "; " : "") + Describe(formula.arguments[i]);
    return text + ")";
}

}  // namespace

// The corners of a range may come in either order: $C$3:A1 reads as rows 0-2, columns 0-2. IV65536
// is the last cell of the grid (row 65535, column 255), and one step beyond, IW1 or A65537, is
// still read but marked as outside. F() has no arguments, while F(,) has two empty ones.
TEST(FormulaReader, ReadsEveryKindOfArgument) {
    const struct {
        std::string formula;
        std::string read;  // rows and columns count from 0
    } cases[] = {
        {"=RegMovAvg(B2:B253,10)", "RegMovAvg(rows 1-252 cols 1-1; 10)"},
        {" = regmovavg ( b:b , 2.5 ) ", "regmovavg(cols 1-1; 2.5)"},
        {"LanesStochs(A:C,14,,3)", "LanesStochs(cols 0-2; 14; missing; 3)"},
        {"=F($C$3:A1, $B7)", "F(rows 0-2 cols 0-2; rows 6-6 cols 1-1)"},
        {"=F(IV65536, IW1, A65537, A0, XFD1:A1, B:IW)",
         "F(rows 65535-65535 cols 255-255; outside; outside; outside; outside; outside)"},
        {"=F(\"a \"\"quoted\"\", text\", \"\", TRUE, false, #N/A, #div/0!, #NAME?)",
         "F(\"a \"quoted\", text\"; \"\"; TRUE; FALSE; #ERR42; #ERR7; #ERR29)"},
        {"=F({1;2;3}, {1,2,3}, { 1 , \"x\" ; TRUE , #N/A })", "F({1;2;3}; {1,2,3}; {1,\"x\";TRUE,#ERR42})"},
        {"=F(-1.5e3, +.5, 1E-2, 0.1, 7.)", "F(-1500; 0.5; 0.01; 0.10000000000000001; 7)"},
        {"=F()", "F()"},
        {"=F(,)", "F(missing; missing)"},
        {"=F(B2,)", "F(rows 1-1 cols 1-1; missing)"},
        {"=F(Close, A1B)", "F(name Close; name A1B)"},
    };
    for (const auto& c : cases) {
        Formula formula;
        FormulaError error;
        // ASSERT, since describing a formula that was not read would only add a second, misleading
        // failure.
        ASSERT_TRUE(ReadFormula(c.formula, &formula, &error)) << c.formula << ": column " << error.column << ": "
                                                                << error.message;
        EXPECT_EQ(Describe(formula), c.read) << c.formula;
        // The text is kept exactly as typed, outer blanks included.
        EXPECT_EQ(formula.text, c.formula);
    }
}

TEST(FormulaReader, StopsAtTheFirstColumnItCannotRead) {
    const struct {
        std::string formula;
        // Counts from 1. In "=RegMovAvg(B:B 10)" the function name fills columns 2 to 10 and B:B
        // 12 to 14, so the stray 10 is at 16. When the text ends too early the column is one past
        // its end: 18 for the 17 characters of "=RegMovAvg(B:B,10".
        int column;
        std::string message;
    } cases[] = {
        {"", 1, "expected a function name"},
        {"=1+2", 2, "expected a function name"},
        {"RegMovAvg", 10, "expected '(' after the function name"},
        {"=RegMovAvg(B:B 10)", 16, "expected ',' or ')'"},
        {"=RegMovAvg(B:B,10", 18, "expected ',' or ')'"},
        {"=F(B2,", 7, "expected an argument or ')'"},
        {"=F(1) x", 7, "unexpected text after the closing ')'"},
        {"=F(\"abc)", 9, "the text has no closing quote"},
        {"=F(\"" + std::string(256, 'x') + "\")", 4, "a text in a formula holds at most 255 characters"},
        {"=F({1,2;3})", 10, "the rows of an array constant must be equally long"},
        {"=F({1,B2})", 7, "expected a number, a text, TRUE, FALSE or an error value"},
        {"=F({1,,2})", 7, "expected a number"},
        {"=F({1 2})", 7, "expected ',', ';' or '}' in the array constant"},
        {"=F(B2:C)", 7, "expected a cell after ':'"},
        {"=F(B:C2)", 6, "expected a column after ':'"},
        {"=F(ABS(B2))", 4, "a function call inside a formula is not supported"},
        {"=F(#WHAT)", 4, "unknown error value"},
        {"=F(1e)", 6, "expected the digits of an exponent"},
        {"=F(-B2)", 4, "expected a number"},
        {"=F(1e999)", 4, "the number is too large"},
        {"=F(B$)", 4, "expected a reference"},
    };
    for (const auto& c : cases) {
        Formula formula;
        FormulaError error;
        EXPECT_FALSE(ReadFormula(c.formula, &formula, &error)) << c.formula;
        // The exact column matters because RunTool prints a caret under it.
        EXPECT_EQ(error.column, c.column) << c.formula;
        EXPECT_EQ(error.message, c.message) << c.formula;
    }
}

TEST(FormulaReader, WholeColumnsStandForTheDataRows) {
    Formula formula;
    FormulaError error;
    ASSERT_TRUE(ReadFormula("=F(B:D, B2:B9, IW2)", &formula, &error));
    Reference resolved;
    // 260 data rows make B:D the rows 1 to 260: row 0, the headers, is left out.
    ASSERT_TRUE(ResolveReference(formula.arguments[0].reference, 260, &resolved));
    EXPECT_EQ(resolved.rowFirst, 1);
    EXPECT_EQ(resolved.rowLast, 260);
    EXPECT_EQ(resolved.colFirst, 1);
    EXPECT_EQ(resolved.colLast, 3);
    EXPECT_FALSE(ResolveReference(formula.arguments[0].reference, 0, &resolved)) << "no data rows, no cells";
    ASSERT_TRUE(ResolveReference(formula.arguments[1].reference, 0, &resolved)) << "a range is what it says";
    // Row 9 counted from 0. The 0 data rows passed in do not shorten an explicit range.
    EXPECT_EQ(resolved.rowLast, 8);
    // IW is one column past the grid, so no number of data rows makes it resolve.
    EXPECT_FALSE(ResolveReference(formula.arguments[2].reference, 260, &resolved));
}
