// The sheet of kelvaro-run: a CSV file read into cells as a spreadsheet opens it, and the ways a cell
// is written back out (CSV fields, numbers that round-trip, Excel's error names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace runner {

// Row 0 holds the headers (cell A1 is the first); rows below are data. A cell is a number, a text or
// empty (xltypeNil).
struct Sheet {
    std::vector<std::vector<host::Value>> rows;
    int columns = 0;   // the widest row
    int dataRows = 0;  // rows below the headers, up to the last one that is not empty
};

constexpr int SHEET_ROWS = 65536;  // the grid of a worksheet that the cell record can address
constexpr int SHEET_COLUMNS = 256;

// Splits CSV text into records of fields: commas, quotes doubled inside quoted fields, line ends
// LF or CRLF, no record after a final line end.
std::vector<std::vector<std::string>> SplitCsv(const std::string& text);
// A field as a cell: a decimal number (blanks around it allowed) is a number, an empty field empty,
// anything else text.
host::Value CellFromField(const std::string& field);
bool ReadSheet(const std::string& path, Sheet* sheet, std::string* error);
// Puts every cell that is not empty into the host's sheet 1.
void LoadSheetIntoHost(const Sheet& sheet);

bool ReadFile(const std::string& path, std::string* text);
bool WriteFile(const std::string& path, const std::string& text);

std::string ColumnName(int column);  // 0 -> "A", 26 -> "AA"
std::string ErrorName(uint16_t code);  // "#N/A", ...; "#ERR" and the code for the others
std::string FormatNumber(double number, int digits);  // as printf's %.<digits>g
std::string CsvField(const std::string& text);  // quoted when it must be
// A cell as text: numbers with `digits` significant digits, errors by name, TRUE/FALSE, text as is.
std::string CellText(const host::Value& cell, int digits);

}  // namespace runner
