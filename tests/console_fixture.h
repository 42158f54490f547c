// The set-up that tests on the virtual console share: a blank screen started (with the clock at
// a known day where the test needs one) and the blocks held counted from then on; at the end no
// allocation failure left armed, no block left held, the console stopped.
#pragma once

#include <gtest/gtest.h>

#include "ui/mem.h"
#include "ui/virtual_console.h"

class ConsoleFixture : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        mem_fail_nth(0);
        EXPECT_EQ(mem_live_blocks(), live_) << "a block is still held";
        vconsole_stop();
    }
    // A blank screen of that size, on the system's clock.
    void start(int columns, int rows)
    {
        vconsole_start(columns, rows);
        live_ = mem_live_blocks();
    }
    // The same with the clock at that day (year as 1996).
    void start(int columns, int rows, int day, int month, int year)
    {
        start(columns, rows);
        vconsole_set_date(day, month, year);
    }
    long live_ = 0; // blocks held when the screen started
};
