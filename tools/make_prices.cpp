// Writes the sample sheet examples/prices.csv: a made-up daily series (a seeded random walk of
// closing prices and volumes on weekdays), so that demos and tests have realistic data to read.
#include <cmath>
#include <cstdint>
#include <cstdio>

int main() {
    uint64_t state = 20260102;
    auto next = [&state]() {  // a fixed generator, so the file is the same on every machine
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    static const int daysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2026, month = 1, day = 2, weekday = 5;  // 2 January 2026 is a Friday
    double close = 100.0;
    std::printf("Date,Close,Volume\n");
    for (int rows = 0; rows < 260;) {
        if (weekday >= 1 && weekday <= 5) {
            double move = (next() - 0.49) * 2.4;
            close = std::round((close + move) * 100.0) / 100.0;
            long volume = 400000 + static_cast<long>(next() * 900000.0);
            std::printf("%04d-%02d-%02d,%.2f,%ld\n", year, month, day, close, volume);
            ++rows;
        }
        weekday = (weekday + 1) % 7;
        if (++day > daysInMonth[month - 1]) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    return 0;
}
