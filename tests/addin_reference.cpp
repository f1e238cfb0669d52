// The README's function reference is read off the registration table: every function the add-in
// registers is described with its exact argument text, and nothing else is.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support.h"

#ifndef KELVARO_README
#error "KELVARO_README names the README.md to check"
#endif

using namespace host;

namespace {

using Reference = HostTest;

// Serves both as the text to search for and as the name shown when it is not found.
const char* const SECTION = "## For Excel users";

// Returns the text from the heading up to the next heading of the same level, or to the end of the
// file. Deeper headings stay inside, because "### " does not match "\n## ". A file that can't be
// read gives an empty text, so it ends in "" just like a missing heading.
std::string UserSection() {
    std::ifstream file(KELVARO_README);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    size_t start = all.find(SECTION);
    if (start == std::string::npos) return "";
    size_t end = all.find("\n## ", start + 1);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

TEST_F(Reference, TheReadmeDescribesEveryRegisteredFunctionAsRegistered) {
    const std::string section = UserSection();
    ASSERT_FALSE(section.empty()) << "no section \"" << SECTION << "\" in " << KELVARO_README;
    // The registrations stay listed after the close, so they can be read below.
    CallInt("xlAutoOpen");
    CallInt("xlAutoClose");

    std::set<std::string> registered;
    for (const Registration& registration : Registrations()) {
        ASSERT_EQ(registration.texts.size(), 8u);
        const std::string& function = registration.texts[3];
        const std::string& arguments = registration.texts[4];
        const std::string& macroType = registration.texts[5];
        registered.insert(function);
        // Macro type 1 marks a worksheet function, which needs a table row with its exact
        // arguments. The remaining entry is a command, looked up by name and by shortcut.
        if (macroType == "1") {
            EXPECT_NE(section.find("| `" + function + "` | `" + arguments + "` |"), std::string::npos)
                << function << " with \"" << arguments << "\"";
        } else {
            EXPECT_NE(section.find("`" + function + "`"), std::string::npos) << function;
            EXPECT_NE(section.find("Ctrl+" + registration.texts[7]), std::string::npos) << function;
        }
    }
    EXPECT_EQ(registered.size(), 13u);

    // Every row of the reference names a registered function.
    std::istringstream lines(section);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("| `", 0) != 0) continue;
        // The search starts behind the opening backtick at index 2. In "| `Ratio` |" the name
        // begins at 3 and the closing backtick is at 8, so five characters are taken.
        size_t close = line.find('`', 3);
        ASSERT_NE(close, std::string::npos) << line;
        EXPECT_EQ(registered.count(line.substr(3, close - 3)), 1u) << "not registered: " << line;
    }
}
