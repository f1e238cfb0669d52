// Opening, closing and registering the add-in, through its exported entry points.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support.h"

using namespace host;

namespace {

// The host answers xlGetName with this text. The tests expect it as the first text of a
// registration and again in the xlFree that gives it back.
const char* const MODULE = "C:\\Add-ins\\kelvaro.xll";

// Procedure, type, function, arguments, macro type, category, shortcut.
const std::vector<std::vector<std::string>> TABLE = {
    {"RegMovAvg", "RRR", "RegMovAvg", "Data (Range),Period", "1", "Kelvaro", ""},
    {"WeightMovAvg", "RRR", "WeightMovAvg", "Data (Range),Period", "1", "Kelvaro", ""},
    {"ExpMovAvg", "RRR", "ExpMovAvg", "Data (Range),Weighting Factor", "1", "Kelvaro", ""},
    {"RelStrIndex", "RRR", "RelStrIndex", "Data (Range),Period", "1", "Kelvaro", ""},
    {"PercRange", "RRR", "PercRange", "Data (Range),Period", "1", "Kelvaro", ""},
    {"StandardDeviation", "RRR", "StandardDeviation", "Data (Range),Period", "1", "Kelvaro", ""},
    {"Momentum", "RRR", "Momentum", "Data (Range),Period", "1", "Kelvaro", ""},
    {"Oscillator", "RRR", "Oscillator", "Data (Range),Period", "1", "Kelvaro", ""},
    {"Correlation", "RRR", "Correlation", "Data_x's (Range),Data_y's (Range)", "1", "Kelvaro", ""},
    {"Ratio", "RRR", "Ratio", "Data1 (Range),Data2 (Range)", "1", "Kelvaro", ""},
    {"OnBalVolume", "RRR", "OnBalVolume", "Price (Range),Volume (Range)", "1", "Kelvaro", ""},
    {"LanesStochs", "RRRRR", "LanesStochs", "Data (Range),%K Period,%D Period,%D-Slow Period", "1", "Kelvaro", ""},
    {"KelvaroAbout", "A", "KelvaroAbout", "", "2", "Kelvaro", "o"},
};

// Two rows of five texts, laid out row by row in the order in which Strings() reads the 2 by 5
// array. The first row supplies the menu's title; only the second ends up among the commands of
// the menu bar's entry.
const std::vector<std::string> MENU_DESCRIPTION = {
    "&Kelvaro", "", "", "The Kelvaro XLL Add-In", "",
    "&About", "KelvaroAbout", "", "About Kelvaro", "",
};

// Runs each test with a known module name in the host. The static helpers turn the host's call
// log, table rows and menu bar into plain vectors and numbers, so that one comparison covers
// content, order and count together.
class Lifecycle : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        SetModuleName(MODULE);
    }
    // Undoes SetUp in reverse order: the module name is cleared first, and the base class, which
    // was set up first, goes down last.
    void TearDown() override {
        SetModuleName("");
        HostTest::TearDown();
    }
    static std::vector<int> Functions() {
        std::vector<int> functions;
        for (const CallRecord& call : Log()) functions.push_back(call.function);
        return functions;
    }
    // Spells out runs of equal calls: {{xlGetName, 1}, {xlfRegister, 13}} becomes one xlGetName
    // followed by thirteen xlfRegister. Compared with Functions(), it fails on an extra call, a
    // lacking call or a changed order.
    static std::vector<int> Expected(std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> functions;
        for (auto [function, times] : runs) functions.insert(functions.end(), times, function);
        return functions;
    }
    // Gives the eight texts of one registration: the module name, then the seven columns of the
    // table row. Every column therefore moves up by one, and the function text, column 2 of TABLE,
    // is text 3 of a registration.
    static std::vector<std::string> RowWithModule(size_t row, const std::string& module = MODULE) {
        std::vector<std::string> texts = {module};
        texts.insert(texts.end(), TABLE[row].begin(), TABLE[row].end());
        return texts;
    }
    // The name has to match exactly, ampersand included. An absent menu gives -1, so a caller must
    // rule that out before using the position as an index.
    static int MenuPosition(const std::string& name) {
        const std::vector<Menu>& bar = MenuBar();
        for (size_t i = 0; i < bar.size(); ++i) {
            if (bar[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    // Counts the menus instead of stopping at the first, so that a menu added twice shows up as 2.
    static int KelvaroMenus() {
        const std::vector<Menu>& bar = MenuBar();
        return static_cast<int>(std::count_if(bar.begin(), bar.end(), [](const Menu& m) { return m.name == "&Kelvaro"; }));
    }
    // An element that is not a string goes in as its description, so a wrong type appears as a
    // readable mismatch in the failure message.
    static std::vector<std::string> Strings(const Value& array) {
        std::vector<std::string> texts;
        for (const Value& element : array.elements) texts.push_back(element.type == xltypeStr ? element.str : Describe(element));
        return texts;
    }
};

}  // namespace

TEST_F(Lifecycle, OpenRegistersEveryRowInTableOrderWithTheModuleNameFirst) {
    EXPECT_EQ(CallInt("xlAutoOpen"), 1);
    // The loop below indexes the registrations by table row, so a wrong count has to end the test
    // here.
    ASSERT_EQ(Registrations().size(), TABLE.size());
    for (size_t row = 0; row < TABLE.size(); ++row) {
        EXPECT_EQ(Registrations()[row].count, 8) << "row " << row + 1;
        EXPECT_EQ(Registrations()[row].texts, RowWithModule(row)) << "row " << row + 1;
    }
}

TEST_F(Lifecycle, OpenAddsTheMenuBeforeHelpWhenTheLookUpAnswersAnError) {
    const long long blocksBefore = PlatformGlobalAllocCount();
    CallInt("xlAutoOpen");
    EXPECT_EQ(Functions(), Expected({{xlGetName, 1}, {xlfRegister, 13}, {xlfGetBar, 1}, {xlfAddMenu, 1}, {xlFree, 1}}));

    // The log is read by position: xlGetName is entry 0 and the thirteen registrations are entries
    // 1 to 13, which puts the look-up at 14, the adding of the menu at 15 and xlFree at 16.
    const CallRecord& lookUp = Log()[14];
    ASSERT_EQ(lookUp.arguments.size(), 3u);
    EXPECT_EQ(lookUp.arguments[0].type, xltypeInt);
    EXPECT_EQ(lookUp.arguments[0].w, 1);
    EXPECT_EQ(lookUp.arguments[1].str, "Kelvaro");
    EXPECT_EQ(lookUp.arguments[2].type, xltypeInt);
    EXPECT_EQ(lookUp.arguments[2].w, 0);

    const CallRecord& add = Log()[15];
    ASSERT_EQ(add.arguments.size(), 3u);
    EXPECT_EQ(add.arguments[0].type, xltypeNum);
    EXPECT_EQ(add.arguments[0].num, 1.0);
    EXPECT_EQ(add.arguments[1].type, xltypeMulti);
    EXPECT_EQ(add.arguments[1].rows, 2);
    EXPECT_EQ(add.arguments[1].columns, 5);
    EXPECT_EQ(Strings(add.arguments[1]), MENU_DESCRIPTION);
    EXPECT_EQ(add.arguments[2].str, "Help");
    EXPECT_EQ(PlatformGlobalAllocCount(), blocksBefore + 1) << "one block for the description, freed after";

    // MenuPosition answers -1 for an absent menu, which the cast to size_t below would turn into a
    // huge index.
    ASSERT_GE(MenuPosition("&Kelvaro"), 0);
    EXPECT_EQ(MenuPosition("&Kelvaro") + 1, MenuPosition("&Help"));
    const std::vector<std::vector<std::string>> commands = {{"&About", "KelvaroAbout", "", "About Kelvaro", ""}};
    EXPECT_EQ(MenuBar()[static_cast<size_t>(MenuPosition("&Kelvaro"))].rows, commands);

    const CallRecord& giveBack = Log().back();
    ASSERT_EQ(giveBack.count, 2);
    EXPECT_EQ(giveBack.arguments[0].type, xltypeErr) << "the look-up result first";
    EXPECT_EQ(giveBack.arguments[1].str, MODULE) << "then the module name";
}

TEST_F(Lifecycle, OpeningTwiceAddsTheMenuOnceAndStillGivesBothValuesBack) {
    CallInt("xlAutoOpen");
    // Clearing the log leaves only the calls of the second open to compare. It does not clear the
    // registrations, which is why 26 of them are expected below.
    ClearLog();
    const long long blocksBefore = PlatformGlobalAllocCount();
    EXPECT_EQ(CallInt("xlAutoOpen"), 1);
    // This time the look-up finds the menu and answers a number, so neither xlfAddMenu nor the
    // block for its description is needed.
    EXPECT_EQ(Functions(), Expected({{xlGetName, 1}, {xlfRegister, 13}, {xlfGetBar, 1}, {xlFree, 1}}));
    EXPECT_EQ(PlatformGlobalAllocCount(), blocksBefore);
    EXPECT_EQ(KelvaroMenus(), 1);
    EXPECT_EQ(Registrations().size(), 2 * TABLE.size()) << "registration is repeated on every open";
    const CallRecord& giveBack = Log().back();
    ASSERT_EQ(giveBack.count, 2);
    EXPECT_EQ(giveBack.arguments[0].type, xltypeNum);
    EXPECT_EQ(giveBack.arguments[1].str, MODULE);
}

TEST_F(Lifecycle, WithoutMemoryForTheDescriptionTheMenuIsNotAdded) {
    // Zero allocations succeed before the failure, so the first global block asked for, the menu
    // description, is refused. The open still answers 1, keeps its registrations and gives both of
    // Excel's values back.
    PlatformFailGlobalAllocAfter(0);
    EXPECT_EQ(CallInt("xlAutoOpen"), 1);
    EXPECT_EQ(CountCalls(xlfAddMenu), 0);
    EXPECT_EQ(KelvaroMenus(), 0);
    EXPECT_EQ(Registrations().size(), TABLE.size());
    ASSERT_EQ(Log().back().function, xlFree);
    EXPECT_EQ(Log().back().count, 2);
}

TEST_F(Lifecycle, CloseDeletesEveryNameAndRemovesTheMenuOnlyWhenPresent) {
    CallInt("xlAutoOpen");
    ClearLog();
    EXPECT_EQ(CallInt("xlAutoClose"), 1);
    EXPECT_EQ(Functions(), Expected({{xlfSetName, 13}, {xlfGetBar, 1}, {xlfDeleteMenu, 1}, {xlFree, 1}}));
    std::vector<std::string> functionTexts;
    // Names are deleted by the function text, column 2, because that is the name a registration
    // makes known to Excel.
    for (const auto& row : TABLE) functionTexts.push_back(row[2]);
    EXPECT_EQ(DeletedNames(), functionTexts);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Log()[static_cast<size_t>(i)].count, 1) << "a name and no value";

    // Thirteen xlfSetName calls fill entries 0 to 12 and the look-up is entry 13, so the deletion
    // is entry 14 and xlFree entry 15.
    const CallRecord& remove = Log()[14];
    ASSERT_EQ(remove.arguments.size(), 2u);
    EXPECT_EQ(remove.arguments[0].num, 1.0);
    // The look-up and the deletion use the name without the ampersand, although the menu was added
    // as "&Kelvaro"; the count of 0 below shows that the host matches the two.
    EXPECT_EQ(remove.arguments[1].str, "Kelvaro");
    // Closing does not ask for the module name, so there is one value to give back, against two on
    // opening.
    EXPECT_EQ(Log()[15].count, 1);
    EXPECT_EQ(Log()[15].arguments[0].type, xltypeNum) << "the look-up result is given back";
    EXPECT_EQ(KelvaroMenus(), 0);

    // The menu is gone (as after the user removed it): nothing to delete, nothing to give back.
    ClearLog();
    EXPECT_EQ(CallInt("xlAutoClose"), 1);
    EXPECT_EQ(Functions(), Expected({{xlfSetName, 13}, {xlfGetBar, 1}}));
}

TEST_F(Lifecycle, AnswersExcelDidNotGiveAreNeitherReadNorGivenBack) {
    // Earlier calls leave a module name already given back and a look-up that said "absent".
    CallInt("xlAutoOpen");
    CallInt("xlAutoClose");
    Call("xlAutoRegister", {Str("Ratio")});
    ClearLog();

    // With both answers failing, the add-in has to go by the return codes. Reading the old look-up
    // result would make it add a menu, and reading the old name would pass on a text it no longer
    // holds.
    FailNextCall(xlGetName, xlretFailed);
    FailNextCall(xlfGetBar, xlretFailed);
    EXPECT_EQ(CallInt("xlAutoOpen"), 1);
    EXPECT_EQ(CountCalls(xlfAddMenu), 0) << "an unanswered look-up is not an answer";
    EXPECT_EQ(Registrations().back().texts[0], "(empty)");

    FailNextCall(xlGetName, xlretFailed);
    Result result = Call("xlAutoRegister", {Str("Ratio")});
    EXPECT_TRUE(ErrorIs(result, xlerrValue)) << "Excel refuses a registration without a module name";
    // TearDown: no xlFree of a name that was already given back.
}

TEST_F(Lifecycle, RegisterByNameMatchesATableNameInAnyCase) {
    const struct {
        const char* name;
        // The index into TABLE of the row that must be registered.
        size_t row;
    } cases[] = {
        {"RegMovAvg", 0}, {"regmovavg", 0}, {"REGMOVAVG", 0}, {"rEgMoVaVg", 0},
        {"ExpMovAvg", 2}, {"lanesstochs", 11}, {"KelvaroAbout", 12},
    };
    for (const auto& c : cases) {
        ClearLog();
        Result result = Call("xlAutoRegister", {Str(c.name)});
        EXPECT_EQ(Functions(), Expected({{xlGetName, 1}, {xlfRegister, 1}, {xlFree, 1}})) << c.name;
        // Registrations pile up from case to case, since ClearLog leaves them alone; the newest
        // one belongs to this case.
        ASSERT_FALSE(Registrations().empty());
        const Registration& registration = Registrations().back();
        EXPECT_EQ(registration.count, 8);
        // The texts come from the table, in its own spelling, whatever case the caller used.
        EXPECT_EQ(registration.texts, RowWithModule(c.row)) << c.name;
        ASSERT_FALSE(result.null);
        EXPECT_EQ(result.rawType, xltypeNum) << "Excel's answer to the registration";
        EXPECT_EQ(result.value.num, registration.id) << c.name;
        EXPECT_EQ(Log().back().arguments[0].str, MODULE) << "the module name is given back";
    }
}

TEST_F(Lifecycle, RegisterByNameRefusesAnythingElseWithoutCallingExcel) {
    // The strings cover a longer name, a prefix, a trailing space, an empty text, the menu's name
    // and an entry point that is not in the table. A name has to match over its whole length.
    const Value refused[] = {
        Str("RegMovAvgX"), Str("RegMov"), Str("RegMovAvg "), Str(""), Str("Kelvaro"), Str("xlAutoOpen"),
        Num(1), Int(1), Bool(true), Err(xlerrNA), Nil(), Missing(), SRef(0, 0, 0, 0), Ref(0, 0, 0, 0),
        Array(1, 1, {Str("RegMovAvg")}),  // an array holding the name is not a string
    };
    for (const Value& name : refused) {
        EXPECT_TRUE(ErrorIs(Call("xlAutoRegister", {name}), xlerrValue)) << Describe(name);
    }
    EXPECT_TRUE(ErrorIs(CallRecords("xlAutoRegister", {nullptr}), xlerrValue));
    // The log is empty after all the cases, so the references were refused without a coercion to
    // see what their cells hold.
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(Registrations().empty());
}

TEST_F(Lifecycle, AFreshlyLoadedAddInRegistersByNameBeforeItIsOpened) {
    // Loading again gives a module in which xlAutoOpen has not run, so xlAutoRegister has to
    // manage without anything that opening prepares.
    Unload();
    std::string error;
    ASSERT_TRUE(Load(DefaultAddinPath(), &error)) << error;
    Result result = Call("xlAutoRegister", {Str("oscillator")});
    // Only the function asked for is registered, not the whole table; "oscillator" is row 7.
    ASSERT_EQ(Registrations().size(), 1u);
    EXPECT_EQ(Registrations()[0].texts, RowWithModule(7));
    EXPECT_EQ(result.rawType, xltypeNum);
}
