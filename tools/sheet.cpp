/*
 * Turns CSV text into typed cells and cells back into text. ReadSheet drives the way in: ReadFile
 * fetches the bytes, SplitCsv cuts them into fields and CellFromField gives each field its type;
 * LoadSheetIntoHost then copies the finished Sheet into the host. On the way out CellText picks
 * the text of a cell by its type, and CsvField adds quotes where CSV needs them. No state is kept
 * here between calls, but the host's sheet outlives LoadSheetIntoHost.
 */
#include "tools/sheet.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace runner {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Optional sign, digits with at most one point (at least one digit), optional exponent.
bool IsDecimal(const std::string& text) {
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    // Refuses "", "+", "." and ".e5" here, while "7." and ".5" pass with one digit each.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < n && IsDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    // Whatever is left over makes the field text: the date 2026-01-01 stops at i = 4, on its first
    // '-'.
    return i == n;
}

}  // namespace

std::vector<std::vector<std::string>> SplitCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // `any` tells a record that has begun from the end of the text: after "a\n" it is false and no
    // record follows, after "a\nb" it is true.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Must be tested before the closing quote, or "a""b" would end its quoted part after
            // the a.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            // Inside quotes, commas and line ends are data, so they must not reach the tests
            // below.
            continue;
        }
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // Skips the LF of a CRLF, which would otherwise add a record with one empty field. A
            // lone CR ends a record too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record.push_back(field);
            field.clear();
            records.push_back(record);
            record.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // The last record may lack its line end; an unclosed quote runs to the end of the text.
    if (any || quoted) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

host::Value CellFromField(const std::string& field) {
    if (field.empty()) return host::Nil();
    // The blanks are trimmed for the number test only: text keeps them, and a field of nothing but
    // blanks stays text.
    size_t first = field.find_first_not_of(" \t");
    size_t last = field.find_last_not_of(" \t");
    if (first != std::string::npos) {
        std::string trimmed = field.substr(first, last - first + 1);
        if (IsDecimal(trimmed)) {
            // from_chars rounds correctly and takes no '+'; it is the same on every build.
            const char* begin = trimmed.data() + (trimmed[0] == '+' ? 1 : 0);
            double number = 0.0;
            auto [end, status] = std::from_chars(begin, trimmed.data() + trimmed.size(), number);
            // A number out of a double's range, such as 1e999, sets an error status, and the field
            // stays text.
            if (status == std::errc() && end == trimmed.data() + trimmed.size()) return host::Num(number);
        }
    }
    return host::Str(field);
}

bool ReadFile(const std::string& path, std::string* text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    text->clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
    // fread returns 0 at the end of the file and on an error alike; only ferror, asked before
    // fclose, tells them apart.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Binary, so that both builds write the same bytes.
bool WriteFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that it runs even after a short write; buffered bytes can also fail to
    // reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

bool ReadSheet(const std::string& path, Sheet* sheet, std::string* error) {
    std::string text;
    if (!ReadFile(path, &text)) {
        *error = "cannot read the sheet " + path;
        return false;
    }
    std::vector<std::vector<std::string>> records = SplitCsv(text);
    if (records.empty()) {
        *error = "the sheet " + path + " is empty: its first row must hold the column headers";
        return false;
    }
    if (records.size() > static_cast<size_t>(SHEET_ROWS)) {
        *error = "the sheet " + path + " has more rows than a worksheet (" + std::to_string(SHEET_ROWS) + ")";
        return false;
    }
    *sheet = Sheet{};
    for (size_t r = 0; r < records.size(); ++r) {
        if (records[r].size() > static_cast<size_t>(SHEET_COLUMNS)) {
            *error = "row " + std::to_string(r + 1) + " of " + path + " has more columns than a worksheet (" +
                     std::to_string(SHEET_COLUMNS) + ")";
            return false;
        }
        std::vector<host::Value> row;
        bool empty = true;
        for (const std::string& field : records[r]) {
            row.push_back(CellFromField(field));
            empty = empty && row.back().type == xltypeNil;
        }
        // The index of a row equals the count of data rows down to it, as row 0 is the headers.
        // Empty rows between data count, trailing ones do not.
        if (r > 0 && !empty) sheet->dataRows = static_cast<int>(r);
        if (static_cast<int>(row.size()) > sheet->columns) sheet->columns = static_cast<int>(row.size());
        sheet->rows.push_back(std::move(row));
    }
    return true;
}

void LoadSheetIntoHost(const Sheet& sheet) {
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const host::Value& cell = sheet.rows[r][c];
            // Cells already in the host are not cleared, so a caller who wants only this sheet
            // clears first.
            if (cell.type != xltypeNil) host::SetCell(static_cast<int>(r), static_cast<int>(c), cell);
        }
    }
}

std::string ColumnName(int column) {
    std::string name;
    // Letters have no zero, hence the n - 1: column 27 starts with n = 28, gives 'B', goes on with
    // n = 1, gives 'A', and the name is "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string ErrorName(uint16_t code) {
    switch (code) {
        case xlerrNull: return "#NULL!";
        case xlerrDiv0: return "#DIV/0!";
        case xlerrValue: return "#VALUE!";
        case xlerrRef: return "#REF!";
        case xlerrName: return "#NAME?";
        case xlerrNum: return "#NUM!";
        case xlerrNA: return "#N/A";
        default: return "#ERR" + std::to_string(code);
    }
}

std::string FormatNumber(double number, int digits) {
    char text[64];
    auto [end, status] = std::to_chars(text, text + sizeof text, number, std::chars_format::general, digits);
    if (status != std::errc()) return "?";
    return std::string(text, end);
}

std::string CsvField(const std::string& text) {
    // The formula =RegMovAvg(B:B,3) gets quotes for its comma; =Nope(B:B) stays bare.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CellText(const host::Value& cell, int digits) {
    switch (cell.type) {
        // A worksheet cell cannot hold an infinity or a NaN: it shows #NUM!.
        case xltypeNum: return std::isfinite(cell.num) ? FormatNumber(cell.num, digits) : ErrorName(xlerrNum);
        case xltypeInt: return std::to_string(cell.w);
        case xltypeStr: return cell.str;
        case xltypeBool: return cell.xbool ? "TRUE" : "FALSE";
        case xltypeErr: return ErrorName(cell.err);
        default: return "";
    }
}

}  // namespace runner
