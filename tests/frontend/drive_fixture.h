// A test of the player's drives (support/play_drive.h): the drawing layer
// started headless, the small project made and the window's thread
// answering the game's requests (with the procedure `serve` where given),
// all gone again afterwards.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/testing.h"
#include "support/headless_layer.h"
#include "support/logged_test.h"
#include "support/play_drive.h"

namespace drivetest {

class DriveTest : public orvtest::LoggedTest {
protected:
    explicit DriveTest(plat::WindowProc serve = nullptr) : m_serve(serve) {}
    void SetUp() override {
        LoggedTest::SetUp();
        ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
        ASSERT_TRUE(playdrive::SetUpProject());
        m_windowThread = std::make_unique<playdrive::WindowThread>(std::string(), m_serve);
    }
    void TearDown() override {
        m_windowThread.reset();
        playdrive::ReleaseDrive();
        g_DDConfig.lpGameDefs = nullptr;
        g_DDConfig.nGameSurfaceCount = 0;
        g_bActive = 0;
        orvtest::StopHeadlessLayer();
        plat::testing::UseRealTime();
        LoggedTest::TearDown();
    }
    std::unique_ptr<playdrive::WindowThread> m_windowThread;

private:
    plat::WindowProc m_serve;
};

}  // namespace drivetest
