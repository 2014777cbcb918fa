#pragma once

// Test support: the runner harness as a test fixture.

#include "runner/testing/RunnerHarnessTesting.h"

#include <gtest/gtest.h>

namespace quillory::testing {

class RunnerTest : public ::testing::Test, public RunnerHarness {};

} // namespace quillory::testing
