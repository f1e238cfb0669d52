// The chart of kelvaro-run: input columns and result columns over the data rows, drawn as an SVG file
// in panels that share one axis of rows.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace runner {

enum class Placement {
    INPUT,         // a column of the sheet
    BESIDE_DATA,   // a result on the scale of the column it reads (a moving average)
    PERCENT,       // a result between 0 and 100
    OWN,           // any other result: a panel of its own
};

// Where a function's result is drawn, by the function's name (ASCII case ignored).
Placement PlacementOf(const std::string& function);

struct ChartColumn {
    std::string label;
    std::vector<double> values;  // one per data row; NaN where there is nothing to draw
    Placement placement = Placement::OWN;
    int follows = -1;  // BESIDE_DATA: index in ChartInput::columns of the input column it reads
};

struct ChartInput {
    std::string title;
    std::vector<std::string> rowLabels;  // one per data row
    std::vector<ChartColumn> columns;
    std::vector<std::string> notes;  // lines under the panels: what could not be drawn
};

struct Panel {
    bool percent = false;
    std::vector<int> columns;  // indexes in ChartInput::columns, in drawing order
};

// Inputs of overlapping ranges share a panel, the first one the prices; results beside their
// data join its panel; percentages share one panel below the inputs' first; each other result has
// a panel of its own.
std::vector<Panel> PlanPanels(const ChartInput& input);

// The SVG path of one line: a run of numbers is drawn, a NaN breaks the line.
struct PathScale {
    double x0 = 0, xStep = 1;  // x of row i: x0 + i * xStep
    double yTop = 0, yBottom = 1, low = 0, high = 1;  // low draws at yBottom, high at yTop
};
std::string LinePath(const std::vector<double>& values, const PathScale& scale);

std::string ChartSvg(const ChartInput& input);

}  // namespace runner
