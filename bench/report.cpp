/*
 * Turns measured ns per row into a table and a list of targets met or not met. Split takes each
 * case name apart, and PrintReport groups the walk and falling figures of a case on one row. The
 * targets then divide by the copy16 figure, or compare two cases with each other, which makes them
 * less dependent on the speed of the machine. A target whose cases were not measured is left out,
 * so a partial run still prints what it can.
 */
#include "bench/report.h"

#include <cstring>
#include <map>

namespace {

// calc of these functions, in copies of 16-byte records, at every period and shape.
const struct {
    // Must match the function part of the case name exactly; an entry that matches none is never
    // judged.
    const char* function;
    double limit;
} CALC_LIMITS[] = {
    {"RegMovAvg", 3}, {"ExpMovAvg", 3},   {"Momentum", 3},  {"Ratio", 3},      {"OnBalVolume", 3},
    {"RelStrIndex", 6}, {"Correlation", 6}, {"PercRange", 8}, {"Oscillator", 8}, {"LanesStochs", 8},
};
// Whatever the period and the trend: p200/falling against p14/walk.
const char* const TREND_FREE[] = {"PercRange", "Oscillator", "LanesStochs"};
// With 2.00 ns for p14/walk, p200/falling may take up to 3.00 ns.
constexpr double TREND_LIMIT = 1.5;
// The O(n p) sums at p200: literal over calc.
const char* const VECTOR_SUMS[] = {"WeightMovAvg", "StandardDeviation"};
// call minus calc, in copies.
constexpr double CALL_LIMIT = 6;

struct Name {
    std::string kind, function, period, shape;
};

// Cuts calc/Ratio/p0/walk into its four parts. A name with fewer slashes leaves the later fields
// empty: copy16 gives only a kind.
Name Split(const std::string& name) {
    Name parts;
    std::string* fields[] = {&parts.kind, &parts.function, &parts.period, &parts.shape};
    size_t start = 0;
    for (std::string* field : fields) {
        size_t slash = name.find('/', start);
        *field = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// N is deduced from the array, so a list can grow without a count to keep in step.
template <size_t N>
bool Listed(const char* const (&list)[N], const std::string& function) {
    for (const char* entry : list) {
        if (function == entry) return true;
    }
    return false;
}

void Verdict(FILE* out, const std::string& what, const std::string& figure, const std::string& target, bool met) {
    std::fprintf(out, "  %-44s %-26s %-10s %s\n", what.c_str(), figure.c_str(), target.c_str(),
                 met ? "met" : "NOT MET");
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

void PrintReport(FILE* out, const std::vector<Measurement>& measurements, bool thirtyTwoBit) {
    std::map<std::string, double> ns;
    std::vector<std::string> rows;      // kind/function/period, in order of appearance
    std::vector<std::string> functions;  // in order of appearance
    for (const Measurement& m : measurements) {
        // If a name occurs twice, the later figure wins in the look-ups.
        ns[m.name] = m.nsPerRow;
        Name parts = Split(m.name);
        // The two shapes of a case share a row without the shape; copy16 has no shape and is a row
        // of its own.
        std::string row = parts.shape.empty() ? m.name : parts.kind + "/" + parts.function + "/" + parts.period;
        bool seen = false;
        for (const std::string& r : rows) seen = seen || r == row;
        if (!seen) rows.push_back(row);
        // Starts as known when there is no function part, which keeps copy16 out of the list of
        // functions.
        bool known = parts.function.empty();
        for (const std::string& f : functions) known = known || f == parts.function;
        if (!known) functions.push_back(parts.function);
    }

    std::fprintf(out, "\nns per row (n = 65535)                       walk    falling\n");
    for (const std::string& row : rows) {
        auto walk = ns.find(row + "/walk");
        auto falling = ns.find(row + "/falling");
        // Finds only names without a shape, since the other rows have had theirs cut off.
        auto single = ns.find(row);
        std::fprintf(out, "  %-40s", row.c_str());
        if (single != ns.end()) std::fprintf(out, " %8.2f", single->second);
        if (walk != ns.end()) std::fprintf(out, " %8.2f", walk->second);
        if (falling != ns.end()) std::fprintf(out, " %8.2f", falling->second);
        std::fprintf(out, "\n");
    }

    auto copy = ns.find("copy16");
    // The floor is the unit of the targets and a divisor, so without a positive figure for it, as
    // in a filtered run, the report ends after the table.
    if (copy == ns.end() || copy->second <= 0) return;
    const double floor = copy->second;
    std::fprintf(out, "\nTargets (copy16 = %.2f ns per row)\n", floor);
    for (const std::string& function : functions) {
        // Every period and shape of calc and call that this run measured.
        double worstCalc = 0, worstCall = 0;
        std::string worstCalcAt, worstCallAt;
        for (const Measurement& m : measurements) {
            Name parts = Split(m.name);
            if (parts.function != function || parts.kind != "calc") continue;
            std::string at = parts.period + "/" + parts.shape;
            double ratio = m.nsPerRow / floor;
            // Ratios are positive, so starting from 0 the first one measured is taken, and
            // worstCalcAt stays empty only when there was none.
            if (ratio > worstCalc) {
                worstCalc = ratio;
                worstCalcAt = at;
            }
            auto call = ns.find("call/" + function + "/" + at);
            if (call == ns.end()) continue;
            // What the worksheet call adds to the computation, in copies: with a floor of 0.50, a
            // call of 3.50 and a calc of 1.00 give 5.00, within the limit of 6.
            double extra = (call->second - m.nsPerRow) / floor;
            // The extra can be negative when timings waver, so the first one is taken whatever its
            // value, and the empty text marks that none has been seen.
            if (worstCallAt.empty() || extra > worstCall) {
                worstCall = extra;
                worstCallAt = at;
            }
        }
        for (const auto& limit : CALC_LIMITS) {
            // An empty worstCalcAt means that no calc case of this function was run, so 0 must not
            // count as a target met.
            if (function != limit.function || worstCalcAt.empty()) continue;
            Verdict(out, "calc/" + function + " / copy16", "worst " + Fixed(worstCalc) + " at " + worstCalcAt,
                    "<= " + Fixed(limit.limit), worstCalc <= limit.limit);
        }
        if (Listed(TREND_FREE, function)) {
            auto slow = ns.find("calc/" + function + "/p200/falling");
            auto fast = ns.find("calc/" + function + "/p14/walk");
            if (slow != ns.end() && fast != ns.end()) {
                double ratio = slow->second / fast->second;
                Verdict(out, "calc/" + function + " p200/falling / p14/walk", Fixed(ratio), "<= " + Fixed(TREND_LIMIT),
                        ratio <= TREND_LIMIT);
            }
        }
        if (Listed(VECTOR_SUMS, function)) {
            // The least speed-up asked of calc over the plain loop; the 32-bit build is held to
            // half of it. Here a higher ratio is better, unlike in the other targets.
            const double wanted = thirtyTwoBit ? 2 : 4;
            for (const char* shape : {"walk", "falling"}) {
                auto literal = ns.find("literal/" + function + "/p200/" + shape);
                auto calc = ns.find("calc/" + function + "/p200/" + shape);
                // Each shape is judged by itself, and only when both figures were measured.
                if (literal == ns.end() || calc == ns.end()) continue;
                double ratio = literal->second / calc->second;
                Verdict(out, "literal/" + function + "/p200/" + shape + " / calc", Fixed(ratio), ">= " + Fixed(wanted),
                        ratio >= wanted);
            }
        }
        // Filled only where a calc and a call case with the same period and shape were both
        // measured.
        if (!worstCallAt.empty()) {
            Verdict(out, "(call - calc)/" + function + " / copy16", "worst " + Fixed(worstCall) + " at " + worstCallAt,
                    "<= " + Fixed(CALL_LIMIT), worstCall <= CALL_LIMIT);
        }
    }
}
