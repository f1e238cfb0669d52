/*
 * Parses a single function call such as =F(A2:B9, 3, "x") into a name and a list of arguments,
 * without evaluating anything. One Cursor travels from left to right through the readers: a reader
 * that succeeds leaves it just behind what it took, and one that fails records position and
 * message through Fail and returns false, which its callers pass straight up. References keep
 * zero-based bounds. ResolveReference is a later, separate step, because whole columns get their
 * rows only once the number of data rows is known.
 */
#include "tools/formula.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "tools/sheet.h"

namespace runner {

namespace {

constexpr size_t MAX_TEXT = 255;  // the longest text a formula may hold

// Keeps a reference to the text and a bare pointer to the error, so both must outlive it.
struct Cursor {
    const std::string& text;
    size_t at = 0;
    FormulaError* error;

    bool AtEnd() const { return at >= text.size(); }
    // The null character at the end matches none of the characters the readers test for, which
    // spares them a separate check for the end.
    char Peek() const { return AtEnd() ? '\0' : text[at]; }
    void SkipBlanks() {
        while (!AtEnd() && (text[at] == ' ' || text[at] == '\t')) ++at;
    }
    // Turns the zero-based offset into a one-based column, and returns false so that a reader can
    // fail in a single return statement.
    bool Fail(size_t where, const std::string& message) {
        error->column = static_cast<int>(where) + 1;
        error->message = message;
        return false;
    }
};

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The dollar is included so that $A$1 is one word; the colon is not, so a range is read as two
// words.
bool IsWordCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '$';
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One side of a reference: $?letters$?digits (a cell) or $?letters (a column).
struct Corner {
    int column = 0;
    int row = 0;
    bool hasRow = false;
    // Set when the shape is right but the cell lies beyond the sheet. Reading still succeeds, and
    // ResolveReference is what refuses it.
    bool outside = false;
};

// The whole word must fit the pattern. "$B$12" gives column 1 and row 11, and "AB" gives 1 * 26 +
// 2 = 28, hence column 27. On failure the corner is left untouched.
bool ReadCorner(const std::string& word, Corner* corner) {
    size_t i = 0;
    if (i < word.size() && word[i] == '$') ++i;
    size_t letters = 0;
    long column = 0;
    while (i < word.size() && IsLetter(word[i])) {
        // Letters past the third are counted but not added, which prevents an overflow; the count
        // alone then marks the corner as outside. Digits past the sixth are treated likewise.
        if (++letters <= 3) column = column * 26 + (std::toupper(static_cast<unsigned char>(word[i])) - 'A' + 1);
        ++i;
    }
    if (letters == 0) return false;
    bool dollar = i < word.size() && word[i] == '$';
    if (dollar) ++i;
    size_t digits = 0;
    long row = 0;
    while (i < word.size() && IsDigit(word[i])) {
        if (++digits <= 6) row = row * 10 + (word[i] - '0');
        ++i;
    }
    // Rejects trailing characters, as in "A1B", and a dollar without digits, as in "A$".
    if (i != word.size() || (dollar && digits == 0)) return false;
    *corner = Corner{};
    corner->column = static_cast<int>(column) - 1;
    corner->outside = letters > 3 || column > SHEET_COLUMNS;
    corner->hasRow = digits > 0;
    if (corner->hasRow) {
        corner->row = static_cast<int>(row) - 1;
        // Row 0 has the shape of a cell but no place on the sheet, so A0 counts as outside.
        corner->outside = corner->outside || digits > 6 || row < 1 || row > SHEET_ROWS;
    }
    return true;
}

std::string ReadWord(Cursor& cursor) {
    size_t start = cursor.at;
    while (!cursor.AtEnd() && IsWordCharacter(cursor.Peek())) ++cursor.at;
    return cursor.text.substr(start, cursor.at - start);
}

bool ReadNumber(Cursor& cursor, host::Value* value) {
    size_t start = cursor.at;
    const std::string& text = cursor.text;
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, a lone sign or point does
    // not.
    if (digits == 0) return cursor.Fail(start, "expected a number");
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e >= text.size() || !IsDigit(text[e])) return cursor.Fail(e, "expected the digits of an exponent");
        while (e < text.size() && IsDigit(text[e])) ++e;
        i = e;
    }
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    const char* begin = text.data() + start + (text[start] == '+' ? 1 : 0);
    double number = 0.0;
    auto [end, status] = std::from_chars(begin, text.data() + i, number);
    if (status != std::errc() || end != text.data() + i) return cursor.Fail(start, "the number is too large");
    // The cursor moves only once the number has been converted.
    cursor.at = i;
    *value = host::Num(number);
    return true;
}

bool ReadText(Cursor& cursor, host::Value* value) {
    size_t start = cursor.at++;
    std::string text;
    for (;;) {
        if (cursor.AtEnd()) return cursor.Fail(cursor.at, "the text has no closing quote");
        char c = cursor.text[cursor.at++];
        if (c == '"') {
            // A doubled quote stands for one quote inside the text and a single one ends it:
            // "a""b" yields a"b.
            if (cursor.Peek() != '"') break;
            ++cursor.at;
        }
        text += c;
    }
    // Measured after doubled quotes have become one, and in bytes; the error points at the opening
    // quote.
    if (text.size() > MAX_TEXT) return cursor.Fail(start, "a text in a formula holds at most 255 characters");
    *value = host::Str(text);
    return true;
}

bool ReadErrorValue(Cursor& cursor, host::Value* value) {
    static const uint16_t codes[] = {xlerrNull, xlerrDiv0, xlerrValue, xlerrRef, xlerrName, xlerrNum, xlerrNA};
    for (uint16_t code : codes) {
        std::string name = ErrorName(code);
        // Compares only as many characters as the name has, in any letter case; whatever follows
        // is left for the caller to judge.
        if (Upper(cursor.text.substr(cursor.at, name.size())) == name) {
            cursor.at += name.size();
            *value = host::Err(code);
            return true;
        }
    }
    return cursor.Fail(cursor.at, "unknown error value");
}

// A number, a text, TRUE/FALSE or an error value.
bool ReadScalar(Cursor& cursor, host::Value* value) {
    char c = cursor.Peek();
    if (c == '"') return ReadText(cursor, value);
    if (c == '#') return ReadErrorValue(cursor, value);
    if (IsLetter(c)) {
        size_t start = cursor.at;
        std::string word = Upper(ReadWord(cursor));
        if (word == "TRUE" || word == "FALSE") {
            *value = host::Bool(word == "TRUE");
            return true;
        }
        return cursor.Fail(start, "expected a number, a text, TRUE, FALSE or an error value");
    }
    return ReadNumber(cursor, value);
}

// Collects the elements row by row: {1,2;3,4} becomes two rows of two. Each place needs a value,
// so {} and {1,,2} fail in ReadScalar.
bool ReadArray(Cursor& cursor, host::Value* value) {
    ++cursor.at;  // the brace
    std::vector<host::Value> elements;
    size_t columns = 0, inRow = 0, rows = 0;
    for (;;) {
        cursor.SkipBlanks();
        host::Value element;
        if (!ReadScalar(cursor, &element)) return false;
        elements.push_back(element);
        ++inRow;
        cursor.SkipBlanks();
        char c = cursor.Peek();
        if (c == ',') {
            ++cursor.at;
            continue;
        }
        if (c != ';' && c != '}') return cursor.Fail(cursor.at, "expected ',', ';' or '}' in the array constant");
        // The first row fixes the width that the later rows are held to.
        if (rows == 0) columns = inRow;
        if (inRow != columns) return cursor.Fail(cursor.at, "the rows of an array constant must be equally long");
        ++rows;
        inRow = 0;
        ++cursor.at;
        if (c == '}') break;
    }
    // Must come before the casts below, which would silently cut a larger count down to 16 bits.
    // The cursor is already past the brace, hence the - 1.
    if (rows > 65535 || columns > 255) return cursor.Fail(cursor.at - 1, "the array constant is too large");
    *value = host::Array(static_cast<uint16_t>(rows), static_cast<uint16_t>(columns), elements);
    return true;
}

// A reference, TRUE/FALSE or a name: whatever begins with a letter or '$'.
bool ReadWordArgument(Cursor& cursor, Argument* argument) {
    size_t start = cursor.at;
    std::string word = ReadWord(cursor);
    if (cursor.Peek() == '(') return cursor.Fail(start, "a function call inside a formula is not supported");
    Corner first;
    bool isCorner = ReadCorner(word, &first);
    if (cursor.Peek() == ':') {
        if (!isCorner) return cursor.Fail(start, "expected a reference before ':'");
        ++cursor.at;
        size_t secondStart = cursor.at;
        Corner second;
        // Both sides must be of one kind, so A1:B is refused; an empty word after the colon fails
        // in ReadCorner.
        if (!ReadCorner(ReadWord(cursor), &second) || second.hasRow != first.hasRow) {
            return cursor.Fail(secondStart, first.hasRow ? "expected a cell after ':'" : "expected a column after ':'");
        }
        Reference& reference = argument->reference;
        // The corners may come in either order: B9:A2 is stored as A2:B9.
        reference.colFirst = std::min(first.column, second.column);
        reference.colLast = std::max(first.column, second.column);
        reference.rowFirst = std::min(first.row, second.row);
        reference.rowLast = std::max(first.row, second.row);
        reference.wholeColumns = !first.hasRow;
        reference.outsideSheet = first.outside || second.outside;
        argument->kind = ArgumentKind::REFERENCE;
        return true;
    }
    std::string upper = Upper(word);
    // Tested only after the colon, so TRUE in front of one is taken as column letters instead.
    if (upper == "TRUE" || upper == "FALSE") {
        argument->kind = ArgumentKind::CONSTANT;
        argument->constant = host::Bool(upper == "TRUE");
        return true;
    }
    // A lone column such as A has no row and falls through to become a name; $A is refused below,
    // since a name holds no dollar.
    if (isCorner && first.hasRow) {
        argument->kind = ArgumentKind::REFERENCE;
        argument->reference.colFirst = argument->reference.colLast = first.column;
        argument->reference.rowFirst = argument->reference.rowLast = first.row;
        argument->reference.outsideSheet = first.outside;
        return true;
    }
    if (word.find('$') != std::string::npos) return cursor.Fail(start, "expected a reference");
    argument->kind = ArgumentKind::NAME;
    argument->name = word;
    return true;
}

bool ReadArgument(Cursor& cursor, Argument* argument) {
    cursor.SkipBlanks();
    *argument = Argument{};
    argument->column = static_cast<int>(cursor.at) + 1;
    char c = cursor.Peek();
    // The delimiter stays unread for ReadFormula, and the argument keeps its default kind. F(1,)
    // therefore has two arguments, the second one left out.
    if (c == ',' || c == ')') return true;  // left out
    if (c == '{') {
        argument->kind = ArgumentKind::CONSTANT;
        return ReadArray(cursor, &argument->constant);
    }
    if (IsLetter(c) || c == '$') return ReadWordArgument(cursor, argument);
    if (cursor.AtEnd()) return cursor.Fail(cursor.at, "expected an argument or ')'");
    argument->kind = ArgumentKind::CONSTANT;
    return ReadScalar(cursor, &argument->constant);
}

}  // namespace

// The leading equals sign is optional. After a failure the formula may be partly filled and only
// the error is meaningful.
bool ReadFormula(const std::string& text, Formula* formula, FormulaError* error) {
    Cursor cursor{text, 0, error};
    *formula = Formula{};
    formula->text = text;
    cursor.SkipBlanks();
    if (cursor.Peek() == '=') ++cursor.at;
    cursor.SkipBlanks();
    if (!IsLetter(cursor.Peek()) && cursor.Peek() != '_') return cursor.Fail(cursor.at, "expected a function name");
    size_t nameStart = cursor.at;
    while (!cursor.AtEnd() && (IsLetter(cursor.Peek()) || IsDigit(cursor.Peek()) || cursor.Peek() == '_' ||
                               cursor.Peek() == '.')) {
        ++cursor.at;
    }
    formula->name = text.substr(nameStart, cursor.at - nameStart);
    cursor.SkipBlanks();
    if (cursor.Peek() != '(') return cursor.Fail(cursor.at, "expected '(' after the function name");
    ++cursor.at;
    cursor.SkipBlanks();
    // Empty parentheses give no arguments at all, rather than one that is left out.
    if (cursor.Peek() != ')') {
        for (;;) {
            Argument argument;
            if (!ReadArgument(cursor, &argument)) return false;
            formula->arguments.push_back(argument);
            cursor.SkipBlanks();
            if (cursor.Peek() == ',') {
                ++cursor.at;
                continue;
            }
            if (cursor.Peek() == ')') break;
            return cursor.Fail(cursor.at, "expected ',' or ')'");
        }
    }
    // Takes the closing parenthesis for both paths, with and without arguments.
    ++cursor.at;
    cursor.SkipBlanks();
    if (!cursor.AtEnd()) return cursor.Fail(cursor.at, "unexpected text after the closing ')'");
    return true;
}

// Only whole columns change: with 8 data rows they become zero-based rows 1 to 8, which leaves out
// the sheet's first row. A cell range is passed on as written, even if it reaches past the data.
// After false the resolved reference must not be used.
bool ResolveReference(const Reference& reference, int dataRows, Reference* resolved) {
    if (reference.outsideSheet) return false;
    *resolved = reference;
    if (reference.wholeColumns) {
        if (dataRows < 1) return false;
        resolved->rowFirst = 1;
        resolved->rowLast = dataRows;
    }
    return true;
}

}  // namespace runner
