// Steps and checks the advanced-options page's tests share: the road from
// the image page to the page, and the page once its search has ended.
#pragma once

#include "results_road.h"
#include "wizard_test_support.h"

#include "support/fixtures.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace advanced_options {

// From the image page to the advanced-options page of the disk's first
// volume, with `maxFind` typed into the recovery-mode page's field when
// given, and "Is Drive Formated..?" checked when asked.
inline void GoToAdvancedOptions(headless::Driver& driver, const std::string& image, const std::wstring& maxFind = L"",
                                bool formatted = false)
{
    namespace rm = res::recovery_mode_page;
    results_road::GoToRecoveryMode(driver, image);
    driver.Press(rm::kAdvanced);
    if (!maxFind.empty())
        driver.Type(rm::kMaxFind, maxFind);
    if (formatted)
        driver.Press(rm::kDriveFormatted);
    driver.Press(rm::kNext);
}

// The search runs: its controls shown, Next and Back not usable yet.
inline void ExpectSearchRunning(headless::Driver& driver)
{
    namespace ao = res::advanced_options_page;
    EXPECT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    EXPECT_FALSE(driver.IsEnabled(ao::kNext));
    EXPECT_FALSE(driver.IsEnabled(ao::kBack));
    for (int id : {ao::kProgress, ao::kStop, ao::kPause, ao::kResume})
        EXPECT_TRUE(driver.IsVisible(id)) << "control " << id;
}

// The search has ended: the worker's controls are gone, Next and Back are
// usable, the status says so, and the cluster list holds `clusters` with
// its first chosen.
inline void ExpectSearchEnded(headless::Driver& driver, const std::wstring& status,
                              const std::vector<std::wstring>& clusters)
{
    namespace ao = res::advanced_options_page;
    EXPECT_TRUE(driver.IsEnabled(ao::kNext));
    EXPECT_TRUE(driver.IsEnabled(ao::kBack));
    for (int id : {ao::kProgress, ao::kStop, ao::kPause, ao::kResume})
        EXPECT_FALSE(driver.IsVisible(id)) << "control " << id;
    EXPECT_EQ(driver.Text(ao::kStatus), status);
    EXPECT_EQ(driver.Items(ao::kClusterCombo), clusters);
    EXPECT_EQ(driver.Text(ao::kClusterCombo), clusters.empty() ? std::wstring() : clusters.front());
}

} // namespace advanced_options
