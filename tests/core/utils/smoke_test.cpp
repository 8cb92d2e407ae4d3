/*
 * Passes as soon as the test binary builds and starts.
 */
#include <gtest/gtest.h>
TEST(Smoke, Runs) { SUCCEED(); }
