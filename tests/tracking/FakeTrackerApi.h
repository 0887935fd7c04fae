// A tracker interface with the base class's behaviour, which records its life for the tests.
#pragma once

#include "tracking/EyeTrackerAPI.h"

namespace gazetest {

struct ApiLife {
    int initializeCalls = 0;
    int shutdownCalls = 0;
    bool deleted = false;
};

class FakeTrackerApi : public EyeTrackerAPI {
public:
    explicit FakeTrackerApi(ApiLife* life = nullptr) : life_(life) {}
    ~FakeTrackerApi() override {
        if (life_)
            life_->deleted = true;
    }
    int32_t initialize() override {
        if (life_)
            ++life_->initializeCalls;
        return 1;
    }
    int32_t shutdown() override {
        if (life_)
            ++life_->shutdownCalls;
        return 1;
    }

private:
    ApiLife* life_;
};

}  // namespace gazetest
