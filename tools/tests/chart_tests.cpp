// The chart of kelvaro-run: which column goes into which panel, and lines broken at the gaps.
#include <cmath>
#include <limits>

#include "tests/support.h"
#include "tools/chart.h"

using namespace runner;

namespace {

// Stands for "no value here" in a column; being a NaN it must be found with a test such as
// isfinite, as it equals nothing, itself included.
constexpr double GAP = std::numeric_limits<double>::quiet_NaN();

// `follows` is the index, within ChartInput::columns, of the input column a result was computed
// from; -1 means it reads none.
ChartColumn Column(const char* label, Placement placement, std::vector<double> values, int follows = -1) {
    ChartColumn column;
    column.label = label;
    column.placement = placement;
    column.values = std::move(values);
    column.follows = follows;
    return column;
}

}  // namespace

// Case does not matter, but the whole name must match: one letter more (RegMovAvgs) or a shorter
// name (RegMov) falls back to OWN.
TEST(Chart, PlacementByFunctionName) {
    EXPECT_EQ(PlacementOf("regmovavg"), Placement::BESIDE_DATA);
    EXPECT_EQ(PlacementOf("ExpMovAvg"), Placement::BESIDE_DATA);
    EXPECT_EQ(PlacementOf("RELSTRINDEX"), Placement::PERCENT);
    EXPECT_EQ(PlacementOf("LanesStochs"), Placement::PERCENT);
    EXPECT_EQ(PlacementOf("Momentum"), Placement::OWN);
    EXPECT_EQ(PlacementOf("RegMovAvgs"), Placement::OWN);
    EXPECT_EQ(PlacementOf("RegMov"), Placement::OWN);
}

TEST(Chart, PanelsByScale) {
    ChartInput input;
    input.columns = {
        Column("Close", Placement::INPUT, {100, 101, 103}),             // 0
        Column("Volume", Placement::INPUT, {4e5, 9e5, 6e5}),            // 1
        Column("High", Placement::INPUT, {102, 104, 103.5}),            // 2: overlaps Close
        Column("Date", Placement::INPUT, {GAP, GAP, GAP}),              // 3: text, nothing to draw
        Column("=RegMovAvg(B:B,2)", Placement::BESIDE_DATA, {GAP, 100.5, 102}, 0),
        Column("=RelStrIndex(B:B,2)", Placement::PERCENT, {GAP, 100, 100}),
        Column("=Momentum(B:B,2)", Placement::OWN, {GAP, 1, 2}),
        Column("=RegMovAvg(C:C,2)", Placement::BESIDE_DATA, {GAP, 6.5e5, 7.5e5}, 1),
        Column("=LanesStochs(B:B,1,1,1) [2]", Placement::PERCENT, {GAP, GAP, 50}),
        Column("=RegMovAvg(D:D,2)", Placement::BESIDE_DATA, {GAP, GAP, GAP}, 3),  // no numbers: not drawn
        Column("=ExpMovAvg({1;2;3},0.5)", Placement::BESIDE_DATA, {GAP, 1, 2}),   // reads no column
    };
    std::vector<Panel> panels = PlanPanels(input);
    ASSERT_EQ(panels.size(), 5u);
    // High (102 to 104) overlaps Close (100 to 103) and shares its panel; column 4 joins them
    // because it follows column 0.
    EXPECT_EQ(panels[0].columns, (std::vector<int>{0, 2, 4}));
    EXPECT_TRUE(panels[1].percent);
    EXPECT_EQ(panels[1].columns, (std::vector<int>{5, 8}));
    // Column 7 goes where its input, Volume, is drawn. Columns 3 and 9 hold only gaps and appear
    // in no panel.
    EXPECT_EQ(panels[2].columns, (std::vector<int>{1, 7}));
    EXPECT_EQ(panels[3].columns, (std::vector<int>{6}));
    // With no column to follow, a BESIDE_DATA result gets a panel to itself.
    EXPECT_EQ(panels[4].columns, (std::vector<int>{10}));
    for (size_t p = 0; p < panels.size(); ++p) EXPECT_EQ(panels[p].percent, p == 1);
}

TEST(Chart, LinesBreakAtGapsAndLoneValuesAreDots) {
    // Across, the value at index i lies at x = 10 i, so the 1 at index 1 starts the path at
    // 10.0,90.0.
    PathScale scale{0, 10, 0, 100, 0, 10};  // value v at y = 100 - 10 v
    EXPECT_EQ(LinePath({GAP, 1, 2, GAP, 3, GAP, GAP, 4, 5}, scale),
              "M10.0,90.0 L20.0,80.0 M40.0,70.0 h0 M70.0,60.0 L80.0,50.0");
    // An infinity breaks the line just as a NaN does, and the 2.5 left alone gets h0, a segment of
    // no length.
    EXPECT_EQ(LinePath({std::numeric_limits<double>::infinity(), 2.5}, scale), "M10.0,75.0 h0");
    EXPECT_EQ(LinePath({GAP, GAP}, scale), "");
}
