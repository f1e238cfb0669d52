/*
 * Turns input and result columns into one SVG text of stacked panels over a shared axis of rows.
 * ChartSvg has PlanPanels sort the columns into panels by placement and overlapping range, lays
 * out the legends, because their line counts decide the image height, and then writes the markup
 * from top to bottom, with LinePath supplying each curve. PlacementOf stands apart: the caller
 * uses it to fill in a column's placement beforehand. Panels hold indexes into the column list
 * rather than copies, so both steps must see the same list.
 */
#include "tools/chart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace runner {

namespace {

struct FunctionPlacement {
    const char* name;
    Placement placement;
};

// Functions whose results read well against their data or on a fixed 0..100 scale; every other
// function, known or not, gets a panel of its own.
const FunctionPlacement PLACEMENTS[] = {
    {"RegMovAvg", Placement::BESIDE_DATA},  {"WeightMovAvg", Placement::BESIDE_DATA},
    {"ExpMovAvg", Placement::BESIDE_DATA},  {"RelStrIndex", Placement::PERCENT},
    {"PercRange", Placement::PERCENT},      {"LanesStochs", Placement::PERCENT},
};

// ChartSvg cycles through these lists with the literal moduli 4 and 10, so a change in either
// length must be made there too.
const char* const INPUT_COLOURS[] = {"#222222", "#7a7a7a", "#4a4a8a", "#8a4a4a"};
const char* const RESULT_COLOURS[] = {"#1f5fbf", "#d1495b", "#2a9d55", "#e08a1e", "#7b4bb7",
                                      "#1b9aaa", "#b5651d", "#c2408f", "#6b8e23", "#5c6b7a"};

constexpr double WIDTH = 1100;
// The left margin holds the tick labels, which end 6 units before the plot; the right one holds
// the small guide numbers of a percent panel.
constexpr double LEFT = 78, RIGHT = 24;
constexpr double TOP = 44;
constexpr double LEGEND = 20;  // the legend line above each panel's plot
constexpr double GAP = 14;     // between a panel's plot and the next legend
// The first height goes by position, not by kind: whichever panel comes first gets it, even a
// percent panel.
constexpr double FIRST_HEIGHT = 260, PERCENT_HEIGHT = 190, OTHER_HEIGHT = 120;
constexpr double AXIS_LABELS = 34;
constexpr double NOTE_LINE = 16;
constexpr double CHARACTER = 6.6;  // the mean width of a character at the legend's size

bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        // The casts matter because tolower is undefined for a negative char, which a non-ASCII
        // byte can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // Both names must end together; otherwise a mere prefix such as "RegMov" would match
    // "RegMovAvg".
    return i == a.size() && !b[i];
}

// The bounds mean something only while any is true; a column without a finite value leaves it
// false.
struct Range {
    double low = 0, high = 0;
    bool any = false;
};

Range RangeOf(const std::vector<double>& values) {
    Range range;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        // The first finite value sets both bounds, so the initial zeros do not leak into a column
        // that is wholly positive or wholly negative.
        if (!range.any || v < range.low) range.low = v;
        if (!range.any || v > range.high) range.high = v;
        range.any = true;
    }
    return range;
}

// Works character by character, so the ampersand of an entity just written is not escaped again.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Picks the smallest of 1, 2, 2.5, 5 and 10 times a power of ten that is no less than span /
// ticks. A span of 110 in 4 ticks gives raw 27.5 and magnitude 10, hence a step of 50. The span
// must be positive, as its logarithm is taken.
double NiceStep(double span, int ticks) {
    double raw = span / ticks;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (factor * magnitude >= raw) return factor * magnitude;
    }
    // Factor 10 suffices in exact arithmetic; this covers a magnitude that rounding in the
    // logarithm left too small.
    return 10.0 * magnitude;
}

std::string TickLabel(double value, double step, double largest) {
    // Rounding a small negative quotient up yields -0.0 as the tick's multiple, which would print
    // as "-0".
    if (std::fabs(value) < step * 1e-6) return "0";
    const char* suffix = "";
    // The unit follows from the largest value on the axis, so that all its labels share one
    // suffix; the step is scaled as well, because the decimals below are derived from it.
    if (largest >= 1e6) {
        value /= 1e6, step /= 1e6, suffix = "M";
    } else if (largest >= 1e4) {
        value /= 1e3, step /= 1e3, suffix = "k";
    }
    // A step of 0.05 has a logarithm of about -1.3, floor -2, hence two decimals; steps of 1 and
    // more give none. The tiny addend keeps an exact power of ten from falling to the next lower
    // integer.
    int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // One more decimal for steps of the 2.5 kind: 2.5 starts with none and 0.25 with one, and
    // either would print rounded.
    if (std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6) ++decimals;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, suffix);
    return text;
}

// SVG's y grows downwards, hence the subtraction from yBottom. The bounds of the scale must
// differ, and a value outside them lands outside the plot.
double YOf(double value, const PathScale& scale) {
    return scale.yBottom - (value - scale.low) / (scale.high - scale.low) * (scale.yBottom - scale.yTop);
}

}  // namespace

Placement PlacementOf(const std::string& function) {
    for (const FunctionPlacement& entry : PLACEMENTS) {
        if (SameName(function, entry.name)) return entry.placement;
    }
    return Placement::OWN;
}

// Takes two passes, inputs first, so that a result can join an input that stands later in the
// list. Columns without a finite value are left out, which ChartSvg relies on when it merges
// ranges.
std::vector<Panel> PlanPanels(const ChartInput& input) {
    std::vector<Panel> inputs, own;
    std::vector<Range> inputRanges;
    Panel percent;
    percent.percent = true;
    // Holds indexes into inputs, not into the final list, where the percent panel shifts them; -1
    // marks a column that no result can join.
    std::vector<int> panelOfColumn(input.columns.size(), -1);
    for (size_t i = 0; i < input.columns.size(); ++i) {
        const ChartColumn& column = input.columns[i];
        if (column.placement != Placement::INPUT) continue;
        Range range = RangeOf(column.values);
        if (!range.any) continue;
        size_t p = 0;
        while (p < inputs.size() && !(range.low <= inputRanges[p].high && inputRanges[p].low <= range.high)) ++p;
        // The first panel whose range overlaps or touches takes the column. Panels are not merged
        // afterwards: with ranges 1..2 and 5..6, a third of 1.5..5.5 widens the first panel and
        // leaves the second as it is.
        if (p == inputs.size()) {
            inputs.emplace_back();
            inputRanges.push_back(range);
        }
        inputs[p].columns.push_back(static_cast<int>(i));
        inputRanges[p].low = std::min(inputRanges[p].low, range.low);
        inputRanges[p].high = std::max(inputRanges[p].high, range.high);
        panelOfColumn[i] = static_cast<int>(p);
    }
    for (size_t i = 0; i < input.columns.size(); ++i) {
        const ChartColumn& column = input.columns[i];
        if (column.placement == Placement::INPUT || !RangeOf(column.values).any) continue;
        if (column.placement == Placement::PERCENT) {
            percent.columns.push_back(static_cast<int>(i));
            continue;
        }
        int follows = column.follows;
        // An index out of range, or one of a column that was not drawn as input, sends the result
        // to a panel of its own.
        bool beside = column.placement == Placement::BESIDE_DATA && follows >= 0 &&
                      follows < static_cast<int>(panelOfColumn.size()) && panelOfColumn[follows] >= 0;
        if (beside) {
            inputs[panelOfColumn[follows]].columns.push_back(static_cast<int>(i));
        } else {
            own.emplace_back();
            own.back().columns.push_back(static_cast<int>(i));
        }
    }
    std::vector<Panel> panels;
    for (size_t p = 0; p < inputs.size(); ++p) {
        panels.push_back(inputs[p]);
        // Percentages go straight after the first input panel; without any inputs the line after
        // this loop puts them on top.
        if (p == 0 && !percent.columns.empty()) panels.push_back(percent);
    }
    if (inputs.empty() && !percent.columns.empty()) panels.push_back(percent);
    panels.insert(panels.end(), own.begin(), own.end());
    return panels;
}

std::string LinePath(const std::vector<double>& values, const PathScale& scale) {
    std::string path;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) continue;
        // Looks at the neighbouring row, not at the last point drawn, so a gap starts a new
        // subpath: {1, NaN, 3, 4} gives M with h0 for the first value, then M and L.
        bool joined = i > 0 && std::isfinite(values[i - 1]);
        bool continues = i + 1 < values.size() && std::isfinite(values[i + 1]);
        if (!path.empty()) path += ' ';
        path += joined ? "L" : "M";
        path += Fixed(scale.x0 + static_cast<double>(i) * scale.xStep) + "," + Fixed(YOf(values[i], scale));
        if (!joined && !continues) path += " h0";  // a lone value: a dot, drawn by the round cap
    }
    return path;
}

std::string ChartSvg(const ChartInput& input) {
    std::vector<Panel> panels = PlanPanels(input);
    size_t rows = input.rowLabels.size();
    // The longest column or the label list sets the number of rows, so a shorter column simply
    // ends early.
    for (const ChartColumn& column : input.columns) rows = std::max(rows, column.values.size());
    double plotWidth = WIDTH - LEFT - RIGHT;
    double xStep = rows > 1 ? plotWidth / static_cast<double>(rows - 1) : 0.0;
    // A single row has no step between points and is placed in the middle of the plot.
    double x0 = rows > 1 ? LEFT : LEFT + plotWidth / 2;

    // Each panel's legend, wrapped into lines across the plot's width.
    struct LegendEntry {
        double x = 0;
        int line = 0;
    };
    std::vector<std::vector<LegendEntry>> legends(panels.size());
    std::vector<int> legendLines(panels.size(), 1);
    for (size_t p = 0; p < panels.size(); ++p) {
        double x = LEFT;
        int line = 0;
        for (int c : panels[p].columns) {
            // The 23 matches the offset at which the label text is drawn after its colour sample,
            // and 18 separates the entries. The size counts bytes, so a label with multi-byte
            // characters reserves more room than it needs.
            double width = 23 + CHARACTER * static_cast<double>(input.columns[c].label.size()) + 18;
            // The first test keeps an entry wider than the plot from leaving an empty line above
            // itself.
            if (x > LEFT && x + width > LEFT + plotWidth) {
                x = LEFT;
                ++line;
            }
            legends[p].push_back({x, line});
            x += width;
        }
        legendLines[p] = line + 1;
    }
    auto plotHeightOf = [&panels](size_t p) {
        return p == 0 ? FIRST_HEIGHT : panels[p].percent ? PERCENT_HEIGHT : OTHER_HEIGHT;
    };

    double height = TOP;
    // This sum must follow the same steps as y in the drawing code below; a new vertical element
    // has to be added in both places.
    for (size_t p = 0; p < panels.size(); ++p) height += LEGEND * legendLines[p] + plotHeightOf(p) + GAP;
    height += AXIS_LABELS + NOTE_LINE * static_cast<double>(input.notes.size()) + 10;

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(WIDTH) + "\" height=\"" + Fixed(height) +
           "\" viewBox=\"0 0 " + Fixed(WIDTH) + " " + Fixed(height) +
           "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n";
    svg += "<title>" + Escape(input.title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Fixed(LEFT) + "\" y=\"24\" font-size=\"15\" font-weight=\"bold\" fill=\"#222\">" +
           Escape(input.title) + "</text>\n";

    // Rows at which the shared axis is labelled.
    std::vector<size_t> ticks;
    // With no rows, rows - 1 would wrap around to a huge unsigned number.
    if (rows > 0) {
        size_t count = std::min<size_t>(rows - 1, 8);
        // Integer division spreads up to nine ticks and hits both ends: 100 rows give 0, 12, 24,
        // 37, 49, 61, 74, 86 and 99. One row gives count 0, which must not become a divisor.
        for (size_t k = 0; k <= count; ++k) ticks.push_back(count ? k * (rows - 1) / count : 0);
    }

    double y = TOP;
    for (size_t p = 0; p < panels.size(); ++p) {
        const Panel& panel = panels[p];
        double plotHeight = plotHeightOf(p);
        double top = y + LEGEND * legendLines[p], bottom = top + plotHeight;

        Range range;
        // The scale stays at 0..100 whatever the data; a curve beyond it is cut off by the clip
        // path.
        if (panel.percent) {
            range = {0.0, 100.0, true};
        } else {
            for (int c : panel.columns) {
                Range r = RangeOf(input.columns[c].values);
                range.low = range.any ? std::min(range.low, r.low) : r.low;
                range.high = range.any ? std::max(range.high, r.high) : r.high;
                range.any = true;
            }
            double pad = (range.high - range.low) * 0.05;
            // A constant column has no span, and YOf would divide by zero: a flat 7 is shown on
            // 6..8, a flat 200 on 190..210.
            if (pad == 0.0) pad = std::max(std::fabs(range.high) * 0.05, 1.0);
            range.low -= pad;
            range.high += pad;
        }
        PathScale scale{x0, xStep, top, bottom, range.low, range.high};
        // The panel's number keeps the ids distinct, since clip-path refers to them across the
        // whole document.
        std::string clip = "panel" + std::to_string(p);

        svg += "<g>\n<clipPath id=\"" + clip + "\"><rect x=\"" + Fixed(LEFT) + "\" y=\"" + Fixed(top) +
               "\" width=\"" + Fixed(plotWidth) + "\" height=\"" + Fixed(plotHeight) + "\"/></clipPath>\n";
        svg += "<rect x=\"" + Fixed(LEFT) + "\" y=\"" + Fixed(top) + "\" width=\"" + Fixed(plotWidth) +
               "\" height=\"" + Fixed(plotHeight) + "\" fill=\"#fbfbfd\" stroke=\"#9a9a9a\"/>\n";
        // SVG paints in document order, so the grid is written before the curves to lie beneath
        // them.
        for (size_t t : ticks) {
            double x = x0 + static_cast<double>(t) * xStep;
            svg += "<line x1=\"" + Fixed(x) + "\" y1=\"" + Fixed(top) + "\" x2=\"" + Fixed(x) + "\" y2=\"" +
                   Fixed(bottom) + "\" stroke=\"#e4e4e4\"/>\n";
        }
        double step = panel.percent ? 20.0 : NiceStep(range.high - range.low, 4);
        double largest = std::max(std::fabs(range.low), std::fabs(range.high));
        // Counting multiples instead of adding up steps keeps rounding errors from building up. A
        // range of 6..8 has step 0.5, so k runs from 12 to 16.
        for (double k = std::ceil(range.low / step); k * step <= range.high; k += 1.0) {
            double v = k * step, ty = YOf(v, scale);
            svg += "<line x1=\"" + Fixed(LEFT) + "\" y1=\"" + Fixed(ty) + "\" x2=\"" + Fixed(LEFT + plotWidth) +
                   "\" y2=\"" + Fixed(ty) + "\" stroke=\"#e4e4e4\"/>\n";
            svg += "<text x=\"" + Fixed(LEFT - 6) + "\" y=\"" + Fixed(ty + 4) +
                   "\" text-anchor=\"end\" fill=\"#444\">" + TickLabel(v, step, largest) + "</text>\n";
        }
        if (panel.percent) {
            // Both pairs are drawn in each percent panel, whichever functions it shows; colour and
            // dash pattern tell 20/80 from 30/70.
            for (int guide : {20, 80, 30, 70}) {
                bool outer = guide == 20 || guide == 80;
                double gy = YOf(guide, scale);
                svg += "<line x1=\"" + Fixed(LEFT) + "\" y1=\"" + Fixed(gy) + "\" x2=\"" + Fixed(LEFT + plotWidth) +
                       "\" y2=\"" + Fixed(gy) + "\" stroke=\"" + (outer ? "#b03a2e" : "#2e6fb0") +
                       "\" stroke-dasharray=\"" + (outer ? "6,4" : "2,3") + "\" stroke-opacity=\"0.8\"/>\n";
                svg += "<text x=\"" + Fixed(LEFT + plotWidth + 3) + "\" y=\"" + Fixed(gy + 4) +
                       "\" font-size=\"10\" fill=\"#666\">" + std::to_string(guide) + "</text>\n";
            }
        }

        // Separate counters keep a result's colour independent of the inputs beside it; both start
        // again in each panel.
        size_t inputsSeen = 0, resultsSeen = 0;
        for (size_t k = 0; k < panel.columns.size(); ++k) {
            const ChartColumn& column = input.columns[panel.columns[k]];
            bool isInput = column.placement == Placement::INPUT;
            const char* colour = isInput ? INPUT_COLOURS[inputsSeen++ % 4] : RESULT_COLOURS[resultsSeen++ % 10];
            svg += "<path d=\"" + LinePath(column.values, scale) + "\" fill=\"none\" stroke=\"" + colour +
                   "\" stroke-width=\"" + (isInput ? "1.7" : "1.3") +
                   "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" clip-path=\"url(#" + clip + ")\"/>\n";
            // The legend entries were added in the order of panel.columns, so k serves for both.
            double lx = legends[p][k].x, ly = y + LEGEND * legends[p][k].line;
            svg += "<line x1=\"" + Fixed(lx) + "\" y1=\"" + Fixed(ly + 11) + "\" x2=\"" + Fixed(lx + 18) +
                   "\" y2=\"" + Fixed(ly + 11) + "\" stroke=\"" + colour + "\" stroke-width=\"3\"/>\n";
            svg += "<text x=\"" + Fixed(lx + 23) + "\" y=\"" + Fixed(ly + 15) + "\" fill=\"#222\">" +
                   Escape(column.label) + "</text>\n";
        }
        svg += "</g>\n";
        y = bottom + GAP;
    }

    // Row labels under the last panel.
    if (!panels.empty()) {
        double labelY = y - GAP + 16;
        for (size_t t : ticks) {
            double x = x0 + static_cast<double>(t) * xStep;
            // A row without a label is numbered from 2, in line with ResolveReference, where the
            // data starts in the second row of the sheet.
            std::string label = t < input.rowLabels.size() ? input.rowLabels[t] : std::to_string(t + 2);
            // The end labels are anchored inwards so that they do not run past the plot; a single
            // row keeps its label centred.
            const char* anchor = t == 0 && rows > 1 ? "start" : t + 1 == rows && rows > 1 ? "end" : "middle";
            svg += "<text x=\"" + Fixed(x) + "\" y=\"" + Fixed(labelY) + "\" text-anchor=\"" + anchor +
                   "\" fill=\"#444\">" + Escape(label) + "</text>\n";
        }
        // Takes back the gap added after the last panel, so the label band starts at the edge of
        // its plot.
        y += AXIS_LABELS - GAP;
    }
    for (const std::string& note : input.notes) {
        y += NOTE_LINE;
        svg += "<text x=\"" + Fixed(LEFT) + "\" y=\"" + Fixed(y) + "\" fill=\"#444\">" + Escape(note) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace runner
