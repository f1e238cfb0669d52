#!/usr/bin/env bash
# Builds the add-in and shows it at work: loads it into the test host as Excel would and prints the
# moving averages over the sample prices.
source "$(dirname "$0")/lib.sh"
cd "$KELVARO_ROOT"
ensure_native_tools
build_preset native
build/native/tools/kelvaro-demo examples/prices.csv
