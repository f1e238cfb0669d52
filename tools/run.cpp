/*
 * Carries one command line of the tool through to its exit status. Formulas and sheet are read
 * before the add-in is opened; the add-in's registrations then become a function list, against
 * which the formulas are checked and evaluated one by one. A single Run record passes options,
 * sheet, functions, result blocks and warnings from step to step. The add-in is closed before the
 * table, the CSV file or the chart is built, so these draw on the sheet and the stored blocks
 * alone. Warnings gather on the way, and a single one is enough to change the exit status.
 */
#include "tools/run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/host_os.h"
#include "tools/chart.h"
#include "tools/formula.h"
#include "tools/sheet.h"

namespace runner {

namespace {

const char* const USAGE =
    "usage: kelvaro-run [--xll PATH] [--csv OUT.csv] [--plot OUT.svg] SHEET.csv FORMULA...\n"
    "       kelvaro-run [--xll PATH] --info\n";

const char* const HELP =
    "\n"
    "Opens the add-in as Excel does (xlAutoOpen), learns its worksheet functions from the\n"
    "registrations it makes, evaluates each formula over the sheet, shows the cells that the\n"
    "formula's array would fill, and closes the add-in (xlAutoClose).\n"
    "\n"
    "  SHEET.csv       the sheet: the first row holds the column headers (cell A1 is the first);\n"
    "                  numbers become number cells, empty fields empty cells, the rest text\n"
    "  FORMULA         =Name(argument, ...), the name in any case; an argument is a range\n"
    "                  (B2:B253, or B:B for the data rows of column B), a number, \"text\",\n"
    "                  TRUE or FALSE, an error value (#N/A), an array constant ({1;2;3} is a\n"
    "                  column, {1,2,3} a row) or nothing at all (a missing argument)\n"
    "  --xll PATH      the add-in to open (default: the one built beside this program)\n"
    "  --csv OUT.csv   write the table to a CSV file instead of printing it; numbers with 17\n"
    "                  significant digits, so that they read back bit for bit\n"
    "  --plot OUT.svg  also draw a chart of the columns the formulas read and of their results\n"
    "  --info          show what the add-in registers and the menu it adds, then close it\n"
    "  --help          show this text\n"
    "\n"
    "Each formula's cells are placed beside the input columns, from the first data row down;\n"
    "errors show by Excel's names (#N/A, #VALUE!, ...), a code Excel has no name for as #ERR\n"
    "followed by the code. An unknown function answers #NAME?, a range beyond the worksheet's\n"
    "65536 rows and 256 columns #REF!.\n"
    "\n"
    "Exit status: 0 done; 1 the add-in broke the host's protocol (each case is reported);\n"
    "2 bad usage, an unreadable file or formula, or no add-in to open.\n";

constexpr int TABLE_DIGITS = 10;  // about what a wide General-format cell shows
constexpr int CSV_DIGITS = 17;    // enough to read every double back bit for bit

// An empty string means that the option was not given. ReadOptions refuses empty file names for
// the options, so the two cases cannot be confused.
struct Options {
    std::string xll;
    std::string csv;
    std::string plot;
    std::string sheet;
    std::vector<std::string> formulas;
    bool info = false;
    bool help = false;
};

// A registration as Excel keeps it: the texts after the module name.
struct Function {
    // RegisteredFunctions fills these by position from the registration's texts 1 to 7, so the
    // order of the fields must match the order of the registration's texts.
    std::string procedure, typeText, name, argumentText, macroType, category, shortcut;
    // Counted from typeText: one for each character after the first, leaving out the modifiers.
    int arguments = 0;
};

// What one formula fills: a block of rows x columns, row after row.
struct Block {
    // The formula as typed; it becomes the column header in the table and the label in the chart.
    std::string text;
    std::string function;  // the registered name, or as written when there is none
    // The default of one by one lets a single value or error be stored by pushing one cell.
    int rows = 1, columns = 1;
    std::vector<host::Value> cells;
    // Stays -1 when the first argument is anything else; BuildChart turns it into the index of a
    // chart column.
    int follows = -1;             // the sheet column of a first argument that is one column
    // May hold a column twice when two arguments overlap; BuildChart sorts the list and drops
    // duplicates.
    std::vector<int> columnsRead;  // sheet columns the formula's references cover
};

// The state shared by the steps of one run. Blocks are added in the order of the formulas, one for
// each, and each entry in warnings is printed at the end.
struct Run {
    Options options;
    Sheet sheet;
    std::vector<Formula> formulas;
    std::vector<Function> functions;
    std::vector<Block> blocks;
    std::vector<std::string> warnings;
};

// Compares byte by byte without regard to case. The casts matter: tolower is undefined for a
// negative char, which a letter outside ASCII can be.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Sorts the arguments into options and positionals, then checks the combination. The first
// positional is the sheet and the later ones are formulas. A repeated option keeps its last value.
// On false, error holds the reason and the options may be partly filled.
bool ReadOptions(const std::vector<std::string>& arguments, Options* options, std::string* error) {
    bool positionalOnly = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is taken as a positional, and so is everything after "--", which allows a
        // sheet name that starts with a dash.
        if (!positionalOnly && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                positionalOnly = true;
                continue;
            }
            if (argument == "--help" || argument == "-h") {
                options->help = true;
                continue;
            }
            if (argument == "--info") {
                options->info = true;
                continue;
            }
            std::string name = argument, value;
            // The split is at the first equals sign, so --csv=a=b.csv gives the name --csv and the
            // value a=b.csv.
            size_t equals = argument.find('=');
            bool inlineValue = equals != std::string::npos;
            if (inlineValue) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
            std::string* target = nullptr;
            if (name == "--xll") target = &options->xll;
            if (name == "--csv") target = &options->csv;
            if (name == "--plot") target = &options->plot;
            if (!target) {
                *error = "unknown option " + argument;
                return false;
            }
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    *error = name + " needs a file name";
                    return false;
                }
                // Moving i on consumes the value, so that the loop does not read it again as a
                // sheet or a formula.
                value = arguments[++i];
            }
            if (value.empty()) {
                *error = name + " needs a file name";
                return false;
            }
            *target = value;
            continue;
        }
        if (options->sheet.empty()) options->sheet = argument;
        else options->formulas.push_back(argument);
    }
    // Help is answered before the checks below, so --help needs no sheet or formula. An unknown
    // option has already failed by then, even beside --help.
    if (options->help) return true;
    if (options->info) {
        // --xll is left out of this test because --info can be asked of any add-in.
        if (!options->sheet.empty() || !options->formulas.empty() || !options->csv.empty() || !options->plot.empty()) {
            *error = "--info takes no sheet, formulas, --csv or --plot";
            return false;
        }
        return true;
    }
    if (options->sheet.empty()) {
        *error = "no sheet given";
        return false;
    }
    if (options->formulas.empty()) {
        *error = "no formula given";
        return false;
    }
    return true;
}

// Prints the formula with a caret under the column where reading stopped. Both lines are indented
// by two, so column 5 needs four more blanks. The max keeps column 0 from becoming a huge count
// when cast to size_t.
void ReportFormulaError(std::ostream& err, size_t index, const std::string& text, const FormulaError& error) {
    err << "kelvaro-run: formula " << index + 1 << ", column " << error.column << ": " << error.message << "\n  "
        << text << "\n  " << std::string(static_cast<size_t>(std::max(error.column - 1, 0)), ' ') << "^\n";
}

// Turns the host's registrations into Function records, in the order in which they were made. It
// must run after xlAutoOpen, which makes them, and before CloseAddin unloads the add-in.
std::vector<Function> RegisteredFunctions() {
    std::vector<Function> functions;
    for (const host::Registration& registration : host::Registrations()) {
        if (registration.id == 0) continue;  // Excel refused it
        std::vector<std::string> texts = registration.texts;
        // A registration may stop early. Padding to eight texts makes indexes 1 to 7 valid and
        // leaves the absent ones empty.
        texts.resize(std::max<size_t>(texts.size(), 8));
        Function function{texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]};
        // The first character is the result type, so counting starts at the second: "RRR!" gives
        // two arguments.
        for (size_t i = 1; i < function.typeText.size(); ++i) {
            char c = function.typeText[i];
            if (c != '!' && c != '#' && c != '$') ++function.arguments;  // modifiers are no arguments
        }
        functions.push_back(function);
    }
    return functions;
}

// An empty macro type counts as "1", a worksheet function. Type "2" is a command, which formulas
// cannot reach and ShowInfo lists separately.
bool IsWorksheetFunction(const Function& function) {
    return !function.name.empty() && (function.macroType.empty() || function.macroType == "1");
}

// The first registration with the name wins. The pointer leads into the vector, so it holds as
// long as the list is not changed; RunTool fills the list once, before any lookup. Null means
// unknown, which Evaluate shows as #NAME?.
const Function* FindFunction(const std::vector<Function>& functions, const std::string& name) {
    for (const Function& function : functions) {
        if (IsWorksheetFunction(function) && SameText(function.name, name)) return &function;
    }
    return nullptr;
}

// The host passes values and references as records of any kind: result and arguments of type R
// (or a result of type P) are what it can call.
bool Callable(const Function& function) {
    // An empty type text is refused here, before its first character is looked at.
    if (function.typeText.empty() || (function.typeText[0] != 'R' && function.typeText[0] != 'P')) return false;
    for (size_t i = 1; i < function.typeText.size(); ++i) {
        char c = function.typeText[i];
        if (c != 'R' && c != '!' && c != '#' && c != '$') return false;
    }
    // The argument count matters as well as the types: "RRR" passes with two arguments, while
    // "RRRR" is refused with three.
    return function.arguments == 1 || function.arguments == 2 || function.arguments == 4;
}

// Formulas Excel would not accept as entered: too many arguments, or a function the host cannot call.
bool CheckFormulas(Run& run, std::ostream& err) {
    // Runs over all formulas before the first is evaluated, so one that cannot be entered stops
    // the run without a partial table.
    for (size_t i = 0; i < run.formulas.size(); ++i) {
        const Formula& formula = run.formulas[i];
        const Function* function = FindFunction(run.functions, formula.name);
        // An unknown function is no entry error: it passes here and Evaluate answers it with
        // #NAME?.
        if (!function) continue;
        if (static_cast<int>(formula.arguments.size()) > function->arguments) {
            // The index equals the number of arguments allowed, which makes it the first one too
            // many. For a function of two arguments given three, index 2 is the third, and the
            // caret points at it. Too few arguments are fine, since Evaluate fills them up.
            FormulaError error{formula.arguments[static_cast<size_t>(function->arguments)].column,
                               "too many arguments: " + function->name + " takes " +
                                   std::to_string(function->arguments)};
            ReportFormulaError(err, i, formula.text, error);
            return false;
        }
        if (!Callable(*function)) {
            err << "kelvaro-run: formula " << i + 1 << ": " << function->name << " is registered with the type text \""
                << function->typeText << "\", which this host cannot call\n";
            return false;
        }
    }
    return true;
}

// Relies on the block's default size of one row and one column, which the single cell pushed here
// matches.
Block ErrorBlock(uint16_t code) {
    Block block;
    block.cells.push_back(host::Err(code));
    return block;
}

// Converts the arguments to host values, calls the procedure and copies its answer into a block.
// If the function is unknown or an argument fails, the add-in is not called and the block is a
// single error cell. After a call, the memory counters are checked and each difference becomes a
// warning. CheckFormulas must have passed first, so that the argument count and types suit the
// host.
Block Evaluate(Run& run, const Formula& formula) {
    Block block;
    const Function* function = FindFunction(run.functions, formula.name);
    // Kept in locals until the end, because the error branches replace the whole block.
    std::vector<int> columnsRead;
    int follows = -1;
    std::vector<host::Value> values;
    uint16_t failure = 0;
    // For an unknown function the arguments are not converted at all, so the block lists no
    // columns as read.
    for (size_t i = 0; i < formula.arguments.size() && function; ++i) {
        const Argument& argument = formula.arguments[i];
        switch (argument.kind) {
            case ArgumentKind::MISSING: values.push_back(host::Missing()); break;
            case ArgumentKind::CONSTANT: values.push_back(argument.constant); break;
            case ArgumentKind::NAME:
                // The first failure from the left decides the error shown. A failed argument
                // pushes no value, which leaves values misaligned; that does no harm, because a
                // failure rules out the call.
                if (!failure) failure = xlerrName;  // no names are defined on this sheet
                break;
            case ArgumentKind::REFERENCE: {
                Reference reference;
                // Fills in the data rows for a whole-column reference: on a sheet with 260 data
                // rows, B:B becomes rows 1 to 260.
                if (!ResolveReference(argument.reference, run.sheet.dataRows, &reference)) {
                    if (!failure) failure = xlerrRef;
                    break;
                }
                values.push_back(
                    host::SRef(reference.rowFirst, reference.rowLast, reference.colFirst, reference.colLast));
                for (int c = reference.colFirst; c <= reference.colLast; ++c) columnsRead.push_back(c);
                // Counts for the first argument alone, and when it is one column wide: B2:B253
                // sets it to 1, while B2:C253 leaves it at -1.
                if (i == 0 && reference.colFirst == reference.colLast) follows = reference.colFirst;
                break;
            }
        }
    }
    if (!function) {
        block = ErrorBlock(xlerrName);
    } else if (failure) {
        block = ErrorBlock(failure);
    } else {
        while (static_cast<int>(values.size()) < function->arguments) values.push_back(host::Missing());
        // Both counters are read before the call and compared afterwards, so memory kept during an
        // earlier formula is not reported again for this one.
        int loansBefore = host::OutstandingAllocations();
        int seriesBefore = PlatformOutstandingZeroAllocs();
        host::Result result = host::Call(function->procedure.c_str(), values);
        const host::Value& value = result.value;
        // The function is registered, but the procedure behind it is not exported under that name.
        // The formula then shows #NAME?, like an unknown function.
        if (result.missingExport) {
            block = ErrorBlock(xlerrName);
        } else if (result.null) {
            // Every cell of the sheet is calculated: there is nothing to wait for.
            run.warnings.push_back(formula.text + ": the add-in answered a null pointer (not yet calculated)");
            block.cells.push_back(host::Nil());
        } else if (value.type == xltypeMulti) {
            block.rows = value.rows;
            block.columns = value.columns;
            block.cells = value.elements;
            // BuildTable and BuildChart index cells by rows times columns without checking. When
            // the element count differs, the block is refilled with empty cells so that those
            // indexes stay valid.
            if (block.cells.size() != static_cast<size_t>(block.rows) * static_cast<size_t>(block.columns)) {
                run.warnings.push_back(formula.text + ": the add-in answered an array without elements");
                block.cells.assign(static_cast<size_t>(block.rows) * static_cast<size_t>(block.columns), host::Nil());
            }
        } else {
            block.cells.push_back(value);
        }
        if (host::OutstandingAllocations() != loansBefore) {
            run.warnings.push_back(formula.text + ": the add-in kept memory that the host lent it (xlFree missing)");
        }
        if (PlatformOutstandingZeroAllocs() != seriesBefore) {
            run.warnings.push_back(formula.text + ": the add-in did not release a working series");
        }
        // Compared with zero, not with an earlier count: no result block should outlive the call
        // that made it.
        if (PlatformOutstandingGlobalBlocks() != 0) {
            run.warnings.push_back(formula.text + ": a result block is still allocated after xlAutoFree");
        }
        // The arguments and the log belong to this one call; clearing them lets the next formula
        // start without them.
        host::ClearArguments();
        host::ClearLog();
    }
    // Set last, because assigning an ErrorBlock above would have wiped these fields.
    block.text = formula.text;
    block.function = function ? function->name : formula.name;
    block.follows = follows;
    block.columnsRead = columnsRead;
    return block;
}

// ---- the table of cells ----

struct TableColumn {
    // For a sheet column the text of its header cell, for a result the formula itself.
    std::string header;
    std::vector<host::Value> cells;  // the rows below the headers
};

// Lays the sheet's columns and then each block's columns side by side, in formula order. Cells
// start at the first data row, whichever rows the formula referred to.
std::vector<TableColumn> BuildTable(const Run& run) {
    std::vector<TableColumn> table;
    for (int c = 0; c < run.sheet.columns; ++c) {
        TableColumn column;
        const std::vector<host::Value>& headers = run.sheet.rows[0];
        if (c < static_cast<int>(headers.size())) column.header = CellText(headers[static_cast<size_t>(c)], CSV_DIGITS);
        for (int r = 1; r <= run.sheet.dataRows; ++r) {
            const std::vector<host::Value>& row = run.sheet.rows[static_cast<size_t>(r)];
            // Rows may be shorter than the sheet is wide; the cells they lack become empty ones.
            column.cells.push_back(c < static_cast<int>(row.size()) ? row[static_cast<size_t>(c)] : host::Nil());
        }
        table.push_back(column);
    }
    for (const Block& block : run.blocks) {
        for (int j = 0; j < block.columns; ++j) {
            TableColumn column;
            // The first column of a block carries the formula, the later ones add their number:
            // the second ends in " [2]".
            column.header = j == 0 ? block.text : block.text + " [" + std::to_string(j + 1) + "]";
            for (int r = 0; r < block.rows; ++r) {
                // Blocks are stored row after row, so in a block of three columns the cell at row
                // 2, column 1 is element 2 * 3 + 1 = 7.
                column.cells.push_back(block.cells[static_cast<size_t>(r) * static_cast<size_t>(block.columns) +
                                                   static_cast<size_t>(j)]);
            }
            table.push_back(column);
        }
    }
    // All columns are padded to the longest, since TableCsv and TableText take the row count from
    // the first column and index the others with it. With 20 data rows and a result of 25, the
    // sheet's columns gain five empty cells.
    size_t rows = 0;
    for (const TableColumn& column : table) rows = std::max(rows, column.cells.size());
    for (TableColumn& column : table) column.cells.resize(rows, host::Nil());
    return table;
}

// Headers go through CsvField just like the cells, because a formula with several arguments
// contains commas.
std::string TableCsv(const std::vector<TableColumn>& table) {
    std::string csv;
    for (size_t c = 0; c < table.size(); ++c) csv += (c ? "," : "") + CsvField(table[c].header);
    csv += "\n";
    size_t rows = table.empty() ? 0 : table[0].cells.size();
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < table.size(); ++c) {
            csv += (c ? "," : "") + CsvField(CellText(table[c].cells[r], CSV_DIGITS));
        }
        csv += "\n";
    }
    return csv;
}

// Works in two passes: the first finds each column's width and alignment, the second prints the
// header and the rows through one shared lambda.
std::string TableText(const std::vector<TableColumn>& table) {
    std::vector<size_t> widths;
    std::vector<bool> left;  // text columns read from the left
    for (const TableColumn& column : table) {
        size_t width = column.header.size();
        bool text = false;
        for (const host::Value& cell : column.cells) {
            // Must use the same number of digits as the printing below. A cell printed longer than
            // it was measured would make the padding wrap round to a huge size.
            width = std::max(width, CellText(cell, TABLE_DIGITS).size());
            // One text cell is enough to align the whole column to the left; the header does not
            // count.
            text = text || cell.type == xltypeStr;
        }
        widths.push_back(width);
        left.push_back(text);
    }
    auto line = [&](auto textOf) {
        std::string out;
        for (size_t c = 0; c < table.size(); ++c) {
            std::string cell = textOf(c);
            std::string pad(widths[c] - cell.size(), ' ');
            if (c) out += "  ";
            out += left[c] ? cell + pad : pad + cell;
        }
        // On a line of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // line is erased.
        out.erase(out.find_last_not_of(' ') + 1);  // empty cells at the end leave no blanks
        return out + "\n";
    };
    std::string out = line([&](size_t c) { return table[c].header; });
    size_t rows = table.empty() ? 0 : table[0].cells.size();
    for (size_t r = 0; r < rows; ++r) out += line([&](size_t c) { return CellText(table[c].cells[r], TABLE_DIGITS); });
    return out;
}

// ---- the chart ----

std::string BaseName(const std::string& path) {
    // Takes both kinds of slash, so data/prices.csv and data\prices.csv both give prices.csv.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Text, errors, empty cells and infinities become NaN, so that a row without a number still keeps
// its place in the series.
double Plotted(const host::Value& cell) {
    return cell.type == xltypeNum && std::isfinite(cell.num) ? cell.num : std::numeric_limits<double>::quiet_NaN();
}

// Puts the sheet columns that the formulas read first and the results after them, because a result
// refers to its input by chart index. Blocks that cannot be drawn as a series become notes.
ChartInput BuildChart(const Run& run) {
    ChartInput chart;
    const Sheet& sheet = run.sheet;
    int rows = sheet.dataRows;
    chart.title = BaseName(run.options.sheet) + ": " + std::to_string(rows) + " rows";
    bool labelled = rows > 0;
    for (int r = 1; r <= rows; ++r) {
        const std::vector<host::Value>& row = sheet.rows[static_cast<size_t>(r)];
        // One row with an empty first cell is enough to drop the first column as labels, so the
        // two kinds of label are not mixed.
        labelled = labelled && !row.empty() && row[0].type != xltypeNil;
    }
    for (int r = 1; r <= rows; ++r) {
        // Index r counts from the header at 0, so adding 1 gives the row number as Excel shows it:
        // the first data row is row 2.
        chart.rowLabels.push_back(labelled ? CellText(sheet.rows[static_cast<size_t>(r)][0], TABLE_DIGITS)
                                           : "row " + std::to_string(r + 1));
    }

    std::vector<int> read;
    // Several formulas often read the same column. Sorting brings the duplicates together, which
    // std::unique needs, and each column is then drawn once.
    for (const Block& block : run.blocks) read.insert(read.end(), block.columnsRead.begin(), block.columnsRead.end());
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    // Maps a sheet column to its index in the chart, with -1 for one that is not drawn. If columns
    // 1 and 3 are read, entry 1 becomes 0 and entry 3 becomes 1.
    std::vector<int> chartColumnOf(static_cast<size_t>(std::max(sheet.columns, 1)), -1);
    for (int c : read) {
        // A reference may lie within the worksheet's grid but to the right of the sheet's last
        // column, where there is nothing to draw.
        if (c >= sheet.columns) continue;
        ChartColumn column;
        const std::vector<host::Value>& headers = sheet.rows[0];
        if (c < static_cast<int>(headers.size())) column.label = CellText(headers[static_cast<size_t>(c)], TABLE_DIGITS);
        if (column.label.empty()) column.label = ColumnName(c);
        column.placement = Placement::INPUT;
        for (int r = 1; r <= rows; ++r) {
            const std::vector<host::Value>& row = sheet.rows[static_cast<size_t>(r)];
            column.values.push_back(c < static_cast<int>(row.size()) ? Plotted(row[static_cast<size_t>(c)])
                                                                     : std::numeric_limits<double>::quiet_NaN());
        }
        // Taken before the push, when the size is still the index that the new column will get.
        chartColumnOf[static_cast<size_t>(c)] = static_cast<int>(chart.columns.size());
        chart.columns.push_back(column);
    }

    for (const Block& block : run.blocks) {
        // A block is drawn when it has exactly one row per data row. With 260 data rows, a result
        // of 252 rows goes into the notes instead, and so does a single value.
        bool series = rows > 1 && block.rows == rows;
        bool numbers = false;
        for (const host::Value& cell : block.cells) numbers = numbers || std::isfinite(Plotted(cell));
        if (!series || !numbers) {
            std::string note = block.text + (series ? " has no numbers to draw:" : " gives");
            // The note quotes at most the first eight cells, so a large block cannot flood it.
            for (size_t i = 0; i < block.cells.size() && i < 8; ++i) {
                note += (i ? " | " : " ") + CellText(block.cells[i], TABLE_DIGITS);
            }
            if (block.cells.size() > 8) note += " | ...";
            chart.notes.push_back(note);
            continue;
        }
        for (int j = 0; j < block.columns; ++j) {
            ChartColumn column;
            column.label = j == 0 ? block.text : block.text + " [" + std::to_string(j + 1) + "]";
            // Uses the registered spelling, so the case in which the user typed the name makes no
            // difference.
            column.placement = PlacementOf(block.function);
            if (block.follows >= 0 && block.follows < sheet.columns) {
                // The column in follows was also added to columnsRead, so within the sheet's width
                // it has an entry in the map by now.
                column.follows = chartColumnOf[static_cast<size_t>(block.follows)];
            }
            for (int r = 0; r < block.rows; ++r) {
                size_t at = static_cast<size_t>(r) * static_cast<size_t>(block.columns) + static_cast<size_t>(j);
                column.values.push_back(Plotted(block.cells[at]));
            }
            chart.columns.push_back(column);
        }
    }
    return chart;
}

// ---- what the add-in offers ----

std::string WithoutAccelerator(const std::string& caption) {
    std::string shown;
    for (size_t i = 0; i < caption.size(); ++i) {
        // Drops a single ampersand, which marks the access key, and keeps one of a doubled pair:
        // "&Tools" becomes "Tools" and "A&&B" becomes "A&B".
        if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&') continue;
        if (caption[i] == '&') ++i;
        shown += caption[i];
    }
    return shown;
}

std::string Shortcut(const std::string& key) {
    if (key.empty()) return "";
    // A capital letter stands for the Shift key as well: "M" gives Ctrl+Shift+M and "m" gives
    // Ctrl+m.
    if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]))) return "Ctrl+Shift+" + key;
    return "Ctrl+" + key;
}

void ShowInfo(const Run& run, const std::string& xll, std::ostream& out) {
    out << "Add-in: " << xll << "\n";
    // The export is optional for an add-in, so it is looked up before the call. Excel passes 1 to
    // ask for the add-in's long name.
    if (host::Symbol("xlAddInManagerInfo")) {
        host::Result name = host::Call("xlAddInManagerInfo", {host::Num(1)});
        if (!name.null && name.value.type == xltypeStr) out << "Add-in Manager name: " << name.value.str << "\n";
        host::ClearArguments();
    }
    // Categories are listed in the order in which they first appear among the worksheet functions.
    std::vector<std::string> categories;
    for (const Function& function : run.functions) {
        if (IsWorksheetFunction(function) &&
            std::find(categories.begin(), categories.end(), function.category) == categories.end()) {
            categories.push_back(function.category);
        }
    }
    for (const std::string& category : categories) {
        out << "\nFunctions, category " << (category.empty() ? "(none)" : category) << ":\n";
        for (const Function& function : run.functions) {
            if (IsWorksheetFunction(function) && function.category == category) {
                out << "  " << function.name << "(" << function.argumentText << ")\n";
            }
        }
    }
    bool commands = false;
    for (const Function& function : run.functions) {
        if (function.macroType != "2") continue;
        // The heading waits for the first command, so an add-in without commands shows no empty
        // section.
        if (!commands) out << "\nCommands:\n";
        commands = true;
        out << "  " << function.name;
        if (!function.shortcut.empty()) out << "  " << Shortcut(function.shortcut);
        out << "\n";
    }
    const std::vector<host::Menu>& bar = host::MenuBar();
    out << "\nMenu bar:";
    for (size_t i = 0; i < bar.size(); ++i) out << (i ? "  " : " ") << WithoutAccelerator(bar[i].name);
    out << "\n";
    for (const host::Menu& menu : bar) {
        if (menu.rows.empty()) continue;  // one of Excel's own
        out << "\nMenu " << WithoutAccelerator(menu.name) << ":\n";
        for (const std::vector<std::string>& item : menu.rows) {
            std::vector<std::string> cells = item;
            // Padding to four makes the caption, macro, shortcut and status text readable even
            // when the row gives fewer.
            cells.resize(std::max<size_t>(cells.size(), 4));
            out << "  " << WithoutAccelerator(cells[0]);
            if (!cells[1].empty()) out << "  runs " << cells[1];
            if (!cells[2].empty()) out << "  " << Shortcut(cells[2]);
            if (!cells[3].empty()) out << "  (status bar: " << cells[3] << ")";
            out << "\n";
        }
    }
}

// Tests by opening for reading, so a file that may not be read counts as absent too.
bool Exists(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

// On false nothing stays loaded, so the caller has nothing to close. On true the caller must end
// with CloseAddin.
bool OpenAddin(const std::string& path, std::ostream& err) {
    std::string why;
    if (!host::Load(path, &why)) {
        err << "kelvaro-run: cannot load the add-in " << path << ": " << why << "\n";
        return false;
    }
    if (!host::Symbol("xlAutoOpen")) {
        err << "kelvaro-run: " << path << " exports no xlAutoOpen: it is not an add-in\n";
        host::Unload();
        return false;
    }
    host::Reset();
    host::CallInt("xlAutoOpen");
    return true;
}

void CloseAddin(Run& run) {
    host::CallInt("xlAutoClose");
    // Read after xlAutoClose, so errors made while closing are included. As warnings they also
    // decide the exit status.
    for (const std::string& error : host::ProtocolErrors()) run.warnings.push_back("the add-in: " + error);
    host::ClearProtocolErrors();
    host::Unload();
}

}  // namespace

// Each problem with the command line, the formulas or the sheet ends the run before the add-in is
// loaded. Once OpenAddin has succeeded, every path goes through CloseAddin.
int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Run run;
    std::string error;
    if (!ReadOptions(arguments, &run.options, &error)) {
        err << "kelvaro-run: " << error << "\n" << USAGE << "Try kelvaro-run --help.\n";
        return EXIT_USAGE;
    }
    const Options& options = run.options;
    if (options.help) {
        out << USAGE << HELP;
        return EXIT_DONE;
    }

    for (size_t i = 0; i < options.formulas.size(); ++i) {
        Formula formula;
        FormulaError formulaError;
        if (!ReadFormula(options.formulas[i], &formula, &formulaError)) {
            ReportFormulaError(err, i, options.formulas[i], formulaError);
            return EXIT_USAGE;
        }
        run.formulas.push_back(formula);
    }
    // With --info there is no sheet to read, and the formula list is empty as well.
    if (!options.info && !ReadSheet(options.sheet, &run.sheet, &error)) {
        err << "kelvaro-run: " << error << "\n";
        return EXIT_USAGE;
    }

    std::string xll = options.xll.empty() ? host::DefaultAddinPath() : options.xll;
    // An explicit path is checked first to give a plain message; trouble with the default add-in
    // is reported by OpenAddin.
    if (!options.xll.empty()) {
        if (!Exists(xll)) {
            err << "kelvaro-run: there is no add-in " << xll << "\n";
            return EXIT_USAGE;
        }
        // A bare file name is the one in this folder, not one found on the system's search path.
        if (xll.find_first_of("/\\") == std::string::npos) xll = "./" + xll;
    }
    if (!OpenAddin(xll, err)) return EXIT_USAGE;
    run.functions = RegisteredFunctions();

    if (options.info) {
        ShowInfo(run, xll, out);
        CloseAddin(run);
    } else {
        if (!CheckFormulas(run, err)) {
            CloseAddin(run);
            return EXIT_USAGE;
        }
        // The references that Evaluate passes on point to cells in the host, so the sheet must be
        // there before the first call.
        LoadSheetIntoHost(run.sheet);
        for (const Formula& formula : run.formulas) run.blocks.push_back(Evaluate(run, formula));
        CloseAddin(run);

        std::vector<TableColumn> table = BuildTable(run);
        if (options.csv.empty()) {
            out << TableText(table);
        } else if (!WriteFile(options.csv, TableCsv(table))) {
            err << "kelvaro-run: cannot write " << options.csv << "\n";
            return EXIT_USAGE;
        }
        // The chart is drawn in addition to the table or the CSV file, not in place of it.
        if (!options.plot.empty() && !WriteFile(options.plot, ChartSvg(BuildChart(run)))) {
            err << "kelvaro-run: cannot write " << options.plot << "\n";
            return EXIT_USAGE;
        }
    }
    for (const std::string& warning : run.warnings) err << "kelvaro-run: warning: " << warning << "\n";
    // The output has been written even when the status reports a protocol error.
    return run.warnings.empty() ? EXIT_DONE : EXIT_PROTOCOL;
}

}  // namespace runner
