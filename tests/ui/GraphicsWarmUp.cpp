// Under Wine, Direct2D's drawing into pictures stops working for the whole process once the
// thread that first used the graphics stack has ended, and a root window's GUI thread is often
// that thread. One picture drawn on the main thread before any test runs keeps the stack bound to
// a thread that lives as long as the process, so canvas tests pass whichever window tests ran before.
#include <gtest/gtest.h>

#include "CanvasSupport.h"

namespace {

class GraphicsWarmUp : public testing::Environment {
public:
    void SetUp() override {
        canvastest::Canvas canvas(4, 4);
        canvas.context->FillRect(Rect<int>(0, 0, 3, 3), canvastest::kRed);
        canvas.Finish();
    }
};

const testing::Environment* const warmUp = testing::AddGlobalTestEnvironment(new GraphicsWarmUp);

}  // namespace
