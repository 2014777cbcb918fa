#pragma once

// Test support: the runner harness as a test fixture.

#include "runner/RunnerHarness.h"

#include <gtest/gtest.h>

namespace quillory::testing {

class RunnerTest : public ::testing::Test, public RunnerHarness {};

} // namespace quillory::testing
