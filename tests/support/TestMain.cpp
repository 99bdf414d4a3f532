// Test main for the Qt-free test programs: GoogleTest, or a child helper when one is asked for.
#include "ChildHelper.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    runChildHelperIfAsked(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
