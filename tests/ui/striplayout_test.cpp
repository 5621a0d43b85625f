/*
 * Checks StripLayout::share, which splits a row's width among labels by their text needs and
 * weights. A table of cases checks exact shares and that they add up to the width. A sweep checks
 * that each label keeps at least the smaller of its need and its weighted share against one very
 * long neighbour.
 */
#include "ui/striplayout.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace zenrun;

namespace {

// `needs` are the text widths, `weights` the relative shares, and `expected` the width each label
// should get.
struct ShareCase {
    const char* what;
    int width;
    std::vector<int> needs;
    std::vector<int> weights;
    std::vector<int> expected;
};

// Six labels of different weights in one row.
const std::vector<int> kWeights = {3, 3, 8, 5, 5, 4};

// Worked first case: the needs sum to 252 of 280, and the 28 left over equals the weight sum, so
// each label gets its need plus its weight. In the fourth case 56 is twice the weight sum, so the
// shares are the weights doubled.
const ShareCase kShares[] = {
    {"everything fits: each gets its need and the rest by weight",
     280,
     {40, 0, 100, 60, 40, 12},
     kWeights,
     {40 + 3, 0 + 3, 100 + 8, 60 + 5, 40 + 5, 12 + 4}},
    {"a long account text takes only what its neighbours leave",
     640,
     {40, 0, 2000, 135, 125, 85},
     kWeights,
     {40, 0, 255, 135, 125, 85}},
    {"two long texts share the rest by weight",
     300,
     {30, 0, 900, 900, 20, 10},
     kWeights,
     {30, 0, 240 * 8 / 13, 240 - 240 * 8 / 13, 20, 10}},
    {"nothing fits: plain weights",
     56,
     {100, 100, 100, 100, 100, 100},
     kWeights,
     {6, 6, 16, 10, 10, 8}},
    {"no room at all", 0, {10, 20}, {1, 1}, {0, 0}},
};

TEST(StripLayout, SharesTheWidthByWeightAndHandsOnWhatAShortTextLeaves) {
    for (const ShareCase& c : kShares) {
        const std::vector<int> got = StripLayout::share(c.width, c.needs, c.weights);
        EXPECT_EQ(got, c.expected) << c.what;
        // Whatever the case, the shares always add up to the whole width.
        EXPECT_EQ(std::accumulate(got.begin(), got.end(), 0), c.width) << c.what;
    }
}

TEST(StripLayout, ALabelKeepsAtLeastItsWeightedShareAgainstALongNeighbour) {
    const int width = 640;
    const int weightSum = std::accumulate(kWeights.begin(), kWeights.end(), 0);
    // Each label in turn gets a need of 100000 while the others need 150. With 640 and a weight
    // sum of 28, a weight-3 label must keep 68 and a weight-8 label 150.
    for (std::size_t longOne = 0; longOne < kWeights.size(); ++longOne) {
        std::vector<int> needs(kWeights.size(), 150);
        needs[longOne] = 100000;
        const std::vector<int> got = StripLayout::share(width, needs, kWeights);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_GE(got[i], std::min(needs[i], width * kWeights[i] / weightSum))
                << "label " << i << " against a long label " << longOne;
    }
}

}  // namespace
