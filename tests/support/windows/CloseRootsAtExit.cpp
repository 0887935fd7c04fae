// Test programs that show windows close every root window before the process ends, as the program
// does at exit. A window left open (the dwell overlay, which is kept between tests) would still be
// drawing when ExitProcess stops its threads wherever they are; under Wine, a thread stopped inside
// the X or GL libraries can leave the process unable to finish its exit.
#include <gtest/gtest.h>

#include "ui/UIWindowsRoot.h"

namespace {

class CloseRootsAtExit : public ::testing::Environment {
public:
    void TearDown() override { UIWindowsRoot::CloseAll(); }
};

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new CloseRootsAtExit);

}  // namespace
