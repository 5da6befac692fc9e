// The order in which a run by hand starts the tests that the flags select, one process each.
#pragma once

#include <gtest/gtest.h>

#include <vector>

// The seed of the first round, as --gtest_random_seed gives it (0 takes one from the clock), and the seed of the round
// after a round. Both answer a seed from 1 to 99999, as gtest prints it.
int First_Seed();
int Next_Seed(int seed);

// The selected tests in the order that gtest would run them in a round. With a seed, the order is shuffled as gtest
// shuffles it with that seed; with 0 it is the declared order. Asks gtest for the program's tests, so the selection
// must be made already.
std::vector<const testing::TestInfo*> Round_Order(int seed);
