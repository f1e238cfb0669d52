// The table of ns per row and the ratios the figures are held to, printed after a run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Measurement {
    std::string name;  // a benchmark name of bench/cases.h
    double nsPerRow;
};

// The 32-bit build is held to a smaller speed-up of the window-summing kernels over their loops.
void PrintReport(FILE* out, const std::vector<Measurement>& measurements, bool thirtyTwoBit);
