// The formula reader of kelvaro-run: one worksheet function call in Excel's A1 notation,
// =Name(argument, ...), whose arguments are references, constants or left out.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace runner {

enum class ArgumentKind {
    MISSING,    // left empty, or not given at all
    REFERENCE,  // a cell or a rectangle on the sheet
    CONSTANT,   // a number, a text, TRUE/FALSE, an error, or an array constant
    NAME,       // any other name: Excel looks it up among the defined names
};

// Rows and columns count from 0. A whole-column reference (B:B) stands for the data rows, which
// the reader does not know: its rows are filled in by ResolveReference.
struct Reference {
    int rowFirst = 0, rowLast = 0;
    int colFirst = 0, colLast = 0;
    bool wholeColumns = false;
    bool outsideSheet = false;  // a corner beyond the worksheet's grid
};

struct Argument {
    ArgumentKind kind = ArgumentKind::MISSING;
    int column = 0;  // 1-based position of the argument's first character in the formula
    Reference reference;
    host::Value constant;  // CONSTANT: Num, Str, Bool, Err or Multi
    std::string name;
};

struct Formula {
    std::string text;  // as given
    std::string name;  // the function's name as written
    std::vector<Argument> arguments;
};

struct FormulaError {
    int column = 0;  // 1-based position in the formula where reading stopped
    std::string message;
};

bool ReadFormula(const std::string& text, Formula* formula, FormulaError* error);

// The sheet's rectangle for a reference: whole columns become the data rows 1..dataRows. False for a
// reference that names no cell of the sheet (outside the grid, or whole columns of a sheet without
// data rows).
bool ResolveReference(const Reference& reference, int dataRows, Reference* resolved);

}  // namespace runner
