// What Play and Close do, as every face carries it out.
#include "play_controls.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace play_controls;

TEST(PlayControls, PlayNeedsAServer) {
    EXPECT_EQ(OnPlay(0), PlayStep::TellNoServer);
    for (int server : {1, 5, 10}) EXPECT_EQ(OnPlay(server), PlayStep::StartRun) << server;
}

TEST(PlayControls, CloseAsksOnlyWhileUpdatingAndPlayWaitsForACancelledRun) {
    EXPECT_EQ(OnClose(false), CloseStep::CloseNow);
    EXPECT_EQ(OnClose(true), CloseStep::AskCancel);
    // Yes with the worker still running: Play stays off until the run has ended...
    EXPECT_EQ(OnCancelConfirmed(true), CancelStep::StopWorkerAndWait);
    EXPECT_FALSE(TakePlayEnabled(true, true));
    EXPECT_TRUE(TakePlayEnabled(false, true));  // turning it off is always taken
    EXPECT_TRUE(TakePlayEnabled(true, false));
    EXPECT_TRUE(PlayAfterRun(FlowResult::Cancelled));
    // ...and with no worker left running, Play comes back at once.
    EXPECT_EQ(OnCancelConfirmed(false), CancelStep::StopDownloadAndEnablePlay);
}

TEST(PlayControls, PlayComesBackAfterEveryRunButALaunchAndTheLogNamesEach) {
    const struct {
        FlowResult result;
        bool play;
    } cases[] = {
        {FlowResult::Launched, false},    {FlowResult::UpToDate, true},
        {FlowResult::Cancelled, true},    {FlowResult::Failed, true},
        {FlowResult::LaunchFailed, true},
    };
    std::set<std::string> names;
    for (const auto& c : cases) {
        EXPECT_EQ(PlayAfterRun(c.result), c.play) << ResultName(c.result);
        EXPECT_NE(std::string(ResultName(c.result)), "?");
        names.insert(ResultName(c.result));
    }
    EXPECT_EQ(names.size(), std::size(cases));  // the log tells them apart
}
