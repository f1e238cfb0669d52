/*
 * Loads the add-in once before any test runs, and returns 1 without running them when loading
 * fails.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "host/host.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string error;
    if (!host::Load(host::DefaultAddinPath(), &error)) {
        std::fprintf(stderr, "cannot load the add-in %s: %s\n", host::DefaultAddinPath().c_str(), error.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
