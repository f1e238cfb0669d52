// Loads the add-in into the host as Excel would and prints the three moving averages over the
// closing prices of a sheet (the second column of a CSV file with a header row).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"

// Exit status 2 means that the sheet could not be opened or the add-in could not be loaded; the
// default sheet path is relative to the current folder.
int main(int argc, char** argv) {
    const char* sheet = argc > 1 ? argv[1] : "examples/prices.csv";
    std::ifstream file(sheet);
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", sheet);
        return 2;
    }
    std::vector<std::string> dates;
    std::vector<double> closes;
    std::string line;
    std::getline(file, line);  // the header
    while (std::getline(file, line)) {
        std::stringstream fields(line);
        std::string date, close;
        std::getline(fields, date, ',');
        std::getline(fields, close, ',');
        dates.push_back(date);
        closes.push_back(std::stod(close));
    }
    std::string error;
    if (!host::Load(host::DefaultAddinPath(), &error)) {
        std::fprintf(stderr, "cannot load the add-in: %s\n", error.c_str());
        return 2;
    }
    host::SetColumn(1, 1, closes);
    // Rows and columns count from 0, and row 0 is left for the header. With 260 closes the
    // reference covers rows 1 to 260 of column 1, which Excel would write as B2:B261.
    host::Value prices = host::SRef(1, static_cast<int>(closes.size()), 1, 1);
    struct Column {
        const char* title;
        const char* function;
        double parameter;
        host::Result result;
    } columns[] = {{"RegMovAvg(10)", "RegMovAvg", 10, {}},
                   {"ExpMovAvg(0.8)", "ExpMovAvg", 0.8, {}},
                   {"WeightMovAvg(10)", "WeightMovAvg", 10, {}}};
    for (Column& column : columns) column.result = host::Call(column.function, {prices, host::Num(column.parameter)});

    std::printf("%-12s %10s", "Date", "Close");
    for (const Column& column : columns) std::printf(" %18s", column.title);
    std::printf("\n");
    // Shows the last 15 rows: 260 closes start at index 245. The size is compared before
    // subtracting because size_t would wrap round for a sheet shorter than 15 rows.
    size_t first = closes.size() > 15 ? closes.size() - 15 : 0;
    for (size_t row = first; row < closes.size(); ++row) {
        std::printf("%-12s %10.2f", dates[row].c_str(), closes[row]);
        for (const Column& column : columns) {
            const host::Value& value = column.result.value;
            // A result that is not an array has no element per row, so its description is repeated
            // on each printed row.
            if (value.type != xltypeMulti) {
                std::printf(" %18s", host::Describe(value).c_str());
                continue;
            }
            const host::Value& cell = value.elements[row];
            // Any element that is not a number prints as #N/A, whatever its type.
            if (cell.type == xltypeNum) std::printf(" %18.6f", cell.num);
            else std::printf(" %18s", "#N/A");
        }
        std::printf("\n");
    }
    host::Unload();
    return 0;
}
