// Precompiled for every test binary and test support library: what the
// libraries' precompiled header holds and GoogleTest, which every test file
// expands.
#pragma once

#include <gtest/gtest.h>

#include "cmake/pch/library.h"
