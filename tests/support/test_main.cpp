#include <gtest/gtest.h>

#include <cstdlib>

#ifdef ORV_TEST_PROGRAM_OBJECTS
#include "core/record_file.h"
#include "frontend/program_objects.h"

namespace {

// Each test is a run of its own: the player's files it names are news.
class FreshNaming : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ForgetNamedUserFiles(); }
};

}  // namespace
#endif

int main(int argc, char** argv) {
    // Tests never open a display or a sound device.
    setenv("ORV_HEADLESS", "1", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ORV_TEST_PROGRAM_OBJECTS
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshNaming);
    BuildProgramObjects();
    const int result = RUN_ALL_TESTS();
    ReleaseProgramObjects();
    return result;
#else
    return RUN_ALL_TESTS();
#endif
}
