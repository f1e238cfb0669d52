// kelvaro-run: the add-in at work without Excel (see kelvaro-run --help).
#include <iostream>
#include <string>
#include <vector>

#include "tools/run.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return runner::RunTool(arguments, std::cout, std::cerr);
}
