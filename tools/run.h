// kelvaro-run: loads the add-in into the test host exactly as Excel opens it, evaluates worksheet
// formulas over a sheet read from a CSV file and shows the cells as Excel would.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace runner {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_PROTOCOL = 1;  // the add-in broke the host's protocol (kept memory, for one)
constexpr int EXIT_USAGE = 2;     // bad usage or input: nothing, or not everything, was evaluated

// The whole program but for main: the arguments after the program's name.
int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace runner
